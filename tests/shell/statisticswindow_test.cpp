/*
 * Drives StatisticsWindow against a three-section document built in a temporary working directory,
 * with the outline, editor and DocumentSession wired together by the fixture. open() builds the
 * window with a settings file in a second temporary folder, shows it and waits for
 * documentCounted, so each figure read afterwards comes from a finished count. switchTo() selects
 * an outline row and calls onSwitch directly, which passes through session.SwitchSection into the
 * editor. The tests cover document, section, heading and selection figures, the delayed recount
 * after typing, heading clicks that switch section, and options kept in the settings file.
 */
#include "statisticswindow.h"

#include "commondialog.h"
#include "documentsession.h"
#include "editorbox.h"
#include "outlinewindow.h"
#include "scriptedprompts.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A document of three sections in the working directory: A (あいう), B
// (one line, a page break, one line) and C (20 × か), with the outline and
// editor wired as the main window wires them.
class Statistics : public ::testing::Test {
protected:
  QTemporaryDir doc;
  QTemporaryDir settings;
  // Captured when the fixture is built, before SetUp changes directory, so TearDown can restore it
  // for the tests that follow.
  QString oldDir = QDir::currentPath();
  ScriptedPrompts prompts;
  CommonDialog cd{prompts};
  frmMokuji outline{prompts};
  EditorBox editor;
  // Declared after every member it takes, so those members are already constructed when the
  // session is.
  DocumentSession session{outline, editor, prompts, cd};

  void SetUp() override {
    ASSERT_TRUE(doc.isValid());
    QDir::setCurrent(doc.path());
    writeFileBytes(doc.filePath("A"), fromHex("06 00 82 A0 82 A2 82 A4"));
    // え［＃改ページ］お on three lines.
    writeFileBytes(doc.filePath("…B"),
                   fromHex("16 00 82 A6 0D 0A 81 6D 81 94 89 FC 83 79 81 5B 83 57 81 6E 0D 0A 82 A8"));
    // A two-byte lead followed by 20 repeats of one byte pair, giving C's 20 characters.
    writeFileBytes(doc.filePath("C"), QByteArray("\x28\x00", 2) + QByteArray("\x82\xa9").repeated(20));
    outline.appendAll({"A", "…B", "C"});
    outline.onSwitch = [this] { session.SwitchSection(); };
  }
  void TearDown() override { QDir::setCurrent(oldDir); }

  std::unique_ptr<StatisticsWindow> open() {
    // Each fixture has its own settings file, so options saved by another test never leak in.
    auto window = std::make_unique<StatisticsWindow>(outline, editor, session, nullptr, settings.filePath("s.ini"));
    // The spy is attached before show(), so a count that finishes while the window is being shown
    // is not missed.
    QSignalSpy counted(window.get(), &StatisticsWindow::documentCounted);
    window->show();
    // A non-fatal wait: a count slower than 5 seconds fails the test, but the window is still
    // returned.
    EXPECT_TRUE(counted.wait(5000));
    return window;
  }

  void switchTo(int index) {
    outline.select(index);
    outline.onSwitch();
  }
};

TEST_F(Statistics, DocumentTotalAndHeadings) {
  switchTo(0);
  auto window = open();
  EXPECT_EQ(window->windowTitle(), "文書の統計");
  EXPECT_FALSE(window->isModal());
  EXPECT_FALSE(window->documentPending());
  // A: 1 line; B: 1 line, rounded to 20, 1 line; C: 1 line.
  EXPECT_EQ(window->documentFigures().lines, 22);
  // 25 characters = 3 in A + 2 in B + 20 in C; the page-break note in B adds none.
  EXPECT_EQ(window->documentFigures().chars, 25);
  // Heading row 1 is B: one line, padded to 20 by the page break, plus one more line makes 21.
  EXPECT_EQ(window->headingFigures(1).lines, 21);
  QAbstractItemModel* model = window->grdHeadings->model();
  // Three section rows plus the total row.
  ASSERT_EQ(model->rowCount(), 4);
  EXPECT_EQ(model->index(1, 0).data().toString(), "\u3000B");
  EXPECT_EQ(model->index(1, 2).data().toString(), "1枚1行");
  EXPECT_EQ(model->index(3, 0).data().toString(), "合計");
  EXPECT_EQ(model->index(3, 1).data().toString(), "25");
}

