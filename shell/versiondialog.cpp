#include "versiondialog.h"

#include "centreonscreen.h"
#include "frontwindow.h"
#include "japanesefont.h"
#include "twips.h"

#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <utility>

void showVersionDialog(QWidget* parent) {
  std::unique_ptr<EasterEgg> certificate;
  {
    VersionManager dialog(parent);
    CentreOnScreen(&dialog);
    standAboveFrontWindows(&dialog);
    dialog.exec();
    // The certificate is made and placed while the version dialog still
    // exists, and shows only once the version dialog is destroyed: the
    // user never sees both, and closing the certificate leads straight back
    // to where the command started.
    if (dialog.hiddenSpotClicked()) {
      certificate = std::make_unique<EasterEgg>(parent);
      CentreOnScreen(certificate.get());
      standAboveFrontWindows(certificate.get());
    }
  }
  if (certificate) certificate->exec();
}

namespace {

// A tool window has no taskbar button; customising the title bar keeps the
// small caption and the close box and drops the minimise, maximise and help
// buttons.
constexpr Qt::WindowFlags kToolWindow =
    Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

void setUpWindow(QDialog* dialog, const char* name, const QString& caption, int innerWidth, int innerHeight) {
  dialog->setObjectName(QLatin1String(name));
  dialog->setWindowTitle(caption);
  dialog->setFixedSize(twipsToPixels(innerWidth), twipsToPixels(innerHeight));
}

// The design's sizes hold their texts in MS P Gothic; a stand-in face can
// need more lines or a taller line, and the label then grows downwards
// rather than cut its text off.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QRect place,
                  Qt::Alignment alignment = Qt::AlignHCenter, bool wraps = false) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(alignment | Qt::AlignTop);
  label->setWordWrap(wraps);
  const int needed = wraps ? label->heightForWidth(place.width()) : label->sizeHint().height();
  place.setHeight(std::max(place.height(), needed));
  label->setGeometry(place);
  return label;
}

// Italic letters lean out past their advance.
int inkWidth(const QFontMetrics& metrics, const QString& text) {
  const QRect ink = metrics.boundingRect(text);
  return std::max(metrics.horizontalAdvance(text), ink.x() + ink.width());
}

// A heading in a face of its own, at the design's size where the text fits
// the label's width, else a little smaller: the stand-in faces set Latin
// wider than MS P Gothic, and a cut-off heading reads worse than a smaller
// one.
void setHeadingFont(QLabel* label, qreal points, bool italic) {
  QFont font;
  font.setFamilies(japaneseFontFamilies());
  font.setStyleHint(QFont::SansSerif);
  font.setItalic(italic);
  font.setPointSizeF(points);
  constexpr qreal kSmallest = 8;
  while (font.pointSizeF() > kSmallest && inkWidth(QFontMetrics(font), label->text()) > label->width())
    font.setPointSizeF(font.pointSizeF() - 0.5);
  label->setFont(font);
  label->setGeometry(QRect(label->pos(), label->size().expandedTo(QSize(0, label->sizeHint().height()))));
}

// A label that grew for a stand-in face pushes the labels below it in its
// column down, as far as it reaches into them, rather than write over
// them; where the design lets two labels touch, they may still.
void stackColumn(std::initializer_list<std::pair<QLabel*, QRect>> column) {
  const std::pair<QLabel*, QRect>* above = nullptr;
  for (const auto& current : column) {
    if (above) {
      const int designOverlap = std::max(0, above->second.bottom() + 1 - current.second.top());
      const int top = std::max(current.first->y(), above->first->geometry().bottom() + 1 - designOverlap);
      current.first->move(current.first->x(), top);
    }
    above = &current;
  }
}

// A one-pixel line in the text colour, drawn from its first point up to,
// not including, its last, as the window system draws lines.
QFrame* makeLine(QWidget* parent, const char* name, int x1, int y1, int x2, int y2) {
  auto* line = new QFrame(parent);
  line->setObjectName(QLatin1String(name));
  const bool horizontal = y1 == y2;
  line->setFrameShape(horizontal ? QFrame::HLine : QFrame::VLine);
  line->setFrameShadow(QFrame::Plain);
  line->setLineWidth(1);
  const QPoint from(twipsToPixels(x1), twipsToPixels(y1));
  const QPoint to(twipsToPixels(x2), twipsToPixels(y2));
  line->setGeometry(horizontal ? QRect(from, QSize(to.x() - from.x(), 1)) : QRect(from, QSize(1, to.y() - from.y())));
  return line;
}

// The button is the one control that takes the focus. It is neither the
// dialog's default nor its auto-default, so Enter is not its key by itself;
// takeKey gives it Enter while it has the focus, as a focused button takes
// Enter on Windows.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, QRect place) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoDefault(false);
  button->setDefault(false);
  button->setFocusPolicy(Qt::StrongFocus);
  button->setGeometry(place);
  return button;
}

// Escape would reject the dialog, but neither dialog has a cancel button;
// Enter on the focused button, which ignores it when not auto-default,
// clicks it. Returns whether the key was taken.
bool takeKey(QDialog* dialog, QPushButton* button, QKeyEvent* event) {
  if (event->matches(QKeySequence::Cancel)) {
    event->accept();
    return true;
  }
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (enter && plain && dialog->focusWidget() == button && button->isEnabled()) {
    event->accept();
    button->click();
    return true;
  }
  return false;
}

}  // namespace

