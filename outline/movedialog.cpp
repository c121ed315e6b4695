/*
 * Builds the move dialog's pair of options, its level box with arrows and its two buttons, and
 * hands the user's choice to OutlineEdits. Option1Click enables txtMove only while the second
 * option is checked. cmdMove closes the dialog only when ConfirmMove succeeds; cmdCancel always
 * cancels the pending move and closes.
 */
#include "movedialog.h"

#include "outlineedits.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Radio buttons with the same parent exclude each other by default, so the two options in Frame1
// need no button group.
QRadioButton* makeOption(QWidget* parent, const char* name, const QString& text, TwipsRect place) {
  auto* option = new QRadioButton(text, parent);
  option->setObjectName(QLatin1String(name));
  option->setGeometry(place.toPixels());
  return option;
}

}  // namespace

frmMove::frmMove(OutlineEdits& edits, QWidget* parent)
    : OutlineDialog(QStringLiteral("移動のﾌﾟﾛﾊﾟﾃｨ"), 2235, 2220, parent),
      Frame1(makeFrame(this, "Frame1", QStringLiteral("移動のﾌﾟﾛﾊﾟﾃｨ"), {60, 60, 2115, 1335})),
      Option1{makeOption(Frame1, "Option1[0]", QStringLiteral("同じ階層に移動する"), {180, 240, 1875, 255}),
              makeOption(Frame1, "Option1[1]", QStringLiteral("違う階層に移動する"), {180, 480, 1875, 255})},
      Label1(makeTextLabel(Frame1, "Label1", QStringLiteral("階層："), {600, 900, 450, 180})),
      txtMove(makeTextBox(Frame1, "txtMove", QStringLiteral("0"), {1080, 840, 555, 315}, Qt::AlignCenter)),
      lblUP(makeLevelArrow(Frame1, "lblUP", QStringLiteral("↑"), {1680, 780, 180, 180}, txtMove, LevelUp)),
      lblDOWN(makeLevelArrow(Frame1, "lblDOWN", QStringLiteral("↓"), {1680, 1020, 180, 180}, txtMove, LevelDown)),
      cmdMove(makeButton(this, "cmdMove", QStringLiteral("移動"), {60, 1440, 2115, 375})),
      cmdCancel(makeButton(this, "cmdCancel", QStringLiteral("取消"), {60, 1860, 2115, 315})),
      edits_(edits) {
  setObjectName(QStringLiteral("frmMove"));
  Option1[0]->setChecked(true);
  // Called directly because the toggled connections are made only further down; this first call is
  // what disables txtMove.
  Option1Click();

  // Tab stops only at the checked one of the two options, as at one control.
  setTabOrder(Option1[0], Option1[1]);
  setTabOrder(Option1[1], cmdMove);
  setTabOrder(cmdMove, txtMove);
  setTabOrder(txtMove, cmdCancel);
  Option1[0]->setFocus();

  // A switch toggles both buttons, so Option1Click runs twice; it reads only Option1[1], so both
  // runs leave the same state.
  for (QRadioButton* option : Option1) connect(option, &QRadioButton::toggled, this, [this] { Option1Click(); });
  connect(cmdMove, &QPushButton::clicked, this, [this] { cmdMoveClick(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });
}

void frmMove::Option1Click() {
  txtMove->setEnabled(Option1[1]->isChecked());
}

void frmMove::cmdMoveClick() {
  // The level text is passed even while the box is disabled, together with the state of the second
  // option.
  if (edits_.ConfirmMove(Option1[1]->isChecked(), txtMove->text())) accept();
}

void frmMove::cmdCancelClick() {
  // The close box rejects without this call, which leaves the move pending.
  edits_.CancelMove();
  reject();
}
