// The 縦書き PDF beside the screen: the same sheet geometry, the same ink in
// every cell once both are rasterised, and a failed write that leaves
// everything as it was. The PDF is read back with poppler-utils.

#include "manuscriptpdf.h"
#include "manuscriptpainter.h"
#include "manuscriptsheet.h"
#include "testsupport.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

ManuscriptOptions grid(int columns, int rows,
                       ManuscriptOptions::HalfWidth halfwidth = ManuscriptOptions::HalfWidth::One) {
  ManuscriptOptions o;
  o.columns = columns;
  o.rows = rows;
  o.halfwidth = halfwidth;
  return o;
}

// A poppler tool's standard output; a failure of the tool fails the test.
QByteArray runTool(const char* program, const QStringList& args) {
  QProcess process;
  process.start(QString::fromUtf8(program), args);
  EXPECT_TRUE(process.waitForFinished(120000)) << program;
  EXPECT_EQ(process.exitCode(), 0) << program << ": " << process.readAllStandardError().toStdString();
  return process.readAllStandardOutput();
}

void expectSameRect(const QRectF& a, const QRectF& b) {
  EXPECT_NEAR(a.left(), b.left(), 1e-9);
  EXPECT_NEAR(a.top(), b.top(), 1e-9);
  EXPECT_NEAR(a.width(), b.width(), 1e-9);
  EXPECT_NEAR(a.height(), b.height(), 1e-9);
}

TEST(ManuscriptSheet, StandsWhereThePainterPaints) {
  const ManuscriptOptions options[] = {grid(20, 20), grid(40, 30),  grid(10, 5),
                                       grid(1, 1),   grid(1000, 3), grid(0, 2000)};
  const QRectF targets[] = {QRectF(0, 0, 1000, 707), QRectF(12.5, -3, 300, 900)};
  for (const ManuscriptOptions& o : options) {
    SCOPED_TRACE(std::to_string(o.columns) + "x" + std::to_string(o.rows));
    const QSizeF paper = ManuscriptSheet::pageSize(o);
    EXPECT_EQ(paper, ManuscriptPainter::pageSize(o));
    for (const QRectF& target : targets) {
      const ManuscriptSheet sheet(o, target);
      const ManuscriptOptions c = o.clamped();
      for (const int line : {0, c.rows / 2 - 1, c.rows / 2, c.rows - 1}) {
        expectSameRect(sheet.rubyRect(line), ManuscriptPainter::rubyRect(o, target, line));
        for (const int cell : {0, c.columns - 1, c.columns, c.columns + 1})
          expectSameRect(sheet.cellRect(line, cell), ManuscriptPainter::cellRect(o, target, line, cell));
      }
    }
  }
}