VersionManager::VersionManager(QWidget* parent) : QDialog(parent, kToolWindow) {
  setUpWindow(this, "VersionManager", QStringLiteral("VersionManager"), 5310, 2595);
  move(twipsToPixels(2865), twipsToPixels(1830));

  Label1 = makeLabel(this, "Label1", QStringLiteral("カルネア"), twipsRect(0, 120, 5295, 255));
  Label2 =
      makeLabel(this, "Label2", QStringLiteral("Copyright (C) 2026 カルネア開発チーム"), twipsRect(0, 360, 5295, 255));
  Label5 = makeLabel(this, "Label5", QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"), twipsRect(1920, 840, 1335, 255));
  Label6 =
      makeLabel(this, "Label6", QStringLiteral("(Version  " CARNEA_DISPLAY_VERSION ")"), twipsRect(0, 1080, 5295, 255));
  Line1 = makeLine(this, "Line1", 120, 1440, 5160, 1440);
  Label4 = makeLabel(this, "Label4", QStringLiteral("著作権について"), twipsRect(1920, 1560, 1455, 255));
  Label3 = makeLabel(this, "Label3", QStringLiteral("このプログラムの著作権はカルネア開発チームにあります。"),
                     twipsRect(0, 1800, 5295, 255));
  Command1 = makeButton(this, "Command1", QStringLiteral("確認"), twipsRect(2040, 2160, 1215, 375));
  connect(Command1, &QPushButton::clicked, this, &QDialog::accept);

  // Nothing shows where the spot is: an empty label without frame or fill
  // of its own, with the ordinary pointer, down in the corner. Having no
  // text, it keeps its size whatever the font.
  Label7 = new QLabel(this);
  Label7->setObjectName(QStringLiteral("Label7"));
  Label7->setGeometry(twipsRect(0, 2340, 255, 255));
  Label7->installEventFilter(this);
}

void VersionManager::keyPressEvent(QKeyEvent* event) {
  if (!takeKey(this, Command1, event)) QDialog::keyPressEvent(event);
}

bool VersionManager::eventFilter(QObject* watched, QEvent* event) {
  if (watched != Label7 || (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease))
    return QDialog::eventFilter(watched, event);
  const auto* mouse = static_cast<const QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return QDialog::eventFilter(watched, event);
  // A click is a left press and release both on the spot: a press dragged
  // off it before the release is no click, as on a button.
  if (event->type() == QEvent::MouseButtonPress) {
    m_hiddenSpotPressed = true;
  } else {
    const bool click = m_hiddenSpotPressed && Label7->rect().contains(mouse->position().toPoint());
    m_hiddenSpotPressed = false;
    if (click) {
      m_hiddenSpotClicked = true;
      accept();
    }
  }
  return true;
}

EasterEgg::EasterEgg(QWidget* parent) : QDialog(parent, kToolWindow) {
  setUpWindow(this, "EasterEgg", QStringLiteral("制作者証明書"), 4140, 3165);
  move(twipsToPixels(1680), twipsToPixels(1740));

  // The design's places; the columns are stacked from them below.
  const QRect place1 = twipsRect(120, 120, 1815, 495), place2 = twipsRect(120, 720, 1815, 615),
              place3 = twipsRect(120, 1440, 1815, 255), place4 = twipsRect(120, 1800, 1815, 735),
              place5 = twipsRect(2160, 120, 1935, 495), place6 = twipsRect(2160, 600, 1935, 615),
              place7 = twipsRect(2160, 1320, 1935, 375), place8 = twipsRect(2160, 1800, 1995, 735);
  constexpr Qt::Alignment left = Qt::AlignLeft;
  Label1 = makeLabel(this, "Label1", QStringLiteral("証明書"), place1);
  setHeadingFont(Label1, 24, false);
  Label2 = makeLabel(this, "Label2", QStringLiteral("このアプリケーションは、カルネア開発チームが開発しました。"),
                     place2, left, true);
  Label3 = makeLabel(this, "Label3", QStringLiteral("開発責任者：カルネア開発チーム"), place3, left, true);
  // Where the certificate would give a postal address, it tells where the
  // program's own papers are kept.
  Label4 = makeLabel(this, "Label4", QStringLiteral("ソースコードと説明書（README.md）：カルネアのリポジトリ"), place4,
                     left, true);
  Line1 = makeLine(this, "Line1", 2040, 120, 2040, 2520);
  Label5 = makeLabel(this, "Label5", QStringLiteral("Certification"), place5, left);
  setHeadingFont(Label5, 18, true);
  Label6 = makeLabel(this, "Label6", QStringLiteral("This application was produced by the Carnea developers."), place6,
                     left, true);
  // Spaces at the end of a line hang past the label's edge, and these are
  // more than the room left beside "Main Developer:" in any likely face: the
  // name always starts a line of its own.
  Label7 = makeLabel(
      this, "Label7",
      QStringLiteral("Main Developer:") + QString(12, QLatin1Char(' ')) + QStringLiteral("the Carnea developers"),
      place7, left, true);
  Label8 = makeLabel(this, "Label8", QStringLiteral("The source code and README.md are in the Carnea repository."),
                     place8, left, true);
  stackColumn({{Label1, place1}, {Label2, place2}, {Label3, place3}, {Label4, place4}});
  stackColumn({{Label5, place5}, {Label6, place6}, {Label7, place7}, {Label8, place8}});
  Line2 = makeLine(this, "Line2", 105, 2580, 4020, 2580);
  Command1 = makeButton(this, "Command1", QStringLiteral("確認 ｜Close"), twipsRect(1065, 2685, 1995, 405));
  connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
}

void EasterEgg::keyPressEvent(QKeyEvent* event) {
  if (!takeKey(this, Command1, event)) QDialog::keyPressEvent(event);
}
