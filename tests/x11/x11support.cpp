/*
 * Reads back, over Qt's own xcb connection, what the window manager did with the program's
 * top-level windows: the stacking list, frame extents, outer geometry, mapping and state atoms.
 * The anonymous helpers intern atoms and fetch 32-bit or UTF-8 properties, and every reply goes
 * through Reply so it is freed on every path. The public readers build on words(), and the wait
 * helpers poll those readers through QTest::qWaitFor. inspectModal chains answerModal,
 * waitForManaged and waitForSettledStacking before handing the modal to inspect. Most readers
 * dereference the connection's setup, so missingWindowManager is the check to run first.
 */
#include "x11support.h"

#include "modal.h"

#include <QDialog>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace x11 {

namespace {

// xcb hands back malloc'd replies that the caller must release with free, so Reply frees them with
// std::free.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Qt's own connection: requests Qt made (map, move, raise) are then ordered
// before the reads of the test.
xcb_connection_t* connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow() {
  // Dereferences the first screen of the setup unconditionally, so it needs a live connection.
  return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

xcb_atom_t atom(const char* name) {
  xcb_connection_t* c = connection();
  Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

QString atomName(xcb_atom_t value) {
  xcb_connection_t* c = connection();
  Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, value), nullptr));
  if (!reply) return {};
  return QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

// A property of 32-bit items (windows, cardinals, atoms); nothing when the
// window has no such property.
std::optional<QList<quint32>> words(xcb_window_t window, const char* property) {
  xcb_connection_t* c = connection();
  Reply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom(property), XCB_ATOM_ANY, 0, 1 << 16), nullptr));
  if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 32) return std::nullopt;
  const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
  // The value length is in bytes; e.g. 16 bytes of _NET_FRAME_EXTENTS give 4 items.
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  return QList<quint32>(data, data + count);
}

QString title(xcb_window_t window) {
  xcb_connection_t* c = connection();
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, atom("_NET_WM_NAME"), XCB_ATOM_ANY, 0, 1 << 12), nullptr));
  // Any property that is not 8-bit, including an absent one, yields an empty title.
  if (!reply || reply->format != 8) return {};
  return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
}

}  // namespace

std::optional<QString> missingWindowManager() {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    return QStringLiteral("the platform is %1, not xcb").arg(QGuiApplication::platformName());
  if (!connection()) return QStringLiteral("no X connection");
  // The property's presence on the root is taken as the sign of a window manager.
  if (!words(rootWindow(), "_NET_CLIENT_LIST_STACKING"))
    return QStringLiteral("no window manager publishes _NET_CLIENT_LIST_STACKING");
  return std::nullopt;
}

// The handle's id, not QWidget::winId: Qt may make the native window anew
// (a modal window's is, when it is shown), and the widget keeps the old id.
quint32 windowId(QWidget* window) {
  // Forces the native window into existence so windowHandle() is not null below.
  window->winId();
  return static_cast<quint32>(window->windowHandle()->winId());
}

QList<quint32> clientStacking() {
  return words(rootWindow(), "_NET_CLIENT_LIST_STACKING").value_or(QList<quint32>{});
}

int stackingIndex(QWidget* window) {
  return static_cast<int>(clientStacking().indexOf(windowId(window)));
}

bool isStackedAbove(QWidget* upper, QWidget* lower) {
  const QList<quint32> stacking = clientStacking();
  const qsizetype u = stacking.indexOf(windowId(upper)), l = stacking.indexOf(windowId(lower));
  // The list runs bottom to top, so a larger index is higher: for [A, B, C], C over A gives 2 > 0,
  // true.
  return u >= 0 && l >= 0 && u > l;
}

std::optional<FrameExtents> frameExtents(quint32 window) {
  const auto values = words(window, "_NET_FRAME_EXTENTS");
  if (!values || values->size() < 4) return std::nullopt;
  return FrameExtents{static_cast<int>(values->at(0)), static_cast<int>(values->at(1)), static_cast<int>(values->at(2)),
                      static_cast<int>(values->at(3))};
}

