/*
 * Builds the toolbar's widgets as children of area, each placed by its twips position from the
 * commandRow table and converted to pixels. The toolbar object then filters the mouse events of
 * the area, of every image and hover label, and of each widget passed to hideLabelsOver. images_,
 * hoverLabels_ and labelPlaces_ share one index, the MainCommand value, which is how eventFilter
 * ties a watched widget back to its command. eventFilter chooses which single label shows and
 * emits commandReleased; it runs no command itself.
 */
#include "commandtoolbar.h"

#include "twips.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>

namespace {

// Design places in twips. Line2 and the separators' lower ends lie at 420; the 315-twip square
// images start at 60 and so end at 375, above that line; the edge lines start 4020 wide until
// setEdgeWidth widens them.
constexpr int kToolbarBottom = 420;  // twips
constexpr int kImageTop = 60;
constexpr int kImageSize = 315;
constexpr int kEdgeLineEnd = 4020;

// A 1-pixel grey rule. autoFillBackground is needed, or the Window colour set in the palette is
// never painted.
QFrame* greyLine(QWidget* parent, const char* name) {
  auto* line = new QFrame(parent);
  line->setObjectName(QLatin1String(name));
  line->setFrameShape(QFrame::NoFrame);
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
  line->setPalette(p);
  return line;
}

}  // namespace

// Without mouse tracking, Qt sends MouseMove only while a button is held, so moves over the empty
// toolbar could not hide a label.
CommandToolbar::CommandToolbar(QWidget* area) : QObject(area), area_(area) {
  area_->setMouseTracking(true);
  area_->installEventFilter(this);

  Line1 = greyLine(area, "Line1");
  Line2 = greyLine(area, "Line2");
  Line1->setGeometry(0, 0, twipsToPixels(kEdgeLineEnd), 1);
  Line2->setGeometry(0, twipsToPixels(kToolbarBottom), twipsToPixels(kEdgeLineEnd), 1);
  // The separators between the four groups of images.
  const struct {
    const char* name;
    int left;
  } separators[] = {{"Line3", 2160}, {"Line4", 3540}, {"Line5", 4500}, {"Line6", 5040}};
  // The local array and separators_ both have four entries, so the two indexes stay in step.
  for (size_t i = 0; i < separators_.size(); ++i) {
    separators_[i] = greyLine(area, separators[i].name);
    separators_[i]->setGeometry(twipsToPixels(separators[i].left), 0, 1, twipsToPixels(kToolbarBottom));
  }

  for (int i = 0; i < kMainCommandCount; ++i) {
    const CommandRow& row = commandRow(static_cast<MainCommand>(i));
    auto* image = new QLabel(area);
    image->setObjectName(QLatin1String(row.imageName));
    const QRect place = twipsRect(row.imageLeft, kImageTop, kImageSize, kImageSize);
    image->setGeometry(place);
    // The 32 × 32 picture is drawn into the smaller image.
    image->setPixmap(QIcon(QString::fromLatin1(row.picture)).pixmap(place.size()));
    image->setMouseTracking(true);
    image->installEventFilter(this);
    images_[i] = image;

    // adjustSize runs before hide, so the label shows at the size of its caption; its filter lets
    // moves over a shown label reach eventFilter.
    auto* label = new QLabel(QString::fromUtf16(row.labelCaption), area);
    label->setObjectName(QLatin1String(row.labelName));
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0x00));
    label->setPalette(p);
    label->adjustSize();
    label->setMouseTracking(true);
    label->installEventFilter(this);
    label->hide();
    hoverLabels_[i] = label;
  }
}

// A MouseMove from such a widget matches no image or label, falls through to the end of
// eventFilter and hides the labels.
void CommandToolbar::hideLabelsOver(QWidget* widget) {
  widget->setMouseTracking(true);
  widget->installEventFilter(this);
}

void CommandToolbar::setEdgeWidth(int pixels) {
  Line1->resize(pixels, 1);
  Line2->resize(pixels, 1);
}

// The early return keeps repeated moves over one image from hiding and reshowing its label, and it
// leaves labelPlaces_ as it was. raise puts the label above any images it overlaps.
void CommandToolbar::ShowHoverLabel(int command) {
  QLabel* label = hoverLabels_[command];
  if (label->isVisible()) return;
  HideHoverLabels();
  const int left = commandRow(static_cast<MainCommand>(command)).labelLeft;
  labelPlaces_[command] = QPoint(left, 0);
  label->move(twipsToPixels(left), 0);
  label->show();
  label->raise();
}

void CommandToolbar::HideHoverLabels() {
  for (QLabel* label : hoverLabels_) label->hide();
}

// ShowHoverLabel hides every other label first, so the first visible one found is the only one.
int CommandToolbar::visibleHoverLabel() const {
  for (int i = 0; i < kMainCommandCount; ++i)
    if (hoverLabels_[i]->isVisible()) return i;
  return -1;
}

QPoint CommandToolbar::hoverLabelPlace(int command) const {
  return labelPlaces_[command];
}

// Example: the pointer moves over the shown label of command 3 to a point above image 4. The
// point, mapped into area coordinates, lies in images_[4]'s geometry, so ShowHoverLabel(4) hides
// label 3. Over image 3 instead, ShowHoverLabel(3) returns at once.
bool CommandToolbar::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
  for (int i = 0; i < kMainCommandCount; ++i) {
    if (watched != images_[i] && watched != hoverLabels_[i]) continue;
    if (type == QEvent::MouseMove) {
      if (watched == images_[i]) {
        ShowHoverLabel(i);
      } else {
        // A shown label lies over the toolbar; the pointer over it is still
        // over the image beneath, whose label then takes its place.
        const QPoint at = hoverLabels_[i]->mapTo(area_, static_cast<QMouseEvent*>(event)->position().toPoint());
        for (int j = 0; j < kMainCommandCount; ++j)
          if (images_[j]->geometry().contains(at)) ShowHoverLabel(j);
      }
    } else if (auto* release = static_cast<QMouseEvent*>(event); release->button() == Qt::LeftButton) {
      // Like a button: a press that is dragged off the image and let go
      // elsewhere runs nothing.
      if (static_cast<QWidget*>(watched)->rect().contains(release->position().toPoint()))
        emit commandReleased(static_cast<MainCommand>(i));
    }
    // Consumes every move and release on an image or label, so the widget never receives it.
    return true;
  }
  // Anything else watched is the background or a widget that hides the labels.
  if (type == QEvent::MouseMove) HideHoverLabels();
  // Events of the area and of the other watched widgets go on as usual.
  return false;
}

// Labels are hidden either way and are never shown again here.
void CommandToolbar::setVisible(bool visible) {
  HideHoverLabels();
  for (QLabel* image : images_) image->setVisible(visible);
  for (QFrame* line : separators_) line->setVisible(visible);
  Line1->setVisible(visible);
  Line2->setVisible(visible);
}
