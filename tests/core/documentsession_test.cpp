#include "documentsession.h"
#include "editor.h"
#include "outlinelist.h"
#include "scriptedprompts.h"
#include "sectionfile.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A document folder "doc" with the outline doc.cne and three sections, a
// second folder "other", and the session working in "doc" as the program does.
class Session : public ::testing::Test {
protected:
  QTemporaryDir root;
  QString previousDir;
  QString doc, other;
  MemoryOutline outline;
  MemoryEditor editor;
  ScriptedPrompts prompts;
  CommonDialog cd{prompts};
  DocumentSession session{outline, editor, prompts, cd};
  // Counts the checks of the outline window's always-in-front box.
  struct CountingFront : OutlineFront {
    int checks = 0;
    void checkAlwaysInFront() override { ++checks; }
  } front;

  void SetUp() override {
    previousDir = QDir::currentPath();
    QDir(root.path()).mkpath("doc");
    QDir(root.path()).mkpath("other");
    doc = QFileInfo(root.filePath("doc")).canonicalFilePath();
    other = QFileInfo(root.filePath("other")).canonicalFilePath();
    writeFileBytes(doc + "/doc.cne", fromHex("8F 98 98 5F 0D 0A 81 63 95 FB 96 40 0D 0A 0D 0A 8C 8B 98 5F 0D 0A"));
    ASSERT_TRUE(WriteSectionFile("序論", "はじめに", {doc, {}}).ok());
    ASSERT_TRUE(WriteSectionFile("…方法", "方法の本文", {doc, {}}).ok());
    QDir::setCurrent(doc);
    cd.FileName = doc + "/doc.cne";
    for (const char* e : {"序論", "…方法", "", "結論"}) outline.insert(outline.count(), QString::fromUtf8(e));
    session.setOutlineFront(&front);
  }
  void TearDown() override {
    QDir::setCurrent(previousDir);
    EXPECT_FALSE(prompts.unanswered()) << prompts.log.join('\n').toStdString();
  }
  QString section(const QString& entry, const QString& folder = {}) {
    SectionRecord r;
    ReadSectionFile(entry, r, {folder.isEmpty() ? doc : folder, {}});
    return r.text;
  }
  bool select(int index) {
    outline.select(index);
    return session.SwitchSection();
  }
};

TEST_F(Session, SwitchSavesTheEditorAndLoadsTheSelection) {
  EXPECT_TRUE(select(0));  // first switch: nothing to save
  EXPECT_EQ(editor.value, "はじめに");
  EXPECT_EQ(session.CurrentSection, "序論");

  editor.value = "書き直した序論";
  EXPECT_TRUE(select(1));
  EXPECT_EQ(section("序論"), "書き直した序論");
  EXPECT_EQ(editor.value, "方法の本文");
  EXPECT_EQ(session.CurrentSection, "…方法");

  // The same entry again: written and read back.
  editor.value = "方法2";
  EXPECT_TRUE(select(1));
  EXPECT_EQ(section("…方法"), "方法2");
  EXPECT_EQ(editor.value, "方法2");

  // Erasing everything and switching away keeps the old text in the file.
  editor.value.clear();
  EXPECT_TRUE(select(0));
  EXPECT_EQ(section("…方法"), "方法2");
  EXPECT_TRUE(prompts.log.isEmpty());
}

TEST_F(Session, SelectionsThatNameNoSectionChangeNothing) {
  select(0);
  editor.value = "途中";
  EXPECT_FALSE(select(2));  // the empty entry text
  EXPECT_FALSE(select(-1));
  EXPECT_EQ(editor.value, "途中");
  EXPECT_EQ(session.CurrentSection, "序論");
  EXPECT_EQ(section("序論"), "はじめに");
}

