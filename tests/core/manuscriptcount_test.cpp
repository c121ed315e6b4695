/*
 * Tests the manuscript-paper count. CountManuscript lays one section's text on a grid of columns
 * by rows and reports visible characters, characters with white space, and grid lines.
 * CombineManuscriptCounts joins per-section counts in order, with page breaks rounding up to the
 * page. ManuscriptSheetsOf turns a line total into sheet figures. CountSectionFiles reads and
 * counts section files from a folder. The cases take the default grid as 20 columns by 20 rows: 21
 * あ take two lines, and a page break rounds to the next multiple of 20.
 */
#include "manuscriptcount.h"

#include "testsupport.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds long runs, so a line boundary falls exactly where a case needs it.
QString times(int n, const QString& s) {
  return s.repeated(n);
}

// Each builder changes one option and leaves the rest at their defaults.
ManuscriptOptions grid(int columns, int rows) {
  ManuscriptOptions o;
  o.columns = columns;
  o.rows = rows;
  return o;
}
// h is how many marks may hang past the last cell. By the cases, the default lets one 。 hang but
// not a second mark.
ManuscriptOptions hang(int h) {
  ManuscriptOptions o;
  o.hang = h;
  return o;
}
ManuscriptOptions strong() {
  ManuscriptOptions o;
  o.kinsoku = ManuscriptOptions::Kinsoku::Strong;
  return o;
}
ManuscriptOptions pairs() {
  ManuscriptOptions o;
  o.halfwidth = ManuscriptOptions::HalfWidth::Pair;
  return o;
}

struct Case {
  const char* what;
  QString text;
  ManuscriptOptions options;
  qint64 chars, charsAll, lines;
};

