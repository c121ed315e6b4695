// The matcher: its options and operations, over texts that keep duplicate
// codes, and with a regular expression whose engine gives up (in the search
// and the replacement of a document too).

#include "textmatcher.h"

#include "cp932.h"
#include "documenttest.h"
#include "replaceplan.h"
#include "sectionfile.h"
#include "sectionsearch.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

QString units(const char16_t* text) {
  return QStringView(text).toString();
}

QString ranges(const QList<TextRange>& found) {
  QStringList parts;
  for (const TextRange& r : found) parts << QStringLiteral("%1+%2").arg(r.start).arg(r.length);
  return parts.join(u' ');
}

const SearchOptions kPlain{}, kWidth{false, true, false}, kRegex{false, false, true}, kWidthRegex{false, true, true};

TEST(TextMatcher, MatchTable) {
  const SearchOptions plain{}, cased{true, false, false}, width{false, true, false};
  const SearchOptions regex{false, false, true}, casedRegex{true, false, true}, widthRegex{true, true, true};
  struct Case {
    QString pattern;
    SearchOptions options;
    QString text;
    const char* expected;  // start+length of each match, in the original text
  } cases[] = {
      {"abc", plain, "ABC abc", "0+3 4+3"},
      {"abc", cased, "ABC abc", "4+3"},
      {"a", plain, "bAa", "1+1 2+1"},  // one unit is searched on its own path
      {"a", cased, "bAa", "2+1"},
      {"猫", plain, "猫と猫", "0+1 2+1"},
      {"ABC", plain, "ＡＢＣ", ""},  // widths differ unless asked
      {"ABC", width, "x ＡＢＣ abc", "2+3 6+3"},
      {"ａｂｃ", width, "ABC", "0+3"},
      {"a b", width, "a　b", "0+3"},
      {"ｶﾞｷﾞ", width, "カガギ", "1+2"},
      {"ガ", width, "xｶﾞy", "1+2"},       // two half-width units match one kana
      {"ｶ", width, "ｶﾞｶ", "2+1"},         // ｶﾞ is ガ, not カ
      {"パン", width, "ﾊﾟﾝとﾊﾝ", "0+3"},  // semi-voiced
      {"ヴ", width, "ｳﾞ", "0+2"},
      {"a+", regex, "cAaAb", "1+3"},
      {"a+", casedRegex, "cAaAb", "2+1"},
      {"[Ａ-Ｚ]+", widthRegex, "xYZ ＱＲ", "1+2 4+2"},
      {"＊", widthRegex, "a*b＊", "1+1 3+1"},  // a full-width symbol stays a literal
      {"x*", regex, "abc", ""},                // only empty matches: nothing, no endless loop
      {"^", regex, "abc", ""},
      {"a*", regex, "baa", "1+2"},                           // empty matches are passed over, real ones found
      {"※.*", regex, "※一\r\n※二\r※三", "0+2 4+2 7+2"},      // a line ends at CR LF, CR or LF: "." takes no CR
      {"b", regex, QStringLiteral("a\xDC85") + "b", "2+1"},  // a damaged byte does not stop a regular expression
      {"", plain, "abc", ""},
  };
  for (const Case& c : cases) {
    const TextMatcher m(c.pattern, c.options);
    EXPECT_EQ(ranges(m.findAll(c.text)).toStdString(), c.expected)
        << c.pattern.toStdString() << " in " << c.text.toStdString();
  }
}

TEST(TextMatcher, InvalidAndEmptyPatterns) {
  const TextMatcher broken(QStringLiteral("a(b"), {false, false, true});
  EXPECT_FALSE(broken.isValid());
  EXPECT_TRUE(broken.errorMessage().startsWith(QStringLiteral("正規表現が正しくありません")))
      << broken.errorMessage().toStdString();
  EXPECT_TRUE(broken.findAll(QStringLiteral("a(b")).isEmpty());
  EXPECT_FALSE(TextMatcher(QString(), {}).isValid());
  EXPECT_TRUE(TextMatcher(QString(), {}).errorMessage().isEmpty());
}