TEST_F(Session, TextTypedBeforeAnySwitchIsKeptUnlessTheUserDiscardsIt) {
  editor.value = "どこにも属さない文章";
  prompts.no();
  EXPECT_FALSE(select(1));
  EXPECT_EQ(editor.value, "どこにも属さない文章");
  EXPECT_EQ(outline.selectedIndex(), -1);
  EXPECT_EQ(session.CurrentSection, "");
  EXPECT_EQ(prompts.log, QStringList{"ask: 編集中の文章は、まだどの項目にも保存されていません。\n"
                                     "この文章を破棄して、選んだ項目を開きますか？"});
  prompts.yes();
  EXPECT_TRUE(select(1));
  EXPECT_EQ(editor.value, "方法の本文");
  EXPECT_EQ(section("…方法"), "方法の本文");
}

TEST_F(Session, AFailedSaveKeepsTheTextAndTheSection) {
  select(0);
  editor.value = "笑顔😀";
  EXPECT_FALSE(select(1));
  EXPECT_EQ(editor.value, "笑顔😀");
  EXPECT_EQ(session.CurrentSection, "序論");
  EXPECT_EQ(outline.selectedIndex(), 0);
  EXPECT_EQ(section("序論"), "はじめに");
  ASSERT_EQ(prompts.log.size(), 1);
  EXPECT_EQ(prompts.log[0],
            "inform: 「序論」の本文を保存できなかったため、項目を切り替えませんでした。\n"
            "「😀」(U+1F600) は保存できない文字です（「序論」の 3 文字目）。別の文字に置き換えてください。\n"
            "書いた文章は編集欄に残っています。");
}

// The switch and the exit refuse with every character to replace, and
// change nothing: the text stays in the editor and the section as it was.
TEST_F(Session, AnUnsavableTextListsItsCharactersAtTheSwitchAndAtTheExit) {
  select(0);
  editor.value = "笑顔😀とcafé";
  const QString listed =
      "「序論」に保存できない文字が 2 個あります。別の文字に置き換えてください。\n"
      "「😀」(U+1F600)（3 文字目）、「é」(U+00E9)（8 文字目）\n"
      "書いた文章は編集欄に残っています。";
  EXPECT_FALSE(select(1));
  EXPECT_EQ(prompts.log,
            QStringList{"inform: 「序論」の本文を保存できなかったため、項目を切り替えませんでした。\n" + listed});

  prompts.log.clear();
  prompts.yes();
  EXPECT_FALSE(session.ExitProgram());
  ASSERT_EQ(prompts.log.size(), 2);
  EXPECT_EQ(prompts.log[1], "inform: 「序論」の本文を保存できなかったため、終了を取り消しました。\n" + listed);
  EXPECT_EQ(editor.value, "笑顔😀とcafé");
  EXPECT_EQ(session.CurrentSection, "序論");
  EXPECT_EQ(section("序論"), "はじめに");
}

TEST_F(Session, AFailedReadSavesFirstThenEmptiesEditorAndCurrentSection) {
  select(0);
  editor.value = "保存される";
  EXPECT_FALSE(select(3));  // 結論 has no file
  EXPECT_EQ(section("序論"), "保存される");
  EXPECT_EQ(editor.value, "");
  EXPECT_EQ(session.CurrentSection, "");
  EXPECT_EQ(prompts.log,
            QStringList{"inform: 「結論」の本文を読み込めませんでした。\nファイル「結論」が見つかりません。"});
  EXPECT_FALSE(QFile::exists(doc + "/結論"));

  // A damaged file opens with what is there, and says so.
  writeFileBytes(doc + "/結論", fromHex("09 00 41 42"));
  prompts.log.clear();
  EXPECT_TRUE(select(3));
  EXPECT_EQ(editor.value, "AB");
  EXPECT_EQ(session.CurrentSection, "結論");
  ASSERT_EQ(prompts.log.size(), 1);
  EXPECT_TRUE(prompts.log[0].startsWith("inform: ファイル「結論」の一部が壊れていました"));
}

