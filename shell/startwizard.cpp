#include "startwizard.h"

#include "japanesefont.h"
#include "picture.h"
#include "twips.h"

#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The wizard is drawn for MS P Gothic or its stand-ins.
QFont wizardFont(qreal points, bool bold = false) {
  QFont font;
  font.setFamilies(installedJapaneseFontFamilies());
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

// A label that sizes to its text keeps its top-left and takes the size of
// its text in its font.
QLabel* textLabel(QWidget* parent, const char* name, const QString& text, const QFont& font, QPoint place,
                  Qt::Alignment alignment = Qt::AlignLeft) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  label->setAlignment(alignment | Qt::AlignTop);
  label->move(place);
  label->adjustSize();
  return label;
}

// The picture at its natural size, never stretched.
QLabel* pictureLabel(QWidget* parent, const char* name, const QString& path, QPoint place) {
  const QPixmap pixmap = naturalSizePicture(path);
  const QSize size = pixmap.deviceIndependentSize().toSize();
  auto* image = new QLabel(parent);
  image->setObjectName(QLatin1String(name));
  image->setPixmap(pixmap);
  image->setGeometry(QRect(place, size));
  return image;
}

}  // namespace

// A tool window gets no taskbar button; without a frame there is no title
// bar, close box, minimise or maximise button, nor an icon to show.
frmStart::frmStart(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmStart"));
  setWindowTitle(QStringLiteral("カルネア"));
  move(twipsPoint(990, 1440));
  setFixedSize(twipsToPixels(6510), twipsToPixels(3750));

  // Without a frame of its own the wizard's only border is this outline. It
  // lies beneath every other control and lets their clicks through.
  Shape1 = new QFrame(this);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Shape1->setLineWidth(1);
  Shape1->setGeometry(twipsRect(0, 0, 6495, 3735));
  Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);

  Label3 = new QLabel(QStringLiteral("カルネア開発チーム"), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setFont(wizardFont(12));
  Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QPalette makerColours = Label3->palette();
  makerColours.setColor(QPalette::Window, Qt::black);
  makerColours.setColor(QPalette::WindowText, Qt::red);
  Label3->setPalette(makerColours);
  Label3->setAutoFillBackground(true);
  Label3->setGeometry(twipsRect(0, 0, 2595, 255));

  Label1 = textLabel(this, "Label1", QStringLiteral("カルネア"), wizardFont(48, true), twipsPoint(600, 480),
                     Qt::AlignHCenter);
  Label4 =
      textLabel(this, "Label4", QStringLiteral("Ver" CARNEA_DISPLAY_VERSION), wizardFont(9.75), twipsPoint(5280, 1260));

  Frame1 = new QGroupBox(QStringLiteral("「カルネア」開始ウィザード"), this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setFont(wizardFont(14.25));
  Frame1->setGeometry(twipsRect(540, 1500, 5475, 2115));

  const QFont captionFont = wizardFont(9);
  Label2 = textLabel(Frame1, "Label2", QStringLiteral("開始方法を下から一つ選んで、該当ボタンを押してください。"),
                     captionFont, twipsPoint(480, 480), Qt::AlignHCenter);
  imgNew = pictureLabel(Frame1, "imgNew", QStringLiteral(":/icons/new.svg"), twipsPoint(780, 960));
  lblNew = textLabel(Frame1, "lblNew", QStringLiteral("新規作成"), captionFont, twipsPoint(660, 1500));
  imgOpen = pictureLabel(Frame1, "imgOpen", QStringLiteral(":/icons/open-document.svg"), twipsPoint(2400, 960));
  lblOpen = textLabel(Frame1, "lblOpen", QStringLiteral("ﾌｧｲﾙを開く"), captionFont, twipsPoint(2280, 1500));
  imgTutor = pictureLabel(Frame1, "imgTutor", QStringLiteral(":/icons/tutorial.svg"), twipsPoint(4080, 960));
  lblTutor = textLabel(Frame1, "lblTutor", QStringLiteral("ﾁｭｰﾄﾘｱﾙを開く"), captionFont, twipsPoint(3780, 1500));

  // The wizard is worked with the mouse alone.
  for (QWidget* control : findChildren<QWidget*>()) control->setFocusPolicy(Qt::NoFocus);

  for (QWidget* control : {imgNew, lblNew, imgOpen, lblOpen, imgTutor, lblTutor}) control->installEventFilter(this);
}

StartChoice frmStart::choiceOf(const QObject* control) const {
  if (control == imgNew || control == lblNew) return StartChoice::New;
  if (control == imgOpen || control == lblOpen) return StartChoice::Open;
  if (control == imgTutor || control == lblTutor) return StartChoice::Tutorial;
  return StartChoice::None;
}

bool frmStart::eventFilter(QObject* watched, QEvent* event) {
  const StartChoice choice = choiceOf(watched);
  if (choice == StartChoice::None) return QDialog::eventFilter(watched, event);

  // A click is a left press and a left release on the same control, as on a
  // button: the release always reaches the control that took the press, and
  // a release dragged off the control chooses nothing. The press is taken
  // here so it does not wander on to the frame or the wizard.
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return QDialog::eventFilter(watched, event);
    const auto* control = static_cast<const QWidget*>(watched);
    if (event->type() == QEvent::MouseButtonRelease && control->rect().contains(mouse->position().toPoint()))
      choose(choice);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void frmStart::choose(StartChoice choice) {
  m_choice = choice;
  accept();
}
