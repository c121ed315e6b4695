/*
 * Checks the settings helpers against fixed tables of inputs: reading a typed font size, counting
 * characters, and mapping stored 32-bit colour values to palette parts. Each table row is checked
 * on its own, and its input goes into the failure message so that a failing row names itself.
 */
#include "appearance.h"
#include "systemcolours.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(Appearance, FontSizeAnswers) {
  struct Case {
    const char* answer;
    std::optional<int> size;
  } cases[] = {
      {"12", 12},    {"12.5", 12},     {"13.5", 14},       {" 10 ", 10},    {"11.49", 11}, {"", {}},    {"大きく", {}},
      {"40000", {}}, {"32767", 32767}, {"-32768", -32768}, {"32767.5", {}}, {"1e2", 100},  {"nan", {}}, {"12pt", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(FontSizeFromAnswer(QString::fromUtf8(c.answer)), c.size) << c.answer;
}

// The count is in UTF-16 code units, so a CR LF pair counts as two and an emoji outside the BMP
// counts as two, being a surrogate pair.
TEST(Appearance, CountIsUtf16Units) {
  EXPECT_EQ(CharacterCount(QString()), 0);
  EXPECT_EQ(CharacterCount(QStringLiteral("a\r\nb")), 4);
  EXPECT_EQ(CharacterCount(QStringLiteral("日本語ｶﾅ ")), 6);
  EXPECT_EQ(CharacterCount(QStringLiteral("😀")), 2);
}

TEST(SystemColours, EachIndexTakesThePaletteColourOfTheSamePart) {
  using P = QPalette;
  struct Case {
    int n;
    P::ColorGroup group;
    P::ColorRole role;
  } cases[] = {
      {0, P::Active, P::Midlight},
      {1, P::Active, P::Dark},
      {2, P::Active, P::Highlight},
      {3, P::Active, P::Mid},
      {4, P::Active, P::Window},
      {5, P::Active, P::Base},
      {6, P::Active, P::Shadow},
      {7, P::Active, P::WindowText},
      {8, P::Active, P::Text},
      {9, P::Active, P::HighlightedText},
      {10, P::Active, P::Window},
      {11, P::Active, P::Window},
      {12, P::Active, P::Mid},
      {13, P::Active, P::Highlight},
      {14, P::Active, P::HighlightedText},
      {15, P::Active, P::Button},
      {16, P::Active, P::Dark},
      {17, P::Disabled, P::Text},
      {18, P::Active, P::ButtonText},
      {19, P::Inactive, P::WindowText},
      {20, P::Active, P::Light},
      {21, P::Active, P::Shadow},
      {22, P::Active, P::Midlight},
      {23, P::Active, P::ToolTipText},
      {24, P::Active, P::ToolTipBase},
      {26, P::Active, P::Link},
      {27, P::Active, P::Highlight},
      {28, P::Active, P::Mid},
      {29, P::Active, P::Highlight},
      {30, P::Active, P::Window},
  };
  for (const Case& c : cases) {
    // The value is built in unsigned arithmetic and then converted, so the top bit marks the
    // system form: n = 26 gives the bit pattern 0x8000001A, a negative qint32.
    const qint32 value = qint32(0x80000000u + quint32(c.n));
    EXPECT_EQ(systemColour(value), (SystemColour{c.group, c.role})) << c.n;
    EXPECT_TRUE(isColourValue(value)) << c.n;
  }
  EXPECT_EQ(systemColour(kSystemWindowBackground), (SystemColour{P::Active, P::Base}));
  EXPECT_EQ(systemColour(kSystemWindowText), (SystemColour{P::Active, P::Text}));
}

// A top-bit value is a colour just when the table holds its index. Plain values up to 0x00FFFFFF
// are colours, and a value with any other high byte is refused.
TEST(SystemColours, ColourValuesThatNameNoColour) {
  struct Case {
    qint32 value;
    bool system, colour;
  } cases[] = {
      {0, false, true},
      {0x00FFFFFF, false, true},
      {0x01000000, false, false},
      {16777471, false, false},  // 0x010000FF: a stray byte above blue
      {std::numeric_limits<qint32>::max(), false, false},
      {-1, false, false},                  // 0xFFFFFFFF
      {qint32(0x80000019), false, false},  // 25: the table has none
      {qint32(0x8000001F), false, false},  // 31, past the last
      {qint32(0x800000C8), false, false},  // 200
      {qint32(0x80000000), true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(systemColour(c.value).has_value(), c.system) << c.value;
    EXPECT_EQ(isColourValue(c.value), c.colour) << c.value;
  }
}

}  // namespace
