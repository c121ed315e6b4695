#include "tutorialcopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

// An installed tutorial of two sections. The bytes are code page 932 as the
// generator writes them ("はじめに" and "文章を書く"), so a copy that decoded
// or re-encoded anything would show.
const char* const kOutlineHex = "82 CD 82 B6 82 DF 82 C9 0D 0A 95 B6 8F CD 82 F0 8F 91 82 AD 0D 0A";
const char* const kFirstHex = "04 00 88 EA 8D 73";         // 一行
const char* const kSecondHex = "06 00 8E 6E 82 DF 82 E6";  // 始めよ

class TutorialCopy : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    installed = dir.filePath(QStringLiteral("program/tutorial"));
    data = dir.filePath(QStringLiteral("home/.local/share/カルネア"));
    ASSERT_TRUE(QDir().mkpath(installed));
    writeFileBytes(installedFile("tutorial.cne"), fromHex(kOutlineHex));
    writeFileBytes(installedFile("はじめに"), fromHex(kFirstHex));
    writeFileBytes(installedFile("文章を書く"), fromHex(kSecondHex));
  }

  QString installedFile(const char* name) const { return QDir(installed).filePath(QString::fromUtf8(name)); }
  QString copyFile(const char* name) const { return QDir(copy()).filePath(QString::fromUtf8(name)); }
  QString copy() const { return QDir(data).filePath(QStringLiteral("tutorial")); }

  TutorialFolderChoice choose(const QDateTime& now = kFirstStart) const {
    return chooseTutorialFolder(installed, false, data, now);
  }

  // The folders that stand beside the copy in the data folder.
  QStringList dataEntries() const {
    return QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }

  static inline const QDateTime kFirstStart = QDateTime(QDate(2026, 12, 13), QTime(21, 50, 0));

  QTemporaryDir dir;
  QString installed;
  QString data;
};

TEST_F(TutorialCopy, FirstStartCopiesEveryFileByteForByteAndOpensTheCopy) {
  const TutorialFolderChoice choice = choose();
  EXPECT_EQ(choice.folder, copy());
  EXPECT_TRUE(choice.error.isEmpty()) << choice.error.toStdString();
  EXPECT_TRUE(choice.notice.isEmpty());
  EXPECT_EQ(snapshotFolder(copy()), snapshotFolder(installed));
  EXPECT_EQ(toHex(readFileBytes(copyFile("はじめに"))), toHex(fromHex(kFirstHex)));
  // The copy takes the writer's edits.
  EXPECT_TRUE(QFileInfo(copyFile("文章を書く")).isWritable());
  // Nothing but the copy and its stamp: no working folder is left behind.
  EXPECT_EQ(dataEntries(), (QStringList{QStringLiteral("tutorial"), QStringLiteral("tutorial.stamp")}));
}

TEST_F(TutorialCopy, LaterStartsKeepTheWritersEditsWhileTheInstalledTutorialIsUnchanged) {
  ASSERT_EQ(choose().folder, copy());
  const QByteArray edited = fromHex("09 00 82 CD 82 A2 81 42 61 62");
  writeFileBytes(copyFile("はじめに"), edited);
  writeFileBytes(copyFile("新しい見出し"), fromHex("00 00"));
  // A rebuilt but unchanged tutorial gets new file times; only its bytes count.
  writeFileBytes(installedFile("はじめに"), fromHex(kFirstHex));
  const QString before = snapshotFolder(data);

  for (int start = 0; start < 2; ++start) {
    const TutorialFolderChoice again = choose(kFirstStart.addDays(start + 1));
    EXPECT_EQ(again.folder, copy());
    EXPECT_TRUE(again.error.isEmpty());
    EXPECT_TRUE(again.notice.isEmpty());
    EXPECT_EQ(snapshotFolder(data), before);
  }
}

TEST_F(TutorialCopy, ChangedInstalledTutorialIsCopiedAgainAndTheOldCopyIsMovedAsideWithItsEdits) {
  ASSERT_EQ(choose().folder, copy());
  const QByteArray edited = fromHex("02 00 41 42");
  writeFileBytes(copyFile("はじめに"), edited);
  const QString oldCopy = snapshotFolder(copy());

  // An update of the program: one section changed, one added.
  writeFileBytes(installedFile("文章を書く"), fromHex("02 00 58 59"));
  writeFileBytes(installedFile("付録"), fromHex("00 00"));
  const QDateTime update = QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5));
  const TutorialFolderChoice choice = choose(update);

  const QString aside = QDir(data).filePath(QStringLiteral("tutorial (2027-01-02 03-04-05)"));
  EXPECT_EQ(choice.folder, copy());
  EXPECT_TRUE(choice.error.isEmpty());
  EXPECT_EQ(choice.movedAside, aside);
  EXPECT_TRUE(choice.notice.contains(QDir::toNativeSeparators(aside))) << choice.notice.toStdString();
  EXPECT_EQ(snapshotFolder(copy()), snapshotFolder(installed));
  EXPECT_EQ(snapshotFolder(aside), oldCopy);

  // The refreshed copy is up to date from then on, and a second update within
  // the same second finds a name of its own.
  EXPECT_TRUE(choose(update).movedAside.isEmpty());
  writeFileBytes(installedFile("付録"), fromHex("01 00 5A"));
  EXPECT_EQ(choose(update).movedAside, aside + QStringLiteral(" 2"));
  EXPECT_EQ(snapshotFolder(aside), oldCopy);
}

