/*
 * Runs FindController against in-memory fakes of the outline and the editor, a real
 * DocumentSession and scripted prompts, over a three-section document written into a temporary
 * folder. Each command starts a job, and the fixture's run waits until busy() is false. Only then
 * does a test check the selection, the current section, the section files and the hold calls the
 * controller made on the host.
 */
#include "findcontroller.h"

#include "commondialog.h"
#include "documentsession.h"
#include "editor.h"
#include "modal.h"
#include "outlinefile.h"
#include "outlinelist.h"
#include "scriptedprompts.h"
#include "sectionfile.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The editor and the outline window as plain fakes: the controller needs no
// widget to find, replace and undo.
struct FakeHost : FindHost {
  MemoryOutline& outline;
  MemoryEditor& editor;
  DocumentSession& session;
  // Kept as start and length: select(3, 5) stores {3, 2}.
  TextRange selected;
  bool pending = false;
  // Each hold call is appended in order, so a test can compare the whole sequence of holds and
  // releases.
  QList<bool> holds;

  FakeHost(MemoryOutline& o, MemoryEditor& e, DocumentSession& s) : outline(o), editor(e), session(s) {}
  QString shownText() const override {
    // CR LF is replaced first and any lone CR after it, so every break becomes one LF and offsets
    // count each break as one character.
    QString t = editor.value;
    return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  }
  TextRange selection() const override { return selected; }
  void select(qsizetype start, qsizetype end) override { selected = {start, end - start}; }
  qsizetype lineStart(int line) const override {
    const QString t = shownText();
    qsizetype at = 0;
    for (int l = 1; l < line; ++l) {
      at = t.indexOf(u'\n', at);
      if (at < 0) return -1;
      ++at;
    }
    return at;
  }
  void commitComposition() override {}
  // The row is selected first because SwitchSection opens whatever the outline has selected; the
  // switch's success is returned.
  bool switchTo(int index) override {
    outline.select(index);
    return session.SwitchSection();
  }
  bool movePending() const override { return pending; }
  void hold(bool held) override { holds << held; }
};

class FindControllerTest : public ::testing::Test {
protected:
  ScriptedPrompts prompts;
  QTemporaryDir root;
  MemoryOutline outline;
  MemoryEditor editor;
  CommonDialog cd{prompts};
  DocumentSession session{outline, editor, prompts, cd};
  FakeHost host{outline, editor, session};
  std::unique_ptr<FindController> find;
  DocumentFolder doc;
  QString originalCwd = QDir::currentPath();

  void SetUp() override {
    ASSERT_TRUE(QDir(root.path()).mkpath("doc"));
    doc = DocumentFolder::ofOutlineFile(root.filePath("doc/d.cne"));
    // 一 and 三 contain the pattern and 二 does not, so a search has to skip a section and can wrap
    // round.
    ASSERT_TRUE(WriteSectionFile("一", "猫と犬", doc).ok());
    ASSERT_TRUE(WriteSectionFile("二", "鳥", doc).ok());
    ASSERT_TRUE(WriteSectionFile("三", "猫", doc).ok());
    ASSERT_TRUE(WriteOutlineFile(doc.folder + "/d.cne", MemoryOutline({"一", "二", "三"})).ok());
    prompts.file(doc.folder + "/d.cne");
    session.OpenDocument();
    outline.select(0);
    ASSERT_TRUE(session.SwitchSection());
    // Built only after the first section is open, with its undo folder inside the temporary root.
    find = std::make_unique<FindController>(host, outline, editor, session, prompts, root.filePath("undo"));
    find->request.pattern = "猫";
  }
  void TearDown() override {
    find.reset();
    QDir::setCurrent(originalCwd);
    EXPECT_FALSE(prompts.unanswered()) << prompts.log.join('\n').toStdString();
  }
  void run(void (FindController::*command)()) {
    (find.get()->*command)();
    ASSERT_TRUE(waitUntil([&] { return !find->busy(); })) << "the job did not end";
  }
};

TEST_F(FindControllerTest, GoesOnIntoOtherSectionsAndRound) {
  run(&FindController::findNext);
  EXPECT_EQ(host.selected, (TextRange{0, 1}));
  EXPECT_EQ(session.CurrentSection, "一");
  run(&FindController::findNext);  // 二 has none: on to 三
  EXPECT_EQ(session.CurrentSection, "三");
  EXPECT_EQ(host.selected, (TextRange{0, 1}));
  run(&FindController::findNext);
  EXPECT_EQ(session.CurrentSection, "一");
  EXPECT_EQ(find->status(), "文書の最後まで検索したので、最初から続けて検索しました。");
  EXPECT_TRUE(host.holds.isEmpty());  // a search holds nothing

  // While a move waits for its target, no other section is opened.
  host.pending = true;
  // An empty selection just after the only match in 一: the next match lies in another section,
  // which a pending move forbids opening.
  host.selected = {1, 0};
  run(&FindController::findNext);
  EXPECT_EQ(session.CurrentSection, "一");
  EXPECT_EQ(find->status(), "項目の移動先を選んでいる間は、ほかの項目に切り替えられません。");
}

TEST_F(FindControllerTest, AReplacementHoldsTheEditorFromItsPlanToItsLastWrite) {
  find->request.replacement = "狐";
  prompts.no();
  run(&FindController::replaceAll);
  EXPECT_EQ(host.holds, (QList<bool>{true, false}));  // the plan, then the question
  EXPECT_EQ(readFileBytes(doc.filePath("三")), fromHex("02 00 94 4C"));

  editor.value = "猫と犬と猫";  // typed: saved once the writer says yes, and planned again
  host.holds.clear();
  prompts.yes();
  run(&FindController::replaceAll);
  // Three hold and release pairs, where the refused run above made only one.
  EXPECT_EQ(host.holds, (QList<bool>{true, false, true, false, true, false}));
  EXPECT_EQ(editor.value, "狐と犬と狐");
  EXPECT_FALSE(editor.isModified());
  SectionRecord record;
  ASSERT_TRUE(ReadSectionFile("一", record, doc).ok());
  EXPECT_EQ(record.text, "狐と犬と狐");
  ASSERT_TRUE(ReadSectionFile("三", record, doc).ok());
  EXPECT_EQ(record.text, "狐");
  EXPECT_TRUE(find->canUndo());

  // The undo rewrites 一's file and also puts the restored text back into the open editor.
  run(&FindController::undoReplace);
  ASSERT_TRUE(ReadSectionFile("一", record, doc).ok());
  EXPECT_EQ(record.text, "猫と犬と猫");
  EXPECT_EQ(editor.value, "猫と犬と猫");
  EXPECT_EQ(find->status(), "置換を元に戻しました。");
}

}  // namespace
