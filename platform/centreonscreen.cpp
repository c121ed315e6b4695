#include "centreonscreen.h"

#include "twips.h"
#include "windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

WindowPlace centredWindowPlace(QSizeF screenTwips, QSizeF outerTwips) {
  const QPoint twips = centredPlace(screenTwips.width(), screenTwips.height(), outerTwips.width(), outerTwips.height());
  return {twips, twipsPoint(twips.x(), twips.y())};
}

void CentreOnScreen(QWidget* window) {
  if (!window) return;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;

  // The whole screen, not the part left free by panels: the place is
  // reckoned against the screen's full size.
  const QRect screenRect = screen->geometry();
  // The place follows the outer size, so it is reckoned again should the
  // frame turn out other than the window manager said.
  placeByOuter(window, [window, screenRect](const QMargins& frame) {
    const QSize outer = window->size().grownBy(frame);
    const WindowPlace place =
        centredWindowPlace(QSizeF(pixelsToTwips(screenRect.width()), pixelsToTwips(screenRect.height())),
                           QSizeF(pixelsToTwips(outer.width()), pixelsToTwips(outer.height())));
    // The primary screen need not start at the desktop's origin when there
    // are several screens; the place is relative to the primary screen.
    return QRect(screenRect.topLeft() + place.pixels, outer);
  });
}
