#pragma once

#include <QPoint>

#include <cmath>

// Places and sizes of windows and controls are kept in twips (1/1440 inch);
// where they meet the window system they are converted at a fixed 15 twips
// per pixel.
inline constexpr int kTwipsPerPixel = 15;

// Rounds to the nearest whole number, an exact half to the even neighbour.
inline int roundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

inline int twipsToPixels(double twips) { return roundHalfEven(twips / kTwipsPerPixel); }
inline int pixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

// The place that centres a window on the screen, all in twips: each size is
// rounded and halved on its own (dropping the remainder) before the
// subtraction. A window larger than the screen gets a negative place.
inline QPoint centredPlace(double screenWidth, double screenHeight, double outerWidth, double outerHeight) {
  const int top = roundHalfEven(screenHeight) / 2 - roundHalfEven(outerHeight) / 2;
  const int left = roundHalfEven(screenWidth) / 2 - roundHalfEven(outerWidth) / 2;
  return {left, top};
}