TEST(TextMatcher, NextPreviousAndReplace) {
  const TextMatcher m(QStringLiteral("ab"), {});
  const QString text = QStringLiteral("ab ab ab");
  EXPECT_EQ(m.findNext(text, 1), (TextRange{3, 2}));
  EXPECT_EQ(m.findNext(text, 7), std::nullopt);
  EXPECT_EQ(m.findPrevious(text, 5), (TextRange{3, 2}));
  EXPECT_EQ(m.findPrevious(text, 1), std::nullopt);

  int n = 0;
  EXPECT_EQ(m.replaceAll(QStringLiteral("xabyAB"), QStringLiteral("-"), &n), QStringLiteral("x-y-"));
  const TextMatcher notes(QStringLiteral("※.*"), {false, false, true});
  EXPECT_EQ(notes.replaceAll(QStringLiteral("本文※注\r\n次の行"), QString()), QStringLiteral("本文\r\n次の行"));
  EXPECT_EQ(n, 2);
  // Captures, and the widths of the original kept outside the matches.
  const TextMatcher r(QStringLiteral("(ｶﾞ)(\\d)"), {false, true, true});
  EXPECT_EQ(r.replaceAll(QStringLiteral("ガ１とｶﾞ2"), QStringLiteral("\\2\\1\\\\")), QStringLiteral("１ガ\\と2ｶﾞ\\"));
}

// A kept code's selector belongs to the character before it: the text is
// matched as if it were not there, and a match that takes the character
// takes its selector too. 髙 has one duplicate code (U+FE00), ￢ two, ＂ one;
// 日 has none, so a selector after it is a character of its own.
TEST(TextMatcher, SelectorsGoWithTheirCharacters) {
  struct Case {
    const char16_t* pattern;
    SearchOptions options;
    const char16_t* text;
    const char* expected;  // start+length of each match, in the text as given
  } cases[] = {
      {u"髙橋", kPlain, u"髙\uFE00橋", "0+3"},
      {u"髙", kPlain, u"髙\uFE00橋", "0+2"},
      {u"橋", kPlain, u"髙\uFE00橋", "2+1"},
      {u"髙\uFE00橋", kPlain, u"髙橋と髙\uFE00橋", "0+2 3+3"},  // a pattern taken from the editor
      {u"日", kPlain, u"日\uFE00", "0+1"},
      {u"\uFE00", kPlain, u"日\uFE00髙\uFE00", "1+1"},
      {u"ab髙橋", kWidth, u"ＡＢ髙\uFE00橋", "0+5"},
      {u"\"x", kWidth, u"＂\uFE00ｘ", "0+3"},  // folded and without the selector
      {u"髙.", kRegex, u"髙\uFE00橋", "0+3"},  // "." takes the next character, not the selector
      {u"^髙橋$", kRegex, u"髙\uFE00橋", "0+3"},
      {u"￢+", kRegex, u"￢\uFE00￢\uFE01￢", "0+5"},
      {u"髙\uFE00", kRegex, u"髙\uFE00", "0+2"},
      {u"(?<=髙)橋", kRegex, u"髙\uFE00橋", "2+1"},
      {u"ｘ$", kWidthRegex, u"＂\uFE00x", "2+1"},
  };
  for (const Case& c : cases) {
    const TextMatcher m(units(c.pattern), c.options);
    EXPECT_EQ(ranges(m.findAll(units(c.text))).toStdString(), c.expected)
        << QString::fromUtf16(c.pattern).toStdString() << " in " << QString::fromUtf16(c.text).toStdString();
  }

  const TextMatcher m(QStringLiteral("髙"), kPlain);
  const QString text = units(u"髙\uFE00橋髙\uFE00");
  EXPECT_EQ(m.findNext(text, 1), (TextRange{3, 2}));
  EXPECT_EQ(m.findPrevious(text, 5), (TextRange{3, 2}));
  EXPECT_EQ(m.findPrevious(text, 4), (TextRange{0, 2}));
}

