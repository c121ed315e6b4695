/*
 * Tests the section file functions: read, write, create, copy, delete, and whole-file byte access.
 * The record they handle is a two-byte little-endian byte count followed by code page 932 text.
 * Each test gets a fresh temporary document folder, a sibling folder and a file x in the root,
 * none of which a bad name may reach. The tests check exact bytes and that a shorter record keeps
 * the old length and tail. They also check that damaged bytes round-trip, that refused writes
 * leave the file as it was, and that a link is replaced rather than written through.
 */
#include "sectionfile.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test works in a document folder of its own, with a sibling folder that
// no section operation may ever touch.
class SectionFile : public ::testing::Test {
protected:
  // Removed with the fixture, together with everything the test made.
  QTemporaryDir root;
  DocumentFolder doc;
  QString sibling;

  void SetUp() override {
    ASSERT_TRUE(QDir(root.path()).mkpath("doc"));
    ASSERT_TRUE(QDir(root.path()).mkpath("sibling"));
    doc.folder = root.filePath("doc");
    doc.outlineFileName = QStringLiteral("thesis.cne");
    sibling = root.filePath("sibling");
    // With files named x both here and in the root, a name such as "../x" or "../sibling/x" would
    // hit a real file; the snapshot of the root catches that.
    writeFileBytes(sibling + "/x", "outside");
    writeFileBytes(root.filePath("x"), "parent");
  }
  QString file(const QString& entryText) const { return doc.filePath(entryText); }
  QByteArray bytesOf(const QString& entryText) const { return readFileBytes(file(entryText)); }
  // Checks the expected failure but returns the text in any case, so a damaged read still yields
  // what it got.
  QString read(const QString& entryText, FileFailure expected = FileFailure::None) const {
    SectionRecord record;
    EXPECT_EQ(ReadSectionFile(entryText, record, doc).failure, expected) << entryText.toStdString();
    return record.text;
  }
};

TEST_F(SectionFile, RecordBytes) {
  struct Case {
    QString text;
    const char* hex;
  } cases[] = {
      {QStringLiteral("abc"), "03 00 61 62 63"},
      {QStringLiteral("日本a"), "05 00 93 FA 96 7B 61"},  // N counts bytes
      {QStringLiteral("a\r\nb"), "04 00 61 0D 0A 62"},
      {QStringLiteral("…序"), "04 00 81 63 8F 98"},
      {QString(), "00 00"},
  };
  for (const Case& c : cases) {
    // The first write lands on the previous case's file, whose longer tail may stay. Writing again
    // after removal checks the exact record of a fresh file.
    ASSERT_TRUE(WriteSectionFile(QStringLiteral("s"), c.text, doc).ok());
    QFile::remove(file("s"));  // each case starts from a missing file
    ASSERT_TRUE(WriteSectionFile(QStringLiteral("s"), c.text, doc).ok());
    EXPECT_EQ(toHex(bytesOf("s")), toHex(fromHex(c.hex))) << c.text.toStdString();
    EXPECT_EQ(read("s"), c.text);
  }
}

