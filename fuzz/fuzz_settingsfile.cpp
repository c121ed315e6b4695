// The settings file reader against broken files and values beyond what a
// screen can show, and the writer's round trip.

#include "cp932.h"
#include "fuzzcheck.h"
#include "settingsfile.h"
#include "systemcolours.h"
#include "twips.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Values no parsed line would plausibly produce, to see which fields a parse
// left alone.
DisplaySettings sentinel() {
  DisplaySettings s;
  s.backColor = 123456789;
  s.textColor = -987654321;
  s.fontSize = 1.25f;
  s.mokujiLeft = -2.5f;
  s.mokujiTop = 3.75f;
  s.mokujiWidth = 4.5f;
  s.mokujiHeight = -5.25f;
  s.mainLeft = 6.125f;
  s.mainTop = -7.5f;
  s.mainWidth = 8.25f;
  s.mainHeight = 9.75f;
  return s;
}

const float* floats(const DisplaySettings& s) {
  static_assert(offsetof(DisplaySettings, mainHeight) - offsetof(DisplaySettings, fontSize) == 8 * sizeof(float));
  return &s.fontSize;
}

// Field i (0 to 10) in file order; both zeros count as one, since the file
// writes "0" for either.
bool sameField(const DisplaySettings& a, const DisplaySettings& b, int i) {
  if (i == 0) return a.backColor == b.backColor;
  if (i == 1) return a.textColor == b.textColor;
  return floats(a)[i - 2] == floats(b)[i - 2];
}

void checkParse(const QByteArray& bytes) {
  DisplaySettings parsed = sentinel();
  const int lines = ParseSettings(bytes, parsed);
  FUZZ_CHECK(lines >= 0 && lines <= kSettingsLineCount);
  for (int i = lines; i < kSettingsLineCount; ++i) FUZZ_CHECK(sameField(parsed, sentinel(), i));
  for (int i = 0; i < 9; ++i) FUZZ_CHECK(std::isfinite(floats(parsed)[i]));

  // Whatever was read must survive being stored and read again: the colours
  // exactly, the floats as their seven-digit text, since that is all the file
  // keeps of them. Storing the result again must then give the same bytes.
  const QByteArray stored = FormatSettings(parsed);
  FUZZ_CHECK(stored.endsWith("\r\n"));
  FUZZ_CHECK(stored.count("\r\n") == kSettingsLineCount);
  DisplaySettings reread;
  FUZZ_CHECK(ParseSettings(stored, reread) == kSettingsLineCount);
  FUZZ_CHECK(sameField(reread, parsed, 0) && sameField(reread, parsed, 1));
  for (int i = 0; i < 9; ++i)
    FUZZ_CHECK(FormatSettingsFloat(floats(reread)[i]) == FormatSettingsFloat(floats(parsed)[i]));
  FUZZ_CHECK(FormatSettings(reread) == stored);
}

// The desktops the range check is tried against, in twips: none at all, a
// few real ones, one beyond what a window system can address and one that
// is no number.
const DesktopSize kDesktops[] = {
    {0, 0},
    {800 * 15, 600 * 15},
    {(1920 + 2560) * 15, 1440 * 15},
    {65535 * 15, 65535 * 15},
    {1e12, 1e12},
    {std::numeric_limits<double>::quiet_NaN(), 1080 * 15},
};

// Whatever the file holds, what the reader accepts converts to pixels exactly
// (no saturation, nothing a rectangle's sums could overflow), sizes are at
// least a pixel and fit the desktop, and colours name a colour. What it
// accepts it also reads back from its own stored file.
void checkRange(const QByteArray& bytes, const DesktopSize& desktop) {
  DisplaySettings syntax = sentinel();
  const int parsed = ParseSettings(bytes, syntax);
  DisplaySettings s = sentinel();
  const int lines = ParseSettingsWithin(bytes, desktop, s);
  FUZZ_CHECK(lines >= 0 && lines <= parsed);
  for (int i = 0; i < kSettingsLineCount; ++i) FUZZ_CHECK(sameField(s, i < lines ? syntax : sentinel(), i));

  if (lines >= 1) FUZZ_CHECK(isColourValue(s.backColor));
  if (lines >= 2) FUZZ_CHECK(isColourValue(s.textColor));
  if (lines >= 3) FUZZ_CHECK(s.fontSize >= 1 && s.fontSize <= 32767);

  const int desktopWidth = twipsToPixels(std::min(desktop.width, kLargestDesktop.width));
  const int desktopHeight = twipsToPixels(std::min(desktop.height, kLargestDesktop.height));
  for (int i = 3; i < lines; ++i) {
    const double twips = floats(s)[i - 2];
    const int pixels = twipsToPixels(twips);
    FUZZ_CHECK(std::abs(pixels) < kPixelLimit / 4);
    FUZZ_CHECK(double(pixels) == std::nearbyint(twips / kTwipsPerPixel));
    const bool isSize = i == 5 || i == 6 || i == 9 || i == 10;
    const bool isWidth = i == 5 || i == 9;
    if (isSize) FUZZ_CHECK(pixels >= 1 && pixels <= (isWidth ? desktopWidth : desktopHeight));
  }

  DisplaySettings reread = sentinel();
  FUZZ_CHECK(ParseSettingsWithin(FormatSettings(s), desktop, reread) >= lines);
  for (int i = 0; i < lines; ++i) {
    if (i < 2)
      FUZZ_CHECK(sameField(reread, s, i));
    else
      FUZZ_CHECK(FormatSettingsFloat(floats(reread)[i - 2]) == FormatSettingsFloat(floats(s)[i - 2]));
  }
}

// Any float, through its text form and the reader, comes back as a float
// with the same text form.
void checkFloat(float value) {
  const QString text = FormatSettingsFloat(value);
  if (!std::isfinite(value)) {
    FUZZ_CHECK(text.isEmpty());
    return;
  }
  FUZZ_CHECK(!text.isEmpty());
  FUZZ_CHECK(!text.contains(u'e') && !text.contains(u'E'));
  FUZZ_CHECK(!text.contains(u'.') || !text.endsWith(u'0'));
  const Cp932Encoded file =
      Cp932::encode(QStringLiteral("背景色:0\r\n文字色:0\r\n文字幅:") + text + QStringLiteral("\r\n"));
  FUZZ_CHECK(file.ok());
  DisplaySettings s;
  FUZZ_CHECK(ParseSettings(file.bytes, s) == 3);
  FUZZ_CHECK(FormatSettingsFloat(s.fontSize) == text);
  if (value == 0) FUZZ_CHECK(text == u"0");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  checkParse(bytes);
  for (const DesktopSize& desktop : kDesktops) checkRange(bytes, desktop);
  for (size_t i = 0; i + 4 <= size && i < 64; i += 4) {
    float value;
    std::memcpy(&value, data + i, sizeof value);
    checkFloat(value);
  }
  return 0;
}
