#pragma once

#include <QPoint>
#include <QSizeF>

class QWidget;

// Where a centred window goes: its outer top-left in twips, relative to the
// screen's top-left, and the same place in pixels.
struct WindowPlace {
  QPoint twips;
  QPoint pixels;

  bool operator==(const WindowPlace&) const = default;
};

// The place that centres a window of outer size outerTwips on a screen of
// size screenTwips, both in twips. Each size is rounded (half to even) and
// halved on its own before the subtraction, so the place can differ by one
// twip from halving the difference; a window larger than the screen gets a
// negative place. Needs no window or screen, so the figures can be checked
// alone.
WindowPlace centredWindowPlace(QSizeF screenTwips, QSizeF outerTwips);

// Moves a created window, shown or not, so that its outer top-left (frame
// included) lies at the centred place on the primary screen, reckoned with
// the outer size the window has or, not yet shown, will have by its window
// manager's frame (placeByOuter, windowplacement.h). It neither shows nor
// activates the window and changes nothing else about it. Does nothing for a
// null window or when there is no screen.
void CentreOnScreen(QWidget* window);
