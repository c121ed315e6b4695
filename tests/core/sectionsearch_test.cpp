// The search of every section, and the lines its matches are shown with.

#include "sectionsearch.h"

#include "documenttest.h"
#include "textmatcher.h"

#include <QDir>

#include <gtest/gtest.h>

#include <atomic>

namespace {

QString units(const char16_t* text) {
  return QStringView(text).toString();
}

const SearchOptions kPlain{};

TEST(MatchLines, EveryKindOfLineBreak) {
  const QString text = QStringLiteral("ab\r\nxa\rya\nza\r\n\r\nqqa");
  const QList<LineMatch> lines = matchLines(text, TextMatcher(QStringLiteral("a"), {}).findAll(text));
  struct Expected {
    int line;
    const char* lineText;
    qsizetype inLine;
  } expected[] = {{1, "ab", 0}, {2, "xa", 1}, {3, "ya", 1}, {4, "za", 1}, {6, "qqa", 2}};
  ASSERT_EQ(lines.size(), std::size(expected));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].line, expected[i].line) << i;
    EXPECT_EQ(lines[i].lineText, QString::fromUtf8(expected[i].lineText)) << i;
    EXPECT_EQ(lines[i].inLine, (TextRange{expected[i].inLine, 1})) << i;
    EXPECT_EQ(text.mid(lines[i].inText.start, 1), QStringLiteral("a")) << i;
  }
  // A match over a line break is shown up to the end of its first line.
  const QList<LineMatch> across =
      matchLines(text, TextMatcher(QStringLiteral("b\\r\\nx"), {false, false, true}).findAll(text));
  ASSERT_EQ(across.size(), 1);
  EXPECT_EQ(across[0].inLine, (TextRange{1, 1}));
}

// Each match holds a piece of its line, not all of it: 3,200 matches in a
// paragraph of 32,000 characters would otherwise hold 204.8 MB.
TEST(MatchLines, LongLinesAreCutAroundEachMatch) {
  QString line;
  for (int i = 0; i < 3200; ++i) line += QStringLiteral("猫") + QString(9, QChar(u'あ' + i % 9));
  const QString text = QStringLiteral("前の行\r\n") + line + QStringLiteral("\r\n後");
  const QList<TextRange> found = TextMatcher(QStringLiteral("猫"), kPlain).findAll(text);
  ASSERT_EQ(found.size(), 3200);
  const QList<LineMatch> lines = matchLines(text, found);
  ASSERT_EQ(lines.size(), 3200);
  qsizetype bytes = 0;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const LineMatch& lm = lines[i];
    bytes += lm.lineText.size() * qsizetype(sizeof(QChar));
    ASSERT_EQ(lm.line, 2) << i;
    ASSERT_EQ(lm.inText, found[i]) << i;
    ASSERT_EQ(lm.lineText.mid(lm.inLine.start, lm.inLine.length), QStringLiteral("猫")) << i;
  }
  EXPECT_LT(bytes, 5'000'000);
  EXPECT_EQ(lines.first().lineText, QStringLiteral("猫") + line.mid(1, 40) + QStringLiteral("…"));
  EXPECT_EQ(lines[1].lineText, line.left(51) + QStringLiteral("…"));  // the line's start is near
  EXPECT_EQ(lines[1].inLine, (TextRange{10, 1}));
  EXPECT_EQ(lines[5].lineText, QStringLiteral("…") + line.mid(10, 81) + QStringLiteral("…"));
  EXPECT_EQ(lines[5].inLine, (TextRange{41, 1}));
  EXPECT_EQ(lines.last().lineText, QStringLiteral("…") + line.right(50));
}

