#include "outlinefile.h"
#include "outlinelist.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class OutlineFile : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QString path(const QString& name = QStringLiteral("doc.cne")) const { return dir.filePath(name); }
};

TEST_F(OutlineFile, WriteBytes) {
  ASSERT_TRUE(WriteOutlineFile(path(), MemoryOutline({QStringLiteral("A"), QStringLiteral("…B")})).ok());
  EXPECT_EQ(toHex(readFileBytes(path())), "41 0D 0A 81 63 42 0D 0A");

  ASSERT_TRUE(WriteOutlineFile(path(), MemoryOutline()).ok());
  EXPECT_EQ(readFileBytes(path()).size(), 0);

  ASSERT_TRUE(WriteOutlineFile(path(), MemoryOutline({QString(), QStringLiteral("序論"), QString()})).ok());
  EXPECT_EQ(toHex(readFileBytes(path())), "0D 0A 8F 98 98 5F 0D 0A 0D 0A");
}

TEST_F(OutlineFile, LineEnds) {
  struct Case {
    const char* hex;
    QStringList entries;
  } cases[] = {
      {"", {}},
      {"41 0D 0A 81 63 42 0D 0A", {"A", "…B"}},
      {"41 0D 0A 42", {"A", "B"}},                  // last line without line end
      {"41 0D 0A 0D 0A 42 0D 0A", {"A", "", "B"}},  // empty line in the middle
      {"41 0D 0A 41 0D 0A", {"A", "A"}},            // repeated lines stay
      {"0D 0A", {""}},
      {"41 0A 42 0D 43 0D 0A 44", {"A", "B", "C", "D"}},  // lone LF and lone CR end lines too
      {"41 0D 0D 0A 42", {"A", "", "B"}},
      {"41 0A 0D 42", {"A", "", "B"}},  // LF CR is two line ends
      {"81 63 81 63 0D 0A", {"……"}},
  };
  for (const Case& c : cases) {
    writeFileBytes(path(), fromHex(c.hex));
    MemoryOutline outline;
    EXPECT_TRUE(ReadOutlineFile(path(), outline).ok()) << c.hex;
    EXPECT_EQ(outline.texts(), c.entries) << c.hex;
    EXPECT_EQ(outline.selectedIndex(), -1);
  }
}

TEST_F(OutlineFile, ReadAppendsAndRewritesTheSameBytes) {
  const QByteArray bytes = fromHex("8F 98 98 5F 0D 0A 81 63 95 FB 96 40 0D 0A 0D 0A 81 63 81 63 8C 8B 98 5F 0D 0A");
  writeFileBytes(path(), bytes);
  MemoryOutline outline({QStringLiteral("既存")});
  ASSERT_TRUE(ReadOutlineFile(path(), outline).ok());
  EXPECT_EQ(outline.texts(), (QStringList{"既存", "序論", "…方法", "", "……結論"}));

  MemoryOutline fresh;
  ASSERT_TRUE(ReadOutlineFile(path(), fresh).ok());
  ASSERT_TRUE(WriteOutlineFile(path("again.cne"), fresh).ok());
  EXPECT_EQ(readFileBytes(path("again.cne")), bytes);

  // A last line without line end gets one.
  writeFileBytes(path(), fromHex("41 0D 0A 42"));
  MemoryOutline open;
  ASSERT_TRUE(ReadOutlineFile(path(), open).ok());
  ASSERT_TRUE(WriteOutlineFile(path(), open).ok());
  EXPECT_EQ(toHex(readFileBytes(path())), "41 0D 0A 42 0D 0A");
}

