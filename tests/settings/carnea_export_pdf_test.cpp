// carnea-export --format pdf as its users meet it: the real process, and
// the PDF read back with poppler-utils: its text in reading order (pdftotext
// -raw, the order of the page's content), its sheets, fonts and bookmarks.

#include "cp932.h"
#include "manuscriptcount.h"
#include "manuscriptlayout.h"
#include "testsupport.h"
#include "unxz.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Finished {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
  QString errText() const { return QString::fromUtf8(err); }
};

Finished runProgram(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  EXPECT_TRUE(process.waitForFinished(120000)) << args.join(u' ').toStdString();
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// A poppler tool's standard output; a failure of the tool fails the test.
QByteArray runTool(const char* tool, const QStringList& args) {
  const Finished done = runProgram(QString::fromUtf8(tool), args);
  EXPECT_EQ(done.exitCode, 0) << tool << ": " << done.errText().toStdString();
  return done.out;
}

QString withoutWhiteSpace(const QString& text) {
  QString out;
  for (const QChar c : text)
    if (!c.isSpace()) out += c;
  return out;
}

QByteArray sectionBytes(const QByteArray& text) {
  const auto n = static_cast<quint16>(text.size());
  return QByteArray(1, char(n & 0xFF)) + char(n >> 8) + text;
}

// A bookmark as the PDF holds it.
struct Bookmark {
  QString title;
  int page = 0;  // from 1
  QString parent;
  bool operator==(const Bookmark&) const = default;
};

void PrintTo(const Bookmark& b, std::ostream* os) {
  *os << b.title.toStdString() << " p" << b.page << " under " << b.parent.toStdString();
}

// The outline of a PDF as cairo writes it: plain objects, each bookmark's
// title in UTF-16 and its destination the page's object.
QList<Bookmark> bookmarksOf(const QByteArray& pdf) {
  const QString text = QString::fromLatin1(pdf);
  QList<int> pages;
  const QRegularExpressionMatch kids =
      QRegularExpression(QStringLiteral(R"(/Type /Pages\s+/Kids \[([^\]]*)\])")).match(text);
  for (const QRegularExpressionMatch& m :
       QRegularExpression(QStringLiteral(R"((\d+) 0 R)")).globalMatch(kids.captured(1)))
    pages << m.captured(1).toInt();
  QMap<int, QString> titles;
  QList<std::pair<int, std::pair<int, int>>> items;  // object: parent object, page object
  const QRegularExpression item(
      QStringLiteral(R"((\d+) 0 obj\s*<< /Title <FEFF([0-9A-F]*)>\s+/Parent (\d+) 0 R.*?/Dest \[(\d+) 0 R)"),
      QRegularExpression::DotMatchesEverythingOption);
  for (const QRegularExpressionMatch& m : item.globalMatch(text)) {
    const QByteArray utf16 = QByteArray::fromHex(m.captured(2).toLatin1());
    QString title;
    for (qsizetype i = 0; i + 1 < utf16.size(); i += 2)
      title += QChar(char16_t((uchar(utf16[i]) << 8) | uchar(utf16[i + 1])));
    titles.insert(m.captured(1).toInt(), title);
    items.append({m.captured(1).toInt(), {m.captured(3).toInt(), m.captured(4).toInt()}});
  }
  QList<Bookmark> bookmarks;
  for (const auto& [object, where] : items)
    bookmarks.append({titles.value(object), int(pages.indexOf(where.second)) + 1, titles.value(where.first)});
  return bookmarks;
}

// A document of headings on two levels: kana and kanji with the marks that
// vertical fonts draw in forms of their own, ruby, digits set across a
// column and a page break; a heading without a section file; a section with
// a damaged byte; and a real novel (Aozora Bunko, with its ruby, notes and
// 外字). The PDF goes to a folder beside the document.
class CarneaExportPdf : public ::testing::Test {
protected:
  QTemporaryDir root;
  QString doc, elsewhere, outline, target;
  QStringList entries;
  QList<QString> texts;  // each entry's section as the program reads it

  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    for (const char* name : {"doc", "elsewhere"}) ASSERT_TRUE(QDir(root.path()).mkpath(name));
    doc = root.filePath("doc");
    elsewhere = root.filePath("elsewhere");
    outline = doc + "/小説.cne";
    target = elsewhere + "/小説.pdf";
    add(u"はじめに",
        u"吾輩は猫である。名前はまだ無い。\r\n「どこで生れたか」とんと見当がつかぬ。っー一\r\n"
        u"漢字《かんじ》と12と123。［＃改ページ］\r\n次の紙、《《傍点》》です。");
    add(u"…本文", u"　二つ目の項目、ＡＢＣとabc。");
    entries << QStringLiteral("……欠番");  // no section file: an empty section
    texts << QString();
    writeFileBytes(doc + "/傷", fromHex("03 00 81 20 62"));  // 0x81 0x20 is no character
    entries << QStringLiteral("傷");
    texts << Cp932::decode(fromHex("81 20 62")).text;
    const QByteArray novel =
        unxz(readFileBytes(QStringLiteral(CARNEA_TEST_DATA "/corpus/aozora-1264_ruby_32718.txt.xz")));
    ASSERT_FALSE(novel.isEmpty());
    writeFileBytes(doc + "/原典", sectionBytes(novel));
    entries << QStringLiteral("原典");
    texts << Cp932::decode(novel).text;
    writeFileBytes(outline, Cp932::encode(entries.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).bytes);
  }

  void add(const char16_t* entry, const char16_t* text) {
    entries << QString::fromUtf16(entry);
    texts << QString::fromUtf16(text);
    writeFileBytes(doc + u'/' + entries.last(), sectionBytes(Cp932::encode(texts.last()).bytes));
  }

  Finished run(const QStringList& args) { return runProgram(QStringLiteral(CARNEA_EXPORT_EXE), args); }

  // The document laid out as carnea-export lays it out.
  ManuscriptLayout layout(const ManuscriptOptions& options) const {
    ManuscriptLayout laidOut;
    laidOut.options = options;
    for (const QString& text : texts) AppendManuscriptLayout(laidOut, text);
    return laidOut;
  }
};