// A replacement that covers a character takes its selector too: the new
// character is written with its own code, and the text can be saved.
TEST(TextMatcher, ReplacementTakesTheSelectorAlong) {
  struct Case {
    const char16_t* pattern;
    SearchOptions options;
    const char16_t* replacement;
    const char* before;  // code page 932
    const char* after;
  } cases[] = {
      {u"髙", kPlain, u"高", "EE E0 8B B4", "8D 82 8B B4"},
      {u"髙", kPlain, u"﨑", "EE E0", "FA B1"},
      {u"髙橋", kPlain, u"端", "EE E0 8B B4", "92 5B"},
      {u"橋", kPlain, u"端", "EE E0 8B B4", "EE E0 92 5B"},  // the code before the match stays
      {u"髙(橋)", kRegex, u"﨑\\1", "EE E0 8B B4", "FA B1 8B B4"},
      {u"(髙)橋", kRegex, u"\\1", "EE E0 8B B4", "EE E0"},  // a capture keeps its code
      {u"\"", kWidth, u"”", "EE FC 81 68 FA 57", "81 68 81 68 81 68"},
  };
  for (const Case& c : cases) {
    const Cp932Decoded read = Cp932::decode(fromHex(c.before));
    int count = 0;
    const QString replaced =
        TextMatcher(units(c.pattern), c.options).replaceAll(read.text, units(c.replacement), &count);
    const Cp932Encoded written = Cp932::encode(replaced);
    EXPECT_TRUE(written.ok()) << c.before << " " << QString::fromUtf16(c.pattern).toStdString();
    EXPECT_EQ(toHex(written.bytes), toHex(fromHex(c.after)))
        << c.before << " " << QString::fromUtf16(c.pattern).toStdString();
    EXPECT_GT(count, 0);
  }
}

// 「猫が先。」, a line of 30 a's and a b, 「猫が後。」: (a+)+$ runs the engine
// into its limit on the middle line.
const QString kTooComplex = QStringLiteral("(a+)+$|猫");
QString tooComplexText() {
  return QStringLiteral("猫が先。\r\n") + QString(30, u'a') + QStringLiteral("b\r\n猫が後。");
}

// A match that hits the engine's limit stops the operation: nothing is found
// or replaced rather than part of it, and the caller is told.
TEST(TextMatcher, AnEngineThatGivesUpIsReported) {
  const TextMatcher m(kTooComplex, kRegex);
  const QString text = tooComplexText();
  const qsizetype lastCat = text.lastIndexOf(u'猫');

  MatchOutcome outcome;
  EXPECT_TRUE(m.findAll(text, &outcome).isEmpty());
  EXPECT_TRUE(outcome.gaveUp);
  EXPECT_TRUE(m.findAll(text).isEmpty());  // without asking, it is nothing all the same

  outcome = {};
  EXPECT_EQ(m.findNext(text, 1, &outcome), std::nullopt);
  EXPECT_TRUE(outcome.gaveUp);
  outcome = {};
  EXPECT_EQ(m.findPrevious(text, text.size(), &outcome), std::nullopt);
  EXPECT_TRUE(outcome.gaveUp);

  outcome = {};
  int count = -1;
  EXPECT_EQ(m.replaceAll(text, QStringLiteral("犬"), &count, &outcome), text);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(outcome.gaveUp);

  // An answer settled before the place the engine gives up is found, and
  // the outcome is set back.
  outcome.gaveUp = true;
  EXPECT_EQ(m.findNext(text, 0, &outcome), (TextRange{0, 1}));
  EXPECT_FALSE(outcome.gaveUp);
  outcome.gaveUp = true;
  EXPECT_EQ(m.findPrevious(text, 1, &outcome), (TextRange{0, 1}));
  EXPECT_FALSE(outcome.gaveUp);

  // Plain patterns and simple expressions over the same text never give up.
  for (const TextMatcher& other :
       {TextMatcher(QStringLiteral("猫"), kPlain), TextMatcher(QStringLiteral("a+b|猫"), kRegex)}) {
    const int expected = other.options().regularExpression ? 3 : 2;
    outcome.gaveUp = true;
    EXPECT_EQ(other.findAll(text, &outcome).size(), expected);
    EXPECT_FALSE(outcome.gaveUp);
    outcome.gaveUp = true;
    EXPECT_EQ(other.findPrevious(text, text.size(), &outcome), (TextRange{lastCat, 1}));
    EXPECT_FALSE(outcome.gaveUp);
    outcome.gaveUp = true;
    int replaced = 0;
    other.replaceAll(text, QStringLiteral("犬"), &replaced, &outcome);
    EXPECT_EQ(replaced, expected);
    EXPECT_FALSE(outcome.gaveUp);
  }
}