TEST_F(Statistics, TypingUpdatesTheSectionAndTheTotalWithTheEditorsText) {
  switchTo(0);
  auto window = open();
  EXPECT_EQ(window->sectionFigures().chars, 3);
  editor.moveCursor(QTextCursor::End);
  QTest::keyClicks(&editor, "xyz");
  // Not at once: after the pause.
  EXPECT_EQ(window->sectionFigures().chars, 3);
  // kPauseMs is the delay before a recount; the extra 200 ms lets that recount finish.
  QTest::qWait(StatisticsWindow::kPauseMs + 200);
  EXPECT_EQ(window->sectionFigures().chars, 6);
  // The file still holds あいう; the total counts the editor's text.
  EXPECT_EQ(window->documentFigures().chars, 28);
  // Heading row 0 is A, which counts the editor's text as well.
  EXPECT_EQ(window->headingFigures(0).chars, 6);

  // A second section is re-read after the switch: A's file now holds the text.
  QSignalSpy counted(window.get(), &StatisticsWindow::documentCounted);
  switchTo(2);
  ASSERT_TRUE(counted.wait(5000));
  EXPECT_EQ(window->sectionFigures().chars, 20);
  // Still 28: the three added characters now come from A's saved file instead of the editor.
  EXPECT_EQ(window->documentFigures().chars, 28);
}

TEST_F(Statistics, SelectionFigures) {
  switchTo(2);
  auto window = open();
  QTextCursor cursor = editor.textCursor();
  cursor.setPosition(0);
  // Selects the first 5 of C's 20 characters.
  cursor.setPosition(5, QTextCursor::KeepAnchor);
  editor.setTextCursor(cursor);
  QTest::qWait(StatisticsWindow::kPauseMs + 200);
  EXPECT_TRUE(window->selectionShown());
  EXPECT_EQ(window->sectionFigures().chars, 5);
  EXPECT_TRUE(window->lblSection->text().startsWith("選択範囲")) << window->lblSection->text().toStdString();
  // The total stays that of the whole document.
  EXPECT_EQ(window->documentFigures().chars, 25);
}

TEST_F(Statistics, ClickingAHeadingSwitchesSection) {
  switchTo(0);
  auto window = open();
  const QModelIndex c = window->grdHeadings->model()->index(2, 0);
  // Row 2 is C; clicking the centre of its first cell switches the outline, the session and the
  // editor to C.
  QTest::mouseClick(window->grdHeadings->viewport(), Qt::LeftButton, {}, window->grdHeadings->visualRect(c).center());
  EXPECT_EQ(outline.selectedIndex(), 2);
  EXPECT_EQ(session.CurrentSection, "C");
  EXPECT_EQ(editor.text(), QString("か").repeated(20));

  // Not while a move waits for its target.
  session.moves.PendingMove = 1;
  const QModelIndex a = window->grdHeadings->model()->index(0, 0);
  QTest::mouseClick(window->grdHeadings->viewport(), Qt::LeftButton, {}, window->grdHeadings->visualRect(a).center());
  EXPECT_EQ(session.CurrentSection, "C");
  // Cleared so that nothing later sees a move still waiting.
  session.moves.PendingMove = 0;
}

TEST_F(Statistics, OptionsPersistAndRecount) {
  switchTo(0);
  {
    // The window is destroyed at the end of this block, so the choices made in it can reach the
    // next window only through the settings file.
    auto window = open();
    QSignalSpy counted(window.get(), &StatisticsWindow::documentCounted);
    window->cboGrid->setCurrentIndex(1);  // 40 × 30
    ASSERT_TRUE(counted.wait(5000));
    EXPECT_EQ(window->documentFigures().lines, 32);  // B's page break rounds to 30
    window->chkStrong->setChecked(true);
    window->cboHang->setCurrentIndex(2);
    window->chkPair->setChecked(true);
  }
  auto window = open();
  const ManuscriptOptions o = window->options();
  EXPECT_EQ(o.columns, 40);
  EXPECT_EQ(o.rows, 30);
  EXPECT_EQ(o.kinsoku, ManuscriptOptions::Kinsoku::Strong);
  EXPECT_EQ(o.hang, 2);
  EXPECT_EQ(o.halfwidth, ManuscriptOptions::HalfWidth::Pair);
  EXPECT_EQ(window->cboGrid->currentIndex(), 1);
  EXPECT_TRUE(window->chkStrong->isChecked());

  // A custom grid.
  window->cboGrid->setCurrentIndex(4);
  // Grid index 4 is the custom grid, where the spin boxes set columns and rows directly.
  window->updColumns->setValue(25);
  window->updRows->setValue(10);
  EXPECT_EQ(window->options().columns, 25);
  EXPECT_EQ(window->options().rows, 10);
  // Reopened on the same settings file to check that the custom grid and its values survive.
  window.reset();
  window = open();
  EXPECT_EQ(window->cboGrid->currentIndex(), 4);
  EXPECT_EQ(window->options().columns, 25);
  EXPECT_TRUE(window->updColumns->isEnabled());
}

}  // namespace
