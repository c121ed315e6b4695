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

// A text with full-width ASCII forms, the ideographic space and half-width
// katakana brought to one form each, and for every unit of it the place in
// the original text where it begins, so that a match in the folded text is a
// range of the original. Half-width katakana become full-width ones; a
// half-width kana followed by a voiced or semi-voiced mark becomes the one
// voiced kana (ｶﾞ, two units, folds to ガ, one). Everything else stays.
struct WidthFolded {
  QString text;
  // origin[i] is where text[i] begins in the original; origin[text.size()]
  // is the original's length. Empty when the text needed no folding, in which
  // case places are the same in both.
  std::vector<qsizetype> origin;

  static WidthFolded fold(QStringView text);
  TextRange toOriginal(TextRange folded) const;
};

// A pattern ready to be matched with its options. An empty pattern, an
// invalid regular expression and a match of the empty text find nothing.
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
  QList<TextRange> findAll(QStringView text) const;
  // The first match that starts at or after from.
  std::optional<TextRange> findNext(QStringView text, qsizetype from) const;
  // The last match that ends at or before end.
  std::optional<TextRange> findPrevious(QStringView text, qsizetype end) const;

  // The text with every match replaced. A regular expression's replacement
  // may name its captures as \1 to \99. count receives how many were replaced.
  QString replaceAll(const QString& text, const QString& replacement, int* count = nullptr) const;

private:
  // Calls found with each match of the (folded) subject, in order, until it
  // returns false; a regular expression's match comes along with it.
  using Found = std::function<bool(TextRange, const QRegularExpressionMatch*)>;
  void scan(QStringView subject, qsizetype from, const Found& found) const;

  SearchOptions options_;
  bool valid_ = false;
  QString error_;
  QString pattern_;  // folded when widthInsensitive
  Qt::CaseSensitivity sensitivity_ = Qt::CaseSensitive;
  QStringMatcher matcher_;
  QRegularExpression regex_;
};

// One match, where it is in its section and in its line.
struct LineMatch {
  int line = 0;  // from 1; CR LF, a lone CR and a lone LF each end a line
  QString lineText;
  TextRange inText;  // in the section's text
  TextRange inLine;  // in lineText; a match running past the line's end ends with it
};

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

  bool unreadable() const { return !status.ok() && status.failure != FileFailure::Damaged; }
  bool damaged() const { return status.failure == FileFailure::Damaged; }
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
  int problems = 0;  // sections that could not be read or hold damaged bytes
  bool cancelled = false;
};

// Searches every section in outline order, each file once however many
// entries name it. found is called for each section with matches or with a
// problem, as soon as it is searched. Files are read, never written; safe
// off the GUI thread. A set cancel flag stops it between two sections.
SearchSummary SearchSections(const SearchedDocument& document, const TextMatcher& matcher,
                             const std::function<void(SectionMatches&&)>& found,
                             const std::atomic_bool* cancel = nullptr);

// The heading of an entry, as messages name it: its name without the level marks.
QString HeadingOf(const QString& entryText);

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
  bool ok() const { return failures.isEmpty(); }
};

// Works out a replacement of every match in every section, writing nothing:
// each changed section is encoded and checked (code page 932 after the input
// mapping, the 65,535-byte limit, a file that can be read and written). A
// section that cannot be read fails, except one that has no file or cannot
// have one, which has no text to replace.
ReplacePlan PlanReplaceAll(const SearchedDocument& document, const TextMatcher& matcher, const QString& replacement);

class ReplaceUndo;

struct ReplaceOutcome {
  bool done = false;
  QList<ReplaceFailure> failures;  // when not done
  QStringList changedSections;     // entry texts whose files were written
};

// Carries out a plan that is ok(), all or nothing: every file must still hold
// the bytes it was planned from, and the previous and new bytes must be kept
// in undo, before the first file is written. Then each file is replaced by the
// section writer. A write that fails midway puts back the files already
// written and reports it.
ReplaceOutcome ApplyReplacePlan(const ReplacePlan& plan, const DocumentFolder& folder, ReplaceUndo& undo);

// The last replacement of one document, kept so that it can be undone as one
// step: every changed file's bytes before and after, in a folder of its own
// under base (one per document, named by a hash of the document folder's
// absolute path).
class ReplaceUndo {
public:
  // The per-user data folder, where the program keeps them.
  static QString defaultBase();

  ReplaceUndo(const QString& base, const QString& documentFolder);

  QString storeFolder() const { return store_; }
  // Whether a replacement is kept that can be undone.
  bool available() const;
  // Keeps the changes, replacing whatever was kept before. Fails without
  // keeping anything.
  FileStatus keep(const QList<SectionChange>& changes);
  // Forgets what is kept (the document closes, or it was undone).
  void discard();

  struct Result {
    bool done = false;
    QStringList changedHeadings;   // sections changed since the replacement: nothing restored
    QString failure;               // what went wrong otherwise
    QStringList restoredSections;  // entry texts whose files were restored
  };
  // Restores every kept section byte for byte, when each file still holds
  // exactly what the replacement wrote; otherwise restores none.
  Result undo(const DocumentFolder& folder);

private:
  QString store_;
};
