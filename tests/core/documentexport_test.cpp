#include "documentexport.h"
#include "cp932.h"
#include "outlinelines.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

struct SectionBytes {
  QString entryText;
  const char* hex;
};

// A document folder with its outline file, a folder for the text files, and
// a working directory elsewhere. The target's folder and the working
// directory hold a decoy section "A": an export that looks there instead of
// beside the outline file writes "decoy".
class PlainTextExport : public ::testing::Test {
protected:
  QTemporaryDir root;
  QString doc, out, elsewhere;
  QString outline, target;
  QString startFolder;

  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    for (const char* name : {"doc", "out", "elsewhere"}) ASSERT_TRUE(QDir(root.path()).mkpath(name));
    doc = root.filePath("doc");
    out = root.filePath("out");
    elsewhere = root.filePath("elsewhere");
    outline = doc + "/thesis.cne";
    target = out + "/export.txt";
    for (const QString& folder : {out, elsewhere}) writeFileBytes(folder + "/A", fromHex("05 00 64 65 63 6F 79"));
    startFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere));
  }
  void TearDown() override { QDir::setCurrent(startFolder); }

  void writeOutline(const char* hex) { writeFileBytes(outline, fromHex(hex)); }
  void writeSections(const QList<SectionBytes>& sections) {
    for (const SectionBytes& s : sections) writeFileBytes(QDir(doc).filePath(s.entryText), fromHex(s.hex));
  }
  std::string targetHex() const { return toHex(readFileBytes(target)); }
};

const QList<SectionBytes> kAbcDocument = {{"A", "03 00 61 62 63"}};

