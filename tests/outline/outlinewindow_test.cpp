#include "outlinewindow.h"

#include "movevalues.h"
#include "scriptedprompts.h"
#include "testsupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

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
  window.select(1);
  // Ctrl+click would unselect in a plain item view; here it is a click on
  // the selected entry.
  click(1, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(window.selectedIndex(), 1);

  // Dragging over the entries switches once, to the entry under the release.
  QTest::mousePress(viewport(), Qt::LeftButton, {}, pointOf(0));
  QTest::mouseMove(viewport(), pointOf(2));
  QTest::mouseMove(viewport(), pointOf(3));
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, pointOf(3));
  EXPECT_EQ(window.selectedIndex(), 3);
  EXPECT_EQ(events, (QStringList{"switch 1", "switch 3"}));
}

// The edit request acts on the entry selected before the right click, so
// the press must not select; other buttons neither select nor request.
TEST_F(OutlineWindow, RightClickKeepsTheSelection) {
  showWith(kFive);
  recordHooks();
  struct Case {
    int pending;
    Qt::MouseButton button;
    int selected;
    QStringList events;
  } cases[] = {
      {0, Qt::RightButton, 1, {"edit 1"}}, {0, Qt::RightButton, -1, {"edit -1"}}, {1, Qt::RightButton, 1, {}},
      {1, Qt::RightButton, -1, {}},        {0, Qt::MiddleButton, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pending " << c.pending << ", button " << c.button << ", selected "
                                    << c.selected);
    moves.PendingMove = c.pending;
    window.select(c.selected);
    events.clear();
    click(3, c.button);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(window.selectedIndex(), c.selected);
  }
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
  EXPECT_EQ(window.selectedIndex(), 1);
  key(Qt::Key_Down);
  EXPECT_EQ(window.selectedIndex(), 2);
  moves.PendingMove = 1;
  click(4);
  EXPECT_EQ(window.selectedIndex(), 4);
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

}  // namespace
