/*
 * Builds the edit dialog's controls in four frames at their design places in twips and wires each
 * button to one call on OutlineEdits. The dialog holds no outline state of its own: each handler
 * passes the boxes' text or the outline's selection to edits_ and calls accept() only when that
 * call succeeds, so a refusal leaves the dialog open with the user's input. Only the rename button
 * sets renameStart_, which openEditDialog reads after exec() returns.
 */
#include "editdialog.h"

#include "typedtextbox.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Members are initialised in their order in the header, which creates each frame before the
// controls placed in it and txtKaiso before the arrows that capture it; reordering those fields
// would hand the helpers an unset pointer.
frmEdit::frmEdit(OutlineEdits& edits, QWidget* parent)
    : OutlineDialog(QStringLiteral("編集ウィンドー"), 2955, 6270, parent),
      cmdCancel(makeButton(this, "cmdCancel", QStringLiteral("キャンセル"), {120, 60, 2715, 495})),
      Frame1(makeFrame(this, "Frame1", QStringLiteral("目次の追加"), {0, 660, 2955, 1275})),
      Label2(makeTextLabel(Frame1, "Label2", QStringLiteral("追加する目次名："), {120, 240, 1320, 180})),
      txtAdd(makeTextBox(Frame1, "txtAdd", QString(), {180, 420, 2655, 315})),
      Label1(makeTextLabel(Frame1, "Label1", QStringLiteral("階層："), {180, 900, 450, 180})),
      // A new entry most often goes beside the one selected, at its level.
      txtKaiso(makeTextBox(Frame1, "txtKaiso", QString::number(edits.newEntryLevel()), {660, 840, 435, 270},
                           Qt::AlignCenter)),
      lblUP(makeLevelArrow(Frame1, "lblUP", QStringLiteral("↑"), {1140, 780, 180, 180}, txtKaiso, LevelUp)),
      lblDOWN(makeLevelArrow(Frame1, "lblDOWN", QStringLiteral("↓"), {1140, 1020, 180, 180}, txtKaiso, LevelDown)),
      cmdAdd(makeButton(Frame1, "cmdAdd", QStringLiteral("追加"), {2280, 780, 555, 435})),
      Frame2(makeFrame(this, "Frame2", QStringLiteral("目次の移動"), {0, 1980, 2955, 1215})),
      Label3(makeWrappingLabel(Frame2, "Label3",
                               QStringLiteral("移動する目次を選んでから下の移動ボタンを押してください。"),
                               {180, 300, 2535, 435})),
      cmdMove(makeButton(Frame2, "cmdMove", QStringLiteral("移動"), {2280, 720, 555, 435})),
      Frame3(makeFrame(this, "Frame3", QStringLiteral("目次名の変更"), {0, 3240, 2955, 1095})),
      Label4(makeWrappingLabel(Frame3, "Label4",
                               QStringLiteral("名前を変更する目次を選んで下の変更ボタンを押してください。"),
                               {120, 240, 2715, 435})),
      cmdRENAME(makeButton(Frame3, "cmdRENAME", QStringLiteral("変更"), {2280, 600, 555, 435})),
      // Room for five lines of the delete text: faces and their line spacing
      // differ between systems, and the button goes below the text.
      Frame4(makeFrame(this, "Frame4", QStringLiteral("目次の削除"), {0, 4380, 2955, 1815})),
      Label5(makeWrappingLabel(Frame4, "Label5",
                               QStringLiteral("削除する目次を選んで下の削除ボタンを押してください。"
                                              "削除した目次は「目次の編集を元に戻す」や「削除した見出し」で戻せます。"),
                               {120, 240, 2775, 1050})),
      cmdDel(makeButton(Frame4, "cmdDel", QStringLiteral("削除"), {2280, 1320, 555, 435})),
      edits_(edits) {
  setObjectName(QStringLiteral("frmEdit"));
  // The name becomes a section file name in code page 932: an input
  // method's JIS wave dash and the like are taken as Windows holds them.
  mapTypedTextOf(txtAdd);

  // The level box comes before the name box in the tab order, although it sits below it.
  setTabOrder(cmdCancel, txtKaiso);
  setTabOrder(txtKaiso, txtAdd);
  setTabOrder(txtAdd, cmdAdd);
  setTabOrder(cmdAdd, cmdMove);
  setTabOrder(cmdMove, cmdRENAME);
  setTabOrder(cmdRENAME, cmdDel);
  cmdCancel->setFocus();

  // Cancel and the close box both reject without calling edits_, so renameStart_ stays empty and
  // openEditDialog goes no further.
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAddClick(); });
  connect(cmdMove, &QPushButton::clicked, this, [this] { cmdMoveClick(); });
  connect(cmdRENAME, &QPushButton::clicked, this, [this] { cmdRENAMEClick(); });
  connect(cmdDel, &QPushButton::clicked, this, [this] { cmdDelClick(); });
}

void frmEdit::cmdAddClick() {
  bool clearName = false;
  // The level and the name go to AddEntry as raw text, and checking them is up to AddEntry. It may
  // ask for the name box to be emptied even when it refuses, so clearName is applied whatever done
  // says.
  const bool done = edits_.AddEntry(txtKaiso->text(), txtAdd->text(), &clearName);
  if (clearName) txtAdd->clear();
  if (done) accept();
}

void frmEdit::cmdDelClick() {
  // Delete, move and rename act on the entry selected in the outline, not on anything typed in
  // this dialog.
  if (edits_.DeleteSelected()) accept();
}

void frmEdit::cmdMoveClick() {
  // This only starts the move: it stays pending in edits_ after the dialog closes.
  if (edits_.StartMove()) accept();
}

void frmEdit::cmdRENAMEClick() {
  // Assigned on each click, so a refused rename leaves renameStart_ empty and the dialog open.
  renameStart_ = edits_.StartRename();
  if (renameStart_) accept();
}