TEST(ManuscriptCount, CharactersAndGridLines) {
  const QString a = QStringLiteral("あ");
  const QString gaiji = QStringLiteral("※［＃「白＋樂」、第3水準1-88-69］");
  const Case cases[] = {
      // Grid lines fill cell by cell.
      {"20 chars fill one line", times(20, a), {}, 20, 20, 1},
      {"21 chars take two", times(21, a), {}, 21, 21, 2},
      {"wider grid", times(41, a), grid(40, 30), 41, 41, 2},
      // Hanging punctuation.
      {"one mark hangs", times(20, a) + "。", {}, 21, 21, 1},
      {"the second mark does not", times(20, a) + "。」", {}, 22, 22, 2},
      {"hang 2", times(20, a) + "。」", hang(2), 22, 22, 1},
      {"hang 0", times(20, a) + "。", hang(0), 21, 21, 2},
      {"half-width marks hang", times(20, a) + ",", {}, 21, 21, 1},
      {"no hanging for other characters", times(20, a) + "い", {}, 21, 21, 2},
      // Opening brackets keep off the last cell.
      {"bracket moves down", times(19, a) + "「い」", {}, 22, 22, 2},
      {"bracket moves down and pushes the rest", times(19, a) + "「" + times(20, "い"), {}, 40, 40, 3},
      {"half-width bracket too", times(19, a) + "(" + times(20, "い"), {}, 40, 40, 3},
      {"bracket ending its line stays", times(19, a) + "「", {}, 20, 20, 1},
      {"bracket ending its line before a break stays", times(19, a) + "「\r\nい", {}, 21, 21, 2},
      {"one-column grid", "「「", grid(1, 20), 2, 2, 2},
      // Strong kinsoku pulls the character before down.
      {"weak lets ッ start a line", times(20, a) + "ッ" + times(19, a), {}, 40, 40, 2},
      {"strong pulls あ down", times(20, a) + "ッ" + times(19, a), strong(), 40, 40, 3},
      {"strong, long vowel mark", times(20, a) + "ー" + times(19, a), strong(), 40, 40, 3},
      {"strong, half-width ?", times(20, a) + "?" + times(19, a), strong(), 40, 40, 3},
      {"strong, plain character", times(20, a) + "い" + times(19, a), strong(), 40, 40, 2},
      {"strong, nothing to pull in one column", "あッ",
       [] {
         // With one column there is no earlier cell on ッ's line to pull down, so strong kinsoku
         // changes nothing and the count stays at two lines.
         ManuscriptOptions o = strong();
         o.columns = 1;
         return o;
       }(),
       2, 2, 2},
      // Half-width pairs.
      {"half-width one per cell", times(40, "a"), {}, 40, 40, 2},
      {"half-width pairs", times(40, "a"), pairs(), 40, 40, 1},
      {"digits pair too", times(40, "7"), pairs(), 40, 40, 1},
      {"odd run", times(41, "a"), pairs(), 41, 41, 2},
      {"a pair broken by a kana", times(11, "aあ"), pairs(), 22, 22, 2},
      {"symbols do not pair", times(40, "-"), pairs(), 40, 40, 2},
      // Notation is not text.
      {"ruby with ASCII bar", "|漢字《かんじ》" + times(18, a), {}, 20, 20, 1},
      {"ruby with full-width bar", "｜親文字《おやもじ》", {}, 3, 3, 1},
      {"ruby after a kanji run", "漢字《かんじ》", {}, 2, 2, 1},
      {"ruby after 々", "佐々《ささ》木", {}, 3, 3, 1},
      {"reading after kana is text", "あ《よみ》", {}, 5, 5, 1},
      {"bar ruby over kana", "｜あいう《よみ》え", {}, 4, 4, 1},
      {"emphasis keeps its text", "《《傍点》》です", {}, 4, 4, 1},
      {"annotation takes no cell", times(20, a) + "［＃「あ」に傍点］", {}, 20, 20, 1},
      {"annotation-only line takes no line", "あ\r\n［＃ここから２字下げ］\r\nい", {}, 2, 2, 2},
      {"two annotations on a line", "［＃ここから２字下げ］［＃ここで字下げ終わり］", {}, 0, 0, 0},
      // ※［＃…］ is one kanji outside the character set (外字), ruby and all.
      {"gaiji with a reading", gaiji + "《てきれき》", {}, 1, 1, 1},
      {"gaiji ending a kanji run", "的" + gaiji + "《てきれき》", {}, 2, 2, 1},
      {"gaiji ending a kanji run, with bar", "｜的" + gaiji + "《てきれき》", {}, 2, 2, 1},
      {"gaiji inside a kanji run", "明" + gaiji + "子《めいれきこ》", {}, 3, 3, 1},
      {"gaiji takes one cell", times(18, a) + "的" + gaiji + "《てきれき》", {}, 20, 20, 1},
      {"gaiji does not hang", times(20, a) + gaiji, {}, 21, 21, 2},
      {"reference mark alone is text", "※《こめ》", {}, 5, 5, 1},
      {"reference mark before a plain bracket", "※［注］《ちゅう》", {}, 9, 9, 1},
      {"reference mark before a page break", "あ※［＃改ページ］い", {}, 3, 3, 21},
      {"gaiji not closed on its line", "的※［＃外字\r\n］《てきれき》", {}, 13, 13, 2},
      // Unclosed notation is text.
      {"bar without reading", "｜親文字", {}, 4, 4, 1},
      {"reading not closed on its line", "漢《か\r\nん》", {}, 5, 5, 2},
      {"emphasis not closed", "《《傍点》", {}, 5, 5, 1},
      {"annotation not closed", "［＃改ページ", {}, 6, 6, 1},
      // Characters.
      {"white space", QStringLiteral("a b\u3000c\t\u00A0d\f"), {}, 4, 9, 1},
      {"surrogate pair", QStringLiteral("\U00020BB7"), {}, 1, 1, 1},
      {"damaged bytes", QStringLiteral("あ") + QChar(0xDC81) + QChar(0xDCFD), {}, 3, 3, 1},
      {"duplicate-code selector is no character", fromCodePoints("U+8FBB U+FE00 U+8FBB U+FE01 U+3042"), {}, 3, 3, 1},
      {"full-width spaces fill cells", times(21, QStringLiteral("\u3000")), {}, 0, 21, 2},
      // Lines.
      {"empty section", "", {}, 0, 0, 0},
      {"a blank line", "あ\r\n\r\nい", {}, 2, 2, 3},
      {"break at the end adds no line", "あ\r\n", {}, 1, 1, 1},
      {"a lone line break", "\r\n", {}, 0, 0, 1},
      {"lone CR and LF", "あ\rい\nう\n\rえ", {}, 4, 4, 5},
      // Page breaks.
      {"page break line", "あ\r\n［＃改ページ］\r\nい", {}, 2, 2, 21},
      {"改丁", "あ\r\n［＃改丁］\r\nい", {}, 2, 2, 21},
      {"改見開き", "あ\r\n［＃改見開き］\r\nい", {}, 2, 2, 21},
      {"other annotation is no break", "あ\r\n［＃改段］\r\nい", {}, 2, 2, 2},
      {"page break inside a line", "あ［＃改ページ］い", {}, 2, 2, 21},
      {"page break at the start", "［＃改ページ］あ", {}, 1, 1, 1},
      {"two page breaks in a row", "あ［＃改ページ］［＃改ページ］い", {}, 2, 2, 21},
      {"two pages apart", "あ［＃改ページ］い［＃改ページ］う", {}, 3, 3, 41},
      {"page break on a full page", times(20, "あ\r\n") + "［＃改ページ］い", {}, 21, 21, 21},
      {"page break, other rows", "あ［＃改ページ］い", grid(20, 10), 2, 2, 11},
  };
  // EXPECT rather than ASSERT, so every case runs and each failure names its case.
  for (const Case& c : cases) {
    const ManuscriptCount count = CountManuscript(c.text, c.options);
    EXPECT_EQ(count.chars, c.chars) << c.what;
    EXPECT_EQ(count.charsAll, c.charsAll) << c.what;
    EXPECT_EQ(count.lines, c.lines) << c.what;
  }
}

