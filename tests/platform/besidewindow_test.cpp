#include "besidewindow.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

// A screen of 1024 × 768 with a panel of 40 along its top, and an anchor of
// 200 × 300.
const QRect kScreen(0, 40, 1024, 728);

TEST(BesidePlace, LeftWhenItFitsThereElseRightTopAlignedAndKeptOnTheScreen) {
  const struct {
    const char* what;
    QSize dialog;
    QRect anchor;
    QRect place;  // empty: no room
  } cases[] = {
      {"left", {150, 200}, {400, 100, 200, 300}, {250, 100, 150, 200}},
      {"left, touching the screen's edge", {150, 200}, {150, 100, 200, 300}, {0, 100, 150, 200}},
      {"one pixel short on the left: right", {150, 200}, {149, 100, 200, 300}, {349, 100, 150, 200}},
      {"right, touching the screen's edge", {150, 200}, {100, 100, 774, 300}, {874, 100, 150, 200}},
      {"one pixel short on either side", {150, 200}, {149, 100, 726, 300}, {}},
      {"an anchor wider than the screen", {150, 200}, {-10, 100, 1100, 300}, {}},
      // The anchor's top is kept where the screen allows.
      {"above the free area: moved down", {150, 200}, {400, 10, 200, 300}, {250, 40, 150, 200}},
      {"over the foot of the screen: moved up", {150, 200}, {400, 700, 200, 300}, {250, 568, 150, 200}},
      {"exactly down to the foot", {150, 200}, {400, 568, 200, 300}, {250, 568, 150, 200}},
      {"taller than the free area: the top on the screen's", {150, 800}, {400, 100, 200, 300}, {250, 40, 150, 800}},
      // Only the side's own room counts: an anchor partly off the screen
      // still has the dialog beside it on the screen.
      {"anchor hanging off the left edge", {150, 200}, {-50, 100, 200, 300}, {150, 100, 150, 200}},
      {"anchor hanging off the right edge", {150, 200}, {900, 100, 200, 300}, {750, 100, 150, 200}},
      {"anchor wholly right of the screen", {150, 200}, {1200, 100, 200, 300}, {}},
      {"a dialog of no size", {0, 0}, {400, 100, 200, 300}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text(besidePlace(c.dialog, c.anchor, kScreen)), text(c.place)) << c.what;
  }
  // On a second screen to the right of the first, by its own edges.
  const QRect second(1024, 0, 800, 600);
  EXPECT_EQ(text(besidePlace({150, 200}, {1100, 50, 200, 300}, second)), text(QRect(1300, 50, 150, 200)));
  EXPECT_EQ(text(besidePlace({150, 200}, {1200, 50, 200, 300}, second)), text(QRect(1050, 50, 150, 200)));
}

// The offscreen platform frames a shown window with a few pixels a side; a
// dialog not shown yet has no frame there, and is placed again by its real
// one as it shows.
class PlaceBesideWindowTest : public ::testing::Test {
protected:
  QWidget anchor;
  QWidget dialog;
  QRect screen;

  void SetUp() override {
    screen = QGuiApplication::primaryScreen()->availableGeometry();
    anchor.resize(200, 300);
    dialog.resize(150, 100);
    dialog.move(7, 9);
  }

  void showAnchorAt(int left) {
    anchor.move(left, screen.top() + 100);
    anchor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor));
    QCoreApplication::processEvents();
  }

  void showDialog() {
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QCoreApplication::processEvents();
  }
};

TEST_F(PlaceBesideWindowTest, PutsTheDialogsFrameAgainstTheAnchorsFrame) {
  showAnchorAt(screen.left() + 400);
  ASSERT_TRUE(PlaceBesideWindow(&dialog, &anchor));
  EXPECT_FALSE(dialog.isVisible());
  showDialog();
  const QRect outer = dialog.frameGeometry();
  const QRect anchorOuter = anchor.frameGeometry();
  ASSERT_NE(outer.size(), dialog.size()) << "the platform gave no frame";
  EXPECT_EQ(outer.right() + 1, anchorOuter.left());
  EXPECT_EQ(outer.top(), anchorOuter.top());
  EXPECT_EQ(text(dialog.size()), "150x100");
}

TEST_F(PlaceBesideWindowTest, GoesRightWhenTheLeftHasNoRoom) {
  showAnchorAt(screen.left() + 10);
  // A control inside the anchor stands for its window.
  auto* inside = new QWidget(&anchor);
  ASSERT_TRUE(PlaceBesideWindow(&dialog, inside));
  showDialog();
  EXPECT_EQ(dialog.frameGeometry().left(), anchor.frameGeometry().right() + 1);
  EXPECT_EQ(dialog.frameGeometry().top(), anchor.frameGeometry().top());
}

TEST_F(PlaceBesideWindowTest, LeavesTheDialogAloneWithoutRoomOrAShownAnchor) {
  EXPECT_FALSE(PlaceBesideWindow(&dialog, nullptr));
  EXPECT_FALSE(PlaceBesideWindow(&dialog, &anchor)) << "anchor not shown";
  EXPECT_FALSE(PlaceBesideWindow(nullptr, &anchor));
  anchor.resize(screen.width() - 100, 300);
  showAnchorAt(screen.left() + 50);
  EXPECT_FALSE(PlaceBesideWindow(&dialog, &anchor)) << "no room on either side";
  EXPECT_EQ(text(dialog.geometry()), "7,9 150x100");
}

}  // namespace