class MatcherInDocument : public DocumentTest {};

// The section the engine gave up on is a failure of its own; the sections
// around it are searched as ever, and a replacement fails as a whole.
TEST_F(MatcherInDocument, TheSectionFailsWithItsHeading) {
  section("一", "猫がいる。");
  section("…二", tooComplexText());
  section("三", "猫もいる。");
  const SearchedDocument document{{"一", "…二", "三"}, doc, {}, {}};
  const TextMatcher m(kTooComplex, kRegex);
  const QString failure = QStringLiteral("正規表現が複雑すぎて「二」を検索できませんでした。");

  QList<SectionMatches> found;
  const SearchSummary summary = SearchSections(document, m, [&](SectionMatches&& s) { found << std::move(s); });
  ASSERT_EQ(found.size(), 3);
  EXPECT_FALSE(found[0].searchFailed());
  EXPECT_EQ(found[1].entryText, "…二");
  EXPECT_TRUE(found[1].searchFailed());
  EXPECT_EQ(found[1].searchFailure, failure);
  EXPECT_TRUE(found[1].matches.isEmpty());
  EXPECT_TRUE(found[1].status.ok());
  EXPECT_EQ(found[2].matches.size(), 1);
  EXPECT_EQ(summary.matches, 2);
  EXPECT_EQ(summary.problems, 1);
  EXPECT_EQ(summary.gaveUpIn, "…二");
  EXPECT_EQ(TooComplexMessage("…二"), failure);

  // The caller may stop at the first such section.
  std::atomic_bool cancel{false};
  QStringList seen;
  const SearchSummary stopped = SearchSections(
      document, m,
      [&](SectionMatches&& s) {
        seen << s.entryText;
        if (s.searchFailed()) cancel = true;
      },
      &cancel);
  EXPECT_EQ(seen, (QStringList{"一", "…二"}));
  EXPECT_TRUE(stopped.cancelled);

  const ReplacePlan plan = PlanReplaceAll(document, m, QStringLiteral("犬"));
  EXPECT_FALSE(plan.ok());
  EXPECT_EQ(plan.failures, (QList<ReplaceFailure>{{"二", failure}}));
}

// A replacement in a section file that keeps a duplicate code can be saved
// and is written with the new character's code.
TEST_F(MatcherInDocument, ReplacingAKeptCodeInASectionFile) {
  writeFileBytes(doc.filePath("章"), fromHex("04 00 EE E0 8B B4"));  // 髙 (NEC-selected IBM code) 橋
  const ReplacePlan plan =
      PlanReplaceAll({{"章"}, doc, {}, {}}, TextMatcher(QStringLiteral("髙"), kPlain), QStringLiteral("高"));
  ASSERT_TRUE(plan.ok()) << plan.failures.value(0).reason.toStdString();
  ASSERT_EQ(plan.changes.size(), 1);
  EXPECT_EQ(toHex(plan.changes[0].newBytes), toHex(fromHex("04 00 8D 82 8B B4")));
}

}  // namespace
