#include "verticalpreview.h"

#include "editorbox.h"
#include "mainwindow.h"
#include "modal.h"
#include "outlinewindow.h"
#include "scriptedprompts.h"
#include "sectionfile.h"
#include "testsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A long section in the manner of a novel: paragraphs of several lengths,
// ruby, emphasis, dialogue, a Latin word and a page break.
QString novel() {
  QString text;
  for (int i = 0; i < 60; ++i) {
    text += "　吾輩《わがはい》は猫である。名前はまだ無い。";
    for (int k = 0; k < i % 7; ++k) text += "どこで生れたかとんと見当《けんとう》がつかぬ。";
    text += "\r\n「《《何でも》》薄暗いじめじめした所で、ニャーニャー泣いていた事だけは記憶している」\r\n";
    if (i % 5 == 4) text += "Hello 2024年\r\n";
    if (i == 30) text += "［＃改ページ］\r\n";
  }
  return text;
}

class Preview : public ::testing::Test {
protected:
  ScriptedPrompts prompts;
  QTemporaryDir root;
  frmMain window{prompts, root.path()};

  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString doc = root.filePath("doc");
    QDir().mkpath(doc);
    writeFileBytes(doc + "/d.cne", "A\r\nB\r\n");
    ASSERT_TRUE(WriteSectionFile("A", novel(), {doc, {}}).ok());
    ASSERT_TRUE(WriteSectionFile("B", "短い本文", {doc, {}}).ok());
    prompts.file(doc + "/d.cne");
    window.runCommand(frmMain::Command::OpenDocument);
  }
  void TearDown() override {
    EXPECT_FALSE(prompts.unanswered()) << prompts.log.join('\n').toStdString();
    prompts.no();  // the window closes at the end of the test: refuse the exit
  }

  void open(int row) {
    window.mokuji->select(row);
    window.mokuji->onSwitch();
  }
  VerticalPreview* openPreview() {
    window.findChild<QAction*>("mnuVerticalPreview")->trigger();
    VerticalPreview* preview = window.verticalPreview();
    EXPECT_NE(preview, nullptr);
    if (preview) {
      EXPECT_TRUE(preview->isVisible());
    }
    return preview;
  }
  static QString pageText(VerticalPreview* preview) { return preview->lblPage->text(); }
};

TEST_F(Preview, ShowsTheSectionOnTheCountsSheets) {
  VerticalPreview* preview = openPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->windowTitle(), "縦書きプレビュー");
  EXPECT_FALSE(preview->isModal());
  // No section yet: nothing to show.
  EXPECT_TRUE(preview->layout().pages.isEmpty());
  EXPECT_FALSE(preview->cmdNext->isEnabled());

  open(0);
  ASSERT_EQ(window.session.CurrentSection, "A");
  ASSERT_TRUE(waitUntil([&] { return !preview->layout().pages.isEmpty(); }, 3000));
  const ManuscriptCount count = CountManuscript(window.txtMain->text(), preview->layout().options);
  const qint64 sheets = ManuscriptSheetsOf(count.lines, preview->layout().options).sheetsToSubmit;
  ASSERT_GT(sheets, 4);
  EXPECT_EQ(preview->layout().pages.size(), sheets);
  EXPECT_EQ(preview->lines(), count.lines);
  EXPECT_EQ(pageText(preview), QStringLiteral("1 / %1 ページ　%2 行").arg(sheets).arg(count.lines));

  // Two sheets a spread: 次のページ and PageDown turn by two, 前のページ back.
  preview->cmdNext->click();
  EXPECT_EQ(preview->currentPage(), 2);
  QTest::keyClick(preview, Qt::Key_PageDown);
  EXPECT_EQ(preview->currentPage(), 4);
  preview->cmdPrevious->click();
  EXPECT_EQ(preview->currentPage(), 2);
  EXPECT_TRUE(pageText(preview).startsWith("3 / "));
  preview->chkSpread->setChecked(false);
  preview->cmdNext->click();
  EXPECT_EQ(preview->currentPage(), 3);
  QTest::keyClick(preview, Qt::Key_End);
  EXPECT_EQ(preview->currentPage(), sheets - 1);
  EXPECT_FALSE(preview->cmdNext->isEnabled());
  preview->cmdNext->click();
  EXPECT_EQ(preview->currentPage(), sheets - 1);
}

// Typing shows in the preview once it pauses; unsaved text included. A
// section switch shows the other section.
TEST_F(Preview, FollowsTheEditor) {
  open(1);
  VerticalPreview* preview = openPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(pageText(preview), "1 / 1 ページ　1 行");

  window.txtMain->moveCursor(QTextCursor::End);
  window.txtMain->insertPlainText("\n二行目\n三行目");
  EXPECT_EQ(preview->lines(), 1);  // not at once
  EXPECT_TRUE(waitUntil([&] { return preview->lines() == 3; }, 3000));
  EXPECT_EQ(pageText(preview), "1 / 1 ページ　3 行");

  // A page break in the typing, then a switch to the long section.
  window.txtMain->insertPlainText("［＃改ページ］\n四行目");
  EXPECT_TRUE(waitUntil([&] { return preview->layout().pages.size() == 2; }, 3000));
  EXPECT_EQ(pageText(preview), "1 / 2 ページ　21 行");
  open(0);
  EXPECT_TRUE(waitUntil([&] { return preview->layout().pages.size() > 4; }, 3000));
}

TEST_F(Preview, ClosesAndOpensAgain) {
  open(1);
  VerticalPreview* preview = openPreview();
  ASSERT_NE(preview, nullptr);
  preview->chkRules->setChecked(false);
  preview->close();
  EXPECT_FALSE(preview->isVisible());
  window.txtMain->insertPlainText("あ\nい");
  // Shown again, the same window lays the text out at once.
  QTest::keyClick(window.txtMain, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(window.verticalPreview(), preview);
  EXPECT_TRUE(preview->isVisible());
  EXPECT_EQ(preview->lines(), 2);
  EXPECT_FALSE(preview->chkRules->isChecked());
  preview->close();
}

}  // namespace
