#include "windowplacement.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPair>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <optional>
#include <utility>

#if defined(CARNEA_HAVE_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace {

#if defined(CARNEA_HAVE_XCB) && QT_CONFIG(xcb)

// The window manager's word on frames, by the extended window manager hints.
namespace x11 {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_connection_t* connection() {
  const auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return app ? app->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  const Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// _NET_FRAME_EXTENTS: left, right, top, bottom. Absent until the window
// manager has framed the window or answered a request.
std::optional<QMargins> frameExtents(xcb_connection_t* c, xcb_window_t window) {
  const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr));
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16) return std::nullopt;
  const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

xcb_window_t rootOf(xcb_connection_t* c, xcb_window_t window) {
  const Reply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
  return reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
}

bool supported(xcb_connection_t* c, xcb_window_t root, const char* name) {
  const xcb_atom_t wanted = atom(c, name);
  const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096), nullptr));
  if (!reply || reply->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  for (int i = 0; i < count; ++i)
    if (atoms[i] == wanted) return true;
  return false;
}

// Asks the window manager for the frame it will give a window not yet mapped
// and waits for the answer, which arrives as the window's _NET_FRAME_EXTENTS.
// Qt's own thread reads the connection's events, so the property is read
// again rather than its change awaited.
std::optional<QMargins> requestFrameExtents(xcb_connection_t* c, xcb_window_t window) {
  const xcb_window_t root = rootOf(c, window);
  if (root == XCB_WINDOW_NONE || !supported(c, root, "_NET_REQUEST_FRAME_EXTENTS")) return std::nullopt;
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = window;
  request.type = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&request));
  xcb_flush(c);
  QElapsedTimer waited;
  waited.start();
  do {
    if (const std::optional<QMargins> extents = frameExtents(c, window)) return extents;
    QThread::msleep(2);
  } while (waited.elapsed() < 200);
  return std::nullopt;
}

}  // namespace x11

// The frame the window manager gives a window like this one. A stand-in of
// the same kind is asked rather than the window itself, whose native window
// would otherwise be made early, with its attributes as they stand now.
// The answers are kept by kind of window, as the main window asks at every
// resize until it is shown.
std::optional<QMargins> askedFrame(xcb_connection_t* c, const QWidget* window) {
  static QHash<QPair<int, bool>, QMargins> known;
  const bool fixedSize = window->minimumSize() == window->maximumSize();
  const QPair<int, bool> kind(int(window->windowFlags()), fixedSize);
  if (const auto it = known.constFind(kind); it != known.constEnd()) return *it;
  QWidget probe(nullptr, window->windowFlags());
  if (fixedSize) probe.setFixedSize(window->size());
  const std::optional<QMargins> frame = x11::requestFrameExtents(c, xcb_window_t(probe.winId()));
  if (frame) known.insert(kind, *frame);
  return frame;
}

#endif

QMargins platformFrame(const QWidget* window) {
  const QWindow* handle = window->windowHandle();
  if (!handle || !handle->handle()) return {};
  return handle->frameMargins();
}

// The frame the window manager has put round this very window; nothing
// while it has not said. On X11 a window just shown has no frame yet, and
// Qt then reports none.
std::optional<QMargins> announcedFrame(QWidget* window) {
  if (!window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
#if defined(CARNEA_HAVE_XCB) && QT_CONFIG(xcb)
    if (xcb_connection_t* c = x11::connection()) {
      if (!window->internalWinId()) return std::nullopt;
      return x11::frameExtents(c, xcb_window_t(window->internalWinId()));
    }
#endif
  }
  if (!window->windowHandle() || !window->windowHandle()->handle()) return std::nullopt;
  return platformFrame(window);
}

// Places a window again by its real frame when that differs, as the window is
// first shown, from the frame it was placed by. It keeps watching for a
// moment only: later moves are the user's.
class OuterPlaceKeeper final : public QObject {
public:
  OuterPlaceKeeper(QWidget* window, std::function<QRect(const QMargins&)> place, const QMargins& used)
      : QObject(window), window_(window), place_(std::move(place)), used_(used) {
    setObjectName(QStringLiteral("OuterPlaceKeeper"));
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    switch (event->type()) {
    case QEvent::Show:
      if (!shown_) {
        shown_ = true;
        // The frame may be announced after the show event has passed, with
        // no move of the window to tell.
        QMetaObject::invokeMethod(
            this, [this] { check(); }, Qt::QueuedConnection);
        QTimer::singleShot(kWatchMs, this, [this] { deleteLater(); });
      }
      check();
      break;
    case QEvent::Move:
    case QEvent::Resize:
      if (shown_) check();
      break;
    default:
      break;
    }
    return false;
  }

  void check() {
    if (checking_ || !window_->isVisible()) return;
    // Until the window manager has framed the window, what it said it
    // would give stands.
    const std::optional<QMargins> announced = announcedFrame(window_);
    if (!announced || *announced == used_) return;
    const QMargins frame = *announced;
    used_ = frame;
    checking_ = true;
    window_->setGeometry(innerForOuter(place_(frame), frame));
    checking_ = false;
  }

private:
  static constexpr int kWatchMs = 1500;
  QWidget* window_;
  std::function<QRect(const QMargins&)> place_;
  QMargins used_;
  bool shown_ = false;
  bool checking_ = false;
};

}  // namespace

QRect innerForOuter(const QRect& outer, const QMargins& frame) {
  return outer.marginsRemoved(frame);
}

QMargins windowFrame(QWidget* window) {
  if (!window || !window->isWindow() || window->windowFlags().testFlag(Qt::FramelessWindowHint)) return {};
  if (const std::optional<QMargins> announced = announcedFrame(window)) return *announced;
#if defined(CARNEA_HAVE_XCB) && QT_CONFIG(xcb)
  // A window manager that cannot be asked may still have framed the window:
  // what Qt has found out then.
  if (xcb_connection_t* c = x11::connection()) return askedFrame(c, window).value_or(platformFrame(window));
#endif
  return {};
}

QRect outerRect(QWidget* window) {
  return window->geometry().marginsAdded(windowFrame(window));
}

void placeByOuter(QWidget* window, const std::function<QRect(const QMargins& frame)>& place) {
  if (!window) return;
  delete window->findChild<QObject*>(QStringLiteral("OuterPlaceKeeper"), Qt::FindDirectChildrenOnly);
  const QMargins frame = windowFrame(window);
  window->setGeometry(innerForOuter(place(frame), frame));
  // A shown window has its frame; one not shown yet may meet another.
  if (!window->isVisible()) new OuterPlaceKeeper(window, place, frame);
}

void setOuterRect(QWidget* window, const QRect& outer) {
  placeByOuter(window, [outer](const QMargins&) { return outer; });
}
