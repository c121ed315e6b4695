#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

// The place of a window that would otherwise lie wholly outside every screen
// (a place saved on a larger or a second screen): moved onto the nearest
// screen, as far as it fits. A window that shows even partly on a screen
// keeps its place.
QPoint placeOnScreens(const QRect& frame, const QList<QRect>& screens);

// An outer rectangle moved by placeOnScreens onto the screens there are now.
QRect keptOnScreen(const QRect& outer);
