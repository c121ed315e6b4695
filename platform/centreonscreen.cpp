#include "centreonscreen.h"

#include "twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

WindowPlace centredWindowPlace(QSizeF screenTwips, QSizeF outerTwips) {
  const QPoint twips = centredPlace(screenTwips.width(), screenTwips.height(), outerTwips.width(), outerTwips.height());
  return {twips, QPoint(twipsToPixels(twips.x()), twipsToPixels(twips.y()))};
}

void CentreOnScreen(QWidget* window) {
  if (!window) return;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;

  // The whole screen, not the part left free by panels: the place is
  // reckoned against the screen's full size.
  const QRect screenRect = screen->geometry();
  // For a window that has not been shown the frame is not known yet, and its
  // outer size is the size of its inner area.
  const QSize outer = window->frameGeometry().size();
  const WindowPlace place =
      centredWindowPlace(QSizeF(pixelsToTwips(screenRect.width()), pixelsToTwips(screenRect.height())),
                         QSizeF(pixelsToTwips(outer.width()), pixelsToTwips(outer.height())));
  // The primary screen need not start at the desktop's origin when there are
  // several screens; the place is relative to the primary screen.
  // QWidget::move places a window by its outer top-left, frame included.
  window->move(screenRect.topLeft() + place.pixels);
}
