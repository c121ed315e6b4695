#pragma once

#include "pagestyle.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

// 書式の設定: the page style of the editor, edited in a modal dialog. It
// shows the style it was given and returns the edited one from style(); the
// caller keeps it (storePageStyle) and applies it. A sample line in the
// chosen face sets full-width and half-width characters side by side.
class PageStyleDialog : public QDialog {
  Q_OBJECT

public:
  PageStyleDialog(const PageStyle& current, QWidget* parent = nullptr);

  // The style as the controls show it. A column of 1–9 characters, which
  // can be typed, is made 10 wide.
  PageStyle style() const;

  QComboBox* const cboFace;  // japaneseFaces(), and the current face if it is not one
  QDoubleSpinBox* const updLineSpacing;
  QDoubleSpinBox* const updMargin;
  // 0 shows 「編集欄の幅」; the arrows pass from it straight to 10 and back.
  QSpinBox* const updCharsPerLine;
  QSpinBox* const updFocusChars;
  QCheckBox* const chkTypewriter;
  QLabel* const lblSample;  // in the face of cboFace
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

private:
  void showSampleFace();
};
