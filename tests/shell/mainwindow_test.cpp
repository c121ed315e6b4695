/*
 * Exercises frmMain through its public parts: the twips layout rule, the toolbar images and hover
 * labels, menus and shortcuts that emit commandRouted, EditorBox line breaks, the code page 932
 * settings file and the per-user page style. Fixtures write documents into temporary folders and
 * drive the window with simulated mouse, key and input-method events, while ScriptedPrompts
 * answers and logs every question. Many tests check the section files on disk as well as the
 * widgets, since switches, exports, keyboard moves and outline edits save the editor's text first.
 */
#include "mainwindow.h"
#include "appearance.h"
#include "commandtoolbar.h"
#include "cp932.h"
#include "editorbox.h"
#include "entrytext.h"
#include "findwindow.h"
#include "modal.h"
#include "outlinewindow.h"
#include "pagestyle.h"
#include "recentdocuments.h"
#include "recoverykeeper.h"
#include "scriptedprompts.h"
#include "sectionfile.h"
#include "statisticswindow.h"
#include "statusline.h"
#include "testsupport.h"
#include "twips.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// arrange takes a window size and the editor's current size, all in twips, and gives the editor
// the width less 150 and the height less 1200: 9000 × 6000 gives 8850 × 4800, and exactly 150 ×
// 1200 gives 0 × 0 with ok still true.
TEST(MainWindowArrange, ResizeRule) {
  struct Case {
    int width, height, editorWidth, editorHeight;
    bool ok;
  } cases[] = {
      {9000, 6000, 8850, 4800, true}, {5235, 3405, 5085, 2205, true},
      {150, 1200, 0, 0, true},        {9000, 1199, 8850, 735, false},  // too low: the width follows, the height stays
      {149, 6000, 1035, 735, false},                                   // too narrow: nothing changes
  };
  for (const Case& c : cases) {
    // The last two arguments are the current editor size: a window lower than 1200 keeps the
    // height 735 but still narrows to 8850, and one narrower than 150 returns 1035 × 735
    // unchanged, both with ok false.
    const frmMain::Arrangement a = frmMain::arrange(c.width, c.height, 1035, 735);
    EXPECT_EQ(a.editorWidth, c.editorWidth) << c.width << "x" << c.height;
    EXPECT_EQ(a.editorHeight, c.editorHeight) << c.width << "x" << c.height;
    EXPECT_EQ(a.ok, c.ok) << c.width << "x" << c.height;
  }
}

// Each test gets a shown main window whose settings live in a fresh temporary folder, and records
// every command the window routes.
class MainWindow : public ::testing::Test {
protected:
  ScriptedPrompts prompts;
  QTemporaryDir settingsDir;
  frmMain window{prompts, settingsDir.path()};
  QList<frmMain::Command> routed;

