#include "findwindow.h"

#include "commondialog.h"
#include "documentsession.h"
#include "editorbox.h"
#include "modal.h"
#include "outlinefile.h"
#include "outlinewindow.h"
#include "scriptedprompts.h"
#include "sectionfile.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A document of three sections, one with damaged bytes, opened as the user
// opens one, with the first section in the editor.
class FindWindowTest : public ::testing::Test {
protected:
  ScriptedPrompts prompts;
  QTemporaryDir root;
  frmMokuji mokuji{prompts};
  EditorBox editor;
  CommonDialog cd{prompts};
  DocumentSession session{mokuji, editor, prompts, cd};
  std::unique_ptr<FindWindow> window;
  DocumentFolder doc;
  QString originalCwd = QDir::currentPath();

  void SetUp() override {
    ASSERT_TRUE(QDir(root.path()).mkpath("doc"));
    doc = DocumentFolder::ofOutlineFile(root.filePath("doc/novel.cne"));
    ASSERT_TRUE(WriteSectionFile("第1章", "猫がいる", doc).ok());
    ASSERT_TRUE(WriteSectionFile("…第1節", "一行目\r\n二行目の猫", doc).ok());
    writeFileBytes(doc.filePath("壊れた節"), fromHex("06 00 94 4C 81 20 41 42"));  // 猫, a broken pair, AB
    ASSERT_TRUE(WriteOutlineFile(doc.folder + "/novel.cne", MemoryOutline({"第1章", "…第1節", "壊れた節"})).ok());
    prompts.file(doc.folder + "/novel.cne");
    session.OpenDocument();
    ASSERT_EQ(mokuji.count(), 3);
    mokuji.onSwitch = [this] {
      editor.commitComposition();
      session.SwitchSection();
    };
    open(0);
    window = std::make_unique<FindWindow>(mokuji, editor, session, prompts, nullptr, root.filePath("undo"));
    window->findChild<QLineEdit*>("txtFind")->setText("猫");
  }
  void TearDown() override {
    window.reset();
    QDir::setCurrent(originalCwd);
    EXPECT_FALSE(prompts.unanswered()) << prompts.log.join('\n').toStdString();
  }
  void open(int index) {
    mokuji.select(index);
    ASSERT_TRUE(session.SwitchSection());
  }
  void findAllAndWait() {
    bool finished = false;
    window->onSearchFinished = [&] { finished = true; };
    window->findAll();
    const QDeadlineTimer deadline(10000);
    while (!finished && !deadline.hasExpired()) {
      QApplication::processEvents();
      QThread::msleep(1);
    }
    window->onSearchFinished = nullptr;
    ASSERT_TRUE(finished) << "the search did not end";
  }
  // Runs a command of the window and waits for the job it started, if any.
  void run(void (FindWindow::*command)()) {
    (window.get()->*command)();
    ASSERT_TRUE(waitUntil([&] { return !window->searching(); })) << "the job did not end";
  }
  // The rows under the headings, in order, each with its heading: what the
  // writer reads down the list.
  QList<QModelIndex> rowIndexes() {
    FindResults& results = window->controller().results();
    QList<QModelIndex> rows;
    for (int g = 0; g < results.rowCount(); ++g) {
      const QModelIndex group = results.index(g, 0);
      for (int r = 0; r < results.rowCount(group); ++r) rows << results.index(r, 0, group);
    }
    return rows;
  }
  QStringList row(int i) {
    const QModelIndex at = rowIndexes().at(i);
    FindResults& results = window->controller().results();
    const QModelIndex group = at.parent();
    return {results.index(group.row(), FindResults::HeadingColumn).data().toString(),
            at.siblingAtColumn(FindResults::LineColumn).data().toString(),
            at.siblingAtColumn(FindResults::TextColumn).data().toString()};
  }
  void activate(int i) { window->controller().activate(rowIndexes().at(i)); }
  QByteArray bytesOf(const QString& entry) const { return readFileBytes(doc.filePath(entry)); }
  QByteArray sectionBytes(const QString& text) const {
    QByteArray bytes;
    EXPECT_TRUE(BuildSectionBytes("x", text, {}, bytes).ok());
    return bytes;
  }
};