TEST_F(Session, NewAsksEmptiesCreatesAndBringsTheOutlineToTheFront) {
  select(0);
  editor.value = "捨てる文章";
  session.moves.PendingMove = 1;
  prompts.no();
  session.NewDocument();
  EXPECT_EQ(outline.count(), 4);
  EXPECT_EQ(editor.value, "捨てる文章");
  EXPECT_EQ(session.moves.PendingMove, 1);

  writeFileBytes(other + "/new.cne", "old contents\r\n");
  prompts.log.clear();
  prompts.yes().file(other + "/new.cne");
  session.NewDocument();
  EXPECT_EQ(prompts.log,
            (QStringList{"ask: 編集中の文章は破棄されます。よろしいですか？",
                         "inform: 新しい文書用のフォルダを作成し、新規ファイルの名前を設定していください。",
                         "save: カルネアファイル(*.CNE)|*.CNE|"}));
  EXPECT_EQ(outline.count(), 0);
  EXPECT_EQ(editor.value, "");
  EXPECT_EQ(session.CurrentSection, "");
  EXPECT_EQ(session.moves.PendingMove, 0);
  EXPECT_EQ(readFileBytes(other + "/new.cne").size(), 0);
  EXPECT_EQ(cd.FileName, other + "/new.cne");
  EXPECT_EQ(QDir::currentPath(), other);
  EXPECT_EQ(front.checks, 1);
  EXPECT_EQ(section("序論"), "はじめに");  // the old document is untouched
}

TEST_F(Session, NewOrOpenWithAnEmptyOutlineAskNothingAndCancelStopsQuietly) {
  outline.removeAll();
  editor.value = "残る";
  prompts.cancel();
  session.NewDocument();
  EXPECT_EQ(cd.FileName, doc + "/doc.cne");  // a cancelled dialog keeps the document
  EXPECT_EQ(front.checks, 0);
  EXPECT_EQ(editor.value, "残る");
  prompts.cancel();
  session.OpenDocument();
  EXPECT_EQ(prompts.log,
            (QStringList{"inform: 新しい文書用のフォルダを作成し、新規ファイルの名前を設定していください。",
                         "save: カルネアファイル(*.CNE)|*.CNE|", "open: カルネアファイル(*.CNE)|*.CNE|"}));
  EXPECT_EQ(QDir::currentPath(), doc);
}

TEST_F(Session, OpenReadsTheChosenOutline) {
  writeFileBytes(other + "/b.cne", "X\r\nY\r\n");
  prompts.yes().file(other + "/b.cne");
  session.OpenDocument();
  EXPECT_EQ(outline.texts(), (QStringList{"X", "Y"}));
  EXPECT_EQ(outline.selectedIndex(), -1);
  EXPECT_EQ(cd.FileName, other + "/b.cne");
  EXPECT_EQ(QDir::currentPath(), other);

  // A file that cannot be read keeps the open document as it was.
  prompts.yes().file(other + "/missing.cne");
  session.OpenDocument();
  EXPECT_EQ(outline.texts(), (QStringList{"X", "Y"}));
  EXPECT_EQ(cd.FileName, other + "/b.cne");
  EXPECT_TRUE(prompts.log.last().startsWith("inform: 目次ファイルを開けませんでした。"));
}

// 保存 puts the text being edited on disk before the outline, through the
// one path that saves it; text that cannot be saved stops the save whole.
TEST_F(Session, SaveWritesTheSectionBeingEditedFirst) {
  ASSERT_TRUE(select(0));
  editor.value = "保存で書く序論";
  prompts.file(doc + "/doc.cne");
  session.SaveDocument();
  EXPECT_EQ(section("序論"), "保存で書く序論");
  EXPECT_FALSE(editor.isModified());

  editor.value = "笑顔😀";
  writeFileBytes(doc + "/doc.cne", "changed on disk\r\n");
  prompts.log.clear();
  prompts.file(doc + "/doc.cne");
  session.SaveDocument();
  EXPECT_EQ(readFileBytes(doc + "/doc.cne"), "changed on disk\r\n");  // the outline was not written
  EXPECT_EQ(section("序論"), "保存で書く序論");
  ASSERT_EQ(prompts.log.size(), 2);
  EXPECT_TRUE(prompts.log[1].startsWith("inform: 「序論」の本文を保存できなかったため、目次を保存しませんでした。"))
      << prompts.log[1].toStdString();
  EXPECT_EQ(editor.value, "笑顔😀");
}

