#pragma once

#include "documentfolder.h"
#include "filestatus.h"
#include "textmatcher.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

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
