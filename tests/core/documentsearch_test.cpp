/*
 * Tests the text matching, line mapping, section search and replace-all code on strings and on a
 * temporary document folder. TextMatcher takes a pattern and SearchOptions and finds, steps
 * through and replaces matches; matchLines turns its matches into numbered lines. SearchSections
 * walks a SearchedDocument's entries and hands each section's result to a callback. Replacing
 * takes two calls in order: PlanReplaceAll builds a ReplacePlan, and ApplyReplacePlan writes it
 * with a ReplaceUndo, writing nothing when any failure is found.
 */
#include "documentsearch.h"
#include "replaceundo.h"
#include "sectionfile.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Joins each range as start+length with single spaces, so no matches give an empty string; for
// example {0,3} and {4,3} give "0+3 4+3".
QString ranges(const QList<TextRange>& found) {
  QStringList parts;
  for (const TextRange& r : found) parts << QStringLiteral("%1+%2").arg(r.start).arg(r.length);
  return parts.join(u' ');
}

TEST(TextMatcher, MatchTable) {
  // The three SearchOptions fields are, in order, case sensitivity, width folding and regular
  // expression. So widthRegex also matches case: "[Ａ-Ｚ]+" skips the lowercase x in "xYZ ＱＲ".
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
  // The table has no case labels, so a failure prints the pattern and the text it was run on.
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
  // An empty pattern counts as not valid but gives no error message, unlike a broken regular
  // expression.
  EXPECT_FALSE(TextMatcher(QString(), {}).isValid());
  EXPECT_TRUE(TextMatcher(QString(), {}).errorMessage().isEmpty());
}

TEST(TextMatcher, NextPreviousAndReplace) {
  const TextMatcher m(QStringLiteral("ab"), {});
  const QString text = QStringLiteral("ab ab ab");
  // The match at 0 starts before position 1, so the next one found is the match at 3; from 7, no
  // match starts at or after it.
  EXPECT_EQ(m.findNext(text, 1), (TextRange{3, 2}));
  EXPECT_EQ(m.findNext(text, 7), std::nullopt);
  // findPrevious takes a match that ends at or before the position. {3,2} ends at 5 and qualifies,
  // while {0,2} ends at 2, past 1, so the second call finds nothing.
  EXPECT_EQ(m.findPrevious(text, 5), (TextRange{3, 2}));
  EXPECT_EQ(m.findPrevious(text, 1), std::nullopt);

  int n = 0;
  // The default options ignore case, so both "ab" and "AB" are replaced and n is set to 2.
  EXPECT_EQ(m.replaceAll(QStringLiteral("xabyAB"), QStringLiteral("-"), &n), QStringLiteral("x-y-"));
  const TextMatcher notes(QStringLiteral("※.*"), {false, false, true});
  EXPECT_EQ(notes.replaceAll(QStringLiteral("本文※注\r\n次の行"), QString()), QStringLiteral("本文\r\n次の行"));
  // n is still the count from the first replaceAll; the second call was given no counter.
  EXPECT_EQ(n, 2);
  // Captures, and the widths of the original kept outside the matches.
  const TextMatcher r(QStringLiteral("(ｶﾞ)(\\d)"), {false, true, true});
  EXPECT_EQ(r.replaceAll(QStringLiteral("ガ１とｶﾞ2"), QStringLiteral("\\2\\1\\\\")), QStringLiteral("１ガ\\と2ｶﾞ\\"));
}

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

// A document folder with its sections, and the bytes of each file.
class DocumentSearch : public ::testing::Test {
protected:
  // root holds the document folder. undoBase is a separate temporary directory given to
  // ReplaceUndo, apart from the folder that snapshot compares.
  QTemporaryDir root;
  DocumentFolder doc;
  QTemporaryDir undoBase;

  void SetUp() override {
    ASSERT_TRUE(QDir(root.path()).mkpath("doc"));
    doc.folder = root.filePath("doc");
    doc.outlineFileName = QStringLiteral("novel.cne");
  }
  void section(const QString& entry, const QString& text) { ASSERT_TRUE(WriteSectionFile(entry, text, doc).ok()); }
  QByteArray bytesOf(const QString& entry) const { return readFileBytes(doc.filePath(entry)); }
  QString snapshot() const { return snapshotFolder(doc.folder); }
  // edited names the entry whose editedText is searched and replaced instead of its saved file.
  SearchedDocument document(QStringList entries, const QString& edited = {}, const QString& editedText = {}) const {
    return {std::move(entries), doc, edited, editedText};
  }
};

TEST_F(DocumentSearch, AcrossSectionsInOutlineOrderWithProblemsReported) {
  section("第1章", "猫がいる。\r\nまた猫。");
  section("…第1節", "犬だけ");
  section("…第2節", "ファイルの猫");  // edited: the editor's text counts, not this
  writeFileBytes(doc.filePath("壊れた章"), fromHex("05 00 94 4C 81 20 41"));  // 猫, a broken pair, A
  ASSERT_TRUE(QDir(doc.folder).mkdir("フォルダ"));                            // cannot be read as a section
  const QString before = snapshot();

  QList<SectionMatches> found;
  // The list holds a repeat of 第1章, a missing entry and the edited …第2節.
  const SearchSummary summary = SearchSections(
      document({"第1章", "…第1節", "壊れた章", "フォルダ", "…第2節", "第1章", "ない章"}, "…第2節", "編集中の猫と猫"),
      TextMatcher(QStringLiteral("猫"), {}), [&](SectionMatches&& s) { found << std::move(s); });

  // …第1節 has no match and no problem, so it is not passed to the callback.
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
  // entryIndex is the position in the entries list given, counting entries that were not searched.
  EXPECT_EQ(found[3].entryIndex, 4);
  EXPECT_EQ(found[3].matches.size(), 2);  // the repeated 第1章 is searched once
  EXPECT_EQ(found[4].status.failure, FileFailure::Missing);
  // sections counts the three sections with matches; matches is 2 + 1 + 2; problems covers the
  // damaged file, the folder and the missing entry.
  EXPECT_EQ(summary.sections, 3);
  EXPECT_EQ(summary.matches, 5);
  EXPECT_EQ(summary.problems, 3);
  EXPECT_EQ(snapshot(), before);  // searching never writes
}