// Opening by path (command line, recent documents): the question, lock and
// messages of Open, without its dialog.
TEST_F(Session, OpenAtAPathSkipsOnlyTheDialog) {
  writeFileBytes(other + "/b.cne", "X\r\n");
  prompts.yes();
  EXPECT_TRUE(session.OpenDocumentAt(other + "/b.cne"));
  EXPECT_EQ(outline.texts(), (QStringList{"X"}));
  EXPECT_EQ(cd.FileName, other + "/b.cne");
  EXPECT_EQ(prompts.log, (QStringList{"ask: 編集中の文章は破棄されます。よろしいですか？"}));

  prompts.yes();
  EXPECT_FALSE(session.OpenDocumentAt(other + "/missing.cne"));
  EXPECT_EQ(cd.FileName, other + "/b.cne");
  EXPECT_TRUE(prompts.log.last().startsWith("inform: 目次ファイルを開けませんでした。"));
}

TEST_F(Session, SaveWritesTheOutlineAndItsBackupAndCarriesSectionsAlong) {
  prompts.file(doc + "/doc.cne");
  session.SaveDocument();
  const QByteArray written = readFileBytes(doc + "/doc.cne");
  EXPECT_EQ(toHex(written), "8F 98 98 5F 0D 0A 81 63 95 FB 96 40 0D 0A 0D 0A 8C 8B 98 5F 0D 0A");
  EXPECT_EQ(readFileBytes(doc + "/CNE_BackUp_File.BUP"), written);

  // Into another folder: the sections come along; a different file already
  // there is replaced only after a Yes.
  ASSERT_TRUE(WriteSectionFile("…方法", "向こうの方法", {other, {}}).ok());
  prompts.file(other + "/copy.cne").no();
  prompts.log.clear();
  session.SaveDocument();
  EXPECT_EQ(prompts.log, (QStringList{"save: カルネアファイル(*.CNE)|*.CNE|",
                                      "ask: 保存先のフォルダには「…方法」の本文ファイルがすでにあります。"
                                      "元のフォルダの本文で上書きしますか？"}));
  EXPECT_EQ(readFileBytes(other + "/copy.cne"), written);
  EXPECT_EQ(readFileBytes(other + "/CNE_BackUp_File.BUP"), written);
  EXPECT_EQ(readFileBytes(other + "/序論"), readFileBytes(doc + "/序論"));
  EXPECT_EQ(section("…方法", other), "向こうの方法");
  EXPECT_EQ(QDir::currentPath(), other);

  // Cancelled: the document stays where it is and nothing on disk changes.
  prompts.cancel();
  session.SaveDocument();
  EXPECT_EQ(cd.FileName, other + "/copy.cne");
  EXPECT_EQ(readFileBytes(other + "/copy.cne"), written);
}

TEST_F(Session, Tutorial) {
  outline.removeAll();
  session.OpenTutorial(root.filePath("no-tutorial"));
  EXPECT_EQ(front.checks, 1);
  EXPECT_EQ(outline.count(), 0);
  EXPECT_EQ(prompts.log, QStringList{"inform: チュートリアルファイル(tutorial.cne)がありません。\r\n"
                                     "tutorialフォルダを、カルネアの実行ファイルと同じフォルダに移動してください。"});

  QDir(root.path()).mkpath("tutorial");
  writeFileBytes(root.filePath("tutorial/tutorial.cne"), "A\r\nB\r\n");
  session.OpenTutorial(root.filePath("tutorial"));
  EXPECT_EQ(outline.texts(), (QStringList{"A", "B"}));
  EXPECT_EQ(QDir::currentPath(), QFileInfo(root.filePath("tutorial")).canonicalFilePath());
  EXPECT_EQ(QFileInfo(cd.FileName).fileName(), "tutorial.cne");
  EXPECT_EQ(front.checks, 2);
}

