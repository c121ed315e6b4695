#include "outlinedialogs.h"

#include "besidewindow.h"
#include "centreonscreen.h"
#include "editdialog.h"
#include "frontwindow.h"
#include "movedialog.h"
#include "renamedialog.h"
#include "twips.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <optional>

namespace {

// Beside the outline window, so that the list the dialog works on stays in
// view; centred on the screen when there is no room there.
void placeDialog(QDialog* dialog, QWidget* outlineWindow) {
  if (!PlaceBesideWindow(dialog, outlineWindow)) CentreOnScreen(dialog);
  standAboveFrontWindows(dialog);
}

// A label sized to its text keeps its drawn place. The drawn size is that of
// the text in the font of the design; a larger font here must not cut the
// text off.
void placeSizedToText(QLabel* label, TwipsRect place) {
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  const QRect rect = place.toPixels();
  label->setGeometry(QRect(rect.topLeft(), rect.size().expandedTo(label->sizeHint())));
}

}  // namespace

void openEditDialog(OutlineEdits& edits, QWidget* parent) {
  std::optional<OutlineEdits::RenameStart> rename;
  {
    frmEdit dialog(edits, parent);
    placeDialog(&dialog, parent);
    dialog.exec();
    rename = dialog.renameStart();
  }
  // The edit dialog is destroyed first: only one of the two is ever on the
  // screen.
  if (!rename) return;
  frmRename dialog(edits, *rename, parent);
  placeDialog(&dialog, parent);
  dialog.exec();
}

void openMoveDialog(OutlineEdits& edits, QWidget* parent) {
  frmMove dialog(edits, parent);
  placeDialog(&dialog, parent);
  dialog.exec();
}

QRect TwipsRect::toPixels() const {
  return twipsRect(left, top, width, height);
}

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
  pressed_ = true;
  event->accept();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QLabel::mouseReleaseEvent(event);
  event->accept();
  // A press dragged off the arrow before its release is no click, as on a
  // button.
  if (pressed_ && rect().contains(event->position().toPoint()) && onClick) onClick();
  pressed_ = false;
}

// A tool window has no task bar button; customising the title bar keeps only
// the caption and the close box.
OutlineDialog::OutlineDialog(const QString& caption, int innerWidthTwips, int innerHeightTwips, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(caption);
  setFixedSize(twipsToPixels(innerWidthTwips), twipsToPixels(innerHeightTwips));
}

void OutlineDialog::keyPressEvent(QKeyEvent* event) {
  // Esc would reject the dialog; here only the close box and the buttons
  // close it, so that a stray key never drops what the user was choosing.
  if (event->matches(QKeySequence::Cancel)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

QPushButton* OutlineDialog::makeButton(QWidget* parent, const char* name, const QString& text, TwipsRect place) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  // Inside a dialog a button would otherwise take Enter whenever it has the
  // focus, and the first one would become the default.
  button->setAutoDefault(false);
  button->setDefault(false);
  button->setGeometry(place.toPixels());
  return button;
}

QGroupBox* OutlineDialog::makeFrame(QWidget* parent, const char* name, const QString& text, TwipsRect place) {
  auto* frame = new QGroupBox(text, parent);
  frame->setObjectName(QLatin1String(name));
  frame->setGeometry(place.toPixels());
  return frame;
}

QLabel* OutlineDialog::makeTextLabel(QWidget* parent, const char* name, const QString& text, TwipsRect place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  placeSizedToText(label, place);
  return label;
}

QLabel* OutlineDialog::makeWrappingLabel(QWidget* parent, const char* name, const QString& text, TwipsRect place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(true);
  label->setGeometry(place.toPixels());
  return label;
}

QLineEdit* OutlineDialog::makeTextBox(QWidget* parent, const char* name, const QString& text, TwipsRect place,
                                      Qt::Alignment alignment) {
  auto* box = new QLineEdit(text, parent);
  box->setObjectName(QLatin1String(name));
  box->setAlignment(alignment);
  box->setGeometry(place.toPixels());
  return box;
}

ClickableLabel* OutlineDialog::makeLevelArrow(QWidget* parent, const char* name, const QString& text, TwipsRect place,
                                              QLineEdit* levelBox, QString (*step)(const QString&)) {
  auto* arrow = new ClickableLabel(text, parent);
  arrow->setObjectName(QLatin1String(name));
  placeSizedToText(arrow, place);
  // The box need not be enabled: the move dialog's arrows step its level
  // even while the box is greyed.
  arrow->onClick = [levelBox, step] { levelBox->setText(step(levelBox->text())); };
  return arrow;
}