TEST_F(TutorialCopy, LostStampMovesNothingWhileTheCopyIsStillTheInstalledTutorial) {
  ASSERT_EQ(choose().folder, copy());
  ASSERT_TRUE(QFile::remove(QDir(data).filePath(QStringLiteral("tutorial.stamp"))));
  EXPECT_TRUE(choose().movedAside.isEmpty());
  EXPECT_TRUE(QFileInfo::exists(QDir(data).filePath(QStringLiteral("tutorial.stamp"))));

  // Without a stamp an edited copy cannot be told from an old one: it is kept aside.
  ASSERT_TRUE(QFile::remove(QDir(data).filePath(QStringLiteral("tutorial.stamp"))));
  writeFileBytes(copyFile("はじめに"), fromHex("01 00 41"));
  const TutorialFolderChoice choice = choose(kFirstStart.addSecs(60));
  EXPECT_FALSE(choice.movedAside.isEmpty());
  EXPECT_EQ(toHex(readFileBytes(QDir(choice.movedAside).filePath(QStringLiteral("はじめに")))), "01 00 41");
  EXPECT_EQ(snapshotFolder(copy()), snapshotFolder(installed));
}

TEST_F(TutorialCopy, SomethingElseUnderTheCopysNameIsMovedAsideNotRemoved) {
  ASSERT_TRUE(QDir().mkpath(copy()));
  writeFileBytes(copyFile("メモ"), fromHex("41"));
  const TutorialFolderChoice choice = choose();
  EXPECT_EQ(choice.folder, copy());
  ASSERT_FALSE(choice.movedAside.isEmpty());
  EXPECT_EQ(readFileBytes(QDir(choice.movedAside).filePath(QStringLiteral("メモ"))), QByteArray("A"));
  EXPECT_EQ(snapshotFolder(copy()), snapshotFolder(installed));
}

TEST_F(TutorialCopy, WritableProgramFolderOrMissingTutorialOpensTheInstalledFolderAsItIs) {
  struct Case {
    const char* what;
    bool writable;
    bool removeOutline;
  };
  for (const Case& c : {Case{"writable program folder", true, false}, Case{"missing tutorial.cne", false, true},
                        Case{"missing and writable", true, true}}) {
    SCOPED_TRACE(c.what);
    if (c.removeOutline) QFile::remove(installedFile("tutorial.cne"));
    const QString before = snapshotFolder(installed);
    const TutorialFolderChoice choice = chooseTutorialFolder(installed, c.writable, data, kFirstStart);
    EXPECT_EQ(choice.folder, installed);
    EXPECT_TRUE(choice.error.isEmpty());
    EXPECT_EQ(snapshotFolder(installed), before);
    EXPECT_FALSE(QFileInfo::exists(data)) << "the per-user folder was touched";
  }
  // A missing program folder altogether passes through the same way.
  const QString nowhere = dir.filePath(QStringLiteral("nowhere/tutorial"));
  EXPECT_EQ(chooseTutorialFolder(nowhere, false, data, kFirstStart).folder, nowhere);
}

TEST_F(TutorialCopy, FailedFirstCopyOpensNothingAndSaysWhyInJapanese) {
  // A file where the data folder should be: nothing can be created below it.
  const QString blocked = dir.filePath(QStringLiteral("blocked"));
  writeFileBytes(blocked, "x");
  const TutorialFolderChoice none =
      chooseTutorialFolder(installed, false, blocked + QStringLiteral("/カルネア"), kFirstStart);
  EXPECT_TRUE(none.folder.isEmpty());
  EXPECT_TRUE(none.error.startsWith(QStringLiteral("チュートリアルを個人用のフォルダにコピーできなかったため")))
      << none.error.toStdString();
  EXPECT_TRUE(none.error.contains(QStringLiteral("カルネア"))) << "the message names the place";
  EXPECT_EQ(readFileBytes(blocked), QByteArray("x"));

  EXPECT_FALSE(chooseTutorialFolder(installed, false, QString(), kFirstStart).error.isEmpty());
}

TEST_F(TutorialCopy, OnlyThePlainFilesOfTheDocumentAreCopied) {
  // A lock file of a copy of the program that has the installed folder open,
  // a subfolder and a link are no part of the document.
  writeFileBytes(installedFile("CNE_Lock_File.LCK"), "1234");
  ASSERT_TRUE(QDir().mkpath(installedFile("フォルダ")));
  ASSERT_TRUE(QFile::link(installedFile("はじめに"), installedFile("リンク")));
  ASSERT_EQ(choose().folder, copy());
  EXPECT_EQ(QDir(copy()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
            (QStringList{QStringLiteral("tutorial.cne"), QStringLiteral("はじめに"), QStringLiteral("文章を書く")}));
}

TEST(TutorialCopyWritable, TellsAWritableFolderFromAMissingOne) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  EXPECT_TRUE(isProgramFolderWritable(dir.path()));
  EXPECT_FALSE(isProgramFolderWritable(dir.filePath(QStringLiteral("missing"))));
  // The tutorial of an installed program is the system's, also for root.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("tutorial")));
  EXPECT_TRUE(isProgramFolderWritable(dir.filePath(QStringLiteral("tutorial"))));
  QFile marker(dir.filePath(QStringLiteral("carnea-installed")));
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.close();
  EXPECT_FALSE(isProgramFolderWritable(dir.filePath(QStringLiteral("tutorial"))));
}

}  // namespace