TEST_F(Session, ExitSavesTheSectionAndTheOutline) {
  select(1);
  editor.value = "最後の一文";
  outline.insert(4, "追加");
  prompts.no();
  EXPECT_FALSE(session.ExitProgram());
  EXPECT_EQ(section("…方法"), "方法の本文");

  prompts.yes();
  EXPECT_TRUE(session.ExitProgram());
  EXPECT_EQ(prompts.log.last(), "ask: 終了します。よろしいですか？編集結果は自動保存されます。");
  EXPECT_EQ(section("…方法"), "最後の一文");
  EXPECT_TRUE(readFileBytes(doc + "/doc.cne").endsWith("\x92\xC7\x89\xC1\r\n"));
  EXPECT_FALSE(QFile::exists(doc + "/CNE_BackUp_File.BUP"));
}

TEST_F(Session, ExitRefusesWhereSomethingWouldBeLost) {
  // Text that belongs to no section.
  editor.value = "宙に浮いた文章";
  prompts.yes().no();
  EXPECT_FALSE(session.ExitProgram());

  // No document path: asked for one; cancelling refuses the close.
  editor.value.clear();
  cd.FileName.clear();
  prompts.yes().cancel();
  prompts.log.clear();
  EXPECT_FALSE(session.ExitProgram());
  EXPECT_EQ(prompts.log.mid(1),
            (QStringList{"inform: 目次の保存先がまだ決まっていません。保存するファイルの名前を設定してください。",
                         "save: カルネアファイル(*.CNE)|*.CNE|",
                         "inform: 保存先が選ばれなかったため、終了を取り消しました。"}));

  // An outline that cannot be written refuses the close with a message.
  cd.FileName = root.filePath("missing-folder/doc.cne");
  prompts.yes();
  EXPECT_FALSE(session.ExitProgram());
  EXPECT_TRUE(prompts.log.last().startsWith("inform: 目次を保存できなかったため、終了を取り消しました。"));

  // Nothing to keep needs no path.
  cd.FileName.clear();
  outline.removeAll();
  prompts.yes();
  EXPECT_TRUE(session.ExitProgram());
}

}  // namespace

namespace {

TEST_F(Session, ASecondCopyIsWarnedByTheLockAndMayOpenAnyway) {
  MemoryOutline otherOutline;
  MemoryEditor otherEditor;
  ScriptedPrompts otherPrompts;
  CommonDialog otherCd{otherPrompts};
  DocumentSession first{otherOutline, otherEditor, otherPrompts, otherCd};
  otherPrompts.file(doc + "/doc.cne");
  first.OpenDocument();
  ASSERT_TRUE(first.lock().held());
  EXPECT_TRUE(QFile::exists(doc + "/CNE_Lock_File.LCK"));

  outline.removeAll();
  prompts.file(doc + "/doc.cne").no();
  session.OpenDocument();
  ASSERT_EQ(prompts.log.size(), 2);
  EXPECT_TRUE(prompts.log[1].startsWith("ask: この文書は、ほかのカルネアで開かれています。\nロックファイル："));
  EXPECT_TRUE(
      prompts.log[1].contains("CNE_Lock_File.LCK（プロセス " + QString::number(QCoreApplication::applicationPid())));
  EXPECT_EQ(outline.count(), 0);
  EXPECT_EQ(cd.FileName, doc + "/doc.cne");

  prompts.file(doc + "/doc.cne").yes();
  session.OpenDocument();
  EXPECT_EQ(outline.count(), 4);
  EXPECT_FALSE(session.lock().held());

  // Once the first copy has ended, the next open takes the lock quietly.
  otherPrompts.yes();
  ASSERT_TRUE(first.ExitProgram());
  EXPECT_FALSE(first.lock().held());
  prompts.log.clear();
  prompts.yes().file(doc + "/doc.cne");
  session.OpenDocument();
  EXPECT_EQ(prompts.log.size(), 2);
  EXPECT_TRUE(session.lock().held());
}

TEST_F(Session, ALockLeftByAnEndedProcessIsTakenOver) {
  {
    // A lock file as a copy that was killed leaves it, naming a process that no longer runs.
    QLockFile left(doc + "/CNE_Lock_File.LCK");
    ASSERT_TRUE(left.tryLock(0));
    QProcess ended;
    ended.start("true");
    ended.waitForFinished();
    const qint64 deadPid = ended.processId() ? ended.processId() : 999999;
    QFile file(doc + "/CNE_Lock_File.LCK");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    lines[0] = QByteArray::number(deadPid ? deadPid : 999999);
    left.unlock();
    writeFileBytes(doc + "/CNE_Lock_File.LCK", lines.join('\n'));
  }
  outline.removeAll();
  prompts.file(doc + "/doc.cne");
  session.OpenDocument();
  EXPECT_EQ(prompts.log, QStringList{"open: カルネアファイル(*.CNE)|*.CNE|"});
  EXPECT_TRUE(session.lock().held());
  EXPECT_EQ(outline.count(), 4);
}

}  // namespace

