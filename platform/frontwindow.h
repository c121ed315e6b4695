#pragma once

class QWidget;

// Puts a window in front of all other windows, or takes it out of that
// state, at its own place and size, and shows it without giving it the
// focus. The flag is set on the window's native handle, so the window is not
// hidden and shown again as QWidget::setWindowFlag would do.
void keepWindowInFront(QWidget* window, bool inFront);

// Makes a modal window stand above every window kept in front, for as long as
// it is open: call it before the window is first shown. Each time the window
// shows, it becomes transient for the shown window kept in front (if there is
// one), which window managers keep in their layer with their parent, and
// carries the stays-on-top hint itself, for those that do not. Its Qt parent,
// and so its centring, stay as they were. The window is made application
// modal: it is no longer tied to its parent alone, and must still block every
// other window of the program.
void standAboveFrontWindows(QWidget* modal);