// A cut never splits a surrogate pair or parts a character from the
// selector of its kept code: the piece is then a unit shorter.
TEST(MatchLines, ACutKeepsCharactersWhole) {
  const QString a39(39, u'あ'), a38(38, u'あ'), cat = QStringLiteral("猫");
  struct Case {
    QString text;  // where 猫 is found
    QString lineText;
    TextRange inLine;
  } cases[] = {
      {QStringLiteral("😀") + a39 + cat, QStringLiteral("…") + a39 + cat, {40, 1}},
      {QStringLiteral("x😀") + a38 + cat, QStringLiteral("…😀") + a38 + cat, {41, 1}},
      {units(u"髙\uFE00") + a39 + cat, QStringLiteral("…") + a39 + cat, {40, 1}},
      {cat + a39 + units(u"髙\uFE00x"), cat + a39 + QStringLiteral("…"), {0, 1}},
      {cat + a39 + QStringLiteral("xy"), cat + a39 + QStringLiteral("x…"), {0, 1}},
  };
  for (const Case& c : cases) {
    const QList<LineMatch> lines = matchLines(c.text, TextMatcher(cat, kPlain).findAll(c.text));
    ASSERT_EQ(lines.size(), 1) << c.text.toStdString();
    EXPECT_EQ(lines[0].lineText, c.lineText) << c.text.toStdString();
    EXPECT_EQ(lines[0].inLine, c.inLine) << c.text.toStdString();
  }
}

TEST_F(DocumentSearch, AcrossSectionsInOutlineOrderWithProblemsReported) {
  section("第1章", "猫がいる。\r\nまた猫。");
  section("…第1節", "犬だけ");
  section("…第2節", "ファイルの猫");  // edited: the editor's text counts, not this
  writeFileBytes(doc.filePath("壊れた章"), fromHex("05 00 94 4C 81 20 41"));  // 猫, a broken pair, A
  ASSERT_TRUE(QDir(doc.folder).mkdir("フォルダ"));                            // cannot be read as a section
  const QString before = snapshot();

  QList<SectionMatches> found;
  const SearchSummary summary = SearchSections(
      document({"第1章", "…第1節", "壊れた章", "フォルダ", "…第2節", "第1章", "ない章"}, "…第2節", "編集中の猫と猫"),
      TextMatcher(QStringLiteral("猫"), {}), [&](SectionMatches&& s) { found << std::move(s); });

  ASSERT_EQ(found.size(), 5);
  EXPECT_EQ(found[0].entryText, "第1章");
  EXPECT_EQ(found[0].matches.size(), 2);
  EXPECT_EQ(found[0].matches[1].line, 2);
  EXPECT_EQ(found[0].matches[1].lineText, "また猫。");
  EXPECT_EQ(found[1].entryText, "壊れた章");  // damaged: searched all the same, and said so
  EXPECT_TRUE(found[1].damaged());
  EXPECT_EQ(found[1].matches.size(), 1);
  EXPECT_EQ(found[2].entryText, "フォルダ");
  EXPECT_TRUE(found[2].unreadable());
  EXPECT_EQ(found[2].status.failure, FileFailure::NotAFile);
  EXPECT_EQ(found[3].entryText, "…第2節");
  EXPECT_EQ(found[3].entryIndex, 4);
  EXPECT_EQ(found[3].matches.size(), 2);  // the repeated 第1章 is searched once
  EXPECT_EQ(found[4].status.failure, FileFailure::Missing);
  EXPECT_EQ(summary.sections, 3);
  EXPECT_EQ(summary.matches, 5);
  EXPECT_EQ(summary.problems, 3);
  EXPECT_EQ(snapshot(), before);  // searching never writes
}

TEST_F(DocumentSearch, CancelStopsBetweenSections) {
  section("a", "x");
  section("b", "x");
  std::atomic_bool cancel{false};
  QStringList seen;
  const SearchSummary summary = SearchSections(
      document({"a", "b"}), TextMatcher(QStringLiteral("x"), {}),
      [&](SectionMatches&& s) {
        seen << s.entryText;
        cancel = true;
      },
      &cancel);
  EXPECT_EQ(seen, QStringList{"a"});
  EXPECT_TRUE(summary.cancelled);
}

}  // namespace