// Bad values are clamped instead of refused. Columns 0 becomes one column, and hang 9 allows two
// marks, so 。 and 」 both hang after あ on a single line.
TEST(ManuscriptCount, OptionsOutOfRangeAreClamped) {
  ManuscriptOptions o;
  o.columns = 0;
  o.rows = -3;
  o.hang = 9;
  // One column, two hanging marks.
  EXPECT_EQ(CountManuscript(u"あ。」", o).lines, 1);
}

TEST(ManuscriptCount, SectionsLaidOutOneAfterAnother) {
  const QString texts[] = {"あ", "い\r\n［＃改ページ］\r\nう", "え\r\nお\r\nか", "き［＃改ページ］く［＃改ページ］け",
                           "こ"};
  QList<ManuscriptCount> sections;
  for (const QString& t : texts) sections << CountManuscript(t, {});
  // Each heading's own figure is its section alone.
  EXPECT_EQ(sections[1].lines, 21);
  EXPECT_EQ(sections[3].lines, 41);

  // あ, い = 2 lines, rounded to 20; う え お か = 24; き = 25, rounded to 40;
  // く = 41, rounded to 60; け こ = 62.
  const ManuscriptCount total = CombineManuscriptCounts(sections, 20);
  EXPECT_EQ(total.lines, 62);
  // Ten kana in all, one per visible character; the page-break annotations add none.
  EXPECT_EQ(total.chars, 10);
  EXPECT_EQ(total.charsAll, 10);

  // The same as the whole text counted in one piece, and as partial totals
  // combined in any grouping.
  EXPECT_EQ(total, CountManuscript(QStringList(std::begin(texts), std::end(texts)).join("\r\n"), {}));
  // Grouping must not change the total, so a partial combination has to carry enough page state
  // for later sections to round in the same way.
  const ManuscriptCount head = CombineManuscriptCounts(sections.mid(0, 2), 20);
  const ManuscriptCount tail = CombineManuscriptCounts(sections.mid(2), 20);
  EXPECT_EQ(CombineManuscriptCounts({head, tail}, 20), total);

  // A section without a break sums as lines; the empty section adds nothing.
  EXPECT_EQ(CombineManuscriptCounts({sections[0], CountManuscript(u"", {}), sections[2]}, 20).lines, 4);
  // An empty list combines to the zero count.
  EXPECT_EQ(CombineManuscriptCounts({}, 20), ManuscriptCount{});
}

