#include "renamedialog.h"

#include "cp932.h"
#include "picture.h"
#include "typedtextbox.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {

const QString kArrowPicture = QStringLiteral(":/icons/arrow-down.svg");

// The picture at its natural size, never stretched.
QLabel* makePicture(QWidget* parent, const char* name, const QString& path, TwipsRect place) {
  auto* image = new QLabel(parent);
  image->setObjectName(QLatin1String(name));
  image->setGeometry(place.toPixels());
  if (!QFile::exists(path)) return image;
  const QPixmap pixmap = naturalSizePicture(path);
  image->setPixmap(pixmap);
  image->resize(pixmap.deviceIndependentSize().toSize());
  return image;
}

}  // namespace

frmRename::frmRename(OutlineEdits& edits, const OutlineEdits::RenameStart& start, QWidget* parent)
    : OutlineDialog(QStringLiteral("名前変更のﾌﾟﾛﾊﾟﾃｨ"), 2565, 2730, parent),
      Label1(makeTextLabel(this, "Label1", QStringLiteral("変更前の名前："), {60, 60, 1170, 180})),
      // Damaged bytes of the old name show as U+FFFD, which the user can see and
      // copy; the units that keep them are no characters.
      txtXName(makeTextBox(this, "txtXName", Cp932::withReplacementCharacters(start.oldName), {60, 300, 2415, 315},
                           Qt::AlignCenter)),
      Image1(makePicture(this, "Image1", kArrowPicture, {1020, 720, 480, 480})),
      Label2(makeTextLabel(this, "Label2", QStringLiteral("新しい名前："), {60, 900, 930, 180})),
      txtNewName(makeTextBox(this, "txtNewName", QString(), {60, 1140, 2415, 315}, Qt::AlignCenter)),
      Label3(makeTextLabel(this, "Label3", QStringLiteral("階層："), {480, 1620, 450, 180})),
      txtMove(makeTextBox(this, "txtMove", QString::number(start.level), {960, 1560, 555, 315}, Qt::AlignCenter)),
      lblUP(makeLevelArrow(this, "lblUP", QStringLiteral("↑"), {1560, 1500, 180, 180}, txtMove, LevelUp)),
      lblDOWN(makeLevelArrow(this, "lblDOWN", QStringLiteral("↓"), {1560, 1740, 180, 180}, txtMove, LevelDown)),
      cmdExe(makeButton(this, "cmdExe", QStringLiteral("実行"), {60, 1980, 2415, 315})),
      cmdCancel(makeButton(this, "cmdCancel", QStringLiteral("キャンセル"), {60, 2340, 2415, 315})),
      edits_(edits) {
  setObjectName(QStringLiteral("frmRename"));
  // The old name is there to compare with, not to edit; it can still be
  // reached with Tab to select and copy it.
  txtXName->setReadOnly(true);
  mapTypedTextOf(txtNewName);

  setTabOrder(txtNewName, txtXName);
  setTabOrder(txtXName, cmdExe);
  setTabOrder(cmdExe, cmdCancel);
  setTabOrder(cmdCancel, txtMove);
  txtNewName->setFocus();

  connect(cmdExe, &QPushButton::clicked, this, [this] { cmdExeClick(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });
}

void frmRename::cmdExeClick() {
  if (edits_.ExecuteRename(txtNewName->text(), txtMove->text())) accept();
}

void frmRename::cmdCancelClick() {
  edits_.CancelRename();
  reject();
}
