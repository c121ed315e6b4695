/*
 * Tests the text forms of the counting options: the names of the kinsoku and half-width modes, the
 * grid form such as "40x30", and the hang number. Each Parse function returns std::nullopt for any
 * text other than what the matching Name function writes, so a stored setting either reads back as
 * itself or is refused.
 */
#include "countoptions.h"

#include <gtest/gtest.h>

namespace {

using Kinsoku = ManuscriptOptions::Kinsoku;
using HalfWidth = ManuscriptOptions::HalfWidth;

// The names are stored in settings files and printed in carnea-count's JSON:
// they must stay as they are and read back as what they name.
TEST(CountOptions, NamesReadBackAsWhatTheyName) {
  EXPECT_EQ(KinsokuName(Kinsoku::Weak), u"weak");
  EXPECT_EQ(KinsokuName(Kinsoku::Strong), u"strong");
  EXPECT_EQ(HalfWidthName(HalfWidth::One), u"one");
  EXPECT_EQ(HalfWidthName(HalfWidth::Pair), u"pair");
  EXPECT_EQ(GridName({40, 30}), u"40x30");
  for (const Kinsoku k : {Kinsoku::Weak, Kinsoku::Strong}) EXPECT_EQ(ParseKinsoku(KinsokuName(k)), k);
  for (const HalfWidth h : {HalfWidth::One, HalfWidth::Pair}) EXPECT_EQ(ParseHalfWidth(HalfWidthName(h)), h);
  // The grid round trip covers both ends of the range: 1 and 1000 each parse back, and GridName
  // writes no padding.
  for (const ManuscriptGrid g : {ManuscriptGrid{1, 1}, ManuscriptGrid{20, 20}, ManuscriptGrid{1000, 7}})
    EXPECT_EQ(ParseGrid(GridName(g)), g);
}

// Each number in a grid must be from 1 to 1000. Leading zeros are accepted ("0020x01" is 20x1). A
// sign, a space, a capital X, a missing side, a third part, an overflowing number or non-ASCII
// digits each give nullopt.
TEST(CountOptions, GridsWithinTheLimitsOnly) {
  struct Case {
    const char* text;
    std::optional<ManuscriptGrid> grid;
  } cases[] = {
      {"20x20", ManuscriptGrid{20, 20}},
      {"1x1000", ManuscriptGrid{1, 1000}},
      {"0020x01", ManuscriptGrid{20, 1}},
      {"0x20", std::nullopt},
      {"20x1001", std::nullopt},
      {"99999999999x1", std::nullopt},
      {"20", std::nullopt},
      {"x20", std::nullopt},
      {"20x", std::nullopt},
      {"20x20x2", std::nullopt},
      {"+20x20", std::nullopt},
      {" 20x20", std::nullopt},
      {"20X20", std::nullopt},                        // the caller folds the case
      {"\xEF\xBC\x92\xEF\xBC\x90x20", std::nullopt},  // full-width digits
  };
  for (const Case& c : cases) EXPECT_EQ(ParseGrid(QString::fromUtf8(c.text)), c.grid) << c.text;
}

TEST(CountOptions, NamesAndHangAsWrittenOnly) {
  EXPECT_EQ(ParseKinsoku(u"weak"), Kinsoku::Weak);
  EXPECT_EQ(ParseHalfWidth(u"one"), HalfWidth::One);
  for (const char16_t* name : {u"", u"Strong", u"none", u"strong "}) EXPECT_EQ(ParseKinsoku(name), std::nullopt);
  for (const char16_t* name : {u"", u"Pair", u"two"}) EXPECT_EQ(ParseHalfWidth(name), std::nullopt);
  for (int hang = 0; hang <= ManuscriptOptions::kMaxHang; ++hang) EXPECT_EQ(ParseHang(QString::number(hang)), hang);
  // Hang is stricter than a grid: "01" is refused, where "0020" is accepted in a grid. "3" is past
  // kMaxHang, so the loop above accepts only 0 to 2.
  for (const char16_t* text : {u"", u"3", u"-1", u"01", u"\uFF11"}) EXPECT_EQ(ParseHang(text), std::nullopt);
}

}  // namespace
