#include "editorbox.h"
#include "findwindow.h"
#include "mainwindow.h"
#include "modal.h"
#include "outlinewindow.h"
#include "recoveryfile.h"
#include "recoverykeeper.h"
#include "scriptedprompts.h"
#include "sectionfile.h"
#include "testsupport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

// The real program killed with SIGKILL while the writer types: the section
// file keeps its old text, the typed text waits in the recovery copy, and the
// next start offers it back for that section.
TEST(Recovery, TextTypedBeforeAKillIsOfferedBackAtTheNextStart) {
  QTemporaryDir root;
  const QString doc = root.filePath("doc");
  QDir().mkpath(doc);
  writeFileBytes(doc + "/doc.cne", "A\r\nB\r\n");
  ASSERT_TRUE(WriteSectionFile("A", "元の本文", {doc, {}}).ok());
  ASSERT_TRUE(WriteSectionFile("B", "Bの本文", {doc, {}}).ok());
  const QByteArray before = readFileBytes(doc + "/A");

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_DATA_HOME", root.filePath("data"));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  child.setProcessEnvironment(env);
  child.start(QStringLiteral(CARNEA_RECOVERY_CHILD), {doc + "/doc.cne"});
  QByteArray out;
  for (int i = 0; i < 300 && !out.contains("ready"); ++i) {
    child.waitForReadyRead(100);
    out += child.readAllStandardOutput();
  }
  ASSERT_TRUE(out.contains("ready")) << child.readAllStandardError().toStdString();
  ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
  child.waitForFinished();
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

  EXPECT_EQ(readFileBytes(doc + "/A"), before);  // never written into the section itself
  const QString copyFolder = root.filePath("data/カルネア");
  const QString copyPath = RecoveryFilePath(copyFolder, doc + "/doc.cne");
  const auto copy = ReadRecoveryFile(copyPath);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->section, "A");
  EXPECT_EQ(copy->text, "typed after the switch元の本文");

  // The next start opens the document and offers the text back.
  QTemporaryDir settings;
  ScriptedPrompts prompts;
  frmMain window(prompts, settings.path());
  window.recovery->folder = copyFolder;
  const QString previous = QDir::currentPath();
  prompts.file(doc + "/doc.cne").yes();
  window.runCommand(frmMain::Command::OpenDocument);
  EXPECT_EQ(prompts.log,
            (QStringList{"open: カルネアファイル(*.CNE)|*.CNE|",
                         "ask: 前回カルネアが正しく終了しなかったため、「A」の文章が保存されずに残っています。\n"
                         "編集欄に戻しますか？"}));
  EXPECT_EQ(window.txtMain->text(), "typed after the switch元の本文");
  EXPECT_EQ(window.session.CurrentSection, "A");
  EXPECT_EQ(window.mokuji->selectedIndex(), 0);
  // Until it is saved the copy stays: another crash before any typing loses
  // nothing.
  const auto kept = ReadRecoveryFile(copyPath);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->text, "typed after the switch元の本文");

  // A clean switch saves it into its section and removes the copy.
  window.mokuji->select(1);
  window.mokuji->onSwitch();
  SectionRecord a;
  ReadSectionFile("A", a, {doc, {}});
  EXPECT_EQ(a.text, "typed after the switch元の本文");
  EXPECT_FALSE(QFileInfo::exists(copyPath));
  window.recovery->stop();
  QDir::setCurrent(previous);
}

// A folder with two documents, X and Y, and a window whose copies go into
// a folder of the test's own.
class RecoveryCopies : public ::testing::Test {
protected:
  QTemporaryDir root;
  QString previous = QDir::currentPath();
  QString x, y, copies;
  ScriptedPrompts prompts;
  void SetUp() override {
    QDir(root.path()).mkpath("x");
    QDir(root.path()).mkpath("y");
    x = QFileInfo(root.filePath("x")).canonicalFilePath() + "/x.cne";
    y = QFileInfo(root.filePath("y")).canonicalFilePath() + "/y.cne";
    copies = root.filePath("copies");
    writeFileBytes(x, "A\r\n");
    writeFileBytes(y, "A\r\n");
  }
  void TearDown() override {
    QDir::setCurrent(previous);
    EXPECT_FALSE(prompts.unanswered()) << prompts.log.join('\n').toStdString();
  }
  void open(frmMain& window, const QString& path) {
    prompts.file(path);
    window.runCommand(frmMain::Command::OpenDocument);
  }
  static void type(frmMain& window, const QString& text) {
    window.txtMain->setText(text);
    window.txtMain->document()->setModified(true);
    window.recovery->keep();
  }
};

