#include "startdispatch.h"

#include "documentlock.h"
#include "documentsession.h"
#include "editorbox.h"
#include "mainwindow.h"
#include "outlinewindow.h"
#include "recoveryfile.h"
#include "recoverykeeper.h"
#include "scriptedprompts.h"
#include "testsupport.h"
#include "tutorialcopy.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

const QString kFilter = QStringLiteral("カルネアファイル(*.CNE)|*.CNE|");

// A fresh main window for one start choice, with the tutorial beside the
// "program", the per-user data folder and the settings in a folder of the test.
class StartDispatch : public ::testing::Test {
protected:
  QTemporaryDir root;
  QString previousDir = QDir::currentPath();
  std::unique_ptr<ScriptedPrompts> prompts;
  std::unique_ptr<frmMain> window;
  StartPlaces places;

  // Each start in a folder of its own.
  QString base;
  int starts = 0;

  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    base = root.filePath(QString::number(++starts));
    places = {base + "/program/tutorial", true, base + "/data", QDateTime(QDate(2026, 12, 14), QTime(9, 0, 0))};
    // はじめに, with the section 一行, as code page 932.
    QDir().mkpath(places.tutorialFolder);
    writeFileBytes(places.tutorialFolder + "/tutorial.cne", fromHex("82 CD 82 B6 82 DF 82 C9 0D 0A"));
    writeFileBytes(places.tutorialFolder + "/はじめに", fromHex("04 00 88 EA 8D 73"));
    QDir().mkpath(base + "/settings");
    prompts = std::make_unique<ScriptedPrompts>();
    window = std::make_unique<frmMain>(*prompts, base + "/settings");
  }
  void TearDown() override {
    EXPECT_FALSE(prompts->unanswered()) << prompts->log.join('\n').toStdString();
    EXPECT_EQ(prompts->pending(), 0u);
    window->recovery->stop();
    window.reset();
    prompts.reset();
    QDir::setCurrent(previousDir);
  }
  bool run(StartChoice choice) { return runStartChoice(choice, *window, *prompts, places); }
  bool runPath(const QString& path) { return runStartPath(path, *window, *prompts, places); }
  QString document() const { return window->CD.FileName; }
  bool inFront() const { return window->mokuji->chkFront->isChecked(); }
};

TEST_F(StartDispatch, NoneShowsAndRunsNothing) {
  EXPECT_FALSE(run(StartChoice::None));
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->mokuji->isVisible());
  EXPECT_EQ(prompts->log, QStringList());
}

TEST_F(StartDispatch, NewCreatesTheChosenDocumentAndBringsTheOutlineToTheFront) {
  const QString path = base + "/doc/doc.cne";
  QDir().mkpath(base + "/doc");
  prompts->file(path);
  EXPECT_TRUE(run(StartChoice::New));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(prompts->log, (QStringList{"inform: " + DocumentTexts::kNewDocument, "save: " + kFilter}));
  EXPECT_EQ(document(), path);
  EXPECT_TRUE(QFileInfo(path).isFile());
  EXPECT_TRUE(inFront());
}

TEST_F(StartDispatch, OpenCancelledLeavesAnEmptyWindow) {
  prompts->cancel();
  EXPECT_TRUE(run(StartChoice::Open));
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->mokuji->isVisible());
  EXPECT_EQ(prompts->log, QStringList{"open: " + kFilter});
  EXPECT_EQ(document(), QString());
  EXPECT_EQ(window->mokuji->count(), 0);
  EXPECT_FALSE(inFront());
}

// Text left by a copy of the program that ended without saving waits in the
// per-user data folder given to the start, and is offered as the document opens.
TEST_F(StartDispatch, OpenOffersTheTextLeftInTheDataFolder) {
  const QString doc = base + "/doc";
  QDir().mkpath(doc);
  writeFileBytes(doc + "/doc.cne", "A\r\n");
  ASSERT_TRUE(WriteRecoveryFile(RecoveryFilePath(places.dataFolder, doc + "/doc.cne"),
                                {doc + "/doc.cne", "A", "消えなかった文章"})
                  .ok());
  prompts->file(doc + "/doc.cne").yes();
  EXPECT_TRUE(run(StartChoice::Open));
  ASSERT_EQ(prompts->log.size(), 2);
  EXPECT_TRUE(prompts->log[1].startsWith("ask: 前回カルネアが正しく終了しなかったため、「A」の文章が"))
      << prompts->log[1].toStdString();
  EXPECT_EQ(window->txtMain->text(), "消えなかった文章");
  EXPECT_EQ(window->session.CurrentSection, "A");
}

