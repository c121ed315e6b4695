#include "besidewindow.h"

#include "windowplacement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

QRect besidePlace(QSize dialogFrame, QRect anchorFrame, QRect screen) {
  if (dialogFrame.isEmpty() || screen.isEmpty()) return {};
  const int width = dialogFrame.width();
  const int height = dialogFrame.height();
  // The side is chosen by the width alone: a side where the dialog would
  // hang off the screen would cover the anchor once kept on it.
  const auto fits = [&](int left) { return left >= screen.left() && left + width - 1 <= screen.right(); };
  int left = anchorFrame.left() - width;
  if (!fits(left)) {
    left = anchorFrame.right() + 1;
    if (!fits(left)) return {};
  }
  // Down from the screen's top edge first, then up from its bottom: a
  // dialog taller than the screen shows its caption, not its foot.
  const int top = std::max(screen.top(), std::min(anchorFrame.top(), screen.bottom() + 1 - height));
  return {QPoint(left, top), dialogFrame};
}

bool PlaceBesideWindow(QWidget* dialog, const QWidget* anchor) {
  if (!dialog || !anchor) return false;
  QWidget* window = anchor->window();
  if (!window->isVisible()) return false;
  const QScreen* screen = window->screen();
  if (!screen) return false;
  const QRect area = screen->availableGeometry();
  const QRect anchorFrame = outerRect(window);
  const QSize inner = dialog->size();

  const QRect first = besidePlace(inner.grownBy(windowFrame(dialog)), anchorFrame, area);
  if (first.isEmpty()) return false;
  // A frame that turns out other than known now, once the dialog shows, is
  // placed by the same rule; should it leave room on neither side, the
  // dialog keeps the corner it was given first.
  placeByOuter(dialog, [=](const QMargins& frame) {
    const QSize outer = inner.grownBy(frame);
    const QRect place = besidePlace(outer, anchorFrame, area);
    return place.isEmpty() ? QRect(first.topLeft(), outer) : place;
  });
  return true;
}