// Ruby and emphasis where the sheet puts them, in cells from the top of the
// grid: a reading spread over a longer base or overhanging a shorter one
// alike at both ends, a base broken over a column or a sheet with its whole
// reading beside its first part, a surrogate pair as one character, and a
// mark beside every cell of an emphasis, hanging marks and turned runs
// included, on the sheet where each cell stands.
TEST(ManuscriptSheet, MarksStandBesideTheirCells) {
  struct Ruby {
    QString text;
    int line;
    double top;  // of the character's em box, in cells
  };
  const struct {
    const char16_t* text;
    int columns, rows, page;
    QList<Ruby> ruby;
    QList<QPoint> emphasis;  // line, cell
  } cases[] = {
      {u"漢字《かんじ》です", 4, 3, 0, {{"か", 0, 2 / 15.0}, {"ん", 0, 0.8}, {"じ", 0, 22 / 15.0}}, {}},
      {u"あ字《かんじ》", 4, 3, 0, {{"か", 0, 0.9}, {"ん", 0, 1.3}, {"じ", 0, 1.7}}, {}},
      {u"あい漢字字《かんじ》", 4, 3, 0, {{"か", 0, 32 / 15.0}, {"ん", 0, 2.8}, {"じ", 0, 52 / 15.0}}, {}},
      {u"あ漢字《かんじ》", 2, 1, 0, {{"か", 0, 0.8}, {"ん", 0, 1.2}, {"じ", 0, 1.6}}, {}},
      {u"あ漢字《かんじ》", 2, 1, 1, {}, {}},
      {u"字《𠮟𠮟》", 4, 3, 0, {{"𠮟", 0, 0.05}, {"𠮟", 0, 0.55}}, {}},
      // Kept within the column, and off the reading before it.
      {u"字《かんじ》字《かんじ》",
       4,
       3,
       0,
       {{"か", 0, 0}, {"ん", 0, 0.4}, {"じ", 0, 0.8}, {"か", 0, 1.2}, {"ん", 0, 1.6}, {"じ", 0, 2.0}},
       {}},
      {u"あいう字《かんじ》", 4, 3, 0, {{"か", 0, 2.8}, {"ん", 0, 3.2}, {"じ", 0, 3.6}}, {}},
      {u"《《強調》》です", 6, 2, 0, {}, {{0, 0}, {0, 1}}},
      {u"《《あい。》》", 2, 2, 0, {}, {{0, 0}, {0, 1}, {0, 2}}},
      {u"《《abc》》", 4, 2, 0, {}, {{0, 0}, {0, 1}, {0, 2}}},
      {u"あ《《いう》》", 2, 1, 0, {}, {{0, 1}}},
      {u"あ《《いう》》", 2, 1, 1, {}, {{0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.text).toStdString() + " sheet " + std::to_string(c.page));
    const ManuscriptLayout layout = LayOutManuscript(QString::fromUtf16(c.text), grid(c.columns, c.rows));
    ASSERT_GT(layout.pages.size(), c.page);
    const ManuscriptSheet sheet(layout.options, QRectF(0, 0, 1000, 707));
    const SheetMarks marks = sheet.marks(layout, c.page);
    ASSERT_EQ(marks.ruby.size(), c.ruby.size());
    for (qsizetype i = 0; i < c.ruby.size(); ++i) {
      EXPECT_EQ(marks.ruby[i].text, c.ruby[i].text) << i;
      EXPECT_NEAR(marks.ruby[i].top.x(), sheet.rubyRect(c.ruby[i].line).center().x(), 1e-9) << i;
      EXPECT_NEAR(marks.ruby[i].top.y(), sheet.top + c.ruby[i].top * sheet.cell, 1e-9) << i;
    }
    ASSERT_EQ(marks.emphasis.size(), c.emphasis.size());
    for (qsizetype i = 0; i < c.emphasis.size(); ++i) {
      const int line = c.emphasis[i].x(), cell = c.emphasis[i].y();
      EXPECT_NEAR(marks.emphasis[i].x(), sheet.rubyRect(line).center().x(), 1e-9) << i;
      EXPECT_NEAR(marks.emphasis[i].y(), sheet.cellRect(line, cell).center().y(), 1e-9) << i;
    }
  }
}

// What the upright cells show: the 青空文庫 ／＼ as the two halves of the
// long repeat mark, a 外字 as 〓, anything else as written.
TEST(ManuscriptSheet, DrawnText) {
  const struct {
    const char16_t* text;
    const char16_t* drawn;
  } cases[] = {
      {u"かわる／＼", u"かわる〳〵"},
      {u"Ａ／Ｂ＼／", u"Ａ／Ｂ＼／"},
      {u"※［＃「木＋世」、第3水準1-85-56］と", u"〓と"},
  };
  for (const auto& c : cases) {
    const ManuscriptLayout layout = LayOutManuscript(QString::fromUtf16(c.text), grid(20, 20));
    ASSERT_EQ(layout.pages.size(), 1);
    const ManuscriptLine& line = layout.pages[0].lines[0];
    QString drawn;
    for (qsizetype i = 0; i < line.cells.size(); ++i) drawn += ManuscriptSheet::drawnText(line, i);
    EXPECT_EQ(drawn, QString::fromUtf16(c.drawn));
  }
}

// One sheet rasterised twice at the same size, the rules off so that every
// dark pixel is ink: as the screen paints it, and from the PDF.
struct TwoSheets {
  ManuscriptLayout layout;
  QRectF target;
  QImage screen;
  QImage pdf;

  TwoSheets(const QString& text, const ManuscriptOptions& options) : layout(LayOutManuscript(text, options)) {
    const QSizeF paper = ManuscriptPainter::pageSize(layout.options);
    const QSize size(1400, qRound(1400 * paper.height() / paper.width()));
    target = QRectF(QPointF(0, 0), size);
    screen = QImage(size, QImage::Format_RGB32);
    screen.fill(Qt::white);
    ManuscriptPainter painter;
    painter.setRules(false);
    QPainter p(&screen);
    painter.paint(p, target, layout, 0);
    p.end();

    QTemporaryDir dir;
    PdfOptions pdfOptions;
    pdfOptions.rules = false;
    const FileStatus written = WriteManuscriptPdf(dir.filePath("sheet.pdf"), layout, pdfOptions);
    EXPECT_TRUE(written.ok()) << written.message().toStdString();
    runTool(CARNEA_PDFTOPPM, {"-png", "-f", "1", "-l", "1", "-scale-to-x", QString::number(size.width()), "-scale-to-y",
                              QString::number(size.height()), dir.filePath("sheet.pdf"), dir.filePath("sheet")});
    pdf = QImage(dir.filePath("sheet-1.png")).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(pdf.size(), size);
  }

  // The box of the dark pixels within area, less a pixel at each edge so
  // that a neighbour's antialiased edge does not count.
  static QRect ink(const QImage& image, const QRectF& area) {
    const QRect inside = area.toAlignedRect().adjusted(1, 1, -1, -1) & image.rect();
    QRect box;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      for (int x = inside.left(); x <= inside.right(); ++x)
        if (qGray(image.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    return box;
  }

  // The ink of both within area: the same box, give or take the rasterisers'
  // rounding.
  void expectSameInk(const QRectF& area, const std::string& what) const {
    const QRect a = ink(screen, area), b = ink(pdf, area);
    SCOPED_TRACE(what + ": screen " + text(a) + ", pdf " + text(b));
    EXPECT_EQ(a.isEmpty(), b.isEmpty());
    if (a.isEmpty() || b.isEmpty()) return;
    constexpr int kSlack = 2;
    EXPECT_LE(std::abs(a.left() - b.left()), kSlack);
    EXPECT_LE(std::abs(a.top() - b.top()), kSlack);
    EXPECT_LE(std::abs(a.right() - b.right()), kSlack);
    EXPECT_LE(std::abs(a.bottom() - b.bottom()), kSlack);
  }
};

// Upright kana and kanji, punctuation in the upper right and a hanging one,
// turned brackets and ー, 縦中横, a turned run, ruby and emphasis, and the
// page number: each where the screen has it.
TEST(ManuscriptPdf, DrawsTheSheetThatTheScreenPaints) {
  const struct {
    const char16_t* text;
    ManuscriptOptions options;
  } cases[] = {
      {u"吾輩は猫である。名前はまだ無い。\r\n「どこで生れたか」とんと見当がつかぬ。っー\r\n"
       u"漢字《かんじ》と12と123、《《傍点》》です。\r\nあいうえおかきくけこさしすせそたちつてと。",
       grid(20, 20)},
      {u"ＡＢ12とabcdの、長い読み《よみがなのながいもの》です。", grid(10, 5, ManuscriptOptions::HalfWidth::Pair)},
  };
  for (const auto& c : cases) {
    const TwoSheets sheets(QString::fromUtf16(c.text), c.options);
    const ManuscriptSheet sheet(sheets.layout.options, sheets.target);
    ASSERT_FALSE(sheets.layout.pages.isEmpty());
    const ManuscriptPage& page = sheets.layout.pages[0];
    for (int l = 0; l < page.lines.size(); ++l) {
      for (const ManuscriptCell& cell : page.lines[l].cells) {
        const QRectF area = sheet.cellRect(l, cell.cell) | sheet.cellRect(l, cell.cell + std::max(cell.span, 1) - 1);
        sheets.expectSameInk(area, "line " + std::to_string(l) + " " + cell.text.toStdString());
      }
      sheets.expectSameInk(sheet.rubyRect(l), "ruby of line " + std::to_string(l));
    }
    sheets.expectSameInk(sheet.footRect(), "page number");
  }
}

// Whatever fails, the target and the folder around it are as they were: no
// temporary file stays behind.
TEST(ManuscriptPdf, AFailureLeavesEverythingAsItWas) {
  QTemporaryDir dir;
  writeFileBytes(dir.filePath("old.pdf"), "old");
  writeFileBytes(dir.filePath("readonly.pdf"), "old");
  QFile::setPermissions(dir.filePath("readonly.pdf"), QFileDevice::ReadOwner | QFileDevice::ReadOther);
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
  const ManuscriptLayout layout = LayOutManuscript(u"本文", ManuscriptOptions());
  const struct {
    QString target;
    QString family;
    FileFailure failure;
  } cases[] = {
      {dir.filePath("missing/out.pdf"), {}, FileFailure::WriteFailed},
      {dir.filePath("folder"), {}, FileFailure::NotAFile},
      {dir.filePath("readonly.pdf"), {}, FileFailure::ReadOnly},
      {dir.filePath("old.pdf"), QStringLiteral("No Such Family Installed"), FileFailure::InvalidName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.toStdString());
    const QString before = snapshotFolder(dir.path());
    PdfOptions options;
    options.family = c.family;
    const FileStatus status = WriteManuscriptPdf(c.target, layout, options);
    EXPECT_EQ(status.failure, c.failure) << status.message().toStdString();
    EXPECT_FALSE(status.message().isEmpty());
    EXPECT_EQ(snapshotFolder(dir.path()), before);
  }
}

// A PDF has at least one page: a document without a line is a blank sheet.
TEST(ManuscriptPdf, ALayoutWithoutSheetsIsOneBlankSheet) {
  QTemporaryDir dir;
  const QString path = dir.filePath("blank.pdf");
  ASSERT_TRUE(WriteManuscriptPdf(path, ManuscriptLayout(), PdfOptions()).ok());
  EXPECT_TRUE(runTool(CARNEA_PDFINFO, {path}).contains("\nPages:           1\n"));
  EXPECT_EQ(runTool(CARNEA_PDFTOTEXT, {"-raw", "-enc", "UTF-8", path, "-"}).trimmed(), QByteArray());
}

}  // namespace
