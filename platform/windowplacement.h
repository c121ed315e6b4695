#pragma once

#include <QMargins>
#include <QRect>

#include <functional>

class QWidget;

// Outer places of top-level windows. What the user sees and what the settings
// file keeps is a window's outer rectangle: frame, title bar and menu bar
// included. The toolkit places a window by its inner area, and the frame
// around that belongs to the window manager: on X11 it is known only once the
// window manager has framed the window, or has been asked what it will give.
// Storing, restoring, centring and keeping on screen all go through here, so
// that an outer place means the same under any window manager.

// The inner rectangle that gives a window with the given frame the outer
// rectangle outer.
QRect innerForOuter(const QRect& outer, const QMargins& frame);

// The frame around a top-level window, in pixels. A framed window reports its
// frame; for one not yet shown the window manager is asked on X11
// (_NET_REQUEST_FRAME_EXTENTS, which creates the hidden native window and
// waits at most a fifth of a second for the answer). Zero where nothing is
// known yet: a window not shown on a platform that cannot be asked, a
// frameless window, no window manager.
QMargins windowFrame(QWidget* window);

// The window's outer rectangle in pixels, by windowFrame.
QRect outerRect(QWidget* window);

// Gives a window, shown or not, the outer rectangle that place computes from
// its frame. It is placed at once by the frame known now; if the frame turns
// out different when the window is first shown (a window manager that cannot
// be asked beforehand), it is placed again by the real frame then, once.
// Nothing else of the window changes; it is neither shown nor activated.
void placeByOuter(QWidget* window, const std::function<QRect(const QMargins& frame)>& place);

// placeByOuter for a fixed outer rectangle.
void setOuterRect(QWidget* window, const QRect& outer);