TEST_F(SectionFile, SharedRecordExamples) {
  // Each data row holds the text as code points and the hex of the whole record.
  QFile table(QStringLiteral(CARNEA_TEST_DATA "/cp932/cp932_records.tsv"));
  ASSERT_TRUE(table.open(QIODevice::ReadOnly | QIODevice::Text));
  int rows = 0;
  while (!table.atEnd()) {
    const QString line = QString::fromUtf8(table.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    const QStringList f = line.split(u'\t');
    // "(empty)" marks the empty text, which a blank column could not show.
    const QString text = f.at(0) == u"(empty)" ? QString() : fromCodePoints(f.at(0));
    QFile::remove(file("r"));
    ASSERT_TRUE(WriteSectionFile(QStringLiteral("r"), text, doc).ok());
    EXPECT_EQ(toHex(bytesOf("r")), toHex(QByteArray::fromHex(f.at(1).toLatin1()))) << f.at(0).toStdString();
    EXPECT_EQ(read("r"), text);
    ++rows;
  }
  // The row count keeps a shortened table from passing unnoticed.
  EXPECT_EQ(rows, 8);
}

TEST_F(SectionFile, AShorterTextLeavesTheOldTailAndLength) {
  const QString hundred = QString(100, u'x');
  // Letters a to z repeating make each old tail byte distinguishable; 100 bytes plus the 2-byte
  // count give 102.
  for (int i = 0; i < 100; ++i) const_cast<QChar&>(hundred.data()[i]) = QChar(u'a' + i % 26);
  ASSERT_TRUE(WriteSectionFile(QStringLiteral("s"), hundred, doc).ok());
  const QByteArray before = bytesOf("s");
  ASSERT_EQ(before.size(), 102);

  const QString forty(40, u'Z');
  // Forty bytes: the count becomes 0x28, bytes 2 to 41 are Z, and bytes 42 to 101 keep the old
  // letters.
  ASSERT_TRUE(WriteSectionFile(QStringLiteral("s"), forty, doc).ok());
  const QByteArray after = bytesOf("s");
  ASSERT_EQ(after.size(), 102);
  EXPECT_EQ(toHex(after.left(2)), "28 00");
  EXPECT_EQ(after.mid(2, 40), QByteArray(40, 'Z'));
  EXPECT_EQ(after.mid(42), before.mid(42));  // the last 60 bytes of the old text
  EXPECT_EQ(read("s"), forty);
  // Only the record is there afterwards: no temporary file is left behind.
  EXPECT_EQ(QDir(doc.folder).entryList(QDir::Files | QDir::Hidden), QStringList{"s"});
}

TEST_F(SectionFile, EmptyAndMissingFiles) {
  // A zero-byte file reads as empty text with no failure, unlike a missing one.
  writeFileBytes(file("zero"), {});
  EXPECT_EQ(read("zero"), QString());
  EXPECT_EQ(read("missing", FileFailure::Missing), QString());
  EXPECT_FALSE(QFile::exists(file("missing")));  // a read never creates
  // Writing empty text to a missing file creates just the 2-byte count.
  ASSERT_TRUE(WriteSectionFile(QStringLiteral("missing"), QString(), doc).ok());
  EXPECT_EQ(toHex(bytesOf("missing")), "00 00");
}

TEST_F(SectionFile, DamagedFilesGiveWhatIsThereAndSaySo) {
  struct Case {
    const char* hex;
    QString text;
    qsizetype position;
  } cases[] = {
      {"41", QString(), 0},                                            // 1 byte
      {"05 00 61 62", QStringLiteral("ab"), 4},                        // count past the end
      {"04 00 61 81 20 62", QStringView(u"a\xDC81 b").toString(), 3},  // not code page 932
      {"FF FF", QString(), 2},                                         // count, no text
  };
  for (const Case& c : cases) {
    writeFileBytes(file("d"), fromHex(c.hex));
    SectionRecord record;
    const FileStatus status = ReadSectionFile(QStringLiteral("d"), record, doc);
    EXPECT_EQ(status.failure, FileFailure::Damaged) << c.hex;
    EXPECT_EQ(status.position, c.position) << c.hex;
    EXPECT_EQ(status.name, QStringLiteral("d"));
    EXPECT_EQ(record.text, c.text) << c.hex;
    EXPECT_EQ(toHex(bytesOf("d")), toHex(fromHex(c.hex)));  // never repaired behind the user's back
  }
}

TEST_F(SectionFile, BytesBehindTheRecordAreIgnored) {
  // The count of 2 takes only 41 42; the bytes behind it are neither read nor reported as damage.
  writeFileBytes(file("t"), fromHex("02 00 41 42 81 FF FF 00"));
  EXPECT_EQ(read("t"), QStringLiteral("AB"));
}

// Bytes that are not code page 932 and duplicate codes are the writer's text
// too: read and written back unchanged they give the very same file, and an
// edit elsewhere in the text keeps them.
TEST_F(SectionFile, DamagedBytesAndDuplicateCodesAreWrittenBack) {
  struct Case {
    const char* hex;
    const char16_t* text;
    FileFailure read;
    const char* edited;  // the file after "追" is typed at the end
  } cases[] = {
      {"02 00 EB 81", u"\xDCEB\xDC81", FileFailure::Damaged, "04 00 EB 81 92 C7"},
      {"05 00 81 0D 0A FC FD", u"\xDC81\r\n\xDCFC\xDCFD", FileFailure::Damaged, "07 00 81 0D 0A FC FD 92 C7"},
      {"03 00 41 42 81 FF 00", u"AB\xDC81", FileFailure::Damaged, "05 00 41 42 81 92 C7"},
      {"04 00 87 90 FA 5B", u"\u2252\uFE00\u2235\uFE01", FileFailure::None, "06 00 87 90 FA 5B 92 C7"},
      {"06 00 87 90 81 E0 EE F9 20 20 20", u"\u2252\uFE00\u2252\uFFE2\uFE00", FileFailure::None,
       "08 00 87 90 81 E0 EE F9 92 C7 20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    const QByteArray original = fromHex(c.hex);
    writeFileBytes(file("d"), original);
    SectionRecord record;
    EXPECT_EQ(ReadSectionFile(QStringLiteral("d"), record, doc).failure, c.read);
    EXPECT_EQ(record.text, QStringView(c.text).toString());

    ASSERT_TRUE(WriteSectionFile(QStringLiteral("d"), record.text, doc).ok());
    EXPECT_EQ(toHex(bytesOf("d")), toHex(original));
    // Appending one character adds two bytes and raises the count by 2.
    ASSERT_TRUE(WriteSectionFile(QStringLiteral("d"), record.text + u'追', doc).ok());
    EXPECT_EQ(toHex(bytesOf("d")), toHex(fromHex(c.edited)));
  }
}

TEST_F(SectionFile, TooLongAndUnrepresentableTextsAreRefusedWhole) {
  ASSERT_TRUE(WriteSectionFile(QStringLiteral("s"), QStringLiteral("前の本文"), doc).ok());
  const QByteArray before = bytesOf("s");

  // 32768 double-byte characters make 65536 bytes, one more than the count can hold, so nothing is
  // written.
  FileStatus status = WriteSectionFile(QStringLiteral("s"), QString(32768, u'あ'), doc);  // 65,536 bytes
  EXPECT_EQ(status.failure, FileFailure::TooLong);
  EXPECT_EQ(status.amount, 65536);
  EXPECT_TRUE(status.message().contains(QStringLiteral("65,536 バイト")));
  EXPECT_EQ(bytesOf("s"), before);

  // 😀 sits at index 2 of the string; the message calls it the 3rd character.
  status = WriteSectionFile(QStringLiteral("s"), QStringLiteral("笑顔😀です"), doc);
  EXPECT_EQ(status.failure, FileFailure::Unrepresentable);
  EXPECT_EQ(status.position, 2);
  EXPECT_EQ(status.character, U'😀');
  EXPECT_EQ(status.message(), QStringLiteral("「😀」(U+1F600) は保存できない文字です（「s」の 3 文字目）。"
                                             "別の文字に置き換えてください。"));
  EXPECT_EQ(bytesOf("s"), before);

  // The largest text that fits.
  const QString largest = QString(32767, u'あ') + u'a';
  ASSERT_TRUE(WriteSectionFile(QStringLiteral("s"), largest, doc).ok());
  EXPECT_EQ(toHex(bytesOf("s").left(2)), "FF FF");
  EXPECT_EQ(read("s"), largest);
}

// The figure of the length gauge: the record's bytes, with an unsavable
// character (a pair is one) counted as two.
TEST(SectionTextBytes, CountsAsTheRecordWould) {
  const struct {
    QString text;
    qsizetype bytes;
  } cases[] = {
      {QString(), 0},
      {QStringLiteral("abc\r\n"), 5},
      {QStringLiteral("ｱｲｳ漢字"), 7},
      {QString(32768, u'あ'), 65536},
      {QStringLiteral("笑顔😀です"), 10},
      {QStringLiteral("😀😀"), 4},
      {QStringLiteral("a\u00E9b"), 4},
      {QString(1, QChar(0xDC00 + 0x81)) + u'a', 2},  // a damaged byte kept
  };
  for (const auto& c : cases) EXPECT_EQ(SectionTextBytes(c.text), c.bytes) << c.text.left(10).toStdString();
}

// The refusal names every character without a code, so that one round of
// replacing is enough: a pair is one character, while a duplicate code's
// selector and a damaged byte are written and not named. Ten are named with
// their places as the user counts them (a pair one, the selector none); the
// rest are counted.
TEST_F(SectionFile, AnUnsavableTextNamesEveryCharacterWithoutACode) {
  ASSERT_TRUE(WriteSectionFile(QStringLiteral("s"), QStringLiteral("前の本文"), doc).ok());
  const QByteArray before = bytesOf("s");

  // a, 😀 as a pair, ≒ with its duplicate-code selector, a damaged byte, é, x, and a selector after
  // x. Only 😀, é and the last selector lack a code.
  const QString mixed = QStringView(u"a\U0001F600\u2252\uFE00\xDCEB\u00E9x\uFE00").toString();
  FileStatus status = WriteSectionFile(QStringLiteral("s"), mixed, doc);
  EXPECT_EQ(status.failure, FileFailure::Unrepresentable);
  EXPECT_EQ(status.position, 1);
  EXPECT_EQ(status.character, U'😀');
  EXPECT_EQ(status.amount, 3);
  // Each entry gives the character, its index and span in the string, and its place as the user
  // counts it. 😀 is at index 1, spans 2 and is the 2nd character. é is at index 6 and is the 5th.
  // The last selector is at index 8 and is the 7th.
  EXPECT_EQ(status.unsavable, (QList<UnsavableCharacter>{{U'😀', 1, 2, 2}, {U'é', 6, 1, 5}, {0xFE00, 8, 1, 7}}));
  EXPECT_EQ(status.message(), QStringLiteral("「s」に保存できない文字が 3 個あります。別の文字に置き換えてください。\n"
                                             "「😀」(U+1F600)（2 文字目）、「é」(U+00E9)（5 文字目）、"
                                             "「\uFE00」(U+FE00)（7 文字目）"));
  EXPECT_EQ(bytesOf("s"), before);

  QString many;
  // Each "あ𠮷" adds one unsavable pair, 1234 in all.
  for (int i = 0; i < 1234; ++i) many += QStringLiteral("あ𠮷");
  status = WriteSectionFile(QStringLiteral("s"), many, doc);
  EXPECT_EQ(status.amount, 1234);
  ASSERT_EQ(status.unsavable.size(), FileStatus::kListedCharacters);
  // The tenth listed 𠮷 is at index 9 × 3 + 1 = 28 and at place 10 × 2 = 20. The other 1224 are
  // only counted.
  EXPECT_EQ(status.unsavable.last(), (UnsavableCharacter{U'𠮷', 28, 2, 20}));
  EXPECT_TRUE(status.message().startsWith(QStringLiteral("「s」に保存できない文字が 1,234 個あります。")));
  EXPECT_TRUE(status.message().endsWith(QStringLiteral("「𠮷」(U+20BB7)（20 文字目）、ほか 1,224 文字")));
  EXPECT_EQ(bytesOf("s"), before);
}

TEST_F(SectionFile, CreateNeverEmptiesAnExistingSection) {
  // A missing section becomes a zero-byte file, which reads as empty text.
  ASSERT_TRUE(CreateSectionFile(QStringLiteral("new"), doc).ok());
  EXPECT_EQ(bytesOf("new").size(), 0);
  EXPECT_EQ(read("new"), QString());
  ASSERT_TRUE(WriteSectionFile(QStringLiteral("old"), QStringLiteral("残る"), doc).ok());
  ASSERT_TRUE(CreateSectionFile(QStringLiteral("old"), doc).ok());
  EXPECT_EQ(read("old"), QStringLiteral("残る"));
}

TEST_F(SectionFile, CopyWithAndWithoutEmptyingTheTarget) {
  ASSERT_TRUE(WriteSectionFile(QStringLiteral("src"), QStringLiteral("abc"), doc).ok());
  ASSERT_TRUE(WriteSectionFile(QStringLiteral("long"), QString(20, u'L'), doc).ok());
  ASSERT_TRUE(WriteSectionFile(QStringLiteral("long2"), QString(20, u'L'), doc).ok());

  // Emptying the target leaves exactly the 5-byte record. Without it, the old 22-byte length
  // stays, and the leftover L bytes lie behind the count.
  ASSERT_TRUE(CopySectionFile(QStringLiteral("src"), QStringLiteral("long"), true, doc).ok());
  EXPECT_EQ(toHex(bytesOf("long")), "03 00 61 62 63");
  ASSERT_TRUE(CopySectionFile(QStringLiteral("src"), QStringLiteral("long2"), false, doc).ok());
  EXPECT_EQ(bytesOf("long2").size(), 22);
  EXPECT_EQ(toHex(bytesOf("long2").left(5)), "03 00 61 62 63");
  EXPECT_EQ(read("long2"), QStringLiteral("abc"));
  ASSERT_TRUE(CopySectionFile(QStringLiteral("src"), QStringLiteral("fresh"), false, doc).ok());
  EXPECT_EQ(toHex(bytesOf("fresh")), "03 00 61 62 63");
  EXPECT_EQ(read("src"), QStringLiteral("abc"));  // the source stays

  // Onto itself: the text survives.
  ASSERT_TRUE(CopySectionFile(QStringLiteral("src"), QStringLiteral("src"), true, doc).ok());
  EXPECT_EQ(toHex(bytesOf("src")), "03 00 61 62 63");

  // A missing source writes nothing.
  EXPECT_EQ(CopySectionFile(QStringLiteral("none"), QStringLiteral("t1"), true, doc).failure, FileFailure::Missing);
  EXPECT_FALSE(QFile::exists(file("t1")));
}

// A damaged source holds the writer's text all the same: its bytes that are
// not code page 932 are copied as they are.
TEST_F(SectionFile, ADamagedSourceIsCopiedByteForByte) {
  writeFileBytes(file("bad"), fromHex("05 00 61 81 20 FD 62"));
  ASSERT_TRUE(CopySectionFile(QStringLiteral("bad"), QStringLiteral("copy"), true, doc).ok());
  EXPECT_EQ(toHex(bytesOf("copy")), "05 00 61 81 20 FD 62");
}

// A section that is a link to a longer file: a shorter record written over it
// becomes a plain file of just the record. The bytes behind it would
// otherwise come from wherever the link led.
TEST_F(SectionFile, AShorterRecordOverALinkKeepsNothingOfWhereItLed) {
#ifdef CARNEA_PORTABLE_FILEIO
  GTEST_SKIP() << "QSaveFile writes through a link to the file it points to";
#endif
  writeFileBytes(file("src"), fromHex("02 00 61 62"));
  for (const bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "copy" : "write");
    QFile::remove(file("s"));
    // The link leads to the 7-byte file; writing through it would leave bytes of "outside" behind
    // the 4-byte record and change the sibling.
    ASSERT_TRUE(QFile::link(sibling + "/x", file("s")));  // "outside", 7 bytes
    const FileStatus status = copy ? CopySectionFile(QStringLiteral("src"), QStringLiteral("s"), false, doc)
                                   : WriteSectionFile(QStringLiteral("s"), QStringLiteral("ab"), doc);
    ASSERT_TRUE(status.ok()) << status.message().toStdString();
    EXPECT_FALSE(QFileInfo(file("s")).isSymLink());
    EXPECT_EQ(toHex(bytesOf("s")), "02 00 61 62");
    EXPECT_EQ(readFileBytes(sibling + "/x"), "outside");
  }
}

TEST_F(SectionFile, DeleteRemovesExactlyOneFile) {
  // Names that are prefixes of one another, and names that a ? or * pattern would match.
  for (const char* name : {"ab", "abc", "a", "b"}) writeFileBytes(file(name), "00");
  ASSERT_TRUE(DeleteSectionFile(QStringLiteral("ab"), doc).ok());
  EXPECT_EQ(QDir(doc.folder).entryList(QDir::Files), (QStringList{"a", "abc", "b"}));
  EXPECT_EQ(DeleteSectionFile(QStringLiteral("ab"), doc).failure, FileFailure::Missing);
  // Wildcards are no names at all.
  EXPECT_EQ(DeleteSectionFile(QStringLiteral("*"), doc).failure, FileFailure::InvalidName);
  EXPECT_EQ(DeleteSectionFile(QStringLiteral("a?c"), doc).failure, FileFailure::InvalidName);
  EXPECT_EQ(QDir(doc.folder).entryList(QDir::Files), (QStringList{"a", "abc", "b"}));
}

TEST_F(SectionFile, InvalidNamesFailBeforeAnyFileIsTouched) {
  writeFileBytes(file("thesis.cne"), "A\r\n");
  writeFileBytes(file("ok"), fromHex("01 00 41"));
  const QString outside = snapshotFolder(root.path());
  // Parent steps, an absolute path, the reserved device name CON, the outline name in another
  // case, a backup file name, an empty name and "..". Each must fail in every function before any
  // file is reached.
  const QString names[] = {QStringLiteral("../x"),
                           QStringLiteral("../sibling/x"),
                           QStringLiteral("/etc/passwd"),
                           QStringLiteral("CON"),
                           QStringLiteral("thesis.CNE"),
                           QStringLiteral("CNE_BackUp_File.BUP"),
                           QString(),
                           QStringLiteral("..")};
  for (const QString& name : names) {
    SectionRecord record;
    EXPECT_EQ(ReadSectionFile(name, record, doc).failure, FileFailure::InvalidName) << name.toStdString();
    EXPECT_EQ(WriteSectionFile(name, QStringLiteral("x"), doc).failure, FileFailure::InvalidName);
    EXPECT_EQ(CreateSectionFile(name, doc).failure, FileFailure::InvalidName);
    EXPECT_EQ(CopySectionFile(QStringLiteral("ok"), name, true, doc).failure, FileFailure::InvalidName);
    EXPECT_EQ(CopySectionFile(name, QStringLiteral("ok"), true, doc).failure, FileFailure::InvalidName);
    EXPECT_EQ(DeleteSectionFile(name, doc).failure, FileFailure::InvalidName);
    QByteArray bytes;
    EXPECT_EQ(ReadSectionFileBytes(name, bytes, doc).failure, FileFailure::InvalidName);
    EXPECT_EQ(WriteSectionFileBytes(name, fromHex("01 00 78"), doc).failure, FileFailure::InvalidName);
  }
  EXPECT_EQ(snapshotFolder(root.path()), outside);
  const FileStatus status = WriteSectionFile(QStringLiteral("a/b"), QString(), doc);
  EXPECT_TRUE(status.message().startsWith(QStringLiteral("項目名に使えない文字")));
}

TEST_F(SectionFile, FoldersAndReadOnlyFilesFailAndStay) {
  ASSERT_TRUE(QDir(doc.folder).mkdir("folder"));
  // A folder gives NotAFile for read, write and delete, and remains a folder.
  EXPECT_EQ(read("folder", FileFailure::NotAFile), QString());
  EXPECT_EQ(WriteSectionFile(QStringLiteral("folder"), QStringLiteral("x"), doc).failure, FileFailure::NotAFile);
  EXPECT_EQ(DeleteSectionFile(QStringLiteral("folder"), doc).failure, FileFailure::NotAFile);
  EXPECT_TRUE(QFileInfo(file("folder")).isDir());

  writeFileBytes(file("ro"), fromHex("01 00 41"));
  // Owner-read-only makes the write fail as ReadOnly. The permission is given back before the
  // check, and the record is unchanged.
  QFile::setPermissions(file("ro"), QFile::ReadOwner);
  EXPECT_EQ(WriteSectionFile(QStringLiteral("ro"), QStringLiteral("B"), doc).failure, FileFailure::ReadOnly);
  QFile::setPermissions(file("ro"), QFile::ReadOwner | QFile::WriteOwner);
  EXPECT_EQ(toHex(bytesOf("ro")), "01 00 41");
}

// The whole file, as a replacement reads it to rebuild and compare it and
// writes it back: every byte behind the record, and never through a link.
TEST_F(SectionFile, WholeFileBytesTakeTheTailAndNeverFollowALink) {
  writeFileBytes(file("tail"), fromHex("01 00 41 42 43"));
  ASSERT_TRUE(QFile::link(sibling + "/x", file("link")));
  struct Case {
    const char* entry;
    FileFailure failure;
    const char* hex;
  } cases[] = {
      {"tail", FileFailure::None, "01 00 41 42 43"},
      {"link", FileFailure::NotAFile, ""},
      {"none", FileFailure::Missing, ""},
  };
  for (const Case& c : cases) {
    // Preset so that a failed read is seen to clear the bytes.
    QByteArray bytes = "stale";
    const FileStatus read = ReadSectionFileBytes(QString::fromUtf8(c.entry), bytes, doc);
    EXPECT_EQ(read.failure, c.failure) << c.entry;
    EXPECT_EQ(toHex(bytes), c.hex) << c.entry;
    // A failed status names the entry text; a successful one has an empty name.
    EXPECT_EQ(read.name, read.ok() ? QString() : QString::fromUtf8(c.entry)) << c.entry;  // not the path
  }

  // The link itself is replaced, by exactly the bytes given.
  ASSERT_TRUE(WriteSectionFileBytes(QStringLiteral("link"), fromHex("01 00 5A 58"), doc).ok());
  EXPECT_FALSE(QFileInfo(file("link")).isSymLink());
  EXPECT_EQ(toHex(bytesOf("link")), "01 00 5A 58");
  EXPECT_EQ(readFileBytes(sibling + "/x"), "outside");

  // A writer that always fails. The status names the entry, and the file keeps its bytes.
  const WholeFileWriter failing = [](const QString& path, QByteArrayView) {
    return FileStatus::fail(FileFailure::WriteFailed, path);
  };
  EXPECT_EQ(WriteSectionFileBytes(QStringLiteral("tail"), fromHex("00 00"), doc, failing).name, QStringLiteral("tail"));
  EXPECT_EQ(toHex(bytesOf("tail")), "01 00 41 42 43");
}

TEST_F(SectionFile, TheDefaultFolderIsTheWorkingDirectory) {
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(doc.folder));
  // Without a folder argument, the functions use the current directory. It is restored before the
  // asserts, so that a failure does not leave the process inside the temporary folder.
  const FileStatus written = WriteSectionFile(QStringLiteral("here"), QStringLiteral("abc"));
  SectionRecord record;
  const FileStatus read = ReadSectionFile(QStringLiteral("here"), record);
  QDir::setCurrent(previous);
  ASSERT_TRUE(written.ok());
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(record.text, QStringLiteral("abc"));
  EXPECT_EQ(toHex(bytesOf("here")), "03 00 61 62 63");
}

}  // namespace
