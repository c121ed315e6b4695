/*
 * Tests twipsToPixels at 15 twips a pixel, and roundHalfEven beneath it. Halves go to the even
 * neighbour, results clamp to ±kPixelLimit or to the int range, and NaN gives 0.
 */
#include "twips.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// 7.5 twips is 0.5 px and rounds to 0, while 22.5 twips is 1.5 px and rounds to 2.
TEST(Twips, PixelsRoundHalfToEvenAndSaturate) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double twips;
    int pixels;
  } cases[] = {
      {0, 0},
      {15, 1},
      {-15, -1},
      {7.5, 0},  // half a pixel: to the even neighbour
      {22.5, 2},
      {-22.5, -2},
      {37.4, 2},
      {15.0 * kPixelLimit, kPixelLimit},
      {15.0 * kPixelLimit + 15, kPixelLimit},
      {-15.0 * kPixelLimit - 15, -kPixelLimit},
      {1e9, kPixelLimit},
      {3e38, kPixelLimit},
      {-3e38, -kPixelLimit},
      {std::numeric_limits<double>::max(), kPixelLimit},
      {std::numeric_limits<double>::lowest(), -kPixelLimit},
      {inf, kPixelLimit},
      {-inf, -kPixelLimit},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(twipsToPixels(c.twips), c.pixels) << c.twips;
}

// 2147483646.5 lies halfway between two ints and rounds to the even one, while 2147483648.0 lies
// past INT_MAX and clamps instead of overflowing.
TEST(Twips, RoundingSaturatesAtTheEdgesOfInt) {
  struct Case {
    double value;
    int rounded;
  } cases[] = {
      {2147483646.5, 2147483646},  // half: even neighbour, still inside
      {2147483647.0, INT_MAX},
      {2147483648.0, INT_MAX},
      {-2147483648.0, INT_MIN},
      {-2147483649.0, INT_MIN},
      {1e300, INT_MAX},
      {-std::numeric_limits<double>::infinity(), INT_MIN},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(roundHalfEven(c.value), c.rounded) << c.value;
}

}  // namespace
