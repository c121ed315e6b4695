#pragma once

#include "documentfolder.h"
#include "sectionfile.h"
#include "sectionsearch.h"
#include "textmatcher.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

// A replacement of every match in every section: worked out first, as a
// plan that writes nothing, then carried out all or nothing. Its undo store:
// replaceundo.h.

class ReplaceUndo;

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

struct ReplaceOutcome {
  bool done = false;
  QList<ReplaceFailure> failures;  // when not done
  // Entry texts whose files hold the replaced text: every changed section
  // when done; after a write that failed midway, those that could not be put
  // back (none when every one was).
  QStringList changedSections;
  // Whether the undo store holds this replacement, so that 置換を元に戻す can
  // restore changedSections: when done, and when a file could not be put back.
  bool undoKept = false;
};

// The message for an outcome that is not done: that nothing changed, or,
// after a write failed midway and a file could not be put back, which
// headings hold the replaced text and that 置換を元に戻す restores them; then
// each failure, by heading.
QString ReplaceOutcomeMessage(const ReplaceOutcome& outcome);

// Carries out a plan that is ok(), all or nothing: every file must still hold
// the bytes it was planned from, and the previous and new bytes must be kept
// in undo, before the first file is written. Then each file is replaced by
// exactly the new bytes that were checked and kept (write, when given, in
// place of replaceFileAtomically). A write that fails midway puts back the
// files already written; a file that cannot be put back keeps the undo store,
// and the outcome names it.
ReplaceOutcome ApplyReplacePlan(const ReplacePlan& plan, const DocumentFolder& folder, ReplaceUndo& undo,
                                const WholeFileWriter& write = {});
