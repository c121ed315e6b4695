#include "frontwindow.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

// The stays-on-top hint goes on the native handle, where keepWindowInFront
// puts it: QWidget's flags do not show it.
bool keptInFront(const QWidget* window) {
  const QWindow* handle = window->windowHandle();
  return handle && handle->flags().testFlag(Qt::WindowStaysOnTopHint);
}

// The window a modal window must stand above: a shown, ordinary window kept
// in front. Modal windows are passed over, so that one opened from another
// is transient for the same window and, the newest, goes above it.
QWidget* frontWindowFor(const QWidget* modal) {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != modal && window->isVisible() && !window->isMinimized() && !window->isModal() && keptInFront(window))
      return window;
  return nullptr;
}

// Acts on the show event, which Qt sends just before it maps the window: the
// window manager reads the transient parent and the state when it maps it,
// and the outline window may have been put in front or not since the modal
// window was made.
class FrontStacking : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || watched != parent()) return false;
    auto* modal = static_cast<QWidget*>(watched);
    QWindow* handle = modal->windowHandle();
    if (!handle) return false;  // made before the show event, unless the platform has none
    QWidget* front = frontWindowFor(modal);
    if (front) {
      front->winId();
      handle->setTransientParent(front->windowHandle());
    } else if (QWidget* parent = modal->parentWidget()) {
      // Qt's own choice, made when the window was created.
      handle->setTransientParent(parent->window()->windowHandle());
    }
    handle->setFlag(Qt::WindowStaysOnTopHint, front != nullptr);
    return false;
  }
};

}  // namespace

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

void standAboveFrontWindows(QWidget* modal) {
  modal->setWindowModality(Qt::ApplicationModal);
  modal->installEventFilter(new FrontStacking(modal));
}