namespace {

// Two copies of the program. Copy A holds the folder "held" with its own
// document; copy B (the fixture's session) has "doc" open through a real
// Open. Every document command of B, whatever becomes of its dialog and of
// the lock question, either moves B wholly to the new document or leaves B
// wholly where it was; A's files are never touched.
TEST_F(Session, ADocumentCommandMovesTheDocumentWhollyOrNotAtAll) {
  enum class Lock { Taken, HeldYes, HeldNo, Cancelled };
  enum class Command { New, Open, Save, Tutorial };
  struct Case {
    Command command;
    Lock lock;
  };
  std::vector<Case> cases;
  for (Command c : {Command::New, Command::Open, Command::Save, Command::Tutorial})
    for (Lock l : {Lock::Taken, Lock::HeldYes, Lock::HeldNo, Lock::Cancelled}) cases.push_back({c, l});

  const QString lockName = QStringLiteral("CNE_Lock_File.LCK");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "command " << int(c.command) << ", lock " << int(c.lock));
    QTemporaryDir place;
    const QString held = place.filePath("held"), free = place.filePath("free");
    QDir().mkpath(held);
    QDir().mkpath(free);
    // Copy A's document, and a file of each name the commands may pick there.
    writeFileBytes(held + "/a.cne", "甲\r\n");
    writeFileBytes(held + "/tutorial.cne", "甲\r\n");
    ASSERT_TRUE(WriteSectionFile("甲", "A の本文", {held, {}}).ok());
    writeFileBytes(free + "/tutorial.cne", "乙\r\n");
    writeFileBytes(free + "/x.cne", "乙\r\n");

    MemoryOutline outlineA;
    MemoryEditor editorA;
    ScriptedPrompts promptsA;
    CommonDialog cdA{promptsA};
    DocumentSession a{outlineA, editorA, promptsA, cdA};
    promptsA.file(held + "/a.cne");
    a.OpenDocument();
    ASSERT_TRUE(a.lock().held());
    const QString heldBefore = snapshotFolder(held);
    const QStringList aFiles{"a.cne", "甲", "tutorial.cne"};
    QList<QByteArray> aBytes;
    for (const QString& name : aFiles) aBytes << readFileBytes(held + "/" + name);
    const QByteArray aLock = readFileBytes(held + "/" + lockName);

    // B: the document "doc", opened for real and holding its lock.
    outline.removeAll();
    prompts.file(doc + "/doc.cne");
    session.OpenDocument();
    ASSERT_TRUE(session.lock().held());
    select(0);
    editor.value = "B が書いた文章";
    prompts.log.clear();