TEST_F(RecoveryCopies, EachDocumentKeepsItsOwnCopy) {
  frmMain window(prompts, root.path());
  window.recovery->folder = copies;
  // A copy that a crash left in X waits while the writer types in Y.
  ASSERT_TRUE(WriteRecoveryFile(RecoveryFilePath(copies, x), {x, "A", "X の書きかけ"}).ok());
  open(window, y);
  EXPECT_EQ(prompts.log.size(), 1);  // the open dialog only
  type(window, "Y の文章");
  EXPECT_EQ(ReadRecoveryFile(RecoveryFilePath(copies, x))->text, "X の書きかけ");
  EXPECT_EQ(ReadRecoveryFile(RecoveryFilePath(copies, y))->text, "Y の文章");

  // Opening X, not only starting with it, offers its copy; Y's text was
  // given up with the discard question, and its copy with it.
  prompts.log.clear();
  prompts.yes().file(x).no();
  window.runCommand(frmMain::Command::OpenDocument);
  ASSERT_EQ(prompts.log.size(), 3);
  EXPECT_TRUE(prompts.log[2].startsWith("ask: 前回カルネアが正しく終了しなかったため、「A」の文章が"));
  EXPECT_FALSE(QFileInfo::exists(RecoveryFilePath(copies, x)));  // declined: removed
  EXPECT_FALSE(QFileInfo::exists(RecoveryFilePath(copies, y)));
  window.recovery->stop();
}

TEST_F(RecoveryCopies, OnlyTheCopyThatHoldsTheDocumentTouchesItsCopy) {
  frmMain first(prompts, root.path());
  first.recovery->folder = copies;
  open(first, x);
  type(first, "一つ目の文章");
  const QString path = RecoveryFilePath(copies, x);
  ASSERT_EQ(ReadRecoveryFile(path)->text, "一つ目の文章");

  // A second copy opens X all the same: it neither offers, overwrites nor
  // removes the first one's copy.
  frmMain second(prompts, root.path());
  second.recovery->folder = copies;
  prompts.file(x).yes();
  second.runCommand(frmMain::Command::OpenDocument);
  EXPECT_FALSE(second.session.lock().held());
  EXPECT_FALSE(prompts.log.last().startsWith("ask: 前回"));
  type(second, "二つ目の文章");
  second.txtMain->document()->setModified(false);
  second.recovery->settle();
  second.recovery->stop();
  EXPECT_EQ(ReadRecoveryFile(path)->text, "一つ目の文章");
  first.recovery->stop();
  EXPECT_FALSE(QFileInfo::exists(path));
}

// A clean exit after typing leaves no copy: the text is on disk, and the next
// start has nothing to offer. Text that belonged to no section and was given
// up at the exit takes its copy along too.
TEST_F(RecoveryCopies, ACleanExitLeavesNoCopy) {
  ASSERT_TRUE(WriteSectionFile("A", "元の本文", {QFileInfo(x).path(), {}}).ok());
  for (const bool inSection : {true, false}) {
    SCOPED_TRACE(inSection ? "typed into a section" : "typed into no section");
    frmMain window(prompts, root.path());
    window.recovery->folder = copies;
    window.undoBase = root.filePath("undo");
    open(window, x);
    if (inSection) {
      window.mokuji->select(0);
      window.session.SwitchSection();
    }
    window.txtMain->moveCursor(QTextCursor::End);
    QTest::keyClicks(window.txtMain, "typed");
    window.recovery->keep();
    ASSERT_TRUE(QFileInfo::exists(RecoveryFilePath(copies, x)));
    prompts.yes();                  // 終了します。よろしいですか？
    if (!inSection) prompts.yes();  // discard the text that belongs to no section
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(QFileInfo::exists(RecoveryFilePath(copies, x)));
    SectionRecord record;
    ASSERT_TRUE(ReadSectionFile("A", record, {QFileInfo(x).path(), {}}).ok());
    EXPECT_EQ(record.text, inSection ? "元の本文typed" : "元の本文typed");
  }
}

// Whatever writes the edited text to its file settles the copy: here a
// replacement across the document, after which a crash would otherwise
// offer the text from before the replacement.
TEST_F(RecoveryCopies, AReplacementSettlesTheCopy) {
  ASSERT_TRUE(WriteSectionFile("A", "猫の本文", {QFileInfo(x).path(), {}}).ok());
  frmMain window(prompts, root.path());
  window.recovery->folder = copies;
  window.undoBase = root.filePath("undo");
  open(window, x);
  window.mokuji->select(0);
  window.session.SwitchSection();
  window.txtMain->moveCursor(QTextCursor::End);
  QTest::keyClicks(window.txtMain, "ni");
  window.recovery->keep();
  ASSERT_TRUE(QFileInfo::exists(RecoveryFilePath(copies, x)));
  window.findChild<QAction*>("mnuFind")->trigger();
  FindWindow* find = window.findWindow();
  ASSERT_NE(find, nullptr);
  find->findChild<QLineEdit*>("txtFind")->setText("猫");
  find->findChild<QLineEdit*>("txtReplace")->setText("犬");
  prompts.yes();
  find->replaceAll();
  waitUntil([&] { return !find->searching(); });
  SectionRecord record;
  ASSERT_TRUE(ReadSectionFile("A", record, {QFileInfo(x).path(), {}}).ok());
  EXPECT_EQ(record.text, "犬の本文ni");
  EXPECT_FALSE(QFileInfo::exists(RecoveryFilePath(copies, x)));
  EXPECT_FALSE(window.txtMain->isModified());
  window.recovery->stop();
}

}  // namespace