  void SetUp() override {
    // Commands are collected in the order they are emitted, so tests can compare whole sequences.
    QObject::connect(&window, &frmMain::commandRouted, [this](frmMain::Command c) { routed << c; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  void TearDown() override {
    EXPECT_FALSE(prompts.unanswered()) << prompts.log.join('\n').toStdString();
    prompts.no();  // the window closes at the end of the test: refuse the exit
  }
};

TEST_F(MainWindow, EditorFollowsTheWindowAndTheOutlineWindowComesAlong) {
  // The frame's extra height is taken off so that the whole frame, title bar included, is 400
  // pixels high; the layout rule works from the frame size.
  window.resize(600, 400 - (window.frameGeometry().height() - window.height()));
  QApplication::processEvents();
  const QRect frame = window.frameGeometry();
  // Converted to twips and back, so the expected value rounds the same way as the window's own
  // conversion.
  EXPECT_EQ(window.txtMain->width(), twipsToPixels(pixelsToTwips(frame.width()) - 150));
  // The status line below the editor takes its height off the editor's.
  EXPECT_EQ(window.txtMain->height(),
            twipsToPixels(pixelsToTwips(frame.height()) - 1200) - window.statusLine()->height());
  // Even with the status line's height taken off, the editor must end inside the central widget.
  EXPECT_LE(window.txtMain->geometry().bottom(), window.centralWidget()->height());
  // The editor's top sits 480 twips down, leaving the toolbar area above it.
  EXPECT_EQ(window.txtMain->y(), twipsToPixels(480));
  EXPECT_EQ(window.toolbar().Line1->width(), frame.width());
  EXPECT_EQ(window.toolbar().Line2->width(), frame.width());
  EXPECT_TRUE(window.mokuji->isVisible());
  // Shown together with the main window, the outline window must not take activation from it.
  EXPECT_FALSE(window.mokuji->isActiveWindow());
}

TEST_F(MainWindow, HoverLabels) {
  // Moving the pointer onto a widget is what shows or hides a hover label.
  auto move = [](QWidget* w) { QTest::mouseMove(w, QPoint(3, 3)); };
  // -1 means no hover label is shown.
  EXPECT_EQ(window.toolbar().visibleHoverLabel(), -1);
  move(window.toolbar().image(frmMain::Command::NewDocument));
  EXPECT_EQ(window.toolbar().visibleHoverLabel(), int(frmMain::Command::NewDocument));
  EXPECT_EQ(window.toolbar().hoverLabel(frmMain::Command::NewDocument)->text(), "新規作成");
  // hoverLabelPlace is in twips: OpenDocument's 500 appears below as a position of
  // twipsToPixels(500).
  EXPECT_EQ(window.toolbar().hoverLabelPlace(int(frmMain::Command::NewDocument)), QPoint(0, 0));

  move(window.toolbar().image(frmMain::Command::OpenDocument));
  EXPECT_EQ(window.toolbar().visibleHoverLabel(), int(frmMain::Command::OpenDocument));
  EXPECT_EQ(window.toolbar().hoverLabelPlace(int(frmMain::Command::OpenDocument)), QPoint(500, 0));
  EXPECT_EQ(window.toolbar().hoverLabel(frmMain::Command::OpenDocument)->pos(), QPoint(twipsToPixels(500), 0));

  // Clicking a shown label runs its command and keeps it shown.
  prompts.cancel();  // the open dialog
  // The click runs OpenDocument, whose file dialog takes the cancel queued above.
  QTest::mouseClick(window.toolbar().hoverLabel(frmMain::Command::OpenDocument), Qt::LeftButton);
  EXPECT_EQ(window.toolbar().visibleHoverLabel(), int(frmMain::Command::OpenDocument));
  EXPECT_EQ(routed, QList<frmMain::Command>{frmMain::Command::OpenDocument});

  // Any place outside the toolbar images, the editor's viewport here and then the central widget,
  // hides the label again.
  move(window.txtMain->viewport());
  EXPECT_EQ(window.toolbar().visibleHoverLabel(), -1);
  move(window.toolbar().image(frmMain::Command::VersionDialog));
  move(window.centralWidget());
  EXPECT_EQ(window.toolbar().visibleHoverLabel(), -1);
}

TEST_F(MainWindow, ImagesMenusAndShortcutsRouteTheirCommands) {
  // A full click on an image routes its command exactly once.
  QTest::mouseClick(window.toolbar().image(frmMain::Command::ShowCharacterCount), Qt::LeftButton);
  EXPECT_EQ(routed.last(), frmMain::Command::ShowCharacterCount);
  // Pressed on an image and let go off it (on the editor below): nothing runs.
  QLabel* save = window.toolbar().image(frmMain::Command::SaveDocument);
  // Pressed inside the image and released 40 pixels below its bottom edge: only a release over the
  // image counts as a click.
  QTest::mousePress(save, Qt::LeftButton, {}, QPoint(3, 3));
  QTest::mouseRelease(save, Qt::LeftButton, {}, QPoint(3, save->height() + 40));
  EXPECT_EQ(routed.size(), 1);

  // One string per menu, each item's text followed by its shortcut; separators show as empty items
  // between the commas.
  QStringList menus;
  for (QAction* menu : window.menuBar()->actions()) {
    QStringList items;
    for (QAction* item : menu->menu()->actions())
      items << item->text() + (item->shortcut().isEmpty() ? "" : " " + item->shortcut().toString());
    menus << menu->text() + ": " + items.join(", ");
  }
  EXPECT_EQ(menus,
            (QStringList{
                "ファイル: 新規作成(&N) Ctrl+N, 開く(&O) Ctrl+O, 保存(&S) Ctrl+S, テキスト出力, システムに登録, , "
                "最近使った文書(&R)",
                "表示: 背景色, 文字色, 文字の大きさ, 文書の統計(&T) Ctrl+T, 縦書きプレビュー(&V) Ctrl+Shift+V, "
                "書式の設定(&F)…, 集中モード(&Z) F11",
                "編集: 元に戻す(&U) Ctrl+Z, やり直し(&R) Ctrl+Y, 切り取り(&T) Ctrl+X, コピー(&C) Ctrl+C, "
                "貼り付け(&P) Ctrl+V, すべて選択, , 目次の編集を元に戻す, 目次の編集をやり直す, 削除した見出し(&D)…, , "
                "目次の表示(&L) Ctrl+L, 文字カウント(&A) Ctrl+A, 検索と置換(&F) Ctrl+F",
                "ヘルプ: ﾊﾞｰｼﾞｮﾝ情報"}));

  // Ctrl+A counts characters also inside the editor, instead of selecting all.
  window.activateWindow();
  // Ctrl+A is sent to the focused editor, so the window has to catch it before the editor's own
  // select all.
  window.txtMain->setFocus();
  window.txtMain->setText("本文です");
  routed.clear();
  QTest::keyClick(window.txtMain, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(routed, QList<frmMain::Command>{frmMain::Command::ShowCharacterCount});
  // No selection proves the select all did not happen.
  EXPECT_FALSE(window.txtMain->textCursor().hasSelection());

  // After the outline window is hidden, Ctrl+L shows it again.
  window.mokuji->hide();
  QTest::keyClick(window.txtMain, Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(routed.last(), frmMain::Command::ShowOutlineWindow);
  EXPECT_TRUE(window.mokuji->isVisible());
}

// Each command's image, hover label and menu item carry the control names of
// the design, so that a row of the command table mixed up shows here.
TEST_F(MainWindow, ControlsCarryTheirDesignNames) {
  // One row per table command in Command order: image, hover label and menu item names. The row
  // index is cast to frmMain::Command, so the rows must follow the enum.
  const char* const names[][3] = {
      {"imgNew", "lblNew", "mnuNew"},
      {"imgOpen", "lblOpen", "mnuOpen"},
      {"imgSave", "lblSave", "mnuSave"},
      {"imgText", "lblText", "mnuText"},
      {"imgReg", "lblReg", "mnuSystem"},
      {"imgBackColor", "lblBackColor", "mnuBackColor"},
      {"imgMojiColor", "lblMojiColor", "mnuFontColor"},
      {"imgMojiSize", "lblMojiSize", "mnuFont"},
      {"imgMokuji", "lblMokuji", "mnuMView"},
      {"imgMojiCount", "lblMojiCount", "mnuCCount"},
      {"imgVersion", "lblVersion", "mnuVersion"},
  };
  // Only menu items named in the table are gathered, and they are compared to it by index, so the
  // menus must list them in table order.
  QList<QAction*> items;
  // The tool windows' items are menu-only, not commands of the table.
  for (QAction* menu : window.menuBar()->actions())
    for (QAction* item : menu->menu()->actions())
      if (std::any_of(std::begin(names), std::end(names), [&](const auto& n) { return item->objectName() == n[2]; }))
        items += item;
  // A different count means a name is missing from the menus or appears more than once.
  ASSERT_EQ(items.size(), std::size(names));
  for (int i = 0; i < int(std::size(names)); ++i) {
    SCOPED_TRACE(names[i][0]);
    const auto command = static_cast<frmMain::Command>(i);
    // findChild by name and the toolbar's accessor must give the same widget.
    EXPECT_EQ(window.findChild<QLabel*>(names[i][0]), window.toolbar().image(command));
    EXPECT_EQ(window.findChild<QLabel*>(names[i][1]), window.toolbar().hoverLabel(command));
    EXPECT_EQ(items[i]->objectName(), names[i][2]);
  }
  QStringList menus;
  for (QAction* menu : window.menuBar()->actions()) menus << menu->menu()->objectName();
  EXPECT_EQ(menus, (QStringList{"mnuFile", "mnuView", "mnuEdit", "mnuHelp"}));
  // The separators, from left to right, as high as the toolbar.
  const struct {
    const char* name;
    int left;
  } separators[] = {{"Line3", 2160}, {"Line4", 3540}, {"Line5", 4500}, {"Line6", 5040}};
  // Each separator is 1 pixel wide, at its left position in twips, and 420 twips high.
  for (const auto& line : separators) {
    const QFrame* frame = window.findChild<QFrame*>(line.name);
    ASSERT_NE(frame, nullptr) << line.name;
    EXPECT_EQ(frame->geometry(), QRect(twipsToPixels(line.left), 0, 1, twipsToPixels(420))) << line.name;
  }
}

// A command that only a menu offers goes at the end of its menu, and its
// shortcut works from the editor as the table's do.
TEST_F(MainWindow, MenuOnlyCommandsJoinTheirMenu) {
  // The first item adds 1 and the second adds 10, so the total tells which of them ran.
  int runs = 0;
  window.addMenuCommand(MainMenu::View, "試しの項目(&J)", QKeySequence(Qt::CTRL | Qt::Key_J), [&] { ++runs; });
  window.addMenuCommand(MainMenu::Edit, "試しの項目２", QKeySequence(), [&] { runs += 10; });
  QMenu* view = window.findChild<QMenu*>("mnuView");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->actions().last()->text(), "試しの項目(&J)");
  EXPECT_EQ(view->actions().last()->shortcut(), QKeySequence("Ctrl+J"));
  EXPECT_TRUE(window.findChild<QMenu*>("mnuEdit")->actions().last()->shortcut().isEmpty());

  window.activateWindow();
  window.txtMain->setFocus();
  // The Ctrl+J shortcut has to fire while the editor holds the focus.
  QTest::keyClick(window.txtMain, Qt::Key_J, Qt::ControlModifier);
  EXPECT_EQ(runs, 1);
  window.findChild<QMenu*>("mnuEdit")->actions().last()->trigger();
  EXPECT_EQ(runs, 11);
  EXPECT_EQ(routed, QList<frmMain::Command>());  // not commands of the table
}

// Ctrl+T and Ctrl+F open the two tool windows, once each; the find window
// takes the editor's selection as the word to find.
TEST_F(MainWindow, ToolWindowsOpenFromTheirShortcuts) {
  window.show();
  window.activateWindow();
  window.txtMain->setFocus();
  window.txtMain->setText("山田は歩いた");
  QTextCursor selection = window.txtMain->textCursor();
  // Selects the first two characters, which the find window must take as its text.
  selection.setPosition(0);
  selection.setPosition(2, QTextCursor::KeepAnchor);
  window.txtMain->setTextCursor(selection);

  // Ctrl+T from the editor opens the statistics window.
  QTest::keyClick(window.txtMain, Qt::Key_T, Qt::ControlModifier);
  ASSERT_NE(window.statisticsWindow(), nullptr);
  EXPECT_TRUE(window.statisticsWindow()->isVisible());
  EXPECT_EQ(window.statisticsWindow()->windowTitle(), "文書の統計");

  window.activateWindow();
  window.txtMain->setFocus();
  // The focus is put back on the editor first, since the statistics window took the activation.
  QTest::keyClick(window.txtMain, Qt::Key_F, Qt::ControlModifier);
  FindWindow* find = window.findWindow();
  ASSERT_NE(find, nullptr);
  EXPECT_TRUE(find->isVisible());
  EXPECT_EQ(find->findChild<QLineEdit*>("txtFind")->text(), "山田");
  StatisticsWindow* before = window.statisticsWindow();
  // Triggering the statistics item again reuses the open window instead of making a second one.
  window.findChild<QAction*>("mnuStatistics")->trigger();
  EXPECT_EQ(window.statisticsWindow(), before);
  // Both tool windows are closed so that they do not outlive the test's window.
  find->close();
  window.statisticsWindow()->close();
}

TEST_F(MainWindow, EditorHandsOverCrLf) {
  // setText takes CR LF; the document holds one LF per break, and text() gives CR LF back.
  window.txtMain->setText("一行目\r\n二行目");
  EXPECT_EQ(window.txtMain->toPlainText(), "一行目\n二行目");
  EXPECT_EQ(window.txtMain->text(), "一行目\r\n二行目");
  EXPECT_EQ(window.txtMain->textCursor().position(), 0);
  window.txtMain->clear();
  EXPECT_EQ(window.txtMain->text(), "");
}

// Every line break of a section's text ends a line in the editor and goes
// back out as CR LF; a CR right before a CR LF merges into it. Each text
// arrives as a fresh section: the caret at the start, nothing typed, nothing
// to undo.
TEST(EditorBox, ReadsEachLineBreakOnceAndHandsBackCrLf) {
  // Each case gives the input, the text() it yields and the editor's block count, which is one
  // more than the number of breaks.
  const struct {
    QString in, out;
    int lines;
  } cases[] = {
      {"一行目\r\n二行目", "一行目\r\n二行目", 2},
      {"a\r\n\r\nb\r\n", "a\r\n\r\nb\r\n", 4},
      {"a\nb", "a\r\nb", 2},
      {"a\rb", "a\r\nb", 2},
      {"a\r", "a\r\n", 2},
      {"a\r\r\nb", "a\r\nb", 2},
      {"\n\r", "\r\n\r\n", 3},
      {"a\r\n\rb", "a\r\n\r\nb", 3},
      {QString("a") + QChar(QChar::ParagraphSeparator) + "b", "a\r\nb", 2},
      {"", "", 1},
  };
  // One box serves all cases, so each setText must wipe what the case before left.
  EditorBox box;
  for (const auto& c : cases) {
    SCOPED_TRACE(QString(c.in).replace("\r", "\\r").replace("\n", "\\n").toStdString());
    box.moveCursor(QTextCursor::End);
    // Typing first lets the checks below prove that setText resets the caret, the modified flag
    // and the undo history.
    box.insertPlainText("typed");
    box.setText(c.in);
    // "\n\r" holds two breaks, giving "\r\n\r\n" and 3 blocks; in "a\r\r\nb" the CR merges into
    // the CR LF, giving one break and 2 blocks.
    EXPECT_EQ(box.text(), c.out);
    EXPECT_EQ(box.document()->blockCount(), c.lines);
    EXPECT_EQ(box.textCursor().position(), 0);
    EXPECT_FALSE(box.textCursor().hasSelection());
    EXPECT_FALSE(box.document()->isModified());
    EXPECT_FALSE(box.document()->isUndoAvailable());
  }
}

TEST_F(MainWindow, ClosingAnsweredNoKeepsEverything) {
  window.txtMain->setText("途中");
  prompts.no();
  // close() returns false because the scripted answer refuses the exit question, and the unsaved
  // editor text stays.
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.txtMain->text(), "途中");
  EXPECT_EQ(prompts.log, QStringList{"ask: 終了します。よろしいですか？編集結果は自動保存されます。"});
}

TEST_F(MainWindow, SelectingAnEntrySwitchesSections) {
  // Two entries and no document: no row is current and the editor is empty.
  window.mokuji->appendAll({"A", "B"});
  window.mokuji->lstMokuji->setCurrentRow(-1);
  window.txtMain->clear();
  QSignalSpy none(&window, &frmMain::commandRouted);
  const QRect item = window.mokuji->lstMokuji->visualItemRect(window.mokuji->lstMokuji->item(1));
  // Clicking row 1 asks the session to open section B, which has no file where the test runs.
  QTest::mouseClick(window.mokuji->lstMokuji->viewport(), Qt::LeftButton, {}, item.center());
  // No section file "B" in the working directory of the test: a message says so.
  ASSERT_EQ(prompts.log.size(), 1);
  EXPECT_TRUE(prompts.log[0].startsWith("inform: 「B」の本文を読み込めませんでした。"));
}

}  // namespace

namespace {

// Encodes each line in code page 932 and ends it with CR LF, the layout of the settings file.
QByteArray cp932Lines(const QStringList& lines) {
  QByteArray bytes;
  for (const QString& line : lines) bytes += Cp932::encode(line).bytes + "\r\n";
  return bytes;
}

TEST_F(MainWindow, ColoursApplyToEditorAndListAndACancelChangesNothing) {
  const QColor base = window.txtMain->palette().color(QPalette::Base);
  // A cancelled colour dialog leaves both the editor's palette and the stored value as they were.
  prompts.cancel();
  window.runCommand(frmMain::Command::ChooseBackColor);
  EXPECT_EQ(window.txtMain->palette().color(QPalette::Base), base);
  EXPECT_EQ(window.backColorValue(), kSystemWindowBackground);

  prompts.color(0x00FF8000);  // blue 0xFF, green 0x80, red 0x00
  window.runCommand(frmMain::Command::ChooseBackColor);
  // The one colour reaches the Base role of both the editor and the outline list.
  EXPECT_EQ(window.txtMain->palette().color(QPalette::Base), QColor(0x00, 0x80, 0xFF));
  EXPECT_EQ(window.mokuji->lstMokuji->palette().color(QPalette::Base), QColor(0x00, 0x80, 0xFF));
  const QColor text = window.txtMain->palette().color(QPalette::Text);
  prompts.cancel();
  window.runCommand(frmMain::Command::ChooseTextColor);
  EXPECT_EQ(window.txtMain->palette().color(QPalette::Text), text);
  // Only the low byte is set and the result is pure red: the low byte holds red.
  prompts.color(0x000000FF);
  window.runCommand(frmMain::Command::ChooseTextColor);
  EXPECT_EQ(window.mokuji->lstMokuji->palette().color(QPalette::Text), QColor(0xFF, 0, 0));
  // The stored value keeps the integer as chosen.
  EXPECT_EQ(window.textColorValue(), 0x000000FF);
}

// The layout gives the inner area below the menu bar, as the window system
// it was drawn for has it; in Qt the menu bar lies inside the window.
TEST(MainWindowDesign, MenuBarLiesAboveTheDesignInnerArea) {
  // A settings file of colours only: the windows keep their design places.
  QTemporaryDir dir;
  // A settings file with only the background colour line.
  writeFileBytes(dir.filePath("cne.ini"), cp932Lines({"背景色:255"}));
  ScriptedPrompts prompts;
  frmMain window(prompts, dir.path());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The area and the status line below it fill the design inner area.
  const QWidget* area = window.centralWidget();
  // The central widget's global rectangle, grown by the status line's height, must be the design's
  // inner area: 1005, 1905, 5235 and 3405 twips divided by 15 give 67, 127, 349 and 227 pixels.
  EXPECT_EQ(QRect(area->mapToGlobal(QPoint(0, 0)), area->size() + QSize(0, window.statusLine()->height())),
            QRect(67, 127, 349, 227));  // 1005, 1905, 5235 × 3405
  const QMenuBar* menu = window.menuBar();
  // The menu bar's bottom edge is at 127 pixels, where the design area starts, so the menu bar
  // lies above it.
  EXPECT_EQ(menu->mapToGlobal(QPoint(0, menu->height())).y(), 127);
}

TEST_F(MainWindow, FontSizeAndCount) {
  const int before = window.txtMain->font().pointSize();
  // Each answer and the size it leaves: halves round to the even size (12.5 gives 12, 13.5 gives
  // 14), and an empty, non-numeric, 40000 or 0 answer keeps 14.
  struct Step {
    const char* answer;
    int size;
  } steps[] = {{"12", 12}, {"12.5", 12}, {"13.5", 14}, {"", 14}, {"大きく", 14}, {"40000", 14}, {"0", 14}};
  for (const Step& step : steps) {
    prompts.text(QString::fromUtf8(step.answer));
    window.runCommand(frmMain::Command::AskFontSize);
    EXPECT_EQ(window.txtMain->font().pointSize(), step.size) << step.answer;
  }
  // Cancel keeps 14 as well.
  prompts.cancel();
  window.runCommand(frmMain::Command::AskFontSize);
  EXPECT_EQ(window.txtMain->font().pointSize(), 14);
  // 14 differs from the starting size, so the unchanged list font below proves the list was left
  // alone.
  EXPECT_NE(before, 14);
  EXPECT_EQ(prompts.log.first(), "input: フォントサイズを入力して下さい [] ()");
  EXPECT_EQ(window.mokuji->lstMokuji->font().pointSize(), before);  // the list keeps its font

  prompts.log.clear();
  // An empty editor counts 0 and "a\r\nb" counts 4: CR and LF are both counted.
  window.runCommand(frmMain::Command::ShowCharacterCount);
  window.txtMain->setText("a\r\nb");
  window.runCommand(frmMain::Command::ShowCharacterCount);
  EXPECT_EQ(prompts.log, (QStringList{"inform [文字カウント]: 0", "inform [文字カウント]: 4"}));
}

TEST_F(MainWindow, StoresTheDisplaySettings) {
  // Writes cne.ini into the settings folder and reports its native path.
  window.runCommand(frmMain::Command::StoreDisplaySettings);
  const QString path = settingsDir.filePath("cne.ini");
  ASSERT_EQ(prompts.log.size(), 1);
  EXPECT_EQ(prompts.log[0], "inform: システムに登録しました\n（" + QDir::toNativeSeparators(path) + "）");
  const QByteArray bytes = readFileBytes(path);
  // The file starts with the two colour lines and holds 11 lines, each ending in CR LF.
  EXPECT_TRUE(bytes.startsWith(cp932Lines({"背景色:-2147483643", "文字色:-2147483640"}))) << toHex(bytes.left(40));
  EXPECT_EQ(bytes.count("\r\n"), 11);
  const QRect frame = window.frameGeometry();
  // The last two lines are the frame's width and height times 15, in twips.
  EXPECT_TRUE(bytes.endsWith(
      cp932Lines({"主の幅:" + QString::number(frame.width() * 15), "主の高:" + QString::number(frame.height() * 15)})));
}

// A quick click on another entry while a word is still being composed: the
// word goes into the section it was typed in, not into the one just opened.
TEST(MainWindowComposition, AWordBeingComposedIsSavedIntoItsOwnSection) {
  // The folders outlive the window, which holds the document's lock.
  QTemporaryDir root;
  // Kept so that the working directory can be put back after the document is opened.
  const QString previous = QDir::currentPath();
  ScriptedPrompts prompts;
  frmMain window(prompts, root.path());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QString doc = root.filePath("doc");
  QDir().mkpath(doc);
  writeFileBytes(doc + "/doc.cne", "A\r\nB\r\n");
  ASSERT_TRUE(WriteSectionFile("A", "Aの本文", {doc, {}}).ok());
  ASSERT_TRUE(WriteSectionFile("B", "Bの本文", {doc, {}}).ok());
  // Recovery copies go into the temporary root.
  window.recovery->folder = root.filePath("copies");
  prompts.file(doc + "/doc.cne");
  window.runCommand(frmMain::Command::OpenDocument);
  window.mokuji->select(0);
  // onSwitch is called directly to open A, as a selection in the list would.
  window.mokuji->onSwitch();
  ASSERT_EQ(window.session.CurrentSection, "A");

  window.txtMain->setFocus();
  window.txtMain->moveCursor(QTextCursor::End);
  // A preedit string with no commit: the word is still being composed when the click below
  // arrives.
  QInputMethodEvent composing(QStringLiteral("続き〜"), {});
  QApplication::sendEvent(window.txtMain, &composing);
  const QRect item = window.mokuji->lstMokuji->visualItemRect(window.mokuji->lstMokuji->item(1));
  // Clicking B has to commit the composition into A before the switch.
  QTest::mouseClick(window.mokuji->lstMokuji->viewport(), Qt::LeftButton, {}, item.center());

  EXPECT_EQ(window.session.CurrentSection, "B");
  EXPECT_EQ(window.txtMain->text(), "Bの本文");
  EXPECT_EQ(window.txtMain->composition(), QString());
  SectionRecord a, b;
  ReadSectionFile("A", a, {doc, {}});
  ReadSectionFile("B", b, {doc, {}});
  // The expected tilde differs from the composed one because the text passes through code page 932
  // on its way to the file.
  EXPECT_EQ(a.text, "Aの本文続き～");
  EXPECT_EQ(b.text, "Bの本文");
  // The only prompt was the open dialog, so the switch raised no message.
  EXPECT_EQ(prompts.log, QStringList{"open: カルネアファイル(*.CNE)|*.CNE|"});
  EXPECT_FALSE(prompts.unanswered());
  // The recovery keeper is stopped before its folder goes away.
  window.recovery->stop();
  prompts.no();  // the window closes at the end of the test: refuse the exit
  QDir::setCurrent(previous);
}

TEST(MainWindowSettings, RestoredAtStartUpToTheFirstBrokenLine) {
  QTemporaryDir dir;
  // Twelve lines in twips: 主の左 3000, 主の上 1500, 主の幅 6000 and 主の高 4500 become the frame 200, 100,
  // 400 × 300, and the outline's 1500, 1515, 3300 and 4500 become 100, 101, 220 × 300; the twelfth
  // line is extra.
  writeFileBytes(dir.filePath("cne.ini"),
                 cp932Lines({"背景色:255", "文字色:65280", "文字幅:15", "目次左:1500", "目次上:1515", "目次幅:3300",
                             "目次高:4500", "主の左:3000", "主の上:1500", "主の幅:6000", "主の高:4500", "余分な行"}));
  ScriptedPrompts prompts;
  {
    frmMain window(prompts, dir.path());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // 背景色 255 gives red and 文字色 65280 gives green, the low byte being red.
    EXPECT_EQ(window.txtMain->palette().color(QPalette::Base), QColor(0xFF, 0, 0));
    EXPECT_EQ(window.mokuji->lstMokuji->palette().color(QPalette::Text), QColor(0, 0xFF, 0));
    EXPECT_EQ(window.txtMain->font().pointSize(), 15);
    EXPECT_EQ(window.frameGeometry(), QRect(200, 100, 400, 300));
    EXPECT_EQ(window.mokuji->frameGeometry(), QRect(100, 101, 220, 300));
  }

  // A broken fourth line: colours and font apply, the windows keep their design places.
  writeFileBytes(dir.filePath("cne.ini"), cp932Lines({"背景色:255", "文字色:65280", "文字幅:15", "目次左:左"}));
  ScriptedPrompts prompts2;
  QTemporaryDir coloursOnly;
  writeFileBytes(coloursOnly.filePath("cne.ini"), cp932Lines({"背景色:255"}));
  // Built from a colours-only file, this window sits at the design places and serves as the
  // reference below.
  frmMain design(prompts2, coloursOnly.path());
  // A non-numeric fourth line stops the reading: the three lines before it apply, the places do
  // not.
  frmMain window(prompts2, dir.path());
  EXPECT_EQ(window.txtMain->font().pointSize(), 15);
  EXPECT_EQ(window.backColorValue(), 255);
  EXPECT_EQ(window.geometry(), design.geometry());
  EXPECT_EQ(window.mokuji->geometry(), design.mokuji->geometry());
}

// The export of the open document shows what the editor shows: the section
// being edited is saved first, by the same path as a switch.
TEST_F(MainWindow, ExportOfTheOpenDocumentTakesTheEditedText) {
  QTemporaryDir root;
  // The canonical path, so the paths given to the dialogs match the document path the window
  // keeps.
  const QString doc = QFileInfo(root.path()).canonicalFilePath();
  writeFileBytes(doc + "/d.cne", "A\r\n");
  ASSERT_TRUE(WriteSectionFile("A", "元の本文", {doc, {}}).ok());
  prompts.file(doc + "/d.cne");
  window.runCommand(frmMain::Command::OpenDocument);
  window.mokuji->select(0);
  ASSERT_TRUE(window.session.SwitchSection());
  window.txtMain->moveCursor(QTextCursor::End);
  // Typed with key events, so the section is modified and unsaved when the export runs.
  QTest::keyClicks(window.txtMain, "typed");
  // Two dialog answers in order: the document to export, then the output file.
  prompts.file(doc + "/d.cne").file(doc + "/out.txt");
  window.runCommand(frmMain::Command::ExportPlainText);
  // The typed word must appear in the output right after the section's text, so the export used
  // the edited text.
  EXPECT_TRUE(readFileBytes(doc + "/out.txt").contains(QByteArray("\x8C\xB3\x82\xCC\x96\x7B\x95\xB6typed")))
      << toHex(readFileBytes(doc + "/out.txt"));
  // The export saved the section, so the editor is no longer modified.
  EXPECT_FALSE(window.txtMain->isModified());
  SectionRecord record;
  ASSERT_TRUE(ReadSectionFile("A", record, {doc, {}}).ok());
  EXPECT_EQ(record.text, "元の本文typed");
}

// F3 and Shift+F3 search while the find window has the focus, as from the
// editor: the key belongs to one of the two windows at a time.
TEST_F(MainWindow, F3SearchesFromTheFindWindowToo) {
  // Three matches, at 0, 2 and 4.
  window.txtMain->setText("猫と猫と猫");
  window.findChild<QAction*>("mnuFind")->trigger();
  FindWindow* find = window.findWindow();
  ASSERT_NE(find, nullptr);
  find->findChild<QLineEdit*>("txtFind")->setText("猫");
  // Limited to the open section, so F3 moves only within the editor's text.
  find->findChild<QRadioButton*>("optSection")->setChecked(true);
  // With the find window active and its field focused, F3 belongs to the find window.
  QApplication::setActiveWindow(find);
  find->findChild<QLineEdit*>("txtFind")->setFocus();
  QTest::keyClick(find->findChild<QLineEdit*>("txtFind"), Qt::Key_F3);
  // From the caret at 0 the match at 0 is selected; the next F3 moves to 2, and Shift+F3 goes back
  // to 0.
  EXPECT_EQ(window.txtMain->textCursor().selectionStart(), 0);
  QTest::keyClick(find->findChild<QLineEdit*>("txtFind"), Qt::Key_F3);
  EXPECT_EQ(window.txtMain->textCursor().selectionStart(), 2);
  QTest::keyClick(find->findChild<QLineEdit*>("txtFind"), Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(window.txtMain->textCursor().selectionStart(), 0);
  EXPECT_TRUE(window.txtMain->textCursor().hasSelection());

  // And from the editor, with the main window active.
  QApplication::setActiveWindow(&window);
  window.txtMain->setFocus();
  QTest::keyClick(window.txtMain, Qt::Key_F3);
  // With the main window active, F3 goes on from the match at 0 to the one at 2.
  EXPECT_EQ(window.txtMain->textCursor().selectionStart(), 2);
  find->close();
}

// Clicking through sections in the real windows leaves their files as they
// are, lone LF and lone CR included; a section the writer typed in is
// written with CR LF breaks, as the editor gives its text.
TEST_F(MainWindow, LookingAtASectionLeavesItsFile) {
  QTemporaryDir root;
  const QString doc = QFileInfo(root.path()).canonicalFilePath();
  writeFileBytes(doc + "/d.cne", "LF\r\nCR\r\n");
  // Two section files with breaks other than CR LF, given as raw bytes.
  const QByteArray lf = fromHex("05 00 41 0D 0A 0A 42"), cr = fromHex("06 00 43 0D 44 0D 0A 45");
  writeFileBytes(doc + "/LF", lf);
  writeFileBytes(doc + "/CR", cr);
  prompts.file(doc + "/d.cne");
  window.runCommand(frmMain::Command::OpenDocument);
  auto click = [&](int row) {
    const QRect item = window.mokuji->lstMokuji->visualItemRect(window.mokuji->lstMokuji->item(row));
    QTest::mouseClick(window.mokuji->lstMokuji->viewport(), Qt::LeftButton, {}, item.center());
  };
  // LF, then CR, then LF again with nothing typed: each switch must leave both files byte for
  // byte.
  click(0);
  click(1);
  click(0);
  EXPECT_EQ(toHex(readFileBytes(doc + "/LF")), toHex(lf));
  EXPECT_EQ(toHex(readFileBytes(doc + "/CR")), toHex(cr));

  window.txtMain->moveCursor(QTextCursor::End);
  // A keystroke makes LF's section modified, so the next switch writes it.
  QTest::keyClicks(window.txtMain, "!");
  click(1);
  // LF's file is rewritten with CR LF breaks and the typed character, while CR's file, only looked
  // at, keeps its bytes.
  EXPECT_EQ(toHex(readFileBytes(doc + "/LF")), "07 00 41 0D 0A 0D 0A 42 21");
  EXPECT_EQ(toHex(readFileBytes(doc + "/CR")), toHex(cr));
  EXPECT_TRUE(prompts.log.size() == 1) << prompts.log.join('\n').toStdString();  // the open dialog only
}

}  // namespace

namespace {

// The writer's desk: where the writer is, and how the keyboard moves.
class Desk : public MainWindow {
protected:
  // The document folder lasts for the whole test, and its canonical path is kept in doc.
  QTemporaryDir root;
  QString doc;

  // Opens a document of the given entries, each section holding its own name.
  void openDocument(const QStringList& entries) {
    doc = QFileInfo(root.path()).canonicalFilePath();
    QByteArray outline;
    for (const QString& e : entries) {
      outline += Cp932::encode(e).bytes + "\r\n";
      // Each section holds its entry's parsed name plus a fixed suffix, so "…二" holds text
      // starting with 二.
      ASSERT_TRUE(WriteSectionFile(e, ParseEntryText(e).name + "の本文", {doc, {}}).ok());
    }
    writeFileBytes(doc + "/d.cne", outline);
    prompts.file(doc + "/d.cne");
    // Opened through the OpenDocument command, which takes the file answer queued just above.
    window.runCommand(frmMain::Command::OpenDocument);
  }
  void click(int row) {
    const QRect item = window.mokuji->lstMokuji->visualItemRect(window.mokuji->lstMokuji->item(row));
    QTest::mouseClick(window.mokuji->lstMokuji->viewport(), Qt::LeftButton, {}, item.center());
  }
  QString title() const { return window.windowTitle(); }
  // -1 when no row is marked.
  int selected() const { return window.mokuji->selectedIndex(); }
};

TEST_F(Desk, TitleAndSelectionFollowTheOpenSection) {
  // Before any document is open the title is the application name alone.
  EXPECT_EQ(title(), "カルネア");
  openDocument({"序論", "…方法", "結論"});
  EXPECT_EQ(title(), "d.cne - カルネア");
  // Opening a document marks no row and opens no section.
  EXPECT_EQ(selected(), -1);
  click(1);
  // The section's parsed name, without its leading mark, leads the title.
  EXPECT_EQ(title(), "方法 - d.cne - カルネア");
  EXPECT_EQ(window.statusLine()->lblEntry->text(), "方法");
  EXPECT_EQ(selected(), 1);

  // An outline edit empties the editor: no section is open, none is marked.
  window.mokuji->select(2);
  prompts.yes();
  // The deletion empties the editor, so the title loses the section and no row stays marked.
  ASSERT_TRUE(window.edits.DeleteSelected());
  EXPECT_EQ(title(), "d.cne - カルネア");
  EXPECT_EQ(selected(), -1);
  EXPECT_EQ(window.statusLine()->lblEntry->text(), "見出しを選ぶと、その本文を編集できます");
  EXPECT_FALSE(window.statusLine()->lblBytes->isVisible());

  click(0);
  EXPECT_EQ(title(), "序論 - d.cne - カルネア");
  // A failed switch marks the section still open.
  window.txtMain->moveCursor(QTextCursor::End);
  // The emoji has no code page 932 form, so the switch to row 1 fails.
  window.txtMain->insertPlainText("😀");
  click(1);
  ASSERT_FALSE(prompts.log.isEmpty());
  EXPECT_TRUE(prompts.log.last().contains("項目を切り替えませんでした"));
  EXPECT_EQ(title(), "序論 - d.cne - カルネア");
  EXPECT_EQ(selected(), 0);
  // Undoing the emoji lets the later saves succeed.
  window.txtMain->undo();

  // Saved under another name, the title follows the document.
  prompts.file(doc + "/copy.cne");
  // SaveDocument with a new file name moves the document, and the open section stays open.
  window.runCommand(frmMain::Command::SaveDocument);
  EXPECT_EQ(title(), "序論 - copy.cne - カルネア");
  EXPECT_EQ(selected(), 0);

  // New: another document, nothing open.
  QTemporaryDir other;
  // yes answers the discard question, then the file dialog gives the new document's path.
  prompts.yes().file(QFileInfo(other.path()).canonicalFilePath() + "/new.cne");
  window.runCommand(frmMain::Command::NewDocument);
  EXPECT_EQ(title(), "new.cne - カルネア");
  EXPECT_EQ(selected(), -1);
}

TEST_F(Desk, StatusLineCountsTheSectionAfterAPause) {
  openDocument({"序論"});
  click(0);
  // 10 bytes for five characters of two bytes each; waitUntil is needed because the count comes
  // only after a pause.
  EXPECT_TRUE(waitUntil([&] { return window.statusLine()->lblBytes->text() == "10 / 65,535 バイト"; }, 3000));
  EXPECT_EQ(window.statusLine()->lblFigures->text(), "文字数 5　原稿用紙 0枚1行（20字×20行）");
  window.txtMain->moveCursor(QTextCursor::End);
  // Three one-byte characters more: 13 bytes and 8 characters.
  QTest::keyClicks(window.txtMain, "abc");
  EXPECT_TRUE(waitUntil([&] { return window.statusLine()->lblBytes->text() == "13 / 65,535 バイト"; }, 3000));
  EXPECT_EQ(window.statusLine()->lblFigures->text(), "文字数 8　原稿用紙 0枚1行（20字×20行）");
}

TEST(StatusLine, GaugeWarnsNearTheLimitAndGivesTheRefusalBeyondIt) {
  StatusLine line;
  line.showSection("…第一章");
  // Normal up to 60000 bytes, Warning from 60001 up to 65535, Over beyond; only Normal leaves the
  // style sheet empty.
  const struct {
    qsizetype bytes;
    StatusLine::Gauge gauge;
    const char* text;
  } cases[] = {
      {0, StatusLine::Gauge::Normal, "0 / 65,535 バイト"},
      {60000, StatusLine::Gauge::Normal, "60,000 / 65,535 バイト"},
      {60001, StatusLine::Gauge::Warning, "60,001 / 65,535 バイト"},
      {65535, StatusLine::Gauge::Warning, "65,535 / 65,535 バイト"},
      {101344, StatusLine::Gauge::Over, "101,344 / 65,535 バイト"},
  };
  for (const auto& c : cases) {
    line.showBytes(c.bytes);
    EXPECT_EQ(line.gauge(), c.gauge) << c.bytes;
    EXPECT_EQ(line.lblBytes->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(line.lblBytes->styleSheet().isEmpty(), c.gauge == StatusLine::Gauge::Normal) << c.bytes;
  }
  // After the Over case the tooltip names the section with its mark and the byte count given last.
  EXPECT_EQ(line.lblBytes->toolTip(),
            "「…第一章」の本文が長すぎます（101,344 バイト）。1 つの項目に保存できるのは 65,535 "
            "バイトまでです。");
}

TEST_F(Desk, CtrlPageDownAndUpMoveThroughHeadingsWithTheSwitchsSafety) {
  openDocument({"一", "…二", "三"});
  window.txtMain->setFocus();
  // With no section open, the first Ctrl+PageDown opens the first heading.
  QTest::keyClick(window.txtMain, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(window.session.CurrentSection, "一");
  QTest::keyClick(window.txtMain, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(window.session.CurrentSection, "…二");
  EXPECT_EQ(window.txtMain->text(), "二の本文");
  QTest::keyClick(window.txtMain, Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(window.session.CurrentSection, "一");
  QTest::keyClick(window.txtMain, Qt::Key_PageUp, Qt::ControlModifier);  // the first: stays
  EXPECT_EQ(window.session.CurrentSection, "一");

  // Typed text goes to its file on the way; a character that cannot be
  // saved stops the move, with the switch's message.
  window.txtMain->moveCursor(QTextCursor::End);
  QTest::keyClicks(window.txtMain, "x");
  // The move saves the typed x into 一 before opening …二.
  QTest::keyClick(window.txtMain, Qt::Key_PageDown, Qt::ControlModifier);
  SectionRecord record;
  ASSERT_TRUE(ReadSectionFile("一", record, {doc, {}}).ok());
  EXPECT_EQ(record.text, "一の本文x");
  window.txtMain->insertPlainText("😀");
  prompts.log.clear();
  // After the emoji the move fails: …二 stays open and marked, with a single message.
  QTest::keyClick(window.txtMain, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(window.session.CurrentSection, "…二");
  EXPECT_EQ(window.mokuji->selectedIndex(), 1);
  ASSERT_EQ(prompts.log.size(), 1);
  EXPECT_TRUE(prompts.log[0].contains("項目を切り替えませんでした"));
}

TEST_F(Desk, EditMenuLeadsWithTheEditorsCommands) {
  QMenu* edit = window.menuBar()->findChild<QMenu*>("mnuEdit");
  ASSERT_NE(edit, nullptr);
  QStringList names;
  // Separators show as "-", so the grouping is compared as well.
  for (QAction* a : edit->actions()) names << (a->isSeparator() ? "-" : a->objectName());
  EXPECT_EQ(names.mid(0, 12), (QStringList{"mnuUndo", "mnuRedo", "mnuCut", "mnuCopy", "mnuPaste", "mnuSelectAll", "-",
                                           "mnuOutlineUndo", "mnuOutlineRedo", "mnuDeletedSections", "-", "mnuMView"}));
  // Select all has no shortcut of its own, since Ctrl+A is the character count.
  EXPECT_TRUE(window.findChild<QAction*>("mnuSelectAll")->shortcut().isEmpty());

  window.txtMain->setFocus();
  QTest::keyClicks(window.txtMain, "ab");
  // Ctrl+Z and Ctrl+Y undo and redo the typing, and the menu items below do the same.
  QTest::keyClick(window.txtMain, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(window.txtMain->toPlainText(), "");
  QTest::keyClick(window.txtMain, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(window.txtMain->toPlainText(), "ab");
  window.findChild<QAction*>("mnuUndo")->trigger();
  EXPECT_EQ(window.txtMain->toPlainText(), "");
  window.findChild<QAction*>("mnuRedo")->trigger();
  window.findChild<QAction*>("mnuSelectAll")->trigger();
  EXPECT_EQ(window.txtMain->textCursor().selectedText(), "ab");
  // Ctrl+A is still the count.
  QTest::keyClick(window.txtMain, Qt::Key_A, Qt::ControlModifier);
  ASSERT_FALSE(prompts.log.isEmpty());
  EXPECT_EQ(prompts.log.last(), "inform [文字カウント]: 2");
}

TEST_F(Desk, CtrlLPutsTheKeyboardInTheListAndEscapeGivesItBack) {
  openDocument({"一", "二"});
  // Shows the outline window and makes it active; its list has to take the focus.
  window.runCommand(frmMain::Command::ShowOutlineWindow);
  QApplication::setActiveWindow(window.mokuji);
  EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == window.mokuji->lstMokuji; }, 2000));
  // Down in the list moves to the first row and opens 一.
  QTest::keyClick(window.mokuji->lstMokuji, Qt::Key_Down);
  EXPECT_EQ(window.session.CurrentSection, "一");
  // Escape hands the focus back to the editor.
  QTest::keyClick(window.mokuji->lstMokuji, Qt::Key_Escape);
  EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == window.txtMain; }, 2000));
}

TEST_F(Desk, FocusModeShowsOnlyTheTextAndReturnsAsItWas) {
  const QRect before = window.geometry();
  // Focus mode hides the menu bar, the status line and the outline window, and the editor fills
  // the central widget.
  window.setFocusMode(true);
  EXPECT_FALSE(window.menuBar()->isVisible());
  EXPECT_FALSE(window.statusLine()->isVisible());
  EXPECT_FALSE(window.mokuji->isVisible());
  EXPECT_EQ(window.txtMain->geometry(), window.centralWidget()->rect());
  // Nothing of the toolbar shows over the text.
  for (const QWidget* w : window.centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    EXPECT_TRUE(w == window.txtMain || !w->isVisible()) << w->objectName().toStdString();
  // The keys of the hidden menus still work: Ctrl+L brings the outline
  // window back, F11 and Escape leave.
  QTest::keyClick(window.txtMain, Qt::Key_L, Qt::ControlModifier);
  EXPECT_TRUE(window.mokuji->isVisible());
  QApplication::setActiveWindow(&window);
  window.txtMain->setFocus();
  QTest::keyClick(window.txtMain, Qt::Key_F11);
  EXPECT_FALSE(window.focusMode());
  window.setFocusMode(true);
  // Escape leaves focus mode as well, bringing everything back and, after a wait, the window's
  // earlier geometry.
  QTest::keyClick(window.txtMain, Qt::Key_Escape);
  EXPECT_FALSE(window.focusMode());
  EXPECT_TRUE(window.menuBar()->isVisible());
  EXPECT_TRUE(window.statusLine()->isVisible());
  EXPECT_TRUE(window.mokuji->isVisible());
  EXPECT_TRUE(waitUntil([&] { return window.geometry() == before; }, 2000));
  // The editor is back at its usual top of 480 twips.
  EXPECT_EQ(window.txtMain->y(), twipsToPixels(480));
}

TEST(MainWindowFirstStart, MainWindowCentredAndTheOutlineBesideIt) {
  const struct {
    QRect available;
    int outlineWidth;
  } cases[] = {
      {{0, 0, 1920, 1040}, 280},
      {{0, 0, 1366, 728}, 280},
      {{0, 32, 1280, 992}, 280},
      {{100, 0, 800, 600}, 280},  // narrow: the main window moves left, then narrows
  };
  for (const auto& c : cases) {
    // For every screen both windows lie inside the available area, tops aligned, the outline to
    // the right of the main window, and the main window within 4 of a 4:3 ratio.
    const frmMain::FirstPlaces p = frmMain::firstStartPlaces(c.available, c.outlineWidth);
    const QString where = QStringLiteral("%1x%2").arg(c.available.width()).arg(c.available.height());
    EXPECT_TRUE(c.available.contains(p.main)) << where.toStdString();
    EXPECT_TRUE(c.available.contains(p.outline)) << where.toStdString();
    EXPECT_FALSE(p.main.intersects(p.outline)) << where.toStdString();
    EXPECT_EQ(p.outline.top(), p.main.top());
    EXPECT_GT(p.outline.left(), p.main.right());
    EXPECT_NEAR(p.main.width() * 3, p.main.height() * 4, 4) << where.toStdString();
  }
  const frmMain::FirstPlaces full = frmMain::firstStartPlaces({0, 0, 1920, 1040}, 280);
  // On 1920 × 1040 the main window is 924 × 693 (924 × 3 = 693 × 4 = 2772), centred at (1920 −
  // 924) / 2 = 498 and (1040 − 693) / 2 = 173.5, kept as 173.
  EXPECT_EQ(full.main, QRect(498, 173, 924, 693));
  EXPECT_EQ(full.main.height(), 693);
}

TEST_F(MainWindow, FirstStartWithoutASettingsFilePlacesBothWindows) {
  // The fresh settings folder has no cne.ini, so both windows take the first-start places for
  // their screen.
  const frmMain::FirstPlaces places =
      frmMain::firstStartPlaces(window.screen()->availableGeometry(), window.mokuji->frameGeometry().width());
  EXPECT_EQ(window.frameGeometry(), places.main);
  EXPECT_EQ(window.mokuji->frameGeometry(), places.outline);
}

}  // namespace

namespace {

TEST_F(Desk, RecentDocumentsListOpenedOnesThatStillExistAndOpenThem) {
  QTemporaryDir second;
  const QString gone = QFileInfo(second.path()).canonicalFilePath() + "/gone.cne";
  // gone.cne is opened once, so it enters the recent list, and is removed below.
  writeFileBytes(gone, "X\r\n");
  prompts.file(gone);
  window.runCommand(frmMain::Command::OpenDocument);
  prompts.yes();  // the outline is not empty now: the discard question
  openDocument({"一"});
  QFile::remove(gone);

  QMenu* recent = window.findChild<QMenu*>("mnuRecent");
  ASSERT_NE(recent, nullptr);
  // aboutToShow rebuilds the menu; only d.cne is listed because gone.cne no longer exists.
  emit recent->aboutToShow();
  ASSERT_EQ(recent->actions().size(), 1);
  EXPECT_EQ(recent->actions()[0]->text(), recentMenuCaption(0, doc + "/d.cne"));

  // Chosen again after another document: the open's question, no dialog.
  QTemporaryDir third;
  const QString other = QFileInfo(third.path()).canonicalFilePath() + "/o.cne";
  writeFileBytes(other, "Y\r\n");
  // Opening o.cne asks the discard question first, then takes the file.
  prompts.yes().file(other);
  window.runCommand(frmMain::Command::OpenDocument);
  emit recent->aboutToShow();
  ASSERT_EQ(recent->actions().size(), 2);
  prompts.yes();
  // The second item, d.cne, opens with the discard question and no file dialog.
  recent->actions()[1]->trigger();
  EXPECT_EQ(window.CD.FileName, doc + "/d.cne");
  EXPECT_EQ(window.mokuji->textAt(0), "一");
  EXPECT_EQ(prompts.log.last(), "ask: 編集中の文章は破棄されます。よろしいですか？");
}

}  // namespace

namespace {

// 書式の設定 applies to the editor at once, is kept per user apart from the
// settings file, and 集中モード takes its own column and the typewriter.
TEST_F(MainWindow, PageStyleAppliesAndIsKeptApartFromTheSettingsFile) {
  EXPECT_EQ(window.txtMain->font().family(), defaultJapaneseFace());
  EXPECT_EQ(window.txtMain->lineSpacing(), 1.5);
  PageStyle style;
  // IPAMincho where it is installed, the default face otherwise, so the check runs on any machine.
  style.family = japaneseFaces().contains("IPAMincho") ? "IPAMincho" : defaultJapaneseFace();
  style.lineSpacing = 2.0;
  style.charsPerLine = 12;
  style.focusCharsPerLine = 14;
  window.setPageStyle(style);
  EXPECT_EQ(window.txtMain->font().family(), style.family);
  EXPECT_EQ(window.txtMain->lineSpacing(), 2.0);
  EXPECT_FALSE(window.txtMain->typewriter());
  // Width of one full-width character: the viewport must be 12 such cells wide, give or take one
  // cell.
  const qreal cell = QFontMetricsF(window.txtMain->font()).horizontalAdvance(u'あ');
  EXPECT_NEAR(window.txtMain->viewport()->width(), 12 * cell, cell);

  window.setFocusMode(true);
  // Focus mode turns on the typewriter and the 14-character column.
  EXPECT_TRUE(window.txtMain->typewriter());
  EXPECT_NEAR(window.txtMain->viewport()->width(), 14 * cell, cell);
  window.setFocusMode(false);
  EXPECT_FALSE(window.txtMain->typewriter());

  // Kept for the next start, never in the settings file.
  window.StoreDisplaySettings();
  // Still 11 lines: the page style does not go into the settings file.
  EXPECT_EQ(readFileBytes(window.settingsPath()).count("\r\n"), 11);
  ScriptedPrompts prompts2;
  // A new window on the same settings folder gets the same page style back.
  frmMain next(prompts2, settingsDir.path());
  EXPECT_EQ(next.pageStyle(), style);
  EXPECT_EQ(next.txtMain->font().family(), style.family);
}

}  // namespace

namespace {

// Escape closes a tool window as before (it leaves 集中モード only while that
// is on), and the editor's keys stay with the main window.
TEST_F(Desk, ToolWindowsKeepEscapeAndDoNotReachTheEditor) {
  window.txtMain->setText("本文");
  window.findChild<QAction*>("mnuFind")->trigger();
  FindWindow* find = window.findWindow();
  ASSERT_NE(find, nullptr);
  QApplication::setActiveWindow(find);
  // A button of the find window takes the focus, so the keys below go to the find window.
  QPushButton* button = find->findChildren<QPushButton*>().value(0);
  ASSERT_NE(button, nullptr);
  button->setFocus();
  // Ctrl+V and Ctrl+X here must neither paste nor cut in the editor.
  QTest::keyClick(button, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(button, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(window.txtMain->toPlainText(), "本文");
  // Escape closes the find window, since focus mode is off.
  QTest::keyClick(button, Qt::Key_Escape);
  EXPECT_FALSE(find->isVisible());
}

// A heading that cannot be read leaves nothing open; the next Ctrl+PageDown
// goes on past it, not back to the top.
TEST_F(Desk, KeyboardMovesGoPastAnUnreadableHeading) {
  openDocument({"一", "二", "三"});
  // 二's file is removed after the document is opened, so reading it fails.
  QFile::remove(doc + "/二");
  window.txtMain->setFocus();
  QTest::keyClick(window.txtMain, Qt::Key_PageDown, Qt::ControlModifier);
  // The second move reaches 二, fails to read it and leaves no section open.
  QTest::keyClick(window.txtMain, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(window.session.CurrentSection, "");
  ASSERT_EQ(prompts.log.size(), 2);
  EXPECT_TRUE(prompts.log[1].startsWith("inform: 「二」の本文を読み込めませんでした。"));
  // The next move goes on from 二 to 三, not back to the first heading.
  QTest::keyClick(window.txtMain, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(window.session.CurrentSection, "三");
}

TEST_F(Desk, OutlineEditsUndoFromTheMenuAndTheListsKeysWithTheirFiles) {
  openDocument({"序論", "…方法", "結論"});
  // 結論's file gets extra bytes after its text, so the undo can be checked for restoring the file
  // exactly.
  writeFileBytes(doc + "/結論", fromHex("04 00 8C 8B 98 5F 41 42"));  // 結論, and a tail
  QAction* undo = window.findChild<QAction*>("mnuOutlineUndo");
  QAction* redo = window.findChild<QAction*>("mnuOutlineRedo");
  ASSERT_TRUE(undo && redo);
  EXPECT_FALSE(undo->isEnabled());
  click(1);
  window.mokuji->select(2);
  prompts.yes();
  // The deletion removes the section file and enables undo, whose tooltip names the edit.
  ASSERT_TRUE(window.edits.DeleteSelected());
  EXPECT_TRUE(
      prompts.log.last().startsWith("ask: 見出し「結論」を削除します。よろしいですか？\n本文は「削除した見出し」"));
  EXPECT_FALSE(QFile::exists(doc + "/結論"));
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_EQ(undo->toolTip(), "「結論」の削除");

  // Undo brings back the entry and the file with the same bytes.
  undo->trigger();
  EXPECT_EQ(window.mokuji->count(), 3);
  EXPECT_EQ(toHex(readFileBytes(doc + "/結論")), "04 00 8C 8B 98 5F 41 42");
  EXPECT_EQ(window.statusLine()->currentMessage(), "「結論」の削除を元に戻しました");
  EXPECT_TRUE(redo->isEnabled());

  // In the outline list the keys are the outline's; the editor keeps its own.
  window.mokuji->activateWindow();
  window.mokuji->lstMokuji->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.mokuji));
  // In the list, Ctrl+Y redoes the deletion and Ctrl+Z undoes it again, the file returning each
  // time.
  QTest::keyClick(window.mokuji->lstMokuji, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(window.mokuji->count(), 2);
  QTest::keyClick(window.mokuji->lstMokuji, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(window.mokuji->count(), 3);
  EXPECT_EQ(toHex(readFileBytes(doc + "/結論")), "04 00 8C 8B 98 5F 41 42");
  // No other files beside the lock, the outline and the three sections.
  QStringList files = QDir(doc).entryList(QDir::Files);
  files.sort();
  EXPECT_EQ(files, (QStringList{"CNE_Lock_File.LCK", "d.cne", "…方法", "序論", "結論"}));

  // Another document closes the history.
  prompts.yes();
  // Opening another document clears the outline's undo history.
  openDocument({"一"});
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
}

TEST_F(Desk, DeletedSectionsDialogRestoresAtTheEnd) {
  openDocument({"序論", "結論"});
  window.mokuji->select(0);
  prompts.yes();
  ASSERT_TRUE(window.edits.DeleteSelected());
  // answerModal runs the trigger and handles the dialog while it is open.
  ASSERT_TRUE(answerModal([&] { window.findChild<QAction*>("mnuDeletedSections")->trigger(); },
                          [&](QWidget* dialog) {
                            auto* list = dialog->findChild<QAbstractItemView*>("lstDeleted");
                            ASSERT_NE(list, nullptr);
                            ASSERT_EQ(list->model()->rowCount(), 1);
                            EXPECT_EQ(list->model()->index(0, 0).data().toString(), "序論");
                            list->setCurrentIndex(list->model()->index(0, 0));
                            // Restore empties the dialog's list, and the section goes back at the
                            // end of the outline.
                            dialog->findChild<QPushButton*>("cmdRestore")->click();
                            EXPECT_EQ(list->model()->rowCount(), 0);
                            dialog->findChild<QPushButton*>("cmdClose")->click();
                          }));
  EXPECT_EQ(window.mokuji->textAt(1), "序論");
  // mid(2) skips the file's first two bytes, leaving the encoded text.
  EXPECT_EQ(readFileBytes(doc + "/序論").mid(2), Cp932::encode(QStringLiteral("序論の本文")).bytes);
}

TEST_F(Desk, AWaitingMoveSaysSoAndEscapeCancelsIt) {
  openDocument({"一", "二", "三"});
  window.mokuji->select(0);
  // StartMove begins waiting for a target, and showMoveState puts that into the outline window's
  // title.
  ASSERT_TRUE(window.edits.StartMove());
  window.mokuji->showMoveState();
  EXPECT_EQ(window.mokuji->windowTitle(), "移動先を選んでください（Esc で取り消し）");
  // Escape in the list cancels the move: PendingMove returns to 0 and the usual title comes back.
  QTest::keyClick(window.mokuji->lstMokuji, Qt::Key_Escape);
  EXPECT_EQ(window.session.moves.PendingMove, 0);
  EXPECT_EQ(window.mokuji->windowTitle(), "目次ウィンドー");

  // Started from the edit dialog, with the writer back in the editor.
  QListWidget* list = window.mokuji->lstMokuji;
  // A right click on row 1 opens the edit dialog, whose move button starts a move of 二.
  ASSERT_TRUE(answerModal(
      [&] { QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualItemRect(list->item(1)).center()); },
      [](QWidget* dialog) { dialog->findChild<QPushButton*>("cmdMove")->click(); }));
  EXPECT_EQ(window.session.moves.SourceEntry, "二");
  EXPECT_EQ(window.mokuji->windowTitle(), "移動先を選んでください（Esc で取り消し）");
  window.activateWindow();
  window.txtMain->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Escape in the editor cancels a waiting move as well.
  QTest::keyClick(window.txtMain, Qt::Key_Escape);
  EXPECT_EQ(window.session.moves.PendingMove, 0);
  EXPECT_EQ(window.mokuji->windowTitle(), "目次ウィンドー");
}

TEST_F(Desk, ADropMovesTheHeadingWithItsOwnAndKeepsTheSectionOpen) {
  openDocument({"第一章", "…一節", "第二章", "…二節"});
  click(3);
  window.txtMain->moveCursor(QTextCursor::Start);
  window.txtMain->insertPlainText("追記");
  // Dragging row 0 to position 4 moves 第一章 together with …一節 to the end, so 第二章 becomes row 0.
  window.mokuji->onDragMove(0, 4);
  EXPECT_EQ(window.mokuji->textAt(0), "第二章");
  EXPECT_EQ(window.mokuji->textAt(3), "…一節");
  EXPECT_EQ(window.session.CurrentSection, "…二節");
  // The open section …二節 is now row 1 and stays open and marked.
  EXPECT_EQ(selected(), 1);
  // The text typed before the drop was saved on the way.
  EXPECT_EQ(readFileBytes(doc + "/…二節").mid(2), Cp932::encode(QStringLiteral("追記二節の本文")).bytes);
  EXPECT_TRUE(window.findChild<QAction*>("mnuOutlineUndo")->isEnabled());
}

}  // namespace