    const QString folder = c.lock == Lock::Taken ? free : held;
    const QString chosen = folder + (c.command == Command::Tutorial ? "/tutorial.cne"
                                     : c.command == Command::Open   ? (c.lock == Lock::Taken ? "/x.cne" : "/a.cne")
                                                                    : "/b.cne");
    if (c.command == Command::New || c.command == Command::Open) prompts.yes();  // the discard question
    if (c.command != Command::Tutorial) {
      if (c.lock == Lock::Cancelled)
        prompts.cancel();
      else
        prompts.file(chosen);
    }
    if (c.lock == Lock::HeldYes) prompts.yes();
    if (c.lock == Lock::HeldNo) prompts.no();
    prompts.questions.clear();
    switch (c.command) {
    case Command::New:
      session.NewDocument();
      break;
    case Command::Open:
      session.OpenDocument();
      break;
    case Command::Save:
      session.SaveDocument();
      break;
    case Command::Tutorial:
      session.OpenTutorial(c.lock == Lock::Cancelled ? place.filePath("missing") : folder);
      break;
    }
    EXPECT_EQ(prompts.pending(), 0u);
    if (c.lock == Lock::HeldYes || c.lock == Lock::HeldNo) {
      ASSERT_FALSE(prompts.questions.empty());
      EXPECT_TRUE(prompts.questions.back().first.startsWith("この文書は、ほかのカルネアで開かれています。"));
      EXPECT_EQ(prompts.questions.back().second, Prompts::Preferred::No);
    }

    const bool moved = c.lock == Lock::Taken || c.lock == Lock::HeldYes;
    if (moved) {
      EXPECT_EQ(cd.FileName, chosen);
      EXPECT_EQ(session.documentFolder().folder, folder);
      EXPECT_EQ(QDir::currentPath(), folder);
      EXPECT_EQ(session.lock().held(), c.lock == Lock::Taken);
      EXPECT_FALSE(QFile::exists(doc + "/" + lockName)) << "the old document's lock is given up";
    } else {
      EXPECT_EQ(cd.FileName, doc + "/doc.cne");
      EXPECT_EQ(session.documentFolder().folder, doc);
      EXPECT_EQ(QDir::currentPath(), doc);
      EXPECT_TRUE(session.lock().held());
      EXPECT_TRUE(QFile::exists(doc + "/" + lockName));
      EXPECT_EQ(outline.count(), 4);
      EXPECT_EQ(editor.value, "B が書いた文章");
      // The defect this guards against: B's next switch wrote into A's folder.
      select(1);
      EXPECT_EQ(section("序論"), "B が書いた文章");
    }
    // A's lock and documents: untouched, except what B was asked to write there.
    EXPECT_EQ(readFileBytes(held + "/" + lockName), aLock);
    if (!(moved && c.lock == Lock::HeldYes && (c.command == Command::New || c.command == Command::Save))) {
      EXPECT_EQ(snapshotFolder(held), heldBefore);
    } else {
      // New creates b.cne, Save writes it with its backup and carries B's sections along.
      for (qsizetype i = 0; i < aFiles.size(); ++i)
        EXPECT_EQ(readFileBytes(held + "/" + aFiles[i]), aBytes[i]) << aFiles[i].toStdString();
    }
    EXPECT_TRUE(a.lock().held());

    // Back to the fixture's own document for the next case.
    promptsA.yes();
    ASSERT_TRUE(a.ExitProgram());
    outline.removeAll();
    editor.value.clear();
    prompts.log.clear();
    prompts.file(doc + "/doc.cne");
    session.OpenDocument();
    ASSERT_TRUE(session.lock().held());
    prompts.log.clear();
    // Each case starts from the same sections.
    ASSERT_TRUE(WriteSectionFile("序論", "はじめに", {doc, {}}).ok());
  }
}

