#include "screenplace.h"

#include <QGuiApplication>
#include <QScreen>

#include <limits>

namespace {

// Squared distance from a point to a rectangle (0 inside).
qint64 distanceTo(const QRect& r, const QPoint& p) {
  const qint64 dx = p.x() < r.left() ? r.left() - p.x() : p.x() > r.right() ? p.x() - r.right() : 0;
  const qint64 dy = p.y() < r.top() ? r.top() - p.y() : p.y() > r.bottom() ? p.y() - r.bottom() : 0;
  return dx * dx + dy * dy;
}

}  // namespace

QPoint placeOnScreens(const QRect& frame, const QList<QRect>& screens) {
  if (screens.isEmpty()) return frame.topLeft();
  for (const QRect& screen : screens)
    if (screen.intersects(frame)) return frame.topLeft();
  const QRect* nearest = &screens.first();
  qint64 best = std::numeric_limits<qint64>::max();
  for (const QRect& screen : screens) {
    const qint64 d = distanceTo(screen, frame.center());
    if (d < best) {
      best = d;
      nearest = &screen;
    }
  }
  // As far inside as it fits; a window larger than the screen keeps its top-left corner on it.
  const int x = qMax(nearest->left(), qMin(frame.left(), nearest->right() + 1 - frame.width()));
  const int y = qMax(nearest->top(), qMin(frame.top(), nearest->bottom() + 1 - frame.height()));
  return {x, y};
}

QRect keptOnScreen(const QRect& outer) {
  QList<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens << screen->geometry();
  return QRect(placeOnScreens(outer, screens), outer.size());
}
