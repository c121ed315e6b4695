// The name boxes of the edit and rename dialogs take a Linux input method's
// JIS characters as code page 932 holds them, by every path text comes in.

#include "editdialog.h"
#include "renamedialog.h"

#include "commondialog.h"
#include "documentsession.h"
#include "editor.h"
#include "outlineedits.h"
#include "outlinelist.h"
#include "scriptedprompts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The eight characters entered into each box by every path below.
const QString kJisTyped = QStringLiteral("〜‖−¢£¬—¦");
// What the box must hold after kJisTyped is entered, whichever path brought it in.
const QString kCp932Kept = QStringLiteral("～∥－￠￡￢―￤");

void typeKeys(QLineEdit* box, const QString& text) {
  // Key_unknown leaves the character text as the only thing each key event carries, one event per
  // character.
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void commitFromInputMethod(QLineEdit* box, const QString& text) {
  // The text first arrives as composing text and is then committed, the two steps an input method
  // sends; the box must end with it once, not twice.
  QInputMethodEvent composing(text, {});
  QApplication::sendEvent(box, &composing);
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QApplication::sendEvent(box, &commit);
}

void pasteWithKeys(QLineEdit* box, const QString& text) {
  QApplication::clipboard()->setText(text);
  QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

void pasteFromMenu(QLineEdit* box, const QString& text) {
  // The clipboard is set before the menu opens, so its Paste entry has text to take.
  QApplication::clipboard()->setText(text);
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(box, &event);
  auto* menu = box->findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  QAction* item = nullptr;
  for (QAction* a : menu->actions())
    if (a->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste"))) item = a;
  ASSERT_NE(item, nullptr);
  item->trigger();
  menu->close();
  // Deleting the menu keeps the next findChild call from finding this one instead of the next
  // menu.
  delete menu;
}

void drop(QLineEdit* box, const QString& text) {
  QMimeData data;
  data.setText(text);
  // Near the right edge, so the dropped text lands after the existing text.
  const QPoint end(box->width() - 2, box->height() / 2);
  // A drop goes to the widget that took the drag when it entered.
  QDragEnterEvent entered(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box, &entered);
  QDropEvent dropped(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box, &dropped);
}

// Members are built in the order declared, so each later one receives the earlier ones it is
// handed by reference.
class NameTyping : public ::testing::Test {
protected:
  MemoryOutline outline;
  MemoryEditor editor;
  ScriptedPrompts prompts;
  CommonDialog cd{prompts};
  DocumentSession session{outline, editor, prompts, cd};
  OutlineEdits edits{outline, editor, prompts, session};
};

TEST_F(NameTyping, JisCharactersArriveAsCodePage932HoldsThemAndUndoAsTyped) {
  frmEdit edit(edits);
  frmRename rename(edits, OutlineEdits::RenameStart{QStringLiteral("結論"), 1});
  const struct {
    const char* path;
    std::function<void(QLineEdit*, const QString&)> enter;
  } paths[] = {
      {"keys", typeKeys},
      {"input method", commitFromInputMethod},
      {"Ctrl+V", pasteWithKeys},
      {"menu paste", pasteFromMenu},
      {"drop", drop},
  };
  // Both the edit and rename name boxes go through all five paths.
  for (QLineEdit* box : {edit.txtAdd, rename.txtNewName}) {
    box->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box->window()));
    for (const auto& p : paths) {
      SCOPED_TRACE(box->objectName().toStdString() + " " + p.path);
      box->setText(QStringLiteral("章"));
      // With the cursor at the end, entered text follows the existing text.
      box->end(false);
      p.enter(box, kJisTyped);
      EXPECT_EQ(box->text(), QStringLiteral("章") + kCp932Kept);
      // One undo must take back all the entered text.
      box->undo();
      EXPECT_EQ(box->text(), QStringLiteral("章"));
    }
    // A name the program puts there is left alone.
    box->setText(kJisTyped);
    EXPECT_EQ(box->text(), kJisTyped);
    box->window()->hide();
  }
}

}  // namespace
