/*
 * A modal dialog that edits a PageStyle. The constructor fills a face list, four spin boxes and a
 * check box from the current style, and style() reads them back into a new PageStyle, which the
 * caller asks for once the dialog is done. The sample label is redrawn in whichever face the list
 * shows. The column width box steps over 1–9, and a 1–9 typed into it becomes 10, both when
 * editing finishes and in style().
 */
#include "pagestyledialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A column is 10 characters wide at the least and 0 stands for the editor's
// width, so the numbers between are no choice: the arrows step over them.
// They can still be typed; leaving the box, or OK, makes them 10.
class ColumnSpinBox : public QSpinBox {
public:
  using QSpinBox::QSpinBox;

  // Worked steps: from 0, one step up gives 10 (kMinCharsPerLine + 1 − 1), and a page step of 10
  // gives 19. From 10 or 15, a step that lands below 10 gives 0. Every other step is QSpinBox's
  // own.
  void stepBy(int steps) override {
    const int target = value() + steps;
    if (value() == 0 && steps > 0)
      setValue(PageStyle::kMinCharsPerLine + steps - 1);
    else if (value() >= PageStyle::kMinCharsPerLine && target < PageStyle::kMinCharsPerLine)
      setValue(0);
    else
      QSpinBox::stepBy(steps);
  }
};

// The clamp of pagestyle.cpp's columnChars is left out because the spin box range already holds
// the value to 0–200. Only 1–9 change: 5 becomes 10, while 0 and 10–200 stay as they are.
int columnChars(int chars) {
  return chars > 0 && chars < PageStyle::kMinCharsPerLine ? PageStyle::kMinCharsPerLine : chars;
}

// The buddy lets the label's & mnemonic, such as &F, move the focus to its field.
QLabel* makeLabel(const QString& text, QWidget* buddy) {
  auto* label = new QLabel(text);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

PageStyleDialog::PageStyleDialog(const PageStyle& current, QWidget* parent)
    : QDialog(parent),
      cboFace(new QComboBox(this)),
      updLineSpacing(new QDoubleSpinBox(this)),
      updMargin(new QDoubleSpinBox(this)),
      updCharsPerLine(new ColumnSpinBox(this)),
      updFocusChars(new QSpinBox(this)),
      chkTypewriter(new QCheckBox(QStringLiteral("集中モードでタイプライター表示（カーソル行を中央に保つ）"), this)),
      lblSample(new QLabel(QStringLiteral("原稿　３（：？）――　3(:?)"), this)) {
  setObjectName(QStringLiteral("PageStyleDialog"));
  setWindowTitle(QStringLiteral("書式の設定"));
  setModal(true);

  cboFace->setObjectName(QStringLiteral("cboFace"));
  cboFace->setEditable(false);
  QStringList faces = japaneseFaces();
  // An empty family stands for the default face, so the list shows the face the editor actually
  // uses.
  const QString face = current.family.isEmpty() ? defaultJapaneseFace() : current.family;
  // A face kept from elsewhere (the application's, when no Japanese face
  // was found) stays the choice until the writer makes another.
  if (!faces.contains(face)) faces.prepend(face);
  cboFace->addItems(faces);
  // Because a missing face was prepended, indexOf always finds it here.
  cboFace->setCurrentIndex(int(faces.indexOf(face)));

  updLineSpacing->setObjectName(QStringLiteral("updLineSpacing"));
  updLineSpacing->setRange(PageStyle::kMinLineSpacing, PageStyle::kMaxLineSpacing);
  updLineSpacing->setDecimals(1);
  updLineSpacing->setSingleStep(0.1);
  updLineSpacing->setValue(current.lineSpacing);

  updMargin->setObjectName(QStringLiteral("updMargin"));
  updMargin->setRange(0, PageStyle::kMaxMarginChars);
  updMargin->setDecimals(1);
  updMargin->setSingleStep(0.5);
  updMargin->setValue(current.marginChars);

  updCharsPerLine->setObjectName(QStringLiteral("updCharsPerLine"));
  updCharsPerLine->setRange(0, PageStyle::kMaxCharsPerLine);
  updCharsPerLine->setSpecialValueText(QStringLiteral("編集欄の幅"));
  updCharsPerLine->setValue(current.charsPerLine);
  // A typed 1–9 becomes 10 when editingFinished fires, that is, on leaving the box or on Enter.
  connect(updCharsPerLine, &QSpinBox::editingFinished, this,
          [this] { updCharsPerLine->setValue(columnChars(updCharsPerLine->value())); });

  updFocusChars->setObjectName(QStringLiteral("updFocusChars"));
  // Unlike the main column, 集中モード has no editor-width choice, so 0 is kept out of this box's
  // range.
  updFocusChars->setRange(PageStyle::kMinCharsPerLine, PageStyle::kMaxCharsPerLine);
  updFocusChars->setValue(current.focusCharsPerLine);

  chkTypewriter->setObjectName(QStringLiteral("chkTypewriter"));
  chkTypewriter->setChecked(current.typewriter);

  lblSample->setObjectName(QStringLiteral("lblSample"));
  lblSample->setTextFormat(Qt::PlainText);
  lblSample->setFrameShape(QFrame::StyledPanel);
  lblSample->setMargin(6);
  // This is called once before the connect, so the sample starts in the face that is current.
  showSampleFace();
  connect(cboFace, &QComboBox::currentIndexChanged, this, &PageStyleDialog::showSampleFace);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  cmdOK = buttons->button(QDialogButtonBox::Ok);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setText(QStringLiteral("OK"));
  cmdCancel = buttons->button(QDialogButtonBox::Cancel);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setText(QStringLiteral("キャンセル"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* form = new QFormLayout;
  form->addRow(makeLabel(QStringLiteral("書体(&F)"), cboFace), cboFace);
  form->addRow(makeLabel(QStringLiteral("行間(&L)"), updLineSpacing), updLineSpacing);
  form->addRow(makeLabel(QStringLiteral("余白（文字）(&M)"), updMargin), updMargin);
  form->addRow(makeLabel(QStringLiteral("1行の文字数(&N)"), updCharsPerLine), updCharsPerLine);
  form->addRow(makeLabel(QStringLiteral("集中モードの1行の文字数(&W)"), updFocusChars), updFocusChars);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(chkTypewriter);
  layout->addWidget(lblSample);
  layout->addWidget(buttons);
}

PageStyle PageStyleDialog::style() const {
  PageStyle s;
  s.family = cboFace->currentText();
  s.lineSpacing = updLineSpacing->value();
  s.marginChars = updMargin->value();
  // A typed 1–9 becomes 10 here as well, whether or not editingFinished has already run.
  s.charsPerLine = columnChars(updCharsPerLine->value());
  s.focusCharsPerLine = updFocusChars->value();
  s.typewriter = chkTypewriter->isChecked();
  return s;
}

// Larger than the dialog's text, so that the narrower punctuation of a
// proportional face shows.
void PageStyleDialog::showSampleFace() {
  QFont font = this->font();
  font.setFamily(cboFace->currentText());
  // pointSizeF() is −1 for a font sized in pixels, and such a font keeps its size.
  if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * 1.5);
  lblSample->setFont(font);
}
