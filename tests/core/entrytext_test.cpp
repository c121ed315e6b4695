#include "entrytext.h"
#include "outlinelist.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

TEST(EntryText, BuildAndParse) {
  struct Case {
    int level;
    QString name;
    QString entryText;
    int parsedLevel;  // what the entry text reads back as
    QString parsedName;
  } cases[] = {
      {0, QStringLiteral("序論"), QStringLiteral("序論"), 0, QStringLiteral("序論")},
      {2, QStringLiteral("第2節"), QStringLiteral("……第2節"), 2, QStringLiteral("第2節")},
      {-3, QStringLiteral("負"), QStringLiteral("負"), 0, QStringLiteral("負")},
      // a leading mark of the name reads back one level deeper
      {0, QStringLiteral("…補遺"), QStringLiteral("…補遺"), 1, QStringLiteral("補遺")},
      // a mark inside or at the end of the name stays in the name
      {1, QStringLiteral("結論…"), QStringLiteral("…結論…"), 1, QStringLiteral("結論…")},
      {1, QStringLiteral("a…b"), QStringLiteral("…a…b"), 1, QStringLiteral("a…b")},
      // marks only: the empty name
      {3, QString(), QStringLiteral("………"), 3, QString()},
      {0, QString(), QString(), 0, QString()},
      // the name is used as typed
      {1, QStringLiteral(" 　x "), QStringLiteral("… 　x "), 1, QStringLiteral(" 　x ")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildEntryText(c.level, c.name), c.entryText) << c.name.toStdString();
    const EntryTextParts parts = ParseEntryText(c.entryText);
    EXPECT_EQ(parts.level, c.parsedLevel) << c.entryText.toStdString();
    EXPECT_EQ(parts.name, c.parsedName) << c.entryText.toStdString();
  }
  // The mark is U+2026, two bytes 81 63 in the files.
  EXPECT_EQ(BuildEntryText(1, u"A"), QString::fromUtf8("\xE2\x80\xA6"
                                                       "A"));
}

TEST(EntryText, UsedIsAnExactWholeTextMatch) {
  const MemoryOutline outline(
      {QStringLiteral("序論"), QStringLiteral("…方法"), QStringLiteral("Introduction"), QStringLiteral("ＡＢ")});
  struct Case {
    QString text;
    bool used;
  } cases[] = {
      {QStringLiteral("序論"), true},
      {QStringLiteral("…序論"), false},  // same name, other level
      {QStringLiteral("…方法"), true},   // the entry itself counts
      {QStringLiteral("方法"), false},
      {QStringLiteral("……方法"), false},
      {QStringLiteral("introduction"), false},  // case counts
      {QStringLiteral("AB"), false},            // width counts
      {QStringLiteral("序論 "), false},         // no trimming
      {QString(), true},                        // the empty text is always used
  };
  for (const Case& c : cases) EXPECT_EQ(IsEntryTextUsed(outline, c.text), c.used) << c.text.toStdString();
  EXPECT_TRUE(IsEntryTextUsed(MemoryOutline(), QString()));
  EXPECT_FALSE(IsEntryTextUsed(MemoryOutline(), u"x"));
}

TEST(EntryText, FindIgnoringCaseFoldsLettersOfBothWidthsButNotWidth) {
  const MemoryOutline outline({QStringLiteral("序論"), QStringLiteral("Introduction"), QStringLiteral("…ＡＢ"),
                               QStringLiteral("Introduction")});
  struct Case {
    QString text;
    int except;
    int found;
  } cases[] = {
      {QStringLiteral("INTRODUCTION"), -1, 1},
      {QStringLiteral("introduction"), 1, 3},   // the same text again further down
      {QStringLiteral("Introduction"), -1, 1},  // an exact match counts too
      {QStringLiteral("…ａｂ"), -1, 2},
      {QStringLiteral("…ａｂ"), 2, -1},  // the entry itself is left out
      {QStringLiteral("…AB"), -1, -1},   // width counts: two files on Windows too
      {QStringLiteral("ＡＢ"), -1, -1},  // the level counts
      {QStringLiteral("序論 "), -1, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindEntryTextIgnoringCase(outline, c.text, c.except), c.found) << c.text.toStdString();
  EXPECT_EQ(FindEntryTextIgnoringCase(MemoryOutline(), u"x"), -1);
}

}  // namespace
