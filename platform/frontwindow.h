#pragma once

class QWidget;

// Puts a window in front of all other windows, or takes it out of that
// state, at its own place and size, and shows it without giving it the
// focus. The flag is set on the window's native handle, so the window is not
// hidden and shown again as QWidget::setWindowFlag would do.
void keepWindowInFront(QWidget* window, bool inFront);