TEST_F(OutlineFile, Failures) {
  MemoryOutline outline;
  EXPECT_EQ(ReadOutlineFile(path("none.cne"), outline).failure, FileFailure::Missing);
  EXPECT_FALSE(QFile::exists(path("none.cne")));

  // Damaged bytes: the lines all the same, and where the damage starts.
  writeFileBytes(path(), fromHex("41 0D 0A 42 81 0D 0A 43"));
  const FileStatus damaged = ReadOutlineFile(path(), outline);
  EXPECT_EQ(damaged.failure, FileFailure::Damaged);
  EXPECT_EQ(damaged.position, 4);
  EXPECT_EQ(damaged.name, path());
  EXPECT_EQ(outline.texts(), (QStringList{"A", QStringLiteral("B") + QChar(0xDC81), "C"}));
  // Saved and ended without a question: the damaged line keeps its bytes.
  ASSERT_TRUE(WriteOutlineFile(path(), outline).ok());
  EXPECT_EQ(toHex(readFileBytes(path())), "41 0D 0A 42 81 0D 0A 43 0D 0A");

  // A duplicate code (NEC row 13 ≒) names the same file as its character:
  // the entry is the plain character, written back in Windows' own code.
  outline.removeAll();
  writeFileBytes(path(), fromHex("87 90 0D 0A"));
  ASSERT_TRUE(ReadOutlineFile(path(), outline).ok());
  EXPECT_EQ(outline.texts(), QStringList{QString(QChar(0x2252))});
  ASSERT_TRUE(WriteOutlineFile(path(), outline).ok());
  EXPECT_EQ(toHex(readFileBytes(path())), "81 E0 0D 0A");
  outline.removeAll();

  // An entry that code page 932 cannot hold: nothing is written, the old file stays.
  writeFileBytes(path(), "old\r\n");
  const FileStatus unrepresentable =
      WriteOutlineFile(path(), MemoryOutline({QStringLiteral("A"), QStringLiteral("顔😀")}));
  EXPECT_EQ(unrepresentable.failure, FileFailure::Unrepresentable);
  EXPECT_EQ(unrepresentable.name, QStringLiteral("顔😀"));
  EXPECT_EQ(unrepresentable.position, 1);
  EXPECT_EQ(readFileBytes(path()), "old\r\n");

  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.cne"));
  EXPECT_EQ(WriteOutlineFile(path("folder.cne"), MemoryOutline()).failure, FileFailure::NotAFile);
}

TEST_F(OutlineFile, TheBackupGetsTheSameBytesAfterTheFile) {
  const MemoryOutline outline({QStringLiteral("A"), QStringLiteral("…B")});
  ASSERT_TRUE(WriteOutlineFile(path(), outline, path("backup")).ok());
  EXPECT_EQ(toHex(readFileBytes(path())), "41 0D 0A 81 63 42 0D 0A");
  EXPECT_EQ(toHex(readFileBytes(path("backup"))), "41 0D 0A 81 63 42 0D 0A");

  // A backup that cannot be written fails naming it; the file is written already.
  ASSERT_TRUE(QDir(dir.path()).mkdir("blocked"));
  const FileStatus blocked = WriteOutlineFile(path("second.cne"), outline, path("blocked"));
  EXPECT_EQ(blocked.failure, FileFailure::NotAFile);
  EXPECT_EQ(blocked.name, path("blocked"));
  EXPECT_EQ(toHex(readFileBytes(path("second.cne"))), "41 0D 0A 81 63 42 0D 0A");

  // A file that cannot be written leaves the backup untouched.
  writeFileBytes(path("backup"), "old\r\n");
  EXPECT_EQ(WriteOutlineFile(path("blocked"), outline, path("backup")).failure, FileFailure::NotAFile);
  EXPECT_EQ(readFileBytes(path("backup")), "old\r\n");
}

TEST_F(OutlineFile, TheListHoldsAtMost32767Entries) {
  QByteArray bytes;
  for (int i = 0; i < 32768; ++i) bytes += QByteArray::number(i) + "\r\n";
  writeFileBytes(path(), bytes);
  MemoryOutline outline;
  const FileStatus status = ReadOutlineFile(path(), outline);
  EXPECT_EQ(status.failure, FileFailure::TooManyEntries);
  EXPECT_EQ(status.amount, 32767);
  ASSERT_EQ(outline.count(), 32767);
  EXPECT_EQ(outline.textAt(32766), QStringLiteral("32766"));

  // Exactly the limit reads in full.
  bytes.chop(QByteArray("32767\r\n").size());
  writeFileBytes(path(), bytes);
  MemoryOutline full;
  EXPECT_TRUE(ReadOutlineFile(path(), full).ok());
  EXPECT_EQ(full.count(), 32767);

  // Appending to a list that is nearly full stops at the limit as well.
  MemoryOutline nearlyFull(QStringList(32766, QStringLiteral("x")));
  writeFileBytes(path(), "a\r\nb\r\n");
  EXPECT_EQ(ReadOutlineFile(path(), nearlyFull).failure, FileFailure::TooManyEntries);
  EXPECT_EQ(nearlyFull.count(), 32767);
}

}  // namespace