// The cases agree with sheets = lines / rows, restLines = the remainder, sheetsToSubmit rounded
// up, and sheets400 = lines × columns / 400 rounded up. For example, 45 lines on 40×30 give 1
// sheet with 15 lines left, 2 to submit, and 1800 / 400 rounded up to 5.
TEST(ManuscriptCount, Sheets) {
  struct SheetCase {
    qint64 lines;
    ManuscriptOptions options;
    ManuscriptSheets expected;
  } cases[] = {
      {45, {}, {2, 5, 3, 3}},          {40, {}, {2, 0, 2, 2}}, {0, {}, {0, 0, 0, 0}}, {45, grid(40, 30), {1, 15, 2, 5}},
      {1, grid(42, 34), {0, 1, 1, 1}},
  };
  // Each field is checked on its own, with the line count as the message.
  for (const SheetCase& c : cases) {
    const ManuscriptSheets s = ManuscriptSheetsOf(c.lines, c.options);
    EXPECT_EQ(s.sheets, c.expected.sheets) << c.lines;
    EXPECT_EQ(s.restLines, c.expected.restLines) << c.lines;
    EXPECT_EQ(s.sheetsToSubmit, c.expected.sheetsToSubmit) << c.lines;
    EXPECT_EQ(s.sheets400, c.expected.sheets400) << c.lines;
  }
}

// Sections read from their files on several threads: missing and invalidly
// named sections count as empty, a link is refused and listed, and the
// counts stand in the entries' order.
TEST(ManuscriptCount, SectionFilesOnThreads) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Each entry s0…s299 gets a file holding a count byte, a zero byte and i % 200 'a's. Every
  // seventh index, s0 included, gets no file and must count as zero.
  QStringList entries;
  for (int i = 0; i < 300; ++i) {
    entries << QStringLiteral("s%1").arg(i);
    // i times "a" (i < 256 keeps the count byte simple)
    if (i % 7 != 0)
      writeFileBytes(dir.filePath(entries.last()), QByteArray(1, char(i % 200)) + '\0' + QByteArray(i % 200, 'a'));
  }
  // An invalid name counts as empty at index 300, yet it is not listed as unreadable.
  entries << "a:b";  // names no file
  // The link points at a real section file (s1), so only its being a link can make it refused.
  ASSERT_TRUE(QFile::link(dir.filePath("s1"), dir.filePath("link")));
  entries << "link";
  QList<ManuscriptCount> counts;
  QList<int> unreadable;
  ASSERT_TRUE(CountSectionFiles(entries, {dir.path(), {}}, {}, counts, &unreadable, {}, 3));
  // There is one count per entry, in the entries' order, whatever order the threads finish in.
  ASSERT_EQ(counts.size(), entries.size());
  for (int i = 0; i < 300; ++i) EXPECT_EQ(counts[i].chars, i % 7 != 0 ? i % 200 : 0) << i;
  EXPECT_EQ(counts[300].chars, 0);
  // Only the link, at index 301, is listed; the missing files and the invalid name are not.
  EXPECT_EQ(unreadable, QList<int>{301});

  // Asked to stop, it ends early.
  EXPECT_FALSE(CountSectionFiles(
      entries, {dir.path(), {}}, {}, counts, nullptr, [] { return true; }, 2));
}

}  // namespace
