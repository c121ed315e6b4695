#pragma once

#include <QPoint>
#include <QRect>

#include <climits>
#include <cmath>

// Places and sizes of windows and controls are kept in twips (1/1440 inch);
// where they meet the window system they are converted at a fixed 15 twips
// per pixel.
inline constexpr int kTwipsPerPixel = 15;

// The farthest from 0 a converted pixel value goes: Qt's own largest widget
// size. Sums and differences of a few such values, as rectangles make of a
// place and a size, stay well inside int.
inline constexpr int kPixelLimit = (1 << 24) - 1;

// Rounds to the nearest whole number, an exact half to the even neighbour.
// Values beyond int saturate at INT_MIN or INT_MAX and NaN gives 0, since
// converting them as they are is undefined.
inline int roundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::nearbyint(value);
  if (rounded <= double(INT_MIN)) return INT_MIN;
  if (rounded >= double(INT_MAX)) return INT_MAX;
  return static_cast<int>(rounded);
}

// Never beyond ±kPixelLimit, whatever the twips (also infinite), and 0 for
// NaN: what comes in may have been read from a file.
inline int twipsToPixels(double twips) {
  const int pixels = roundHalfEven(twips / kTwipsPerPixel);
  return pixels < -kPixelLimit ? -kPixelLimit : pixels > kPixelLimit ? kPixelLimit : pixels;
}
inline int pixelsToTwips(int pixels) {
  return pixels * kTwipsPerPixel;
}

// A design place, or place and size, in twips as pixels; each value is
// converted on its own.
inline QPoint twipsPoint(int left, int top) {
  return {twipsToPixels(left), twipsToPixels(top)};
}
inline QRect twipsRect(int left, int top, int width, int height) {
  return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

// The place that centres a window on the screen, all in twips: each size is
// rounded and halved on its own (dropping the remainder) before the
// subtraction. A window larger than the screen gets a negative place.
inline QPoint centredPlace(double screenWidth, double screenHeight, double outerWidth, double outerHeight) {
  const int top = roundHalfEven(screenHeight) / 2 - roundHalfEven(outerHeight) / 2;
  const int left = roundHalfEven(screenWidth) / 2 - roundHalfEven(outerWidth) / 2;
  return {left, top};
}