// The callback sets the flag after the first section, so the search must check it before reading
// "b".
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

TEST_F(DocumentSearch, ReplaceKeepsTailBytesAndTakesTheEditorsText) {
  // A record of 4 bytes with 3 bytes behind it, left by a longer text: the
  // new record of 6 bytes covers two of them, and the last stays.
  writeFileBytes(doc.filePath("章"), fromHex("04 00 94 4C 82 AA 58 59 5A"));
  section("編集中", "保存済みの文");
  ReplaceUndo undo(undoBase.path(), doc);
  const ReplacePlan plan =
      PlanReplaceAll(document({"章", "編集中", "無関係"}, "編集中", "猫～"), TextMatcher(QStringLiteral("猫"), {}),
                     QStringLiteral("犬〜"));  // typed as the JIS wave dash, saved as code page 932's
  ASSERT_TRUE(plan.ok()) << plan.failures.value(0).reason.toStdString();
  // The missing entry 無関係 neither adds a change nor makes the plan fail.
  EXPECT_EQ(plan.changes.size(), 2);
  EXPECT_EQ(plan.matches, 2);
  const ReplaceOutcome outcome = ApplyReplacePlan(plan, doc, undo);
  ASSERT_TRUE(outcome.done);
  EXPECT_EQ(outcome.changedSections, (QStringList{"章", "編集中"}));
  EXPECT_EQ(toHex(bytesOf("章")), toHex(fromHex("06 00 8C A2 81 60 82 AA 5A")));
  EXPECT_EQ(toHex(bytesOf("編集中")), toHex(fromHex("06 00 8C A2 81 60 81 60 82 DD 82 CC 95 B6")))
      << "the editor's text, then the tail of the saved one";
}

TEST_F(DocumentSearch, AllOrNothing) {
  section("一", "猫");
  section("二", "猫");
  // "猫猫" doubles this section's text, which then exceeds the limit named in the expected message.
  section("三", QString(32767, u'猫'));
  section("四", "猫");
  const QString before = snapshot();
  ReplaceUndo undo(undoBase.path(), doc);
  struct Case {
    const char* what;
    SearchedDocument document;
    QString replacement;
    QList<ReplaceFailure> failures;
  } cases[] = {
      {"an over-long section",
       document({"一", "三", "四"}),
       "猫猫",
       {{"三", QStringLiteral("「三」の本文が長すぎます（131,068 バイト）。1 つの項目に保存できるのは 65,535 "
                              "バイトまでです。")}}},
      {"a character code page 932 cannot hold, typed in the editor",
       document({"一", "二"}, "二", "猫é"),
       "犬",
       {{"二",
         QStringLiteral("「é」(U+00E9) は保存できない文字です（「二」の 2 文字目）。別の文字に置き換えてください。")}}},
  };
  // For each case the plan must list the expected failure. Applying it must then refuse, leave the
  // folder as it was and leave no undo available.
  for (const Case& c : cases) {
    const ReplacePlan plan = PlanReplaceAll(c.document, TextMatcher(QStringLiteral("猫"), {}), c.replacement);
    EXPECT_EQ(plan.failures.size(), c.failures.size()) << c.what;
    for (qsizetype i = 0; i < qMin(plan.failures.size(), c.failures.size()); ++i) {
      EXPECT_EQ(plan.failures[i].heading, c.failures[i].heading) << c.what;
      EXPECT_EQ(plan.failures[i].reason.toStdString(), c.failures[i].reason.toStdString()) << c.what;
    }
    EXPECT_FALSE(ApplyReplacePlan(plan, doc, undo).done) << c.what;
    EXPECT_EQ(snapshot(), before) << c.what;
    EXPECT_FALSE(undo.available()) << c.what;
  }

  // A file changed after the plan was made: nothing is written either.
  const ReplacePlan plan = PlanReplaceAll(document({"一", "二"}), TextMatcher(QStringLiteral("猫"), {}), "犬");
  ASSERT_TRUE(plan.ok());
  section("二", "猫が来た");
  const QString changed = snapshot();
  const ReplaceOutcome outcome = ApplyReplacePlan(plan, doc, undo);
  EXPECT_FALSE(outcome.done);
  // Only the changed section is reported, and the snapshot shows that 一 was not written either.
  ASSERT_EQ(outcome.failures.size(), 1);
  EXPECT_EQ(outcome.failures[0].heading, "二");
  EXPECT_EQ(snapshot(), changed);
}

TEST_F(DocumentSearch, ReadOnlySectionWritesNothing) {
  section("一", "猫");
  section("二", "猫");
  // Clearing every write permission makes 二 read-only, which planning already reports before
  // anything is applied.
  ASSERT_TRUE(QFile::setPermissions(doc.filePath("二"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  const QString before = snapshot();
  const ReplacePlan plan = PlanReplaceAll(document({"一", "二"}), TextMatcher(QStringLiteral("猫"), {}), "犬");
  ASSERT_EQ(plan.failures.size(), 1);
  EXPECT_EQ(plan.failures[0], (ReplaceFailure{"二", "ファイル「二」は読み取り専用のため、書き込めません。"}));
  ReplaceUndo undo(undoBase.path(), doc);
  EXPECT_FALSE(ApplyReplacePlan(plan, doc, undo).done);
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