TEST_F(FindWindowTest, OpensAsAToolWindowWithTheSelectionToFind) {
  EXPECT_EQ(window->windowTitle(), "検索と置換");
  EXPECT_FALSE(window->isModal());
  EXPECT_TRUE(window->findChild<QRadioButton*>("optDocument")->isChecked());
  QTextCursor c(editor.document());
  c.setPosition(2);
  c.setPosition(4, QTextCursor::KeepAnchor);
  editor.setTextCursor(c);
  window->showForEditor();
  EXPECT_EQ(window->findChild<QLineEdit*>("txtFind")->text(), "いる");
  EXPECT_EQ(window->focusWidget(), window->findChild<QLineEdit*>("txtFind"));
  EXPECT_EQ(window->findChild<QLineEdit*>("txtFind")->nextInFocusChain(),
            window->findChild<QLineEdit*>("txtReplace"));  // the replacement comes next in the Tab order
  window->findChild<QCheckBox*>("chkRegex")->setChecked(true);
  window->findChild<QLineEdit*>("txtFind")->setText("(");
  EXPECT_FALSE(window->findChild<QLabel*>("lblError")->isHidden());
  EXPECT_FALSE(window->findChild<QPushButton*>("cmdFindAll")->isEnabled());
  window->findChild<QLineEdit*>("txtFind")->setText("()猫");
  EXPECT_TRUE(window->findChild<QLabel*>("lblError")->isHidden());
  QTest::keyClick(window->findChild<QLineEdit*>("txtFind"), Qt::Key_Escape);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(FindWindowTest, FindAllListsEverySectionAndARowSwitchesToItsMatch) {
  findAllAndWait();
  ASSERT_EQ(rowIndexes().size(), 4);
  struct Row {
    const char* heading;
    const char* line;
    const char* text;
  } rows[] = {{"第1章", "1", "猫がいる"},
              {"  第1節", "2", "二行目の猫"},
              {"壊れた節", "", "読み取れないバイトがあります（「\uFFFD」で表示）。"},
              {"壊れた節", "1", "猫\uFFFD AB"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(row(i)[0], QString::fromUtf8(rows[i].heading)) << i;
    EXPECT_EQ(row(i)[1], QString::fromUtf8(rows[i].line)) << i;
    EXPECT_EQ(row(i)[2], QString::fromUtf8(rows[i].text)) << i;
  }

  editor.moveCursor(QTextCursor::End);
  editor.insertPlainText("と");  // typed, unsaved: the switch saves it
  activate(1);
  EXPECT_EQ(session.CurrentSection, "…第1節");
  EXPECT_EQ(mokuji.selectedIndex(), 1);
  EXPECT_EQ(bytesOf("第1章"), sectionBytes("猫がいると"));
  EXPECT_EQ(editor.textCursor().selectedText(), "猫");
  EXPECT_EQ(editor.textCursor().selectionStart(), 8);  // 一行目, the break, 二行目の

  // F3 goes on into the next section, and round to the first one.
  run(&FindWindow::findNext);
  EXPECT_EQ(session.CurrentSection, "壊れた節");
  EXPECT_EQ(editor.textCursor().selectionStart(), 0);
  run(&FindWindow::findNext);
  EXPECT_EQ(session.CurrentSection, "第1章");
  EXPECT_EQ(window->findChild<QLabel*>("lblStatus")->text(),
            "文書の最後まで検索したので、最初から続けて検索しました。");
  run(&FindWindow::findPrevious);
  EXPECT_EQ(session.CurrentSection, "壊れた節");
}

TEST_F(FindWindowTest, ReplaceAllTakesTheEditorsUnsavedTextAndAsksFirst) {
  editor.moveCursor(QTextCursor::End);
  editor.insertPlainText("と猫");
  window->findChild<QLineEdit*>("txtReplace")->setText("犬");
  const QByteArray damaged = bytesOf("壊れた節");
  const QByteArray edited = bytesOf("第1章");

  prompts.no();
  run(&FindWindow::replaceAll);
  ASSERT_EQ(prompts.questions.size(), 1u);
  EXPECT_EQ(prompts.questions[0].first, "3 個の見出しの 4 箇所を置換します。よろしいですか？");
  EXPECT_EQ(prompts.questions[0].second, Prompts::Preferred::No);
  EXPECT_EQ(bytesOf("…第1節"), sectionBytes("一行目\r\n二行目の猫"));  // いいえ: nothing replaced
  EXPECT_EQ(bytesOf("壊れた節"), damaged);
  EXPECT_EQ(bytesOf("第1章"), edited);  // not even the text being edited is saved
  EXPECT_EQ(editor.text(), "猫がいると猫");
  EXPECT_FALSE(window->findChild<QPushButton*>("cmdUndo")->isEnabled());

  prompts.yes();
  run(&FindWindow::replaceAll);
  EXPECT_EQ(bytesOf("第1章"), sectionBytes("犬がいると犬"));
  EXPECT_EQ(bytesOf("…第1節"), sectionBytes("一行目\r\n二行目の犬"));
  EXPECT_EQ(toHex(bytesOf("壊れた節")), toHex(fromHex("06 00 8C A2 81 20 41 42")));  // the damaged byte stays
  EXPECT_EQ(editor.text(), "犬がいると犬");
  EXPECT_FALSE(editor.document()->isModified());
  EXPECT_EQ(mokuji.textAt(1), "…第1節");  // headings are no section text
  EXPECT_TRUE(window->findChild<QPushButton*>("cmdUndo")->isEnabled());
}

TEST_F(FindWindowTest, UndoRestoresEverySectionOrNamesTheOneChangedSince) {
  const QByteArray first = bytesOf("第1章"), second = bytesOf("…第1節"), third = bytesOf("壊れた節");
  window->findChild<QLineEdit*>("txtReplace")->setText("犬");
  prompts.yes();
  run(&FindWindow::replaceAll);
  ASSERT_TRUE(window->findChild<QPushButton*>("cmdUndo")->isEnabled());
  run(&FindWindow::undoReplace);
  EXPECT_EQ(bytesOf("第1章"), first);
  EXPECT_EQ(bytesOf("…第1節"), second);
  EXPECT_EQ(bytesOf("壊れた節"), third);
  EXPECT_EQ(editor.text(), "猫がいる");
  EXPECT_FALSE(window->findChild<QPushButton*>("cmdUndo")->isEnabled());

  prompts.yes();
  run(&FindWindow::replaceAll);
  editor.insertPlainText("子");  // an edit after the replacement, saved by the undo
  run(&FindWindow::undoReplace);
  ASSERT_FALSE(prompts.log.isEmpty());
  EXPECT_EQ(prompts.log.last(), "inform: 置換の後に次の見出しが変更されたため、元に戻しませんでした。\n・第1章");
  EXPECT_EQ(bytesOf("…第1節"), sectionBytes("一行目\r\n二行目の犬"));
  EXPECT_EQ(bytesOf("第1章"), sectionBytes("子犬がいる"));

  window->documentClosing();
  EXPECT_FALSE(window->findChild<QPushButton*>("cmdUndo")->isEnabled());
}

// Text typed after a replacement that cannot be saved is never thrown away by
// an undo: the undo is refused and says why.
TEST_F(FindWindowTest, UndoIsRefusedWhileTheEditedTextCannotBeSaved) {
  window->findChild<QLineEdit*>("txtReplace")->setText("犬");
  prompts.yes();
  run(&FindWindow::replaceAll);
  const QByteArray replaced = bytesOf("第1章");
  editor.moveCursor(QTextCursor::End);
  editor.insertPlainText(QStringLiteral("\U0001F600"));  // no code page 932 character
  run(&FindWindow::undoReplace);
  ASSERT_FALSE(prompts.log.isEmpty());
  EXPECT_TRUE(
      prompts.log.last().startsWith("inform: 「第1章」の本文を保存できなかったため、置換を元に戻しませんでした。"))
      << prompts.log.last().toStdString();
  EXPECT_EQ(editor.text(), QStringLiteral("犬がいる\U0001F600"));
  EXPECT_EQ(bytesOf("第1章"), replaced);
  EXPECT_EQ(bytesOf("…第1節"), sectionBytes("一行目\r\n二行目の犬"));
  EXPECT_TRUE(window->findChild<QPushButton*>("cmdUndo")->isEnabled());
}

// A regular expression that the engine gives up on in one section stops the
// whole operation with the section's name: nothing is replaced anywhere, and
// the list says where the search stopped.
TEST_F(FindWindowTest, ARegularExpressionTooComplexStopsEverything) {
  ASSERT_TRUE(WriteSectionFile("…第1節", QString(30, u'a') + "b", doc).ok());
  const QString before = snapshotFolder(doc.folder);
  window->findChild<QCheckBox*>("chkRegex")->setChecked(true);
  window->findChild<QLineEdit*>("txtFind")->setText("(a+)+$|猫");
  window->findChild<QLineEdit*>("txtReplace")->setText("犬");
  run(&FindWindow::replaceAll);
  ASSERT_FALSE(prompts.log.isEmpty());
  EXPECT_EQ(prompts.log.last(),
            "inform: 次の見出しを置換できないため、どの見出しも置換しませんでした。\n"
            "・第1節：正規表現が複雑すぎて「第1節」を検索できませんでした。");
  EXPECT_EQ(snapshotFolder(doc.folder), before);
  EXPECT_EQ(editor.text(), "猫がいる");
  EXPECT_FALSE(window->findChild<QPushButton*>("cmdUndo")->isEnabled());

  prompts.log.clear();
  findAllAndWait();
  EXPECT_EQ(prompts.log, QStringList{"inform: 正規表現が複雑すぎて「第1節」を検索できませんでした。"});
  EXPECT_EQ(window->findChild<QLabel*>("lblStatus")->text(), "正規表現が複雑すぎて「第1節」を検索できませんでした。");
  ASSERT_EQ(rowIndexes().size(), 2);  // 第1章's match, then the section it stopped at
  EXPECT_EQ(row(1), (QStringList{"  第1節", "", "正規表現が複雑すぎて「第1節」を検索できませんでした。"}));

  // Going on from the first section stops there too, and stays where it was.
  prompts.log.clear();
  QTextCursor end(editor.document());
  end.movePosition(QTextCursor::End);
  editor.setTextCursor(end);
  run(&FindWindow::findNext);
  EXPECT_EQ(prompts.log, QStringList{"inform: 正規表現が複雑すぎて「第1節」を検索できませんでした。"});
  EXPECT_EQ(session.CurrentSection, "第1章");
}

// A row keeps little of its line, the list stops at its limit and says how
// many more there are, and a row whose section was edited since is searched
// again when it is chosen.
TEST_F(FindWindowTest, RowsAreBoundedAndFollowEdits) {
  ASSERT_TRUE(WriteSectionFile("…第1節", QString(FindResults::kMaxRows + 5, u'猫'), doc).ok());
  findAllAndWait();
  FindResults& results = window->controller().results();
  ASSERT_EQ(rowIndexes().size(), FindResults::kMaxRows);
  ASSERT_EQ(results.rowCount(), 3);  // two headings, then the row that counts the rest
  EXPECT_EQ(results.index(2, FindResults::TextColumn).data().toString(),
            "ほかに 7 箇所あります（最初の 10,000 箇所を表示しています）。");
  EXPECT_EQ(results.index(1, FindResults::TextColumn).data().toString(), "10,005 箇所");
  EXPECT_LE(row(5000)[2].size(), 83);  // 40 on each side and the marks of the cuts
  EXPECT_EQ(window->findChild<QLabel*>("lblStatus")->text(), "3 個の見出しで 10,007 箇所見つかりました。");

  // 第1章 is being edited: text typed before its match moves the match.
  editor.moveCursor(QTextCursor::Start);
  editor.insertPlainText("前置き");
  activate(0);
  EXPECT_EQ(editor.textCursor().selectionStart(), 3);
  EXPECT_EQ(editor.textCursor().selectedText(), "猫");
  EXPECT_EQ(window->findChild<QLabel*>("lblStatus")->text(),
            "この節は検索の後に変更されたため、もう一度検索しました。");
}

// Rows of a section with lone LF or lone CR breaks select their own match:
// the editor counts each break as one character, whatever the file holds.
TEST_F(FindWindowTest, ARowFindsItsMatchWhateverTheLineBreaks) {
  writeFileBytes(doc.filePath("…第1節"),
                 fromHex("0C 00 41 0A 42 0D 43 0D 0A 94 4C 94 4C 0A"));  // A LF B CR C CR LF 猫猫 LF
  findAllAndWait();
  ASSERT_EQ(row(2)[0], "  第1節");
  activate(2);
  EXPECT_EQ(session.CurrentSection, "…第1節");
  EXPECT_EQ(editor.textCursor().selectionStart(), 7);  // the second 猫: A, B, C and their breaks, then 猫
  EXPECT_EQ(editor.textCursor().selectedText(), "猫");
  EXPECT_EQ(window->findChild<QLabel*>("lblStatus")->text(),
            "3 個の見出しで 4 箇所見つかりました。");                                // nothing was searched again
  EXPECT_EQ(toHex(bytesOf("…第1節")), "0C 00 41 0A 42 0D 43 0D 0A 94 4C 94 4C 0A");  // looked at, not written
}

}  // namespace
