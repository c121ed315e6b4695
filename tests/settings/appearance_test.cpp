#include "appearance.h"

#include <gtest/gtest.h>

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

TEST(Appearance, CountIsUtf16Units) {
  EXPECT_EQ(CharacterCount(QString()), 0);
  EXPECT_EQ(CharacterCount(QStringLiteral("a\r\nb")), 4);
  EXPECT_EQ(CharacterCount(QStringLiteral("日本語ｶﾅ ")), 6);
  EXPECT_EQ(CharacterCount(QStringLiteral("😀")), 2);
}

}  // namespace