TEST_F(PlainTextExport, WritesEachSectionAndCrLfInOutlineOrder) {
  struct Case {
    const char* what;
    const char* outlineHex;
    QList<SectionBytes> sections;
    const char* expected;
  } cases[] = {
      {"three entries with an empty middle section give three lines",
       "41 0D 0A 42 0D 0A 43 0D 0A",
       {{"A", "03 00 61 62 63"}, {"B", ""}, {"C", "02 00 93 FA"}},
       "61 62 63 0D 0A 0D 0A 93 FA 0D 0A"},
      {"a two-line section keeps its break", "53 0D 0A", {{"S", "04 00 61 0D 0A 62"}}, "61 0D 0A 62 0D 0A"},
      {"a record of count 0 is an empty line", "53 0D 0A", {{"S", "00 00"}}, "0D 0A"},
      {"bytes behind the record are not exported", "53 0D 0A", {{"S", "01 00 61 62 63"}}, "61 0D 0A"},
      {"a repeated line exports its section again; a last line needs no CR LF",
       "41 0D 0A 41",
       {{"A", "03 00 61 62 63"}},
       "61 62 63 0D 0A 61 62 63 0D 0A"},
      {"level marks name the file but are not written",
       "81 63 93 FA 0D 0A",
       {{QStringLiteral("…日"), "02 00 78 79"}},
       "78 79 0D 0A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(target);
    writeOutline(c.outlineHex);
    writeSections(c.sections);
    for (bool append : {true, false}) {
      QFile::remove(target);
      ExportOptions options;
      options.append = append;
      const ExportResult result = ExportSections(outline, target, options);
      ASSERT_TRUE(result.ok()) << result.message().toStdString();
      EXPECT_EQ(targetHex(), toHex(fromHex(c.expected)));
      EXPECT_EQ(result.sectionsWritten, result.entryCount);
    }
  }
}

// The largest record fills the read buffer exactly; the bytes behind it
// must not join the text.
TEST_F(PlainTextExport, TheLongestSectionIsExportedWhole) {
  const QByteArray text(65535, 'x');
  writeOutline("4C 0D 0A");
  writeFileBytes(doc + "/L", fromHex("FF FF") + text + "tail");
  ASSERT_TRUE(ExportSections(outline, target, {}).ok());
  EXPECT_EQ(readFileBytes(target), text + "\r\n");
}

TEST_F(PlainTextExport, MarkdownAndUtf8Forms) {
  // Entry A at level 0, and the name 日… at level 1: a mark after the name's
  // first character belongs to the name.
  writeOutline("41 0D 0A 81 63 93 FA 81 63 0D 0A");
  writeSections({{"A", "02 00 93 FA"}, {QStringLiteral("…日…"), "01 00 78"}});
  using Format = ExportOptions::Format;
  struct Case {
    Format format;
    ExportOptions::Encoding encoding;
    const char* expected;
  } cases[] = {
      {Format::PlainText, ExportOptions::Encoding::Cp932, "93 FA 0D 0A 78 0D 0A"},
      {Format::PlainText, ExportOptions::Encoding::Utf8, "E6 97 A5 0D 0A 78 0D 0A"},
      {Format::Markdown, ExportOptions::Encoding::Cp932,
       "23 20 41 0D 0A 0D 0A 93 FA 0D 0A  23 23 20 93 FA 81 63 0D 0A 0D 0A 78 0D 0A"},
      {Format::Markdown, ExportOptions::Encoding::Utf8,
       "23 20 41 0D 0A 0D 0A E6 97 A5 0D 0A  23 23 20 E6 97 A5 E2 80 A6 0D 0A 0D 0A 78 0D 0A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ExportOptions options;
    options.format = c.format;
    options.encoding = c.encoding;
    options.append = false;
    ASSERT_TRUE(ExportSections(outline, target, options).ok());
    EXPECT_EQ(targetHex(), toHex(fromHex(c.expected)));

    QStringList entries;
    ASSERT_TRUE(ReadExportOutline(outline, entries).ok());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteExport(entries, DocumentFolder::ofOutlineFile(outline), buffer, options).ok());
    EXPECT_EQ(toHex(buffer.data()), toHex(fromHex(c.expected)));
  }
}

// A format with bytes before and after its sections.
class FramingWriter : public ExportWriter {
public:
  QByteArray begin() override { return "<"; }
  FileStatus section(const QString&, const QString& text, QByteArray& out) override {
    out = '[' + text.toLatin1() + ']';
    return FileStatus::success();
  }
  QByteArray end() override { return ">"; }
};

// The head goes out with the first section, the tail only after the last:
// a stop leaves what a stop leaves in plain text, and no sections no bytes.
TEST_F(PlainTextExport, AWritersHeadAndTailFrameTheSectionsWritten) {
  writeSections({{"A", "03 00 61 62 63"}, {"B", "01 00 78"}});
  struct Case {
    const char* what;
    QStringList entries;
    const char* written;
    int sections;
  } cases[] = {
      {"every section", {"A", "B"}, "<[abc][x]>", 2},
      {"a stop at the first section", {"M", "A"}, "", 0},
      {"a stop at the second section", {"A", "M"}, "<[abc]", 1},
      {"no entries", {}, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    FramingWriter writer;
    const ExportResult result = WriteExport(c.entries, DocumentFolder::ofOutlineFile(outline), buffer, {}, writer);
    EXPECT_EQ(result.ok(), !c.entries.contains("M"));
    EXPECT_EQ(result.sectionsWritten, c.sections);
    EXPECT_EQ(buffer.data(), QByteArray(c.written));
  }
}

TEST_F(PlainTextExport, AppendingAddsAfterTheTargetEachTime) {
  writeOutline("41 0D 0A");
  writeSections(kAbcDocument);
  writeFileBytes(target, "old\r\n");
  ASSERT_TRUE(ExportSections(outline, target, {}).ok());
  ASSERT_TRUE(ExportSections(outline, target, {}).ok());
  EXPECT_EQ(readFileBytes(target), QByteArray("old\r\nabc\r\nabc\r\n"));
}

TEST_F(PlainTextExport, ReplacingWritesAllOrLeavesTheTargetAsItWas) {
  writeOutline("41 0D 0A 41 0D 0A");
  writeSections(kAbcDocument);
  writeFileBytes(target, "an older and longer text\r\n");
  const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
  ASSERT_TRUE(QFile::setPermissions(target, ownerOnly));
  ExportOptions replace;
  replace.append = false;
  ASSERT_TRUE(ExportSections(outline, target, replace).ok());
  EXPECT_EQ(readFileBytes(target), QByteArray("abc\r\nabc\r\n"));
  EXPECT_EQ(QFile::permissions(target), ownerOnly);  // a private text stays private

  writeOutline("41 0D 0A 4D 0D 0A");  // M has no section file
  const QString before = snapshotFolder(out);
  const ExportResult result = ExportSections(outline, target, replace);
  EXPECT_EQ(result.stoppedAt, ExportResult::Stage::Section);
  EXPECT_EQ(result.sectionsWritten, 0);
  EXPECT_EQ(snapshotFolder(out), before);  // the old target, and no temporary file
}

TEST_F(PlainTextExport, AnEmptyOutlineCreatesNoTarget) {
  writeOutline("");
  for (bool append : {true, false}) {
    ExportOptions options;
    options.append = append;
    const ExportResult result = ExportSections(outline, target, options);
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.entryCount, 0);
    EXPECT_EQ(result.message(), QString());
    EXPECT_FALSE(QFile::exists(target));
  }
}

// Every stop comes at the second line, after section A: appending keeps A,
// replacing keeps the target as it was.
TEST_F(PlainTextExport, StopsAtTheEntryThatCannotBeExported) {
  struct Case {
    const char* what;
    const char* outlineHex;
    QString entryText;
    FileFailure failure;
  } cases[] = {
      {"a missing section", "41 0D 0A 4D 0D 0A 41 0D 0A", "M", FileFailure::Missing},
      {"an empty line", "41 0D 0A 0D 0A 41 0D 0A", "", FileFailure::InvalidName},
      {"a name that reaches into a subfolder", "41 0D 0A 73 75 62 2F 41 0D 0A", "sub/A", FileFailure::InvalidName},
      {"the outline file's own name", "41 0D 0A 74 68 65 73 69 73 2E 63 6E 65 0D 0A", "thesis.cne",
       FileFailure::InvalidName},
      {"a folder under the entry's name", "41 0D 0A 46 0D 0A", "F", FileFailure::NotAFile},
      {"a link out of the folder", "41 0D 0A 4C 0D 0A", "L", FileFailure::NotAFile},
  };
  writeSections(kAbcDocument);
  ASSERT_TRUE(QFile::link(out + "/A", doc + "/L"));
  ASSERT_TRUE(QDir(doc).mkpath("sub"));
  writeFileBytes(doc + "/sub/A", fromHex("01 00 78"));
  ASSERT_TRUE(QDir(doc).mkpath("F"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeOutline(c.outlineHex);
    for (bool append : {true, false}) {
      writeFileBytes(target, "old\r\n");
      ExportOptions options;
      options.append = append;
      const ExportResult result = ExportSections(outline, target, options);
      EXPECT_EQ(result.stoppedAt, ExportResult::Stage::Section);
      EXPECT_EQ(result.status.failure, c.failure);
      EXPECT_EQ(result.entryIndex, 1);
      EXPECT_EQ(result.entryText, c.entryText);
      EXPECT_EQ(result.sectionsWritten, append ? 1 : 0);
      EXPECT_EQ(readFileBytes(target), append ? QByteArray("old\r\nabc\r\n") : QByteArray("old\r\n"));
      const QString message = result.message();
      EXPECT_TRUE(message.contains(u"2 行目")) << message.toStdString();
      EXPECT_TRUE(message.contains(append ? u"それまでの 1 項目は出力先に書き出してあります。"
                                          : u"出力先には何も書き出していません。"))
          << message.toStdString();
    }
  }
}

TEST_F(PlainTextExport, RefusesATargetItCannotOrMustNotWrite) {
  writeOutline("41 0D 0A");
  writeSections(kAbcDocument);
  const QString readOnly = out + "/readonly.txt";
  writeFileBytes(readOnly, "keep");
  ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  writeFileBytes(doc + "/CNE_BackUp_File.BUP", "A\r\n");
  ASSERT_TRUE(QFile::link(doc + "/A", out + "/link.txt"));
  ASSERT_TRUE(QFile::link(doc + "/N", out + "/dangling.txt"));
  ASSERT_TRUE(QFile::link(doc, out + "/docs"));
  ASSERT_EQ(::link(QFile::encodeName(doc + "/A").constData(), QFile::encodeName(out + "/hard.txt").constData()), 0);
  writeOutline("41 0D 0A 4E 0D 0A");  // N has no section file yet
  struct Case {
    const char* what;
    QString path;
    FileFailure failure;
  } cases[] = {
      {"a read-only file", readOnly, FileFailure::ReadOnly},
      {"a folder", out, FileFailure::NotAFile},
      {"a file in a missing folder", root.filePath("missing/export.txt"), FileFailure::WriteFailed},
      // Files of the document itself, by name, also before they exist.
      {"the outline file itself", outline, FileFailure::InvalidName},
      {"the outline file in other letter case", doc + "/THESIS.cne", FileFailure::InvalidName},
      {"the backup of the outline", doc + "/CNE_BackUp_File.BUP", FileFailure::InvalidName},
      {"the lock file, which is not there now", doc + "/CNE_Lock_File.LCK", FileFailure::InvalidName},
      {"a section file", doc + "/A", FileFailure::InvalidName},
      {"the section file of an entry that has none yet", doc + "/N", FileFailure::InvalidName},
      {"a section file through a linked folder", out + "/docs/A", FileFailure::InvalidName},
      // ... and under other names.
      {"a link to a section file", out + "/link.txt", FileFailure::InvalidName},
      {"a link to where a section file would be", out + "/dangling.txt", FileFailure::InvalidName},
      {"a hard link to a section file", out + "/hard.txt", FileFailure::InvalidName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
#ifdef CARNEA_PORTABLE_FILEIO
    // The portable primitives tell files apart by their canonical paths, which
    // a hard link does not share.
    if (c.path == out + "/hard.txt") continue;
#endif
    for (bool append : {true, false}) {
      const QString before = snapshotFolder(root.path());
      ExportOptions options;
      options.append = append;
      const ExportResult result = ExportSections(outline, c.path, options);
      EXPECT_EQ(result.stoppedAt, ExportResult::Stage::Target);
      EXPECT_EQ(result.status.failure, c.failure);
      EXPECT_EQ(result.sectionsWritten, 0);
      EXPECT_TRUE(result.message().startsWith(u"出力先のファイルに書き込めないため")) << result.message().toStdString();
      if (c.failure == FileFailure::InvalidName) {
        EXPECT_TRUE(result.message().contains(u"文書の外のファイルを指定してください"))
            << result.message().toStdString();
      }
      EXPECT_EQ(snapshotFolder(root.path()), before);
    }
  }
}

TEST_F(PlainTextExport, StopsBeforeWritingWhenTheOutlineCannotBeRead) {
  struct Case {
    const char* what;
    QByteArray bytes;  // no file when empty
    FileFailure failure;
    QStringList told;
  } cases[] = {
      {"a missing outline file", {}, FileFailure::Missing, {}},
      {"bytes that are not code page 932 in a name",
       fromHex("41 0D 0A 41 0D 0A 81 20 0D 0A"),
       FileFailure::Damaged,
       {"3 行目", "7 バイト目"}},
      {"a line one byte too long",
       "A\r\n" + QByteArray(4097, 'x') + "\r\n",
       FileFailure::TooLong,
       {"2 行目", "4,097 バイト", "4,096 バイトまで"}},
  };
  writeSections(kAbcDocument);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(outline);
    if (!c.bytes.isEmpty()) writeFileBytes(outline, c.bytes);
    const ExportResult result = ExportSections(outline, target, {});
    EXPECT_EQ(result.stoppedAt, ExportResult::Stage::Outline);
    EXPECT_EQ(result.status.failure, c.failure);
    EXPECT_TRUE(result.message().contains(outline)) << result.message().toStdString();
    for (const QString& part : c.told) EXPECT_TRUE(result.message().contains(part)) << result.message().toStdString();
    EXPECT_FALSE(QFile::exists(target));
  }
}

// The export fills no outline list: an outline longer than the document may
// hold is exported whole, and a line of the longest length is still read.
TEST_F(PlainTextExport, TakesAnyNumberOfLinesButBoundsTheFileAndEachLine) {
  writeSections(kAbcDocument);
  QByteArray many;
  for (int i = 0; i < 40000; ++i) many += "A\r\n";
  writeFileBytes(outline, many);
  ExportResult result = ExportSections(outline, target, {});
  ASSERT_TRUE(result.ok()) << result.message().toStdString();
  EXPECT_EQ(result.sectionsWritten, 40000);
  EXPECT_EQ(QFileInfo(target).size(), 40000 * 5);
  QFile::remove(target);

  // 4,096 bytes is a line, too long for a file name.
  writeFileBytes(outline, "A\r\n" + QByteArray(4096, 'x') + "\r\n");
  result = ExportSections(outline, target, {});
  EXPECT_EQ(result.stoppedAt, ExportResult::Stage::Section);
  EXPECT_EQ(result.status.failure, FileFailure::InvalidName);
  QFile::remove(target);

  // A file one byte over the limit stops before anything is parsed; the file
  // is sparse, so the test writes nothing of it.
  QFile big(outline);
  ASSERT_TRUE(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_TRUE(big.resize(OutlineLines::kMaxFileBytes + 1));
  big.close();
  result = ExportSections(outline, target, {});
  EXPECT_EQ(result.stoppedAt, ExportResult::Stage::Outline);
  EXPECT_EQ(result.status.failure, FileFailure::TooLong);
  EXPECT_TRUE(result.message().contains(u"67,108,864 バイト（64 MiB）まで")) << result.message().toStdString();
  EXPECT_FALSE(QFile::exists(target));
}

// An entry text in a message is cut after 40 characters: a name made
// elsewhere can fill a line of 4,096 bytes.
TEST_F(PlainTextExport, MessagesQuoteAtMostFortyCharactersOfAnEntry) {
  const QString name = QString(40, u'名') + QStringLiteral("ここから先は出ない");
  writeFileBytes(outline, Cp932::encode(name + QStringLiteral("\r\n")).bytes);
  const ExportResult result = ExportSections(outline, target, {});
  ASSERT_EQ(result.stoppedAt, ExportResult::Stage::Section);
  const QString message = result.message();
  EXPECT_TRUE(message.contains(QStringLiteral("「") + QString(40, u'名') + QStringLiteral("…」")))
      << message.toStdString();
  EXPECT_FALSE(message.contains(u"ここ")) << message.toStdString();
}

// A damaged section is the writer's text all the same: the bytes that are
// there are exported, in code page 932 as they are, in UTF-8 with U+FFFD for
// each byte that is not code page 932, and every such section is listed.
TEST_F(PlainTextExport, DamagedSectionsAreExportedAndListed) {
  writeOutline("41 0D 0A 44 0D 0A 45 0D 0A 4F 0D 0A 41 0D 0A");
  writeSections({{"A", "03 00 61 62 63"},
                 {"D", "05 00 61"},                 // a count past the end of the file
                 {"E", "04 00 61 81 20 62 7A 7A"},  // a lead byte without its trail byte
                 {"O", "41"}});                     // one byte, no count
  struct Case {
    ExportOptions::Encoding encoding;
    const char* expected;
  } cases[] = {
      {ExportOptions::Encoding::Cp932, "61 62 63 0D 0A  61 0D 0A  61 81 20 62 0D 0A  0D 0A  61 62 63 0D 0A"},
      {ExportOptions::Encoding::Utf8, "61 62 63 0D 0A  61 0D 0A  61 EF BF BD 20 62 0D 0A  0D 0A  61 62 63 0D 0A"},
  };
  for (const Case& c : cases) {
    for (const bool append : {true, false}) {
      SCOPED_TRACE(c.expected);
      QFile::remove(target);
      ExportOptions options;
      options.encoding = c.encoding;
      options.append = append;
      const ExportResult result = ExportSections(outline, target, options);
      ASSERT_TRUE(result.ok()) << result.message().toStdString();
      EXPECT_EQ(result.sectionsWritten, 5);
      EXPECT_EQ(targetHex(), toHex(fromHex(c.expected)));
      ASSERT_EQ(result.damagedSections.size(), 3);
      const int lines[] = {1, 2, 3};
      const char* names[] = {"D", "E", "O"};
      const qsizetype positions[] = {3, 3, 0};
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(result.damagedSections[i].entryIndex, lines[i]);
        EXPECT_EQ(result.damagedSections[i].entryText, QString::fromLatin1(names[i]));
        EXPECT_EQ(result.damagedSections[i].position, positions[i]);
      }
      const QStringList warnings = result.damageWarnings();
      ASSERT_EQ(warnings.size(), 3);
      EXPECT_TRUE(
          warnings[1].startsWith(u"目次の 3 行目の項目「E」の本文のファイルは一部が壊れています（4 バイト目から）。"))
          << warnings[1].toStdString();
    }
  }
}

}  // namespace
