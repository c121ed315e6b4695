#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringMatcher>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

// How a pattern is matched.
struct SearchOptions {
  bool caseSensitive = false;      // 大文字と小文字を区別する
  bool widthInsensitive = false;   // 全角と半角を区別しない
  bool regularExpression = false;  // 正規表現
};

// A range of a text, in UTF-16 units.
struct TextRange {
  qsizetype start = 0;
  qsizetype length = 0;
  bool operator==(const TextRange&) const = default;
};

// A text as the matcher reads it, and for every unit of it the place in the
// original text where it begins, so that a match in it is a range of the
// original. The selector that keeps a character's duplicate code
// (Cp932::isDuplicateSelectorAt) belongs to that character: it is left out,
// so that 髙 with a selector is found as 髙, and a range that takes the
// character takes its selector too. With widths folded, full-width ASCII
// forms, the ideographic space and half-width katakana are brought to one
// form each: half-width katakana become full-width ones, and a half-width
// kana followed by a voiced or semi-voiced mark becomes the one voiced kana
// (ｶﾞ, two units, folds to ガ, one). Everything else stays.
struct SearchView {
  // Null, with origin empty, when the text has neither a selector nor
  // (when folding) anything to fold: it is then read as it is, uncopied.
  QString text;
  // origin[i] is where text[i] begins in the original; origin[text.size()]
  // is the original's length.
  std::vector<qsizetype> origin;

  static SearchView of(QStringView text, bool foldWidths);
  // What the matcher reads: this view's text, or the original unchanged.
  QStringView in(QStringView original) const { return origin.empty() ? original : QStringView(text); }
  TextRange toOriginal(TextRange r) const;
};

// How one operation of a TextMatcher ended.
struct MatchOutcome {
  // The regular expression's engine gave up on the text (see TextMatcher):
  // the operation found nothing and replaced nothing.
  bool gaveUp = false;
};

// A pattern ready to be matched with its options. An empty pattern, an
// invalid regular expression and a match of the empty text find nothing.
// The text is matched as SearchView reads it, and every range found is a
// range of the text as given.
//
// A regular expression can need more steps on a text than its engine allows
// (nested repeats that fail, such as (a+)+$ over a line of a's): the engine
// then gives up on that text. A match that hits the engine's limit stops the
// operation: it finds nothing at all (findAll an empty list, findNext and
// findPrevious nothing, replaceAll the text unchanged with a count of 0), and
// the outcome, when one is given, says gaveUp; every operation sets it, to
// false when the engine did not give up. What was found before the limit is
// dropped, so that no caller takes part of the matches for all of them.
// findNext and findPrevious stop as soon as their answer is settled: a limit
// further on does not touch them. A plain pattern never gives up.
class TextMatcher {
public:
  TextMatcher() = default;
  TextMatcher(const QString& pattern, const SearchOptions& options);

  // False for an empty pattern or an invalid regular expression.
  bool isValid() const { return valid_; }
  // Why a regular expression is invalid, in Japanese with the place of the
  // fault; empty otherwise.
  QString errorMessage() const { return error_; }
  const SearchOptions& options() const { return options_; }

  // Every match, in order, none overlapping another and none empty.
  QList<TextRange> findAll(QStringView text, MatchOutcome* outcome = nullptr) const;
  // The first match that starts at or after from.
  std::optional<TextRange> findNext(QStringView text, qsizetype from, MatchOutcome* outcome = nullptr) const;
  // The last match that ends at or before end.
  std::optional<TextRange> findPrevious(QStringView text, qsizetype end, MatchOutcome* outcome = nullptr) const;

  // The text with every match replaced, a character's selector with it. A
  // regular expression's replacement may name its captures as \1 to \99.
  // count receives how many were replaced.
  QString replaceAll(const QString& text, const QString& replacement, int* count = nullptr,
                     MatchOutcome* outcome = nullptr) const;

private:
  // Calls found with each match of the text, as a range of the text, in
  // order, until it returns false; a regular expression's match comes along
  // with the view it was made in. False when the engine gave up.
  using Found = std::function<bool(TextRange, const QRegularExpressionMatch*, const SearchView&)>;
  bool scan(QStringView text, const Found& found) const;

  SearchOptions options_;
  bool valid_ = false;
  QString error_;
  QString pattern_;  // as SearchView reads it
  Qt::CaseSensitivity sensitivity_ = Qt::CaseSensitive;
  QStringMatcher matcher_;
  QRegularExpression regex_;
};
