#pragma once

#include "outlinedialogs.h"

#include <array>

class OutlineEdits;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The move dialog: confirms the pending move onto the entry now selected in
// the outline, within its level or to the level in txtMove, or cancels it.
// Its close box leaves the move pending.
class frmMove : public OutlineDialog {
  Q_OBJECT

public:
  // Creates the dialog hidden, with Option1[0] (within the level) selected
  // and holding the focus, and txtMove at "0" and disabled. edits must
  // outlive the dialog.
  explicit frmMove(OutlineEdits& edits, QWidget* parent = nullptr);

  QGroupBox* const Frame1;
  // [0]: within the level; [1]: to the level in txtMove.
  const std::array<QRadioButton*, 2> Option1;
  QLabel* const Label1;
  QLineEdit* const txtMove;
  ClickableLabel* const lblUP;
  ClickableLabel* const lblDOWN;
  QPushButton* const cmdMove;
  QPushButton* const cmdCancel;

private:
  void Option1Click();
  void cmdMoveClick();
  void cmdCancelClick();

  OutlineEdits& edits_;
};
