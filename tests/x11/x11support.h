#pragma once

// Reading what the window manager did with the program's windows, on the
// real X11 platform: stacking, frames and outer places exist only there, not
// on the offscreen platform of the other widget tests.

#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace x11 {

// Whether the program runs on the xcb platform with a window manager that
// publishes _NET_CLIENT_LIST_STACKING; a reason when not.
std::optional<QString> missingWindowManager();

// The X window id of a top-level widget (created if need be).
quint32 windowId(QWidget* window);

// The managed client windows, bottom to top, from the root's
// _NET_CLIENT_LIST_STACKING.
QList<quint32> clientStacking();

// The place of a window in clientStacking(), -1 when it is not listed.
int stackingIndex(QWidget* window);

// Whether upper is listed above lower in clientStacking(); false when either
// is missing.
bool isStackedAbove(QWidget* upper, QWidget* lower);

struct FrameExtents {
  int left = 0, right = 0, top = 0, bottom = 0;
};

// The frame the window manager put round a window (_NET_FRAME_EXTENTS);
// nothing when it has not said.
std::optional<FrameExtents> frameExtents(quint32 window);

// The outer rectangle of a top-level widget on the screen: where the X
// server has its inner window, grown by the frame extents. Taken from the
// server, not from Qt's cached geometry, which lags behind the window
// manager's moves. Empty when the window does not exist on the server.
QRect outerRect(QWidget* window);

// The whole root window.
QRect screenRect();

// Whether the window is viewable (mapped, with all its ancestors).
bool isViewable(QWidget* window);

// The names of the window's _NET_WM_STATE atoms (e.g. "_NET_WM_STATE_ABOVE").
QStringList netWmState(QWidget* window);

// Processes events until predicate holds or timeoutMs pass; returns whether
// it held.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 5000);

// Waits until the window manager has mapped, framed and listed the window.
bool waitForManaged(QWidget* window, int timeoutMs = 5000);

// Waits until the window manager's stacking has settled: the same list over
// a few consecutive reads.
void waitForSettledStacking(int timeoutMs = 2000);

// Runs action, which opens a modal window; once the window manager has
// mapped and framed that window, calls inspect with it, then closes it (its
// escape answer). Fails the test instead of hanging when none appears.
// Returns whether a modal window was seen and managed.
bool inspectModal(const std::function<void()>& action, const std::function<void(QWidget*)>& inspect,
                  int timeoutMs = 5000);

// A readable account of the stacking, for failure messages: each client
// window's id and title, bottom to top.
QString describeStacking();

}  // namespace x11