// Where the tutorial opens from, and what the writer is told first.
TEST_F(StartDispatch, TutorialOpensInPlaceOrFromTheWritersCopyAfterItsMessages) {
  const QString updated = "inform: チュートリアルが新しくなったため、新しいチュートリアルを開きます。";
  const QString failed = "inform: チュートリアルを個人用のフォルダにコピーできなかったため、開けませんでした。";
  enum Opens { Nothing, InPlace, Copy };
  const struct Case {
    const char* what;
    std::function<void(StartPlaces&)> prepare;
    Opens opens;
    QStringList messages;  // the start of each message, in order
  } cases[] = {
      {"beside a program the user may write", [](StartPlaces&) {}, InPlace, {}},
      {"installed, first start", [](StartPlaces& p) { p.tutorialFolderWritable = false; }, Copy, {}},
      {"installed, the tutorial changed since the copy",
       [](StartPlaces& p) {
         p.tutorialFolderWritable = false;
         ASSERT_EQ(chooseTutorialFolder(p.tutorialFolder, false, p.dataFolder, p.now).folder,
                   p.dataFolder + "/tutorial");
         writeFileBytes(p.tutorialFolder + "/はじめに", fromHex("06 00 8E 6E 82 DF 82 E6"));
       },
       Copy,
       {updated}},
      {"installed, no copy can be made",
       [](StartPlaces& p) {
         p.tutorialFolderWritable = false;
         writeFileBytes(p.dataFolder, "a file where the folder should be");
       },
       Nothing,
       {failed}},
      {"no tutorial beside the program",
       [](StartPlaces& p) { QFile::remove(p.tutorialFolder + "/tutorial.cne"); },
       Nothing,
       {"inform: " + DocumentTexts::kTutorialMissing}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.prepare(places);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(run(StartChoice::Tutorial));
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(prompts->log.size(), c.messages.size()) << prompts->log.join('\n').toStdString();
    for (int i = 0; i < c.messages.size(); ++i)
      EXPECT_TRUE(prompts->log[i].startsWith(c.messages[i])) << prompts->log[i].toStdString();
    const QString opened = c.opens == InPlace ? places.tutorialFolder + "/tutorial.cne"
                           : c.opens == Copy  ? places.dataFolder + "/tutorial/tutorial.cne"
                                              : QString();
    EXPECT_EQ(QFileInfo(document()).canonicalFilePath(), QFileInfo(opened).canonicalFilePath())
        << document().toStdString();
    EXPECT_EQ(document().isEmpty(), c.opens == Nothing);
    EXPECT_EQ(window->mokuji->count(), c.opens == Nothing ? 0 : 1);
    if (c.opens == Nothing) continue;
    EXPECT_EQ(window->mokuji->textAt(0), "はじめに");
    EXPECT_TRUE(inFront());
  }
}

// `carnea doc.cne`: the document opens without the wizard or a file dialog,
// and a text left in the data folder is offered as the Open command offers it.
TEST_F(StartDispatch, StartPathOpensTheDocumentAndOffersItsLeftText) {
  const QString doc = base + "/doc";
  QDir().mkpath(doc);
  writeFileBytes(doc + "/doc.cne", "A\r\nB\r\n");
  ASSERT_TRUE(WriteRecoveryFile(RecoveryFilePath(places.dataFolder, doc + "/doc.cne"),
                                {doc + "/doc.cne", "A", "消えなかった文章"})
                  .ok());
  prompts->yes();
  EXPECT_TRUE(runPath(doc + "/doc.cne"));
  EXPECT_TRUE(window->isVisible());
  ASSERT_EQ(prompts->log.size(), 1);
  EXPECT_TRUE(prompts->log[0].startsWith("ask: 前回カルネアが正しく終了しなかったため、「A」の文章が"))
      << prompts->log[0].toStdString();
  EXPECT_EQ(document(), doc + "/doc.cne");
  EXPECT_EQ(window->mokuji->count(), 2);
  EXPECT_TRUE(window->session.lock().held());
  EXPECT_EQ(window->txtMain->text(), "消えなかった文章");
}

// What cannot be opened says so with the Open command's own message, and the
// program goes on with an empty window (and the wizard); nothing is left in
// the folder.
TEST_F(StartDispatch, StartPathThatCannotBeOpenedSaysWhyAndOpensNothing) {
  const struct Case {
    const char* what;
    QString name;  // in the folder "doc"
    const char* message;
  } cases[] = {
      {"no such file", "missing.cne", "inform: 目次ファイルを開けませんでした。\n"},
      {"a folder", "folder.cne", "inform: 目次ファイルを開けませんでした。\n"},
      // Read as an outline, it would be written back as one at the exit.
      {"a text file", "notes.txt", "inform: 「"},
      {"no suffix", "notes", "inform: 「"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const QString doc = base + "/doc";
    QDir().mkpath(doc + "/folder.cne");
    writeFileBytes(doc + "/notes.txt", "line one\nline two\n");
    writeFileBytes(doc + "/notes", "line one\n");
    const QString before = snapshotFolder(doc);
    EXPECT_FALSE(runPath(doc + "/" + c.name));
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(prompts->log.size(), 1);
    EXPECT_TRUE(prompts->log[0].startsWith(QString::fromUtf8(c.message))) << prompts->log[0].toStdString();
    EXPECT_EQ(document(), QString());
    EXPECT_EQ(window->mokuji->count(), 0);
    EXPECT_FALSE(window->session.lock().held());
    EXPECT_EQ(snapshotFolder(doc), before);
  }
}

// A document another copy of the program has open: the lock question comes
// first, and only a Yes opens it.
TEST_F(StartDispatch, StartPathHeldByAnotherCopyAsksFirst) {
  for (const bool anyway : {false, true}) {
    SCOPED_TRACE(anyway ? "Yes" : "No");
    TearDown();
    SetUp();
    const QString doc = base + "/doc";
    QDir().mkpath(doc);
    writeFileBytes(doc + "/doc.cne", "A\r\n");
    DocumentLock otherCopy;
    ASSERT_EQ(otherCopy.take(doc + "/doc.cne"), DocumentLock::Outcome::Taken);
    if (anyway)
      prompts->yes();
    else
      prompts->no();
    EXPECT_EQ(runPath(doc + "/doc.cne"), anyway);
    ASSERT_EQ(prompts->log.size(), 1);
    EXPECT_TRUE(prompts->log[0].startsWith("ask: この文書は、ほかのカルネアで開かれています。"))
        << prompts->log[0].toStdString();
    EXPECT_EQ(document(), anyway ? doc + "/doc.cne" : QString());
    EXPECT_EQ(window->mokuji->count(), anyway ? 1 : 0);
    EXPECT_FALSE(window->session.lock().held());
    EXPECT_TRUE(otherCopy.held());
  }
}

// Which argument names the document: the first that is no option, made
// absolute against the current directory.
TEST(CommandLineDocument, TheFirstArgumentThatIsNoOption) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString previousDir = QDir::currentPath();
  const QString here = QDir(dir.path()).canonicalPath();
  QDir::setCurrent(here);
  const struct Case {
    QStringList arguments;
    QString path;
  } cases[] = {
      {{"carnea"}, {}},
      {{"carnea", "novel.cne"}, here + "/novel.cne"},
      {{"carnea", "/home/writer/論文.CNE"}, "/home/writer/論文.CNE"},
      {{"carnea", "--verbose", "-x", "../a/./b.cne", "second.cne"}, QFileInfo(here).path() + "/a/b.cne"},
      {{"carnea", "-", "--", ""}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    EXPECT_EQ(commandLineDocument(c.arguments), c.path);
  }
  QDir::setCurrent(previousDir);
}

}  // namespace
