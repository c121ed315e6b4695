#include "outlinewindow.h"

#include "movevalues.h"
#include "scriptedprompts.h"
#include "testsupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <memory>
#include <optional>
#include <tuple>

#include <gtest/gtest.h>

namespace {

const QString kCloseRefused = QStringLiteral("inform: 目次ウィンドーのみを閉じることはできません。");

class OutlineWindow : public ::testing::Test {
protected:
  OutlineWindow() { window.moves = &moves; }

  ScriptedPrompts prompts;
  MoveValues moves;
  frmMokuji window{prompts};
  // One line per hook call, with the selected index the hook saw.
  QStringList events;

  void recordHooks() {
    const auto record = [this](const char* kind) {
      return [this, kind] { events << QStringLiteral("%1 %2").arg(kind).arg(window.selectedIndex()); };
    };
    window.onSwitch = record("switch");
    window.onMoveTarget = record("move");
    window.onEditRequest = record("edit");
    window.onCancelMove = record("cancel");
    window.onDragMove = [this](int from, int to) { events << QStringLiteral("drag %1 to %2").arg(from).arg(to); };
  }

  void showWith(const QStringList& texts) {
    window.appendAll(texts);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  QWidget* viewport() const { return window.lstMokuji->viewport(); }
  QPoint pointOf(int row) const { return window.lstMokuji->visualItemRect(window.lstMokuji->item(row)).center(); }
  void click(int row, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(viewport(), button, modifiers, pointOf(row));
  }
  void key(Qt::Key k) { QTest::keyClick(window.lstMokuji, k); }
  QStringList texts() const {
    QStringList all;
    for (int i = 0; i < window.count(); ++i) all << window.textAt(i);
    return all;
  }

  // What a drag of the entry at row carries, made by the list itself.
  std::unique_ptr<QMimeData> dragData(QListWidget* list, int row) const {
    return std::unique_ptr<QMimeData>(list->model()->mimeData({list->model()->index(row, 0)}));
  }
  // The steps of a drag over the list as the platform delivers them; the
  // drop is left out without a point for it. Returns whether the list took
  // the drag's last step.
  bool dragOver(const QMimeData* data, QPoint moveTo, std::optional<QPoint> dropAt = std::nullopt) {
    QDragEnterEvent enter(moveTo, Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport(), &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(moveTo, Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport(), &move);
    if (!dropAt) return move.isAccepted();
    QDropEvent drop(*dropAt, Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport(), &drop);
    return drop.isAccepted();
  }
  bool inFront() const { return window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint); }
};

const QStringList kFive = {"序論", "…背景", "…目的", "方法", "結論"};

TEST_F(OutlineWindow, StartsWithItsDesignLayout) {
  EXPECT_EQ(window.windowTitle(), QStringLiteral("目次ウィンドー"));
  EXPECT_EQ(window.windowType(), Qt::Tool);
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(window.isVisible());
  // Inner area 3180 x 4365 twips at 3405, 1770, at 15 twips per pixel.
  EXPECT_EQ(window.geometry(), QRect(227, 118, 212, 291));

  EXPECT_EQ(window.chkFront->text(), QStringLiteral("常に手前に表示する"));
  EXPECT_EQ(window.chkFront->geometry(), QRect(0, 0, 125, 21));
  EXPECT_FALSE(window.chkFront->isChecked());

  EXPECT_EQ(window.lstMokuji->geometry(), QRect(0, 20, 209, 268));
  EXPECT_EQ(window.lstMokuji->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_FALSE(window.lstMokuji->isSortingEnabled());
  EXPECT_EQ(window.count(), 0);
  EXPECT_EQ(window.selectedIndex(), -1);
  EXPECT_EQ(window.selectedText(), QString());
}

TEST_F(OutlineWindow, TabGoesFromTheListToTheCheckBoxAndBack) {
  showWith(kFive);
  window.lstMokuji->setFocus();
  QTest::keyClick(window.lstMokuji, Qt::Key_Tab);
  EXPECT_EQ(window.focusWidget(), window.chkFront);
  QTest::keyClick(window.chkFront, Qt::Key_Tab);
  EXPECT_EQ(window.focusWidget(), window.lstMokuji);
}

// The outline's own model: the entries stay where they were put, and the
// selected entry stays selected while others come and go around it, as the
// add, delete and move commands expect. None of it is a user's selection.
TEST_F(OutlineWindow, ListKeepsEntriesAndSelectionInPlace) {
  recordHooks();
  struct Step {
    const char* what;
    std::function<void()> apply;
    QStringList texts;
    int selected;
  } steps[] = {
      {"insert into the empty list", [&] { window.insert(0, "…B"); }, {"…B"}, -1},
      {"insert at the top", [&] { window.insert(0, "A"); }, {"A", "…B"}, -1},
      {"insert at the count appends", [&] { window.insert(2, "D"); }, {"A", "…B", "D"}, -1},
      {"insert an empty text in the middle", [&] { window.insert(2, ""); }, {"A", "…B", "", "D"}, -1},
      {"select", [&] { window.select(1); }, {"A", "…B", "", "D"}, 1},
      {"insert before the selected entry", [&] { window.insert(0, "Z"); }, {"Z", "A", "…B", "", "D"}, 2},
      {"insert a repeated text after it", [&] { window.insert(3, "A"); }, {"Z", "A", "…B", "A", "", "D"}, 2},
      {"remove before the selected entry", [&] { window.remove(0); }, {"A", "…B", "A", "", "D"}, 1},
      {"remove after it", [&] { window.remove(4); }, {"A", "…B", "A", ""}, 1},
      {"remove outside the list",
       [&] {
         window.remove(4);
         window.remove(-1);
       },
       {"A", "…B", "A", ""},
       1},
      {"remove the selected entry", [&] { window.remove(1); }, {"A", "A", ""}, -1},
      {"select the last entry", [&] { window.select(2); }, {"A", "A", ""}, 2},
      {"select outside the list", [&] { window.select(3); }, {"A", "A", ""}, -1},
      {"select none",
       [&] {
         window.select(0);
         window.select(-1);
       },
       {"A", "A", ""},
       -1},
      {"code selects on the widget", [&] { window.lstMokuji->setCurrentRow(1); }, {"A", "A", ""}, 1},
      {"append all keeps the selection",
       [&] {
         window.appendAll({"X", "…Y"});
       },
       {"A", "A", "", "X", "…Y"},
       1},
      {"remove all", [&] { window.removeAll(); }, {}, -1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.apply();
    QStringList texts;
    for (int i = 0; i < window.count(); ++i) texts << window.textAt(i);
    EXPECT_EQ(texts, step.texts);
    EXPECT_EQ(window.textAt(window.count()), QString());
    EXPECT_EQ(window.selectedIndex(), step.selected);
    EXPECT_EQ(window.selectedText(), step.selected >= 0 ? step.texts.at(step.selected) : QString());
  }
  EXPECT_EQ(events, QStringList());
}

TEST_F(OutlineWindow, AppendAllFillsTheLargestOutlineInOneInsertion) {
  window.insert(0, "既存");
  window.select(0);
  QStringList texts;
  for (int i = 1; i < OutlineList::kMaxEntries; ++i) texts << QStringLiteral("…項目%1").arg(i);
  QSignalSpy inserted(window.lstMokuji->model(), &QAbstractItemModel::rowsInserted);

  window.appendAll(texts);
  EXPECT_EQ(inserted.count(), 1);
  ASSERT_EQ(window.count(), OutlineList::kMaxEntries);
  EXPECT_EQ(window.textAt(0), QStringLiteral("既存"));
  EXPECT_EQ(window.textAt(1), QStringLiteral("…項目1"));
  EXPECT_EQ(window.textAt(OutlineList::kMaxEntries - 1), QStringLiteral("…項目32766"));
  EXPECT_EQ(window.selectedIndex(), 0);

  window.removeAll();
  EXPECT_EQ(window.count(), 0);
  EXPECT_EQ(window.selectedIndex(), -1);
}

// The hook runs after the selection moved, once per click or key, also for
// the entry already selected; a pending move turns every one of them into
// the move's target choice.
TEST_F(OutlineWindow, UserSelectionRoutesBetweenSwitchAndMoveTarget) {
  showWith(kFive);
  recordHooks();
  for (const auto& [pending, kind] : {std::pair{0, "switch"}, std::pair{1, "move"}}) {
    SCOPED_TRACE(kind);
    moves.PendingMove = pending;
    window.select(-1);
    events.clear();

    click(2);
    click(2);
    key(Qt::Key_Down);
    window.select(0);
    key(Qt::Key_Up);  // already at the top: the selection stays
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, QPoint(5, viewport()->height() - 3));  // below the entries

    const QString k = QString::fromLatin1(kind);
    EXPECT_EQ(events, (QStringList{k + " 2", k + " 2", k + " 3"}));
    EXPECT_EQ(window.selectedIndex(), 0);
  }
}

TEST_F(OutlineWindow, SelectionCanBeReplacedButNotRemovedByTheUser) {
  showWith(kFive);
  recordHooks();
  window.onDragMove = nullptr;
  window.select(1);
  // Ctrl+click would unselect in a plain item view; here it is a click on
  // the selected entry.
  click(1, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(window.selectedIndex(), 1);

  // Without a drag hook, dragging over the entries switches once, to the
  // entry under the release.
  QTest::mousePress(viewport(), Qt::LeftButton, {}, pointOf(0));
  QTest::mouseMove(viewport(), pointOf(2));
  QTest::mouseMove(viewport(), pointOf(3));
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, pointOf(3));
  EXPECT_EQ(window.selectedIndex(), 3);
  EXPECT_EQ(events, (QStringList{"switch 1", "switch 3"}));
}

// A right press selects the entry under it before the edit request, which
// acts on the selected entry; below the last entry it leaves none selected,
// and the add goes to the end. While a move waits for its target, and for
// other buttons, nothing happens.
TEST_F(OutlineWindow, RightPressSelectsTheEntryUnderItForTheEditRequest) {
  showWith(kFive);
  recordHooks();
  const QPoint below(5, viewport()->height() - 3);
  struct Case {
    int pending;
    Qt::MouseButton button;
    int selected;
    std::optional<int> row;  // none: below the last entry
    QStringList events;
    int selectedAfter;
  } cases[] = {
      {0, Qt::RightButton, 1, 3, {"edit 3"}, 3}, {0, Qt::RightButton, -1, 3, {"edit 3"}, 3},
      {0, Qt::RightButton, 3, 3, {"edit 3"}, 3}, {0, Qt::RightButton, 1, std::nullopt, {"edit -1"}, -1},
      {1, Qt::RightButton, 1, 3, {}, 1},         {1, Qt::RightButton, -1, std::nullopt, {}, -1},
      {0, Qt::MiddleButton, 1, 3, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pending " << c.pending << ", button " << c.button << ", selected " << c.selected
                                    << ", row " << c.row.value_or(-1));
    moves.PendingMove = c.pending;
    window.select(c.selected);
    events.clear();
    QTest::mouseClick(viewport(), c.button, {}, c.row ? pointOf(*c.row) : below);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(window.selectedIndex(), c.selectedAfter);
  }
}

// The press selects without scrolling: the entry stays under the pointer
// while the edit dialog opens.
TEST_F(OutlineWindow, RightPressOnAPartlyShownEntryKeepsTheViewStill) {
  QStringList many;
  for (int i = 0; i < 100; ++i) many << QStringLiteral("項目%1").arg(i);
  showWith(many);
  // Ten and a half entries high.
  const int rowHeight = window.lstMokuji->visualItemRect(window.lstMokuji->item(0)).height();
  window.resize(window.width(), 20 + 2 * window.lstMokuji->frameWidth() + 10 * rowHeight + rowHeight / 2);
  QCoreApplication::processEvents();
  QScrollBar* scroll = window.lstMokuji->verticalScrollBar();
  const QModelIndex last = window.lstMokuji->indexAt(QPoint(5, viewport()->height() - 1));
  ASSERT_TRUE(last.isValid());
  ASSERT_GT(window.lstMokuji->visualRect(last).bottom(), viewport()->height() - 1) << "not cut off at the foot";
  const int before = scroll->value();
  QTest::mouseClick(viewport(), Qt::RightButton, {}, QPoint(5, viewport()->height() - 1));
  EXPECT_EQ(window.selectedIndex(), last.row());
  EXPECT_EQ(scroll->value(), before);
}

// The move dialog rewrites the list inside the hook; the window must not
// lean on the items it saw before.
TEST_F(OutlineWindow, HookMayRewriteTheList) {
  showWith(kFive);
  moves.PendingMove = 1;
  window.onMoveTarget = [this] {
    const int target = window.selectedIndex();
    const QString source = window.textAt(0);
    window.remove(0);
    window.insert(target, source);
    moves.PendingMove = 0;
  };
  int switches = 0;
  window.onSwitch = [&] { ++switches; };

  click(2);
  EXPECT_EQ(window.count(), 5);
  EXPECT_EQ(window.textAt(2), QStringLiteral("序論"));
  EXPECT_EQ(window.selectedIndex(), 1);
  EXPECT_EQ(switches, 0);

  click(4);
  EXPECT_EQ(switches, 1);
}

TEST_F(OutlineWindow, WithoutHooksInputOnlySelects) {
  showWith(kFive);
  click(1);
  click(3, Qt::RightButton);
  EXPECT_EQ(window.selectedIndex(), 3);
  key(Qt::Key_Up);
  EXPECT_EQ(window.selectedIndex(), 2);
  moves.PendingMove = 1;
  window.showMoveState();
  click(4);
  EXPECT_EQ(window.selectedIndex(), 4);
  QTest::keyClick(window.lstMokuji, Qt::Key_Escape);
  EXPECT_EQ(moves.PendingMove, 1);
}

TEST_F(OutlineWindow, FrontSettingFollowsTheCheckBoxFromCodeAndFromTheUser) {
  const QRect place = window.geometry();
  window.ApplyFrontSetting();
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(inFront());

  // The New and Tutorial commands bring the hidden window up by checking.
  window.hide();
  window.chkFront->setChecked(true);
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(inFront());
  EXPECT_EQ(window.geometry(), place);

  window.chkFront->setChecked(false);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(inFront());
  EXPECT_EQ(window.geometry(), place);

  const QPoint box(5, window.chkFront->height() / 2);
  QTest::mouseClick(window.chkFront, Qt::LeftButton, {}, box);
  EXPECT_TRUE(window.chkFront->isChecked());
  EXPECT_TRUE(inFront());
  QTest::mouseClick(window.chkFront, Qt::LeftButton, {}, box);
  EXPECT_FALSE(window.chkFront->isChecked());
  EXPECT_FALSE(inFront());
  EXPECT_EQ(window.geometry(), place);
}

TEST_F(OutlineWindow, EveryCloseRequestIsRefused) {
  showWith(kFive);
  window.select(2);
  const std::pair<const char*, std::function<void()>> requests[] = {
      {"close from code", [&] { window.close(); }},
      {"close box or Alt+F4",
       [&] {
         QCloseEvent event;
         QCoreApplication::sendEvent(window.windowHandle(), &event);
       }},
      {"closing all windows", [] { QApplication::closeAllWindows(); }},
  };
  for (const auto& [what, request] : requests) {
    SCOPED_TRACE(what);
    prompts.log.clear();
    request();
    EXPECT_EQ(prompts.log, QStringList{kCloseRefused});
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.count(), 5);
    EXPECT_EQ(window.selectedIndex(), 2);
  }

  prompts.log.clear();
  window.closeForExit();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(prompts.log, QStringList());
}

TEST(OutlineWindowFit, ListFillsTheInnerAreaBelowItsTop) {
  const QSize design(3135, 4020);
  struct Case {
    int innerWidth, innerHeight;
    QSize list;
  } cases[] = {
      {3180, 4365, {3180, 4065}},   {0, 300, {0, 0}},  // exactly nothing left
      {3300, 299, {3300, 4020}},                       // too low: the height stays, the width follows
      {-1, 4740, {3135, 4440}},                        // no width: the width stays, the height follows
      {9000, 12000, {9000, 11700}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frmMokuji::fitListSize(c.innerWidth, c.innerHeight, design), c.list)
        << c.innerWidth << " x " << c.innerHeight;
  }
}

// The list's top is 300 twips, 20 pixels. The offscreen platform gives a
// shown window a frame, so a list fitted to the outer size would be told apart.
TEST_F(OutlineWindow, ListFillsTheInnerAreaAtFirstShowAndAfterEveryResize) {
  showWith(kFive);
  ASSERT_NE(window.frameGeometry().size(), window.size());
  EXPECT_EQ(window.lstMokuji->geometry(), QRect(0, 20, window.width(), window.height() - 20));

  window.resize(300, 400);
  QCoreApplication::processEvents();
  EXPECT_EQ(window.lstMokuji->geometry(), QRect(0, 20, 300, 380));

  const int heightBefore = window.lstMokuji->height();
  window.resize(150, 10);
  QCoreApplication::processEvents();
  ASSERT_EQ(window.size(), QSize(150, 10));
  EXPECT_EQ(window.lstMokuji->geometry(), QRect(0, 20, 150, heightBefore));
}

// A drop reports the dragged entry and the place between the entries under
// the drop point: the upper half of an entry is before it, the lower half
// after it, below the last entry the end. The list itself stays as it was,
// with the dragged entry selected, and no switch follows.
TEST_F(OutlineWindow, DropReportsTheDraggedEntryAndThePlaceBetweenTheEntries) {
  showWith(kFive);
  recordHooks();
  // A point in the entry at row, dy pixels below its top edge, its middle
  // (the item view's centre line) or its bottom edge.
  enum Edge { Top, Middle, Bottom };
  const auto at = [this](int row, Edge edge, int dy) {
    const QRect rect = window.lstMokuji->visualItemRect(window.lstMokuji->item(row));
    const int y = edge == Top ? rect.top() : edge == Middle ? rect.center().y() : rect.bottom();
    return QPoint(rect.center().x(), y + dy);
  };
  const struct {
    const char* what;
    int from;
    QPoint point;
    int to;
  } cases[] = {
      {"top edge of the first entry", 2, at(0, Top, 0), 0},
      {"middle of the first entry", 2, at(0, Middle, 0), 1},
      {"bottom edge of an entry", 0, at(3, Bottom, 0), 4},
      {"just above the middle", 0, at(1, Middle, -1), 1},
      {"upper half, by the left edge", 4, QPoint(0, at(3, Top, 1).y()), 3},
      {"lower half of the last entry", 0, at(4, Bottom, -1), 5},
      {"below the last entry", 1, QPoint(5, viewport()->height() - 3), 5},
      {"upper half of the dragged entry itself", 2, at(2, Top, 1), 2},
      {"lower half of the dragged entry itself", 2, at(2, Bottom, 0), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    window.select(c.from);
    events.clear();
    const auto data = dragData(window.lstMokuji, c.from);
    EXPECT_TRUE(dragOver(data.get(), c.point, c.point));
    EXPECT_EQ(events, QStringList{QStringLiteral("drag %1 to %2").arg(c.from).arg(c.to)});
    EXPECT_EQ(texts(), kFive);
    EXPECT_EQ(window.selectedIndex(), c.from);
  }
}

// Only a drag from this very list: not text from elsewhere, not a row of
// another outline list (another copy of the program makes the same kind of
// drag), not a row the list does not have.
TEST_F(OutlineWindow, DragsFromElsewhereAreRefused) {
  showWith(kFive);
  recordHooks();
  ScriptedPrompts otherPrompts;
  frmMokuji other(otherPrompts);
  other.appendAll(kFive);

  QMimeData text;
  text.setText(QStringLiteral("序論"));
  const auto foreign = dragData(other.lstMokuji, 1);
  const auto own = dragData(window.lstMokuji, 1);
  QByteArray rowFive = own->data(own->formats().first());
  ASSERT_TRUE(rowFive.endsWith(" 1"));
  rowFive.chop(1);
  QMimeData pastTheEnd;
  pastTheEnd.setData(own->formats().first(), rowFive + "5");
  for (const QMimeData* data : {static_cast<const QMimeData*>(&text), static_cast<const QMimeData*>(foreign.get()),
                                static_cast<const QMimeData*>(&pastTheEnd)}) {
    EXPECT_FALSE(dragOver(data, pointOf(3)));
    // Also a drop that comes without the steps before it.
    QDropEvent drop(pointOf(3), Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
  }
  EXPECT_EQ(events, QStringList());
  EXPECT_EQ(texts(), kFive);
}

// While the pointer is over the list, the item view draws its line between
// the entries.
TEST_F(OutlineWindow, DragShowsTheLineBetweenTheEntries) {
  showWith(kFive);
  recordHooks();
  const QRect target = window.lstMokuji->visualItemRect(window.lstMokuji->item(3));
  const QImage before = viewport()->grab().toImage();
  const auto data = dragData(window.lstMokuji, 0);
  ASSERT_TRUE(dragOver(data.get(), target.topLeft() + QPoint(target.width() / 2, 1)));
  const QImage during = viewport()->grab().toImage();
  const auto lineChanged = [&](int y) {
    for (int x = target.left(); x <= target.right(); ++x)
      if (before.pixel(x, y) != during.pixel(x, y)) return true;
    return false;
  };
  EXPECT_TRUE(lineChanged(target.top()));
  EXPECT_FALSE(lineChanged(target.center().y()));
  QDragLeaveEvent leave;
  QApplication::sendEvent(viewport(), &leave);
  EXPECT_EQ(events, QStringList());
}

// Near the foot of a long outline the list scrolls by itself while the drag
// waits there, so that a heading can be dropped far from where it was.
TEST_F(OutlineWindow, DragNearTheFootScrollsALongOutline) {
  QStringList many;
  for (int i = 0; i < 300; ++i) many << QStringLiteral("項目%1").arg(i);
  showWith(many);
  recordHooks();
  QScrollBar* scroll = window.lstMokuji->verticalScrollBar();
  ASSERT_EQ(scroll->value(), 0);
  const auto data = dragData(window.lstMokuji, 0);
  const QPoint foot(20, viewport()->height() - 2);
  QCursor::setPos(viewport()->mapToGlobal(foot));
  ASSERT_TRUE(dragOver(data.get(), foot));
  QTRY_VERIFY(scroll->value() > 0);
  QDragLeaveEvent leave;
  QApplication::sendEvent(viewport(), &leave);
}

// The platform's drag ends at once here, as a drag dropped outside the list
// or cancelled with Esc: the pressed entry stays selected, and the press
// ends as one released where the pointer is. A move waiting for its target
// has no drag: the press picks the target as before.
TEST_F(OutlineWindow, DragThatEndsOutsideTheListEndsAsTheClick) {
  showWith(kFive);
  recordHooks();
  const QPoint outside = window.mapToGlobal(QPoint(window.width() + 50, 10));
  const struct {
    const char* what;
    int pending;
    int selected;
    int pressed;
    std::optional<int> endOver;  // the entry the pointer ends over; none: outside the list
    QStringList events;
    int selectedAfter;
  } cases[] = {
      {"another entry", 0, 1, 3, std::nullopt, {"switch 3"}, 3},
      // A drag leaves the selection on the pressed entry, where a press
      // moved over the entries without one would take it along.
      {"another entry, ending over a third", 0, 1, 3, 0, {"switch 3"}, 3},
      {"the selected entry, ending outside", 0, 3, 3, std::nullopt, {}, 3},
      {"the selected entry, ending over it", 0, 3, 3, 3, {"switch 3"}, 3},
      {"none selected", 0, -1, 2, std::nullopt, {"switch 2"}, 2},
      {"a move waiting for its target", 1, 1, 3, 0, {"move 0"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    moves.PendingMove = c.pending;
    window.select(c.selected);
    events.clear();
    // Far enough apart to start a drag, even within one entry.
    const QPoint start = pointOf(c.pressed) - QPoint(60, 0);
    const QPoint end = c.endOver ? pointOf(*c.endOver) + QPoint(60, 0) : viewport()->mapFromGlobal(outside);
    QCursor::setPos(viewport()->mapToGlobal(end));
    QTest::mousePress(viewport(), Qt::LeftButton, {}, start);
    // In two steps, as a hand moves.
    QTest::mouseMove(viewport(), start + QPoint(0, 2));
    QTest::mouseMove(viewport(), end);
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, end);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(window.selectedIndex(), c.selectedAfter);
  }
  EXPECT_EQ(texts(), kFive);
}

// The list's block move against the plain model's: the same entries in the
// same order and the same entry selected, also inside the block.
TEST_F(OutlineWindow, BlockMoveMatchesThePlainOutline) {
  const QStringList eight = {"A", "…a1", "…a2", "B", "…b1", "C", "D", "…d1"};
  const struct {
    const char* what;
    int from, count, to;
  } cases[] = {
      {"a block to the start", 3, 2, 0}, {"a block to the end", 0, 3, 5},       {"a block up inside", 5, 3, 1},
      {"a block down inside", 1, 2, 4},  {"one entry one place down", 2, 1, 3}, {"the whole list onto itself", 0, 8, 0},
      {"onto its own place", 3, 2, 3},
  };
  for (const auto& c : cases) {
    for (const int selected : {-1, 0, c.from, c.from + c.count - 1, c.from + c.count, 7}) {
      if (selected >= eight.size()) continue;
      SCOPED_TRACE(testing::Message() << c.what << ", selected " << selected);
      window.removeAll();
      window.appendAll(eight);
      window.select(selected);
      MemoryOutline plain(eight);
      plain.select(selected);

      window.moveBlock(c.from, c.count, c.to);
      plain.moveBlock(c.from, c.count, c.to);
      EXPECT_EQ(texts(), plain.texts());
      EXPECT_EQ(window.selectedIndex(), plain.selectedIndex());
    }
  }
  // Blocks and places outside the list move nothing.
  window.removeAll();
  window.appendAll(eight);
  window.select(2);
  for (const auto& [from, count, to] :
       {std::tuple{-1, 2, 3}, std::tuple{7, 2, 0}, std::tuple{0, 0, 3}, std::tuple{0, 3, 6}, std::tuple{2, 2, -1}}) {
    window.moveBlock(from, count, to);
    EXPECT_EQ(texts(), eight) << from << " " << count << " " << to;
    EXPECT_EQ(window.selectedIndex(), 2);
  }
}

// A heading with a thousand entries under it moves through the largest
// outline as one change of the list, not one per entry.
TEST_F(OutlineWindow, BlockMoveOfAThousandEntriesIsOneChange) {
  QStringList texts;
  for (int i = 0; i < OutlineList::kMaxEntries; ++i) texts << QStringLiteral("…項目%1").arg(i);
  showWith(texts);
  window.select(1500);
  QAbstractItemModel* model = window.lstMokuji->model();
  QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
  QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);

  const int to = OutlineList::kMaxEntries - 1000;
  window.moveBlock(1000, 1000, to);
  EXPECT_EQ(moved.count(), 1);
  EXPECT_EQ(removed.count() + inserted.count(), 0);
  ASSERT_EQ(window.count(), OutlineList::kMaxEntries);
  EXPECT_EQ(window.textAt(999), QStringLiteral("…項目999"));
  EXPECT_EQ(window.textAt(1000), QStringLiteral("…項目2000"));
  EXPECT_EQ(window.textAt(to - 1), QStringLiteral("…項目32766"));
  EXPECT_EQ(window.textAt(to), QStringLiteral("…項目1000"));
  EXPECT_EQ(window.textAt(OutlineList::kMaxEntries - 1), QStringLiteral("…項目1999"));
  EXPECT_EQ(window.selectedIndex(), to + 500);
}

const QString kWindowTitle = QStringLiteral("目次ウィンドー");
const QString kWaitingTitle = QStringLiteral("移動先を選んでください（Esc で取り消し）");

// The caption tells a move waiting for its target, also when the window's
// own hooks start or end it.
TEST_F(OutlineWindow, CaptionShowsAWaitingMove) {
  showWith(kFive);
  EXPECT_EQ(window.windowTitle(), kWindowTitle);
  auto* banner = window.findChild<QLabel*>("lblMoveWaiting");
  ASSERT_NE(banner, nullptr);
  EXPECT_FALSE(banner->isVisible());
  moves.PendingMove = 1;
  window.showMoveState();
  EXPECT_EQ(window.windowTitle(), kWaitingTitle);
  // A narrow window cuts its caption short: the window says it too.
  EXPECT_TRUE(banner->isVisible());
  EXPECT_EQ(banner->text(), "移動先をクリック（Esc で取り消し）");
  EXPECT_EQ(banner->width(), window.width());
  EXPECT_FALSE(window.chkFront->isVisible());
  moves.PendingMove = 0;
  window.showMoveState();
  EXPECT_EQ(window.windowTitle(), kWindowTitle);
  EXPECT_FALSE(banner->isVisible());
  EXPECT_TRUE(window.chkFront->isVisible());

  // The edit dialog starts a move; the move dialog ends it.
  window.onEditRequest = [this] { moves.PendingMove = 1; };
  window.onMoveTarget = [this] { moves.PendingMove = 0; };
  click(1, Qt::RightButton);
  EXPECT_EQ(window.windowTitle(), kWaitingTitle);
  click(3);
  EXPECT_EQ(window.windowTitle(), kWindowTitle);
  // Without move values no move is ever pending.
  frmMokuji alone(prompts);
  alone.showMoveState();
  EXPECT_EQ(alone.windowTitle(), kWindowTitle);
}

// Esc in the outline window cancels a waiting move, from the list and from
// the check box. Otherwise Esc goes on to the list, where the main window
// takes it back to the editor.
TEST_F(OutlineWindow, EscCancelsAWaitingMove) {
  showWith(kFive);
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  recordHooks();
  window.onCancelMove = [this] {
    events << QStringLiteral("cancel");
    moves.PendingMove = 0;
  };
  struct EscInList : QObject {
    int seen = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) ++seen;
      return false;
    }
  } listFilter;
  window.lstMokuji->installEventFilter(&listFilter);

  for (QWidget* focus : {static_cast<QWidget*>(window.lstMokuji), static_cast<QWidget*>(window.chkFront)}) {
    SCOPED_TRACE(focus->objectName().toStdString());
    events.clear();
    listFilter.seen = 0;
    focus->setFocus();
    moves.PendingMove = 1;
    window.showMoveState();
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_EQ(events, QStringList{"cancel"});
    EXPECT_EQ(listFilter.seen, 0);
    EXPECT_EQ(window.windowTitle(), kWindowTitle);
    // The move is over: Esc is the list's again.
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_EQ(events, QStringList{"cancel"});
    EXPECT_EQ(listFilter.seen, focus == window.lstMokuji ? 1 : 0);
  }
  window.lstMokuji->removeEventFilter(&listFilter);
}

}  // namespace
