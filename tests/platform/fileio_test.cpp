#include "fileio.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FileIo : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(FileIo, ReplaceLeavesOnlyTheFileAndKeepsReadOnlyFiles) {
  ASSERT_TRUE(replaceFileAtomically(path("a"), "one").ok());
  ASSERT_TRUE(replaceFileAtomically(path("a"), "two!").ok());
  EXPECT_EQ(readFileBytes(path("a")), "two!");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a"});

  QFile::setPermissions(path("a"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  const FileStatus status = replaceFileAtomically(path("a"), "three");
  EXPECT_EQ(status.failure, FileFailure::ReadOnly);
  QFile::setPermissions(path("a"), QFile::ReadOwner | QFile::WriteOwner);
  EXPECT_EQ(readFileBytes(path("a")), "two!");
}

TEST_F(FileIo, FoldersAreNeverTakenForFiles) {
  ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
  QByteArray bytes;
  EXPECT_EQ(readWholeFile(path("sub"), bytes).failure, FileFailure::NotAFile);
  EXPECT_EQ(replaceFileAtomically(path("sub"), "x").failure, FileFailure::NotAFile);
  EXPECT_EQ(createFileIfMissing(path("sub")).failure, FileFailure::NotAFile);
  EXPECT_EQ(deleteExactlyOneFile(path("sub")).failure, FileFailure::NotAFile);
  EXPECT_TRUE(QFileInfo(path("sub")).isDir());
}

TEST_F(FileIo, CreateKeepsAnExistingFile) {
  bool created = false;
  ASSERT_TRUE(createFileIfMissing(path("n"), &created).ok());
  EXPECT_TRUE(created);
  EXPECT_EQ(QFileInfo(path("n")).size(), 0);
  writeFileBytes(path("n"), "kept");
  ASSERT_TRUE(createFileIfMissing(path("n"), &created).ok());
  EXPECT_FALSE(created);
  EXPECT_EQ(readFileBytes(path("n")), "kept");
}

TEST_F(FileIo, PrefixReadAndMissingFiles) {
  writeFileBytes(path("p"), "0123456789");
  QByteArray bytes;
  ASSERT_TRUE(readFilePrefix(path("p"), 4, bytes).ok());
  EXPECT_EQ(bytes, "0123");
  ASSERT_TRUE(readFilePrefix(path("p"), 40, bytes).ok());
  EXPECT_EQ(bytes, "0123456789");
  EXPECT_EQ(readWholeFile(path("none"), bytes).failure, FileFailure::Missing);
  EXPECT_EQ(deleteExactlyOneFile(path("none")).failure, FileFailure::Missing);
  EXPECT_FALSE(QFile::exists(path("none")));
}

TEST_F(FileIo, WriteIntoAMissingFolderFails) {
  const FileStatus status = replaceFileAtomically(path("no/such/file"), "x");
  EXPECT_EQ(status.failure, FileFailure::WriteFailed);
  EXPECT_FALSE(status.detail.isEmpty());
  EXPECT_TRUE(status.message().startsWith(QStringLiteral("ファイル「")));
}

}  // namespace

namespace {

TEST_F(FileIo, LongNamesReplaceAgainAndKeepTheirMode) {
  // 255 bytes is the longest name a file may have; the replacement must not
  // need a longer temporary name.
  const QString longName = dir.filePath(QString(85, u'長'));
  ASSERT_TRUE(replaceFileAtomically(longName, "first").ok());
  QFile::setPermissions(longName, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
  ASSERT_TRUE(replaceFileAtomically(longName, "second").ok());
  EXPECT_EQ(readFileBytes(longName), "second");
  const auto modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                        QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
  EXPECT_EQ(QFile::permissions(longName) & modeBits, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(FileIo, ALinkIsReplacedNeverFollowed) {
  QTemporaryDir elsewhere;
  const QString outside = elsewhere.filePath("target");
  writeFileBytes(outside, "outside");
  ASSERT_TRUE(QFile::link(outside, path("link")));
  ASSERT_TRUE(replaceFileAtomically(path("link"), "inside").ok());
  EXPECT_EQ(readFileBytes(outside), "outside");
  EXPECT_FALSE(QFileInfo(path("link")).isSymLink());
  EXPECT_EQ(readFileBytes(path("link")), "inside");
}

}  // namespace
