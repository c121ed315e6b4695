#pragma once

#include "outlinedialogs.h"
#include "outlineedits.h"

#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The edit dialog: adds or deletes an entry, or starts a move or a rename of
// the entry selected in the outline. Each button hands what the user chose
// to OutlineEdits and closes the dialog once that is done; a message from
// OutlineEdits leaves it open.
class frmEdit : public OutlineDialog {
  Q_OBJECT

public:
  // Creates the dialog hidden, with an empty name box, the level box at the
  // level of the selected entry ("0" when none is selected) and the focus on
  // cmdCancel. edits must outlive the dialog.
  explicit frmEdit(OutlineEdits& edits, QWidget* parent = nullptr);

  // The entry name and level of a rename started with cmdRENAME; nothing
  // when the dialog closed any other way. The rename dialog takes it up.
  std::optional<OutlineEdits::RenameStart> renameStart() const { return renameStart_; }

  QPushButton* const cmdCancel;
  QGroupBox* const Frame1;
  QLabel* const Label2;
  QLineEdit* const txtAdd;
  QLabel* const Label1;
  QLineEdit* const txtKaiso;
  ClickableLabel* const lblUP;
  ClickableLabel* const lblDOWN;
  QPushButton* const cmdAdd;
  QGroupBox* const Frame2;
  QLabel* const Label3;
  QPushButton* const cmdMove;
  QGroupBox* const Frame3;
  QLabel* const Label4;
  QPushButton* const cmdRENAME;
  QGroupBox* const Frame4;
  QLabel* const Label5;
  QPushButton* const cmdDel;

private:
  void cmdAddClick();
  void cmdDelClick();
  void cmdMoveClick();
  void cmdRENAMEClick();

  OutlineEdits& edits_;
  std::optional<OutlineEdits::RenameStart> renameStart_;
};
