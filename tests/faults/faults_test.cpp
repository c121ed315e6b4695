// The fault campaigns, short: each must end without a crash, a damaged file
// or a lost text. Each adds its row to faults-table.txt in the build folder,
// which scripts/test prints as the closing table.

#include "campaigns.h"
#include "documentlock.h"
#include "plaintextexport.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace {

class FaultCampaigns : public ::testing::Test {
protected:
  QTemporaryDir temp;
  QString previousDir = QDir::currentPath();

  void TearDown() override { QDir::setCurrent(previousDir); }
  void expectClean(const FaultTally& t, qint64 minimumFaults) {
    // ctest runs each test in a process of its own: every campaign adds its
    // row, and scripts/test prints them as one table.
    QFile table(QStringLiteral(CARNEA_FAULTS_TABLE));
    if (table.open(QIODevice::Append))
      table.write(QStringLiteral("%1|%2|%3|%4|%5|%6\n")
                      .arg(t.name)
                      .arg(t.inputs)
                      .arg(t.faults)
                      .arg(t.crashes)
                      .arg(t.damaged)
                      .arg(t.wordsLost)
                      .toUtf8());
    EXPECT_TRUE(t.clean()) << formatTable({t}).toStdString();
    EXPECT_GT(t.inputs, 0);
    EXPECT_GE(t.faults, minimumFaults) << formatTable({t}).toStdString();
  }
};

TEST_F(FaultCampaigns, CraftedDocumentsAndSettings) {
  expectClean(runCraftedOutlines(temp.filePath("outlines")), 0);
  expectClean(runCraftedSections(temp.filePath("sections")), 0);
  expectClean(runCraftedSettings(temp.filePath("settings")), 0);
}

TEST_F(FaultCampaigns, ReadOnlyFolderAndUnreadableSection) {
  const FaultTally t = runReadOnlyFolder(temp.filePath("read-only"));
  expectClean(t, 4);  // the unreadable section, the switch, the delete and the end
}

TEST_F(FaultCampaigns, FilesChangedUnderneath) {
  const FaultTally t = runReplacedUnderneath(temp.filePath("underneath"));
  expectClean(t, 18);
  // A link put where the section was is replaced, not written through.
  EXPECT_FALSE(t.notes.filter(QStringLiteral("edited section became a link outside")).isEmpty());
}

TEST_F(FaultCampaigns, TwoCopiesOnOneFolder) {
  const FaultTally t = runTwoCopiesOnOneFolder(temp.filePath("copies"));
  expectClean(t, 8);  // four lock questions declined, four commands cancelled or failing
  EXPECT_TRUE(t.findings.isEmpty()) << t.findings.join('\n').toStdString();
}

TEST_F(FaultCampaigns, DiskFullAtEverySizeOfTheWrite) {
  // Nothing fits, the limit falls inside the temporary file of the section
  // (about 40,000 bytes), and everything fits.
  const FaultTally t = runFileSizeLimits(temp.filePath("limits"), {0, 3, 4096, 39999, 40003, 1 << 20});
  expectClean(t, 5);
}

TEST_F(FaultCampaigns, KilledAThousandTimesWhileSaving) {
  const FaultTally t = runKillWhileSaving(temp.filePath("kills"), 1000, 13);
  expectClean(t, 1000);
  EXPECT_EQ(t.crashes, 0);  // every writer ran until it was killed
}

// What a copy of the program that was killed while taking the lock leaves
// behind must not keep the document locked.
TEST_F(FaultCampaigns, LockLeftoversOfAKilledCopyAreTakenOver) {
  QDir(temp.path()).mkpath("doc");
  const QString outline = temp.filePath("doc/doc.cne");
  const QString lockPath = temp.filePath("doc/CNE_Lock_File.LCK");
  auto backdate = [](const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const utimbuf old{time(nullptr) - 5, time(nullptr) - 5};
    ::utime(native.constData(), &old);
  };
  struct Case {
    const char* what;
    bool emptyLock, guard;
  } cases[] = {{"empty lock file", true, false}, {"lock of an ended copy with its guard file", false, true}};
  for (const Case& c : cases) {
    QFile::remove(lockPath);
    QFile::remove(lockPath + ".rmlock");
    if (c.emptyLock) {
      writeFileBytes(lockPath, {});
    } else {
      // A copy that took the lock and ended without giving it up.
      const pid_t pid = fork();
      if (pid == 0) {
        QLockFile lock(lockPath);
        _exit(lock.tryLock(0) ? 0 : 1);
      }
      int status = 0;
      waitpid(pid, &status, 0);
      ASSERT_TRUE(QFile::exists(lockPath)) << c.what;
    }
    if (c.guard) writeFileBytes(lockPath + ".rmlock", {});
    backdate(lockPath);
    if (c.guard) backdate(lockPath + ".rmlock");
    DocumentLock lock;
    EXPECT_EQ(lock.take(outline), DocumentLock::Outcome::Taken) << c.what;
    EXPECT_TRUE(lock.held()) << c.what;
  }
  // A lock held by a copy that is running stays its own.
  DocumentLock first, second;
  ASSERT_EQ(first.take(outline), DocumentLock::Outcome::Taken);
  EXPECT_EQ(second.take(outline), DocumentLock::Outcome::HeldElsewhere);
}

// The export must refuse what the document's reader refuses: a link out of
// the folder and a named pipe.
TEST_F(FaultCampaigns, ExportFollowsNoLinkAndWaitsForNoPipe) {
  QDir(temp.path()).mkpath("doc");
  QDir(temp.path()).mkpath("sibling");
  writeFileBytes(temp.filePath("sibling/x"), fromHex("05 00 6F 75 74 21 21"));
  writeFileBytes(temp.filePath("doc/doc.cne"), "fine\r\nlink\r\nfifo\r\n");
  writeFileBytes(temp.filePath("doc/fine"), fromHex("02 00 6F 6B"));
  ASSERT_TRUE(QFile::link(temp.filePath("sibling/x"), temp.filePath("doc/link")));
  ASSERT_EQ(::mkfifo(QFile::encodeName(temp.filePath("doc/fifo")).constData(), 0644), 0);
  for (const char* entry : {"link", "fifo"}) {
    writeFileBytes(temp.filePath("doc/doc.cne"), QByteArray("fine\r\n") + entry + "\r\n");
    const ExportResult result = ExportSections(temp.filePath("doc/doc.cne"), temp.filePath("out.txt"), ExportOptions{});
    EXPECT_EQ(result.stoppedAt, ExportResult::Stage::Section) << entry;
    EXPECT_EQ(result.entryText, QString::fromLatin1(entry));
    EXPECT_FALSE(readFileBytes(temp.filePath("out.txt")).contains("out!!")) << entry;
    QFile::remove(temp.filePath("out.txt"));
  }
}

}  // namespace
