#pragma once

#include "outlinedialogs.h"
#include "outlineedits.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The rename dialog: gives the entry recorded by the start of the rename a
// new name, a new level, or both. Its close box leaves the recorded entry as
// it is.
class frmRename : public OutlineDialog {
  Q_OBJECT

public:
  // Creates the dialog hidden, showing the entry's old name and level, with
  // an empty new name holding the focus. edits must outlive the dialog.
  frmRename(OutlineEdits& edits, const OutlineEdits::RenameStart& start, QWidget* parent = nullptr);

  QLabel* const Label1;
  QLineEdit* const txtXName;
  // The downward arrow from the old name to the new one.
  QLabel* const Image1;
  QLabel* const Label2;
  QLineEdit* const txtNewName;
  QLabel* const Label3;
  QLineEdit* const txtMove;
  ClickableLabel* const lblUP;
  ClickableLabel* const lblDOWN;
  QPushButton* const cmdExe;
  QPushButton* const cmdCancel;

private:
  void cmdExeClick();
  void cmdCancelClick();

  OutlineEdits& edits_;
};
