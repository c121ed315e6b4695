#include "screenplace.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenPlace, OnlyWindowsOutOfSightMove) {
  const QList<QRect> one{QRect(0, 0, 1280, 800)};
  const QList<QRect> two{QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080)};
  struct Case {
    QRect frame;
    QList<QRect> screens;
    QPoint place;
  } cases[] = {
      {QRect(100, 100, 300, 200), one, QPoint(100, 100)},    // on screen
      {QRect(1200, 700, 300, 200), one, QPoint(1200, 700)},  // partly on screen: kept
      {QRect(3000, 100, 300, 200), one, QPoint(980, 100)},   // off to the right
      {QRect(-900, -900, 300, 200), one, QPoint(0, 0)},      // off above and left
      {QRect(2000, 300, 300, 200), two, QPoint(2000, 300)},  // on the second screen
      {QRect(3400, 300, 300, 200), two, QPoint(2900, 300)},  // beyond the second screen
      {QRect(5000, 100, 4000, 3000), one, QPoint(0, 0)},     // larger than the screen
      {QRect(3000, 100, 300, 200), {}, QPoint(3000, 100)},   // no screen known
  };
  for (const Case& c : cases)
    EXPECT_EQ(placeOnScreens(c.frame, c.screens), c.place) << c.frame.x() << "," << c.frame.y();
}

}  // namespace