TEST_F(CarneaExportPdf, WritesTheTextTheSheetsTheFontsAndTheBookmarks) {
  // The hand-made sections as they read, notation gone (the damaged byte
  // reads as U+FFFD); the novel as its laid-out cells read.
  const QString written = QStringLiteral(
      "吾輩は猫である。名前はまだ無い。「どこで生れたか」とんと見当がつかぬ。っー一漢字と12と123。次の紙、傍点です。"
      "二つ目の項目、ＡＢＣとabc。\uFFFDb");
  ManuscriptOptions defaults;
  QString novel;
  for (const ManuscriptPage& page : LayOutManuscript(texts.last(), defaults).pages)
    for (const ManuscriptLine& line : page.lines)
      for (const ManuscriptCell& cell : line.cells)
        novel += cell.kind == ManuscriptCell::Damaged ? QStringLiteral("\uFFFD") : cell.text;
  const QString expected = withoutWhiteSpace(written + novel);

  const struct {
    QStringList options;
    ManuscriptOptions manuscript;
  } cases[] = {
      {{}, defaults},
      {{"--grid", "40x30"},
       [] {
         ManuscriptOptions o;
         o.columns = 40;
         o.rows = 30;
         return o;
       }()},
      {{"--grid=10x12", "--kinsoku", "STRONG", "--hang", "2", "--halfwidth", "pair"},
       [] {
         ManuscriptOptions o;
         o.columns = 10;
         o.rows = 12;
         o.kinsoku = ManuscriptOptions::Kinsoku::Strong;
         o.hang = 2;
         o.halfwidth = ManuscriptOptions::HalfWidth::Pair;
         return o;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.join(u' ').toStdString());
    const Finished done = run(QStringList{"--format", "pdf"} + c.options + QStringList{outline, target});
    EXPECT_EQ(done.exitCode, 0) << done.errText().toStdString();
    EXPECT_EQ(done.out, QByteArray());
    // One warning, for the damaged section.
    EXPECT_EQ(done.err.count('\n'), 1) << done.errText().toStdString();
    EXPECT_TRUE(done.errText().startsWith(u"carnea-export: 警告: 目次の 4 行目の項目「傷」"))
        << done.errText().toStdString();

    const QString text = QString::fromUtf8(runTool(CARNEA_PDFTOTEXT, {"-raw", "-enc", "UTF-8", target, "-"}));
    EXPECT_EQ(withoutWhiteSpace(text), expected);

    QList<ManuscriptCount> counts;
    for (const QString& t : texts) counts << CountManuscript(t, c.manuscript);
    const qint64 sheets =
        ManuscriptSheetsOf(CombineManuscriptCounts(counts, c.manuscript.rows).lines, c.manuscript).sheetsToSubmit;
    const QString info = QString::fromUtf8(runTool(CARNEA_PDFINFO, {target}));
    EXPECT_TRUE(info.contains(QStringLiteral("\nPages:           %1\n").arg(sheets))) << info.toStdString();
    EXPECT_TRUE(info.contains(u"Title:           小説\n")) << info.toStdString();
    EXPECT_TRUE(info.contains(u"Creator:         カルネア ")) << info.toStdString();

    // Every font embedded, as a subset, with its characters' table.
    const QList<QByteArray> fonts = runTool(CARNEA_PDFFONTS, {target}).split('\n').mid(2);
    int listed = 0;
    for (const QByteArray& line : fonts) {
      const QList<QByteArray> columns = line.simplified().split(' ');
      if (columns.size() < 6) continue;
      ++listed;
      const QList<QByteArray> embSubUni = columns.mid(columns.size() - 5, 3);
      EXPECT_EQ(embSubUni, (QList<QByteArray>{"yes", "yes", "yes"})) << line.toStdString();
    }
    EXPECT_GE(listed, 1);

    // Each heading at the sheet where its section starts, under the heading
    // above it; the empty section at the end starts where the novel does.
    const ManuscriptLayout laidOut = layout(c.manuscript);
    const QList<Bookmark> expectedMarks = {
        {"はじめに", laidOut.sections[0].page + 1, ""}, {"本文", laidOut.sections[1].page + 1, "はじめに"},
        {"欠番", laidOut.sections[2].page + 1, "本文"}, {"傷", laidOut.sections[3].page + 1, ""},
        {"原典", laidOut.sections[4].page + 1, ""},
    };
    EXPECT_EQ(bookmarksOf(readFileBytes(target)), expectedMarks);
    EXPECT_EQ(expectedMarks[1].page, 2);  // after the page break
  }
}

// The text export's guards: a file of the document is never the target,
// and a PDF that could not be written leaves nothing behind. A section that
// cannot be read (a folder stands under its name) stops it too, as it stops
// carnea-count.
TEST_F(CarneaExportPdf, AStopTouchesNothing) {
  writeFileBytes(target, "an older PDF");
  ASSERT_TRUE(QDir(doc).mkdir(QStringLiteral("棚")));
  writeFileBytes(doc + "/棚.cne", Cp932::encode(u"原典\r\n棚\r\n").bytes);
  const struct {
    QStringList args;
    const char* says;
  } cases[] = {
      {{"--format", "pdf", outline, outline}, "出力元の目次ファイル"},
      {{"--format", "pdf", outline, doc + "/原典"}, "項目「原典」の本文のファイル"},
      {{"--format", "pdf", outline, elsewhere + "/none/out.pdf"}, "書き込めない"},
      {{"--format", "pdf", "--font", "No Such Family Installed", outline, target}, "No Such Family Installed"},
      {{"--format", "pdf", doc + "/棚.cne", target}, "目次の 2 行目の項目「棚」"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(u' ').toStdString());
    const QString before = snapshotFolder(root.path());
    const Finished done = run(c.args);
    EXPECT_EQ(done.exitCode, 1);
    EXPECT_EQ(done.err.count('\n'), 1);
    EXPECT_TRUE(done.errText().startsWith(u"carnea-export: ")) << done.errText().toStdString();
    EXPECT_TRUE(done.errText().contains(QString::fromUtf8(c.says))) << done.errText().toStdString();
    EXPECT_TRUE(done.errText().contains(u"PDF 出力")) << done.errText().toStdString();
    EXPECT_EQ(snapshotFolder(root.path()), before);
  }
}

TEST_F(CarneaExportPdf, UsageErrorsExitWithTwo) {
  const QList<QStringList> cases = {
      {"--format", "pdf", "--append", outline, target},
      {"--encoding", "utf-8", "--format", "pdf", outline, target},
      {"--grid", "10x10", outline, target},
      {"--format", "text", "--font", "IPAMincho", outline, target},
      {"--format", "pdf", outline, "-"},
      {"--format", "pdf", "--grid", "0x10", outline, target},
      {"--format", "pdf", "--hang", "3", outline, target},
      {"--format", "pdf", "--font=", outline, target},
      {"--format", "PDFX", outline, target},
  };
  for (const QStringList& args : cases) {
    SCOPED_TRACE(args.join(u' ').toStdString());
    const Finished done = run(args);
    EXPECT_EQ(done.exitCode, 2);
    EXPECT_EQ(done.out, QByteArray());
    EXPECT_TRUE(done.errText().contains(u"carnea-export --format pdf [--grid 列x行]")) << done.errText().toStdString();
    EXPECT_FALSE(QFile::exists(target));
  }
}

}  // namespace
