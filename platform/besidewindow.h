#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// The outer rectangle of a window of outer size dialogFrame put right beside
// the window whose outer rectangle is anchorFrame, on a screen whose free
// area is screen (all in pixels): on the left when it fits there entirely,
// else on the right. Its top is the anchor's, moved down or up as far as it
// takes to lie on the screen; a window taller than the screen keeps its top
// on the screen's. Empty when it fits on neither side. Needs no window or
// screen, so the figures can be checked alone.
QRect besidePlace(QSize dialogFrame, QRect anchorFrame, QRect screen);

// Moves a created dialog, not yet shown, so that its outer rectangle lies
// beside the outer rectangle of anchor's window by besidePlace, on the free
// area of the screen that window is on; placed again by its real frame when
// that differs once it shows (placeByOuter, windowplacement.h). Returns false
// and leaves the dialog as it is when anchor is null or not shown, or when
// neither side has room. The dialog is neither shown nor activated.
bool PlaceBesideWindow(QWidget* dialog, const QWidget* anchor);