// Questions whose Yes would throw text away or overwrite a file have No as
// the button that Return presses; the delete question keeps Yes.
TEST_F(Session, QuestionsThatLoseSomethingPreferNo) {
  editor.value = "どこにも属さない文章";
  prompts.no();
  select(1);  // text typed before any entry
  prompts.no();
  session.NewDocument();  // the discard question
  prompts.yes().no();
  session.ExitProgram();  // the exit question, then discarding text that belongs to no section
  ASSERT_TRUE(WriteSectionFile("序論", "別の本文", {other, {}}).ok());
  editor.value.clear();
  prompts.file(other + "/copy.cne").no();
  session.SaveDocument();  // replacing a different section file in the other folder

  std::vector<std::pair<QString, Prompts::Preferred>> expected = {
      {"編集中の文章は、まだどの項目にも保存されていません。\nこの文章を破棄して、選んだ項目を開きますか？",
       Prompts::Preferred::No},
      {"編集中の文章は破棄されます。よろしいですか？", Prompts::Preferred::No},
      {"終了します。よろしいですか？編集結果は自動保存されます。", Prompts::Preferred::Yes},
      {"編集中の文章は、どの項目にも保存されていません。\nこの文章を破棄して終了しますか？", Prompts::Preferred::No},
      {"保存先のフォルダには「序論」の本文ファイルがすでにあります。元のフォルダの本文で上書きしますか？",
       Prompts::Preferred::No},
  };
  ASSERT_EQ(prompts.questions.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(prompts.questions[i].first, expected[i].first);
    EXPECT_EQ(prompts.questions[i].second, expected[i].second) << i;
  }
}

// A section only looked at keeps its file byte for byte, whatever its line
// breaks: a switch, a save and an exit write only text the writer changed.
TEST_F(Session, AnUneditedSectionIsNeverWritten) {
  struct Case {
    const char* name;
    const char* bytes;
    const char* edited;  // after "!" was added at the end
  } cases[] = {
      {"lone LF", "05 00 41 0D 0A 0A 42", "06 00 41 0D 0A 0A 42 21"},
      {"lone CR", "06 00 43 0D 44 0D 0A 45", "07 00 43 0D 44 0D 0A 45 21"},
      {"a longer record's tail", "01 00 41 42 43", "02 00 41 21 43"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFileBytes(doc + "/序論", fromHex(c.bytes));
    ASSERT_TRUE(select(0));
    ASSERT_TRUE(select(1));  // looked at, then left
    EXPECT_EQ(toHex(readFileBytes(doc + "/序論")), toHex(fromHex(c.bytes)));
    ASSERT_TRUE(select(0));
    ASSERT_TRUE(session.SaveCurrentSection().ok());
    prompts.yes();
    ASSERT_TRUE(session.ExitProgram());
    EXPECT_EQ(toHex(readFileBytes(doc + "/序論")), toHex(fromHex(c.bytes)));

    // Typed and undone by hand back to what was loaded: nothing to write either.
    editor.value += "!";
    editor.value.chop(1);
    ASSERT_TRUE(select(1));
    EXPECT_EQ(toHex(readFileBytes(doc + "/序論")), toHex(fromHex(c.bytes)));

    ASSERT_TRUE(select(0));
    editor.value += "!";
    ASSERT_TRUE(select(1));
    EXPECT_EQ(toHex(readFileBytes(doc + "/序論")), toHex(fromHex(c.edited)));
  }
}

// Saving the document saves the text being edited first, so that the new
// folder gets it with the other sections; a text that cannot be saved stops
// the save with the reason.
TEST_F(Session, SaveTakesTheEditedSectionAlong) {
  ASSERT_TRUE(select(0));
  editor.value = "書き足した序論";
  prompts.file(other + "/copy.cne");
  session.SaveDocument();
  EXPECT_EQ(section("序論"), "書き足した序論");
  EXPECT_EQ(section("序論", other), "書き足した序論");
  EXPECT_FALSE(editor.isModified());

  editor.value = QStringLiteral("笑顔\U0001F600");
  prompts.file(doc + "/again.cne");
  session.SaveDocument();
  ASSERT_FALSE(prompts.log.isEmpty());
  EXPECT_TRUE(prompts.log.last().startsWith("inform: 「序論」の本文を保存できなかったため、目次を保存しませんでした。"))
      << prompts.log.last().toStdString();
  EXPECT_FALSE(QFileInfo::exists(doc + "/again.cne"));
  EXPECT_TRUE(editor.isModified());
}

}  // namespace
