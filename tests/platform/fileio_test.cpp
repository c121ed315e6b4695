#include "fileio.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// Every call of umask() in this test program comes here, so that a test can
// tell whether the writer sets it, even for a moment.
static std::atomic<int> umaskCalls{0};
extern "C" mode_t umask(mode_t mask) noexcept {
  ++umaskCalls;
  return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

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
  EXPECT_EQ(readPlainFile(path("sub"), -1, bytes, Links::Follow).failure, FileFailure::NotAFile);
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
  ASSERT_TRUE(readPlainFile(path("p"), 4, bytes, Links::Refuse).ok());
  EXPECT_EQ(bytes, "0123");
  ASSERT_TRUE(readPlainFile(path("p"), 40, bytes, Links::Refuse).ok());
  EXPECT_EQ(bytes, "0123456789");
  ASSERT_TRUE(readPlainFile(path("p"), -1, bytes, Links::Refuse).ok());
  EXPECT_EQ(bytes, "0123456789");
  EXPECT_EQ(readPlainFile(path("none"), -1, bytes, Links::Follow).failure, FileFailure::Missing);
  EXPECT_EQ(readPlainFile(path("p/below"), -1, bytes, Links::Follow).failure, FileFailure::Missing);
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
  // need a longer temporary name. The portable primitives replace through
  // QSaveFile, whose temporary name is the target's with a suffix: they keep
  // the mode but cannot replace a file of the longest name.
  QStringList names = {QStringLiteral("short")};
#ifndef CARNEA_PORTABLE_FILEIO
  names << QString(85, u'長');
#endif
  for (const QString& name : names) {
    const QString file = dir.filePath(name);
    ASSERT_TRUE(replaceFileAtomically(file, "first").ok());
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    ASSERT_TRUE(replaceFileAtomically(file, "second").ok());
    EXPECT_EQ(readFileBytes(file), "second");
    const auto modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                          QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(file) & modeBits, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), names.size());
}

TEST_F(FileIo, ALinkIsReplacedNeverFollowed) {
#ifdef CARNEA_PORTABLE_FILEIO
  GTEST_SKIP() << "QSaveFile writes through a link to the file it points to";
#endif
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

namespace {

// What stands under a name decides what a read gets: a link is followed only
// when the caller allows it, and nothing that could block or never end is
// read at all.
TEST_F(FileIo, ReadTakesOnlyPlainFilesAndLinksOnlyWhenAllowed) {
  QTemporaryDir elsewhere;
  writeFileBytes(elsewhere.filePath("target"), "outside");
  ASSERT_TRUE(QFile::link(elsewhere.filePath("target"), path("link")));
  ASSERT_TRUE(QFile::link(elsewhere.filePath("none"), path("dangling")));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("device")));
  ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0644), 0);
  struct Case {
    const char* name;
    Links links;
    FileFailure failure;
    QByteArray bytes;
  } cases[] = {
      {"link", Links::Follow, FileFailure::None, "outside"},
      {"link", Links::Refuse, FileFailure::NotAFile, {}},
      {"dangling", Links::Follow, FileFailure::Missing, {}},
      {"dangling", Links::Refuse, FileFailure::NotAFile, {}},
      {"device", Links::Follow, FileFailure::NotAFile, {}},
      {"fifo", Links::Follow, FileFailure::NotAFile, {}},  // no writer: a blocking open would wait forever
  };
  for (const Case& c : cases) {
    QByteArray bytes = "stale";
    EXPECT_EQ(readPlainFile(path(c.name), 1000, bytes, c.links).failure, c.failure) << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name;
  }
}

// Some system files report a size of 0 and still hold text.
TEST_F(FileIo, AFileThatTellsNoSizeIsReadToItsEnd) {
  const QString status = QStringLiteral("/proc/self/status");
  if (!QFile::exists(status)) GTEST_SKIP() << "no /proc";
  QByteArray whole, prefix;
  ASSERT_TRUE(readPlainFile(status, -1, whole, Links::Follow).ok());
  EXPECT_TRUE(whole.contains("Umask:"));
  ASSERT_TRUE(readPlainFile(status, 5, prefix, Links::Follow).ok());
  EXPECT_EQ(prefix, whole.left(5));
}

TEST_F(FileIo, PlainFileSizeNeverFollowsALink) {
  writeFileBytes(path("f"), "12345");
  ASSERT_TRUE(QFile::link(path("f"), path("link")));
  ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
  EXPECT_EQ(plainFileSize(path("f")), 5);
  EXPECT_EQ(plainFileSize(path("link")), -1);
  EXPECT_EQ(plainFileSize(path("sub")), -1);
  EXPECT_EQ(plainFileSize(path("none")), -1);
}

// The umask is process-wide: a writer that sets it, even for a moment, gives
// a file that another thread creates in that moment the wrong rights. A new
// file gets the rights the umask allows, a replaced file keeps its own.
TEST_F(FileIo, ReplacingNeverTouchesTheUmask) {
  const mode_t previous = ::umask(027);
  umaskCalls = 0;
  ASSERT_TRUE(replaceFileAtomically(path("new"), "x").ok());
  struct stat st;
  ASSERT_EQ(::stat(QFile::encodeName(path("new")).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  ASSERT_EQ(::chmod(QFile::encodeName(path("new")).constData(), 0604), 0);
  ASSERT_TRUE(replaceFileAtomically(path("new"), "y").ok());
  ASSERT_EQ(::stat(QFile::encodeName(path("new")).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(umaskCalls, 0) << "the writer set the umask";
  EXPECT_EQ(::umask(previous), mode_t(027));
}

}  // namespace
