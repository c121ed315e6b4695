#pragma once

#include "documentfolder.h"
#include "filestatus.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringMatcher>

#include <atomic>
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

// One match, where it is in its section and in its line.
struct LineMatch {
  int line = 0;  // from 1; CR LF, a lone CR and a lone LF each end a line
  // The match with at most kLineMatchContext units of its line on each side,
  // a character never cut in two; "…" stands where the line goes on.
  QString lineText;
  TextRange inText;  // in the section's text
  TextRange inLine;  // in lineText; a match running past the line's end ends with it
  // Where the match starts in its line: with the line number, its place in
  // an editor that holds each line break as one character, whatever breaks
  // the file has.
  qsizetype column = 0;
};

// Units of a line kept on each side of a match: every match holds its own
// piece of the line, and thousands of matches in one long paragraph must not
// each hold all of it.
constexpr qsizetype kLineMatchContext = 40;

// The matches of the text, with their lines.
QList<LineMatch> matchLines(QStringView text, const QList<TextRange>& matches);

// The results for one section: its matches, or why it could not be searched.
struct SectionMatches {
  int entryIndex = -1;  // its place in the outline
  QString entryText;
  QList<LineMatch> matches;
  // Damaged: searched all the same, with the bytes that could not be read
  // marked; any other failure: not searched.
  FileStatus status;
  // Read, but the regular expression's engine gave up on the text (see
  // TextMatcher): TooComplexMessage(entryText), and no matches. Empty
  // otherwise. The engine would likely give up on other sections too: a
  // caller may stop the search here with its cancel flag.
  QString searchFailure;

  bool unreadable() const { return !status.ok() && status.failure != FileFailure::Damaged; }
  bool damaged() const { return status.failure == FileFailure::Damaged; }
  bool searchFailed() const { return !searchFailure.isEmpty(); }
};

// The document as a search or a replacement sees it.
struct SearchedDocument {
  QStringList entries;  // entry texts in outline order
  DocumentFolder folder;
  // The section the editor holds: its text is taken from there, not from its
  // file. Empty when the editor holds none.
  QString editedSection;
  QString editedText;
};

struct SearchSummary {
  int sections = 0;  // sections with matches
  int matches = 0;
  int problems = 0;  // sections that could not be read or searched, or hold damaged bytes
  bool cancelled = false;
  QString gaveUpIn;  // the entry text of the first section the engine gave up on, if any
};

// Searches every section in outline order, each file once however many
// entries name it. found is called for each section with matches or with a
// problem, as soon as it is searched. Files are read, never written; safe
// off the GUI thread. A set cancel flag stops it between two sections;
// progress, when given, counts the entries gone through.
SearchSummary SearchSections(const SearchedDocument& document, const TextMatcher& matcher,
                             const std::function<void(SectionMatches&&)>& found,
                             const std::atomic_bool* cancel = nullptr, std::atomic_int* progress = nullptr);

// The heading of an entry, as messages name it: its name without the level marks.
QString HeadingOf(const QString& entryText);

// Why a section could not be searched when the regular expression's engine
// gave up on its text: 「正規表現が複雑すぎて「<heading>」を検索できませんでした。」
QString TooComplexMessage(const QString& entryText);

// A section that a replacement cannot change, and why.
struct ReplaceFailure {
  QString heading;
  QString reason;
  bool operator==(const ReplaceFailure&) const = default;
};

// One section a replacement changes.
struct SectionChange {
  QString entryText;
  QString newText;
  int replaced = 0;
  bool existed = true;  // whether the file was there to be read
  QByteArray oldBytes;  // the whole file as it was read
  QByteArray newBytes;  // the whole file as it will be written, tail bytes included
};

struct ReplacePlan {
  QList<SectionChange> changes;
  QList<ReplaceFailure> failures;
  int matches = 0;
  bool cancelled = false;  // stopped before every section was worked out
  bool ok() const { return failures.isEmpty(); }
};

// Works out a replacement of every match in every section, writing nothing:
// each changed section is encoded and checked (code page 932 after the input
// mapping, the 65,535-byte limit, a file that can be read and written). A
// section that cannot be read fails, except one that has no file or cannot
// have one, which has no text to replace. So does a section on which the
// regular expression's engine gave up (see TextMatcher).
// A set cancel flag stops it between two sections, with cancelled set and
// nothing planned; progress, when given, counts the entries gone through.
ReplacePlan PlanReplaceAll(const SearchedDocument& document, const TextMatcher& matcher, const QString& replacement,
                           const std::atomic_bool* cancel = nullptr, std::atomic_int* progress = nullptr);

// Carrying out a plan, and its undo: replaceundo.h.
