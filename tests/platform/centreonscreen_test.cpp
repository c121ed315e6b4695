#include "centreonscreen.h"
#include "twips.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sizes of 1024 × 768 pixels, the screen the wizard was laid out for.
constexpr double kScreenWidth = 15360;
constexpr double kScreenHeight = 11520;

struct PlaceCase {
  const char* what;
  QSizeF screen;
  QSizeF outer;
  QPoint twips;
  QPoint pixels;
};

void PrintTo(const PlaceCase& place, std::ostream* os) {
  *os << place.what;
}

class CentredWindowPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(CentredWindowPlaceTest, GivesTheOuterTopLeftInTwipsAndPixels) {
  const PlaceCase& c = GetParam();
  const WindowPlace place = centredWindowPlace(c.screen, c.outer);
  EXPECT_EQ(place.twips.x(), c.twips.x()) << "Left";
  EXPECT_EQ(place.twips.y(), c.twips.y()) << "Top";
  EXPECT_EQ(place.pixels.x(), c.pixels.x()) << "left in pixels";
  EXPECT_EQ(place.pixels.y(), c.pixels.y()) << "top in pixels";
}

INSTANTIATE_TEST_SUITE_P(
    CentreOnScreen, CentredWindowPlaceTest,
    ::testing::Values(
        PlaceCase{"TheStartWizard", {kScreenWidth, kScreenHeight}, {6510, 3750}, {4425, 3885}, {295, 259}},
        // Halving the differences instead would give 4424 and 4462.
        PlaceCase{"OddSizesHalvedEachOnItsOwn", {kScreenWidth, kScreenHeight}, {6511, 2595}, {4425, 4463}, {295, 298}},
        PlaceCase{"WindowLargerThanTheScreen", {kScreenWidth, kScreenHeight}, {16000, 12000}, {-320, -240}, {-21, -16}},
        // 3.5 rounds up to 4 and halves to 2; cutting off the fraction would
        // give 3 and halve to 1. 2.6 rounds to 3 and halves to 1.
        PlaceCase{"FractionsRoundedBeforeHalving", {kScreenWidth, kScreenHeight}, {3.5, 2.6}, {7678, 5759}, {512, 384}},
        // 15361.5 rounds to the even 15362; 11520.5 to the even 11520.
        PlaceCase{"ScreenSizeWithAHalf", {15361.5, 11520.5}, {6510, 3750}, {4426, 3885}, {295, 259}},
        PlaceCase{"WindowOfNoSize", {kScreenWidth, kScreenHeight}, {0, 0}, {7680, 5760}, {512, 384}}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.what); });

TEST(CentreOnScreen, RoundsSizesHalfToEven) {
  const struct {
    double value;
    int rounded;
  } cases[] = {{2.5, 2}, {3.5, 4}, {0.5, 0}, {2.4999, 2}, {2.5001, 3}, {-2.5, -2}, {-3.5, -4}};
  for (const auto& c : cases) EXPECT_EQ(roundHalfEven(c.value), c.rounded) << c.value;
}

QRect primaryScreenRect() {
  return QGuiApplication::primaryScreen()->geometry();
}

QSizeF inTwips(QSize pixels) {
  return QSizeF(pixelsToTwips(pixels.width()), pixelsToTwips(pixels.height()));
}

TEST(CentreOnScreen, MovesAHiddenWindowWithoutShowingIt) {
  QWidget window;
  window.resize(333, 173);  // odd sizes in both directions
  CentreOnScreen(&window);

  const QRect screen = primaryScreenRect();
  const QPoint expected =
      screen.topLeft() + centredWindowPlace(inTwips(screen.size()), inTwips(QSize(333, 173))).pixels;
  EXPECT_EQ(text(window.pos()), text(expected));
  EXPECT_EQ(text(window.size()), "333x173");
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(window.testAttribute(Qt::WA_WState_Created)) << "no native window made for it";
  // The window's centre is the screen's, give or take the rounding.
  EXPECT_LE(std::abs(window.geometry().center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(window.geometry().center().y() - screen.center().y()), 1);

  CentreOnScreen(nullptr);  // promised to do nothing
}

// The offscreen platform, like a window manager that cannot be asked
// beforehand, gives a window its frame only as it is shown: the window is
// centred again by its real outer size then.
TEST(CentreOnScreen, AWindowCentredBeforeItsFrameIsKnownIsCentredByItWhenShown) {
  QWidget window;
  window.resize(301, 201);
  CentreOnScreen(&window);
  const QPoint before = window.pos();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QCoreApplication::processEvents();

  const QRect outer = window.frameGeometry();
  ASSERT_NE(outer.size(), window.size()) << "the platform gave no frame";
  const QRect screen = primaryScreenRect();
  EXPECT_EQ(text(outer.topLeft()),
            text(screen.topLeft() + centredWindowPlace(inTwips(screen.size()), inTwips(outer.size())).pixels));
  EXPECT_NE(text(outer.topLeft()), text(before));
  EXPECT_EQ(text(window.size()), "301x201");

  // Once shown and placed, a move is the user's and stays.
  window.move(10, 10);
  QCoreApplication::processEvents();
  EXPECT_EQ(text(window.pos()), "10,10");
}

TEST(CentreOnScreen, PlacesAShownWindowByItsOuterSizeWithoutActivatingIt) {
  QWidget other;
  other.show();
  other.activateWindow();
  QWidget window;
  window.setWindowTitle(QStringLiteral("カルネア"));
  window.resize(300, 200);
  window.show();
  window.move(0, 0);
  other.activateWindow();
  QCoreApplication::processEvents();
  QWidget* const activeBefore = QApplication::activeWindow();

  CentreOnScreen(&window);
  QCoreApplication::processEvents();

  const QRect screen = primaryScreenRect();
  // The offscreen platform frames a shown window with 2 pixels a side, so
  // this tells the outer size from the inner one.
  const QRect outer = window.frameGeometry();
  const QPoint expected = screen.topLeft() + centredWindowPlace(inTwips(screen.size()), inTwips(outer.size())).pixels;
  EXPECT_EQ(text(outer.topLeft()), text(expected));
  EXPECT_EQ(text(window.size()), "300x200");
  EXPECT_EQ(QApplication::activeWindow(), activeBefore);
}

}  // namespace
