#include "editorbox.h"
#include "mainwindow.h"
#include "outlinefile.h"
#include "outlinewindow.h"
#include "recoveryfile.h"
#include "scriptedprompts.h"
#include "sectionfile.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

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
  const QString copyPath = root.filePath("data/カルネア/recovery.json");
  const auto copy = ReadRecoveryFile(copyPath);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->section, "A");
  EXPECT_EQ(copy->text, "typed after the switch元の本文");

  // The next start opens the document and offers the text back.
  QTemporaryDir settings;
  ScriptedPrompts prompts;
  frmMain window(prompts, settings.path());
  window.recoveryPath = copyPath;
  const QString previous = QDir::currentPath();
  QDir::setCurrent(doc);
  window.CD.FileName = QFileInfo(doc + "/doc.cne").absoluteFilePath();
  ReadOutlineFile(window.CD.FileName, *window.mokuji);
  prompts.yes();
  window.offerRecovery();
  EXPECT_EQ(prompts.log, QStringList{"ask: 前回カルネアが正しく終了しなかったため、「A」の文章が保存されずに残っています。\n"
                                     "編集欄に戻しますか？"});
  EXPECT_EQ(window.txtMain->text(), "typed after the switch元の本文");
  EXPECT_EQ(window.session.CurrentSection, "A");
  EXPECT_EQ(window.mokuji->selectedIndex(), 0);

  // A clean switch saves it into its section and removes the copy.
  window.mokuji->select(1);
  window.mokuji->onSwitch();
  SectionRecord a;
  ReadSectionFile("A", a);
  EXPECT_EQ(a.text, "typed after the switch元の本文");
  EXPECT_FALSE(QFileInfo::exists(copyPath));
  QDir::setCurrent(previous);
}

TEST(Recovery, ADeclinedCopyIsRemovedAndACopyOfAnotherDocumentWaits) {
  QTemporaryDir root;
  writeFileBytes(root.filePath("doc.cne"), "A\r\n");
  const QString copyPath = root.filePath("recovery.json");
  ScriptedPrompts prompts;
  frmMain window(prompts, root.path());
  window.recoveryPath = copyPath;
  window.CD.FileName = root.filePath("doc.cne");
  ReadOutlineFile(window.CD.FileName, *window.mokuji);

  ASSERT_TRUE(WriteRecoveryFile(copyPath, {root.filePath("other.cne"), "A", "別の文書"}).ok());
  window.offerRecovery();
  EXPECT_TRUE(prompts.log.isEmpty());
  EXPECT_TRUE(QFileInfo::exists(copyPath));

  ASSERT_TRUE(WriteRecoveryFile(copyPath, {root.filePath("doc.cne"), "A", "要らない"}).ok());
  prompts.no();
  window.offerRecovery();
  EXPECT_EQ(prompts.log.size(), 1);
  EXPECT_FALSE(QFileInfo::exists(copyPath));
  EXPECT_EQ(window.txtMain->text(), "");
}

}  // namespace
