#pragma once

#include "documentsession.h"
#include "outlinelist.h"

#include <QSize>
#include <QWidget>

#include <functional>

class QCheckBox;
class QCloseEvent;
class QLabel;
class QListWidget;
class QResizeEvent;
class QShortcut;
class QShowEvent;
class Prompts;

// The outline window: the document's outline as a list, one line per entry.
// The user picks the section to edit here, starts outline editing with a
// right click and moves a heading by dragging it. It lives as long as the
// program and cannot be closed on its own.
class frmMokuji : public QWidget, public OutlineList, public OutlineFront {
  Q_OBJECT

public:
  // Creates the window hidden, at its design place and size, with an empty
  // list and chkFront unchecked. Messages are shown through prompts, which
  // must outlive the window.
  explicit frmMokuji(Prompts& prompts, QWidget* parent = nullptr);

  // The outline list: single selection, never sorted.
  QListWidget* const lstMokuji;
  // Checked: the window stays in front of all other windows.
  QCheckBox* const chkFront;

  // The move values that set the list's mode: while PendingMove is 1 a
  // selection is the move's target, and neither a right click nor a drag
  // does anything. None: no move is ever pending. They must outlive the
  // window.
  const MoveValues* moves = nullptr;

  // Called once each time the user selects an entry with the mouse or the
  // keyboard (a click on the entry already selected counts too) while no move
  // is pending; the new selection is already in place. Never called for
  // changes made by code.
  std::function<void()> onSwitch;
  // Called instead of onSwitch while a move is pending (PendingMove is 1):
  // the entry the user selected is the move's target.
  std::function<void()> onMoveTarget;
  // Called when the right mouse button is pressed over the list while no
  // move is pending, once the press has selected the entry under it (as
  // select() does, with no switch) or, below the last entry, left none
  // selected. The right button calls none of the other hooks.
  std::function<void()> onEditRequest;
  // Called once for each drop of an entry dragged with the left button onto
  // the list, once the drag is over: from is the dragged entry, to the
  // position it was dropped at in the list as it is (0 to count(): before
  // the entry now at to, count() after the last). A drop on the dragged
  // entry itself comes too, with to at from or from + 1. The list moves
  // nothing itself; the press has selected the dragged entry, and no switch
  // follows the drop. A drag that ends anywhere else, or that Esc cancels,
  // ends as the press released where the pointer is would: with the switch
  // to the pressed entry, unless it was selected already and the pointer is
  // off it. None: the list has no drag, and a press moved over the entries
  // selects the one under the release, as while a move is pending.
  std::function<void(int from, int to)> onDragMove;
  // Called for Esc in the window (the list or chkFront holding the focus)
  // while a move is pending.
  std::function<void()> onCancelMove;

  // Keeps the window in front of all others when chkFront is checked, or
  // makes it an ordinary window when not; either way at its own place and
  // size, and shown without taking the focus. Runs on every change of
  // chkFront, by the user or by code.
  void ApplyFrontSetting();

  // Checks chkFront from code, which applies the front setting as the
  // user's check does (New and Tutorial bring the window up this way).
  void checkAlwaysInFront() override;

  // Selects the entry at index as the user's selection does, with the same
  // hook (onSwitch, or onMoveTarget while a move is pending), and brings it
  // into view: the keyboard moves of the main window come this way.
  void selectAsUser(int index);

  // Closes the window for the program's exit: no refusal and no message.
  void closeForExit();

  // Shows in the caption whether a move waits for its target, and lets Esc
  // cancel it only then. The window calls it after its own hooks; whoever
  // starts or ends a move elsewhere calls it after that.
  void showMoveState();

  // The list's size in twips for a window of the given inner size: it fills
  // the inner area below its top at 300 twips. A side that would come out
  // negative keeps its current value; the other still follows.
  static QSize fitListSize(int innerWidthTwips, int innerHeightTwips, QSize currentListSizeTwips);

  // The outline list over lstMokuji. None of these raises the selection
  // event. A selected entry stays selected when others are inserted or
  // removed around it; removing it leaves no entry selected.
  int count() const override;
  // The empty text for a position outside the list.
  QString textAt(int index) const override;
  int selectedIndex() const override;
  // index from 0 to count(); at count() the text is appended.
  void insert(int index, const QString& text) override;
  // A position outside the list removes nothing.
  void remove(int index) override;
  // A position outside the list (-1 among them) leaves no entry selected.
  void select(int index) override;
  // Appends all texts in one insertion; the selection stays as it was.
  void appendAll(const QStringList& texts) override;
  // One move of the whole block in the list's model, whatever its size. A
  // block or a place outside the list moves nothing.
  void moveBlock(int from, int count, int to) override;
  void removeAll() override;

protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  bool movePending() const;
  void lstMokujiClick();
  void lstMokujiMouseDown(Qt::MouseButton button, int row);
  void fitList();

  Prompts& prompts_;
  QShortcut* const cancelMove_;
  QLabel* const waitingBanner_;
  bool closingForExit_ = false;
};
