#include "mainwindow.h"
#include "editorbox.h"
#include "outlinewindow.h"
#include "scriptedprompts.h"
#include "twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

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
    const frmMain::Arrangement a = frmMain::arrange(c.width, c.height, 1035, 735);
    EXPECT_EQ(a.editorWidth, c.editorWidth) << c.width << "x" << c.height;
    EXPECT_EQ(a.editorHeight, c.editorHeight) << c.width << "x" << c.height;
    EXPECT_EQ(a.ok, c.ok) << c.width << "x" << c.height;
  }
}

class MainWindow : public ::testing::Test {
protected:
  ScriptedPrompts prompts;
  frmMain window{prompts};
  QList<frmMain::Command> routed;

  void SetUp() override {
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
  window.resize(600, 400 - (window.frameGeometry().height() - window.height()));
  QApplication::processEvents();
  const QRect frame = window.frameGeometry();
  EXPECT_EQ(window.txtMain->width(), twipsToPixels(pixelsToTwips(frame.width()) - 150));
  EXPECT_EQ(window.txtMain->height(), twipsToPixels(pixelsToTwips(frame.height()) - 1200));
  EXPECT_EQ(window.txtMain->y(), twipsToPixels(480));
  EXPECT_EQ(window.Line1->width(), frame.width());
  EXPECT_EQ(window.Line2->width(), frame.width());
  EXPECT_TRUE(window.mokuji->isVisible());
  EXPECT_FALSE(window.mokuji->isActiveWindow());
}

TEST_F(MainWindow, HoverLabels) {
  auto move = [](QWidget* w) { QTest::mouseMove(w, QPoint(3, 3)); };
  EXPECT_EQ(window.visibleHoverLabel(), -1);
  move(window.images[frmMain::NewDocument]);
  EXPECT_EQ(window.visibleHoverLabel(), frmMain::NewDocument);
  EXPECT_EQ(window.hoverLabels[frmMain::NewDocument]->text(), "新規作成");
  EXPECT_EQ(window.hoverLabelPlace(frmMain::NewDocument), QPoint(0, 0));

  move(window.images[frmMain::OpenDocument]);
  EXPECT_EQ(window.visibleHoverLabel(), frmMain::OpenDocument);
  EXPECT_EQ(window.hoverLabelPlace(frmMain::OpenDocument), QPoint(500, 0));
  EXPECT_EQ(window.hoverLabels[frmMain::OpenDocument]->pos(), QPoint(twipsToPixels(500), 0));

  // Clicking a shown label runs its command and keeps it shown.
  prompts.cancel();  // the open dialog
  QTest::mouseClick(window.hoverLabels[frmMain::OpenDocument], Qt::LeftButton);
  EXPECT_EQ(window.visibleHoverLabel(), frmMain::OpenDocument);
  EXPECT_EQ(routed, QList<frmMain::Command>{frmMain::OpenDocument});

  move(window.txtMain->viewport());
  EXPECT_EQ(window.visibleHoverLabel(), -1);
  move(window.images[frmMain::VersionDialog]);
  move(window.centralWidget());
  EXPECT_EQ(window.visibleHoverLabel(), -1);
}

TEST_F(MainWindow, ImagesMenusAndShortcutsRouteTheirCommands) {
  QTest::mouseClick(window.images[frmMain::ShowCharacterCount], Qt::LeftButton);
  EXPECT_EQ(routed.last(), frmMain::ShowCharacterCount);

  QStringList menus;
  for (QAction* menu : window.menuBar()->actions()) {
    QStringList items;
    for (QAction* item : menu->menu()->actions())
      items << item->text() + (item->shortcut().isEmpty() ? "" : " " + item->shortcut().toString());
    menus << menu->text() + ": " + items.join(", ");
  }
  EXPECT_EQ(menus, (QStringList{
                       "ファイル: 新規作成(&N) Ctrl+N, 開く(&O) Ctrl+O, 保存(&S) Ctrl+S, テキスト出力, システムに登録",
                       "表示: 背景色, 文字色, 文字の大きさ", "編集: 目次の表示(&L) Ctrl+L, 文字カウント(&A) Ctrl+A",
                       "ヘルプ: ﾊﾞｰｼﾞｮﾝ情報"}));

  // Ctrl+A counts characters also inside the editor, instead of selecting all.
  window.activateWindow();
  window.txtMain->setFocus();
  window.txtMain->setText("本文です");
  routed.clear();
  QTest::keyClick(window.txtMain, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(routed, QList<frmMain::Command>{frmMain::ShowCharacterCount});
  EXPECT_FALSE(window.txtMain->textCursor().hasSelection());

  window.mokuji->hide();
  QTest::keyClick(window.txtMain, Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(routed.last(), frmMain::ShowOutlineWindow);
  EXPECT_TRUE(window.mokuji->isVisible());
}

TEST_F(MainWindow, EditorHandsOverCrLf) {
  window.txtMain->setText("一行目\r\n二行目");
  EXPECT_EQ(window.txtMain->toPlainText(), "一行目\n二行目");
  EXPECT_EQ(window.txtMain->text(), "一行目\r\n二行目");
  EXPECT_EQ(window.txtMain->textCursor().position(), 0);
  window.txtMain->clear();
  EXPECT_EQ(window.txtMain->text(), "");
}

TEST_F(MainWindow, ClosingAnsweredNoKeepsEverything) {
  window.txtMain->setText("途中");
  prompts.no();
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.txtMain->text(), "途中");
  EXPECT_EQ(prompts.log, QStringList{"ask: 終了します。よろしいですか？編集結果は自動保存されます。"});
}

TEST_F(MainWindow, SelectingAnEntrySwitchesSections) {
  window.mokuji->appendAll({"A", "B"});
  window.mokuji->lstMokuji->setCurrentRow(-1);
  window.txtMain->clear();
  QSignalSpy none(&window, &frmMain::commandRouted);
  const QRect item = window.mokuji->lstMokuji->visualItemRect(window.mokuji->lstMokuji->item(1));
  QTest::mouseClick(window.mokuji->lstMokuji->viewport(), Qt::LeftButton, {}, item.center());
  // No section file "B" in the working directory of the test: a message says so.
  ASSERT_EQ(prompts.log.size(), 1);
  EXPECT_TRUE(prompts.log[0].startsWith("inform: 「B」の本文を読み込めませんでした。"));
}

}  // namespace
