#include "frontwindow.h"

#include <QWidget>
#include <QWindow>

void keepWindowInFront(QWidget* window, bool inFront) {
  window->setAttribute(Qt::WA_ShowWithoutActivating, true);
  window->winId();  // makes sure the native window exists
  if (QWindow* handle = window->windowHandle()) {
    handle->setFlag(Qt::WindowStaysOnTopHint, inFront);
  } else {
    window->setWindowFlag(Qt::WindowStaysOnTopHint, inFront);
  }
  if (!window->isVisible()) window->show();
  if (inFront) window->raise();
}
