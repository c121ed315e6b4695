#pragma once

#include <QDialog>
#include <QLabel>
#include <QRect>

#include <functional>

class OutlineEdits;
class QGroupBox;
class QKeyEvent;
class QLineEdit;
class QMouseEvent;
class QPushButton;

// Opens the edit dialog, modal, beside parent's window (the outline window),
// or centred on the screen when there is no room beside it or no parent
// shown. When the user starts a rename there, the rename dialog follows,
// placed the same way, once the edit dialog is gone.
void openEditDialog(OutlineEdits& edits, QWidget* parent = nullptr);

// Opens the move dialog for the pending move, modal and placed as the edit
// dialog is.
void openMoveDialog(OutlineEdits& edits, QWidget* parent = nullptr);

// A place and size in twips, as the dialogs' layouts are drawn.
struct TwipsRect {
  int left, top, width, height;

  // The same rectangle in pixels at the fixed 15 twips per pixel.
  QRect toPixels() const;
};

// A label that answers a click of the left button, as the level arrows do.
class ClickableLabel : public QLabel {
public:
  using QLabel::QLabel;

  // Called when a left press is released over the label.
  std::function<void()> onClick;

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  bool pressed_ = false;
};

// What the edit, move and rename dialogs share: a fixed-size tool window with
// a small caption and a close box only, kept out of the task bar, whose
// controls sit at their design places. No button answers Enter and Esc does
// not close it; the close box closes it without any button's work.
class OutlineDialog : public QDialog {
  Q_OBJECT

protected:
  // Creates the window with its inner area of the given size in twips.
  OutlineDialog(const QString& caption, int innerWidthTwips, int innerHeightTwips, QWidget* parent);

  // Swallows the cancel key; everything else as a dialog does.
  void keyPressEvent(QKeyEvent* event) override;

  // The controls, each created in parent at its design place; the object
  // name is the control's name.
  static QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, TwipsRect place);
  static QGroupBox* makeFrame(QWidget* parent, const char* name, const QString& text, TwipsRect place);
  // A label sized to its text, at least as large as it was drawn.
  static QLabel* makeTextLabel(QWidget* parent, const char* name, const QString& text, TwipsRect place);
  // A label of fixed size whose text wraps within it.
  static QLabel* makeWrappingLabel(QWidget* parent, const char* name, const QString& text, TwipsRect place);
  static QLineEdit* makeTextBox(QWidget* parent, const char* name, const QString& text, TwipsRect place,
                                Qt::Alignment alignment = Qt::AlignLeft);
  // A level arrow over levelBox: a click writes step(the box's text) into it.
  static ClickableLabel* makeLevelArrow(QWidget* parent, const char* name, const QString& text, TwipsRect place,
                                        QLineEdit* levelBox, QString (*step)(const QString&));
};