QRect outerRect(QWidget* window) {
  xcb_connection_t* c = connection();
  const xcb_window_t id = windowId(window);
  Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
  Reply<xcb_translate_coordinates_reply_t> origin(
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, rootWindow(), 0, 0), nullptr));
  if (!geometry || !origin) return {};
  const FrameExtents frame = frameExtents(id).value_or(FrameExtents{});
  // Translating (0,0) gives the inner origin in root coordinates; e.g. inner (100,50) 400x300 with
  // frame 2,2,20,2 gives (98,30) 404x322. Without extents it is the inner rectangle.
  return {origin->dst_x - frame.left, origin->dst_y - frame.top, geometry->width + frame.left + frame.right,
          geometry->height + frame.top + frame.bottom};
}

QRect screenRect() {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
  // Only the first screen is reported.
  return {0, 0, screen->width_in_pixels, screen->height_in_pixels};
}

bool isViewable(QWidget* window) {
  xcb_connection_t* c = connection();
  Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, windowId(window)), nullptr));
  // A failed reply counts as not viewable.
  return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

QStringList netWmState(QWidget* window) {
  QStringList names;
  // Each atom is named with its own server round trip.
  for (quint32 value : words(windowId(window), "_NET_WM_STATE").value_or(QList<quint32>{})) names << atomName(value);
  return names;
}

bool waitUntil(const std::function<bool()>& predicate, int timeoutMs) {
  return QTest::qWaitFor([&] { return predicate(); }, timeoutMs);
}

bool waitForManaged(QWidget* window, int timeoutMs) {
  const quint32 id = windowId(window);
  // Requires mapping, a stacking entry and published extents together, so a window listed but not
  // yet framed keeps waiting.
  return waitUntil([&] { return isViewable(window) && clientStacking().contains(id) && frameExtents(id).has_value(); },
                   timeoutMs);
}

void waitForSettledStacking(int timeoutMs) {
  QList<quint32> last = clientStacking();
  int same = 0;
  waitUntil(
      [&] {
        // Each poll first waits 20 ms while processing events.
        QTest::qWait(20);
        const QList<quint32> now = clientStacking();
        // Any change resets the run, so settling needs three equal reads in a row after the first,
        // about 60 ms at least; a timeout is ignored and the caller just proceeds.
        same = now == last ? same + 1 : 0;
        last = now;
        return same >= 3;
      },
      timeoutMs);
}

bool inspectModal(const std::function<void()>& action, const std::function<void(QWidget*)>& inspect, int timeoutMs) {
  bool managed = false;
  const bool seen = answerModal(
      action,
      [&](QWidget* modal) {
        // managed is captured by reference so the result outlives the callback.
        managed = waitForManaged(modal, timeoutMs);
        EXPECT_TRUE(managed) << "the window manager did not map and frame " << modal->metaObject()->className()
                             << " (viewable " << isViewable(modal) << ", listed "
                             << clientStacking().contains(windowId(modal)) << ", framed "
                             << frameExtents(windowId(modal)).has_value() << ")";
        if (managed) {
          // Stacking must settle first, or inspect may read a list the window manager is still
          // reordering.
          waitForSettledStacking();
          inspect(modal);
        }
        modal->close();
        // A dialog still visible after close is rejected as well, so its modal loop ends.
        if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible()) dialog->reject();
      },
      timeoutMs);
  return seen && managed;
}

QString describeStacking() {
  QStringList lines;
  // Ids are printed in hex beside their titles.
  for (quint32 id : clientStacking()) lines << QStringLiteral("0x%1 %2").arg(id, 0, 16).arg(title(id));
  return QStringLiteral("bottom to top:\n  ") + lines.join(QStringLiteral("\n  "));
}

}  // namespace x11
