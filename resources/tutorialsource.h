#pragma once

#include "filestatus.h"

#include <QList>
#include <QString>
#include <QStringView>

// The tutorial document is written as one UTF-8 text, so that it can be read
// and reviewed like any other source, and turned into the program's code page
// 932 files at build time.
//
// Source format: lines before the first "@@ " line are comments. A line that
// starts with "@@ " starts an entry; the rest of that line is the entry text
// (level marks, then the heading). The lines up to the next "@@ " line are the
// entry's body, without its leading and trailing empty lines, joined with
// CR LF as the editor holds line breaks. CR LF, LF and a lone CR all end a
// source line.

struct TutorialEntry {
  QString text;  // the entry text, exactly as written after "@@ "
  QString body;
  int line = 0;      // the source line of its "@@ " line, from 1, for messages
  int bodyLine = 0;  // the source line of the body's first kept line
};

QList<TutorialEntry> parseTutorialSource(QStringView source);

// Reads and parses a source file. Fails (error says why) when the file cannot
// be read or is not valid UTF-8, so that a damaged source never yields a
// tutorial with replacement characters in it.
bool loadTutorialSource(const QString& path, QList<TutorialEntry>& entries, QString& error);

struct TutorialProblem {
  int line = 0;
  QString entry;
  QString reason;
};

// Everything that would make the entries unfit for the tutorial folder: an
// entry text that may not name a section file (or names the outline file), an
// entry text used twice, a body that a section file cannot hold. All problems
// are listed, so that the author can fix them in one go.
QList<TutorialProblem> checkTutorialEntries(const QList<TutorialEntry>& entries);

// Writes the entries into folder (created when missing): one exact section
// file per entry and the outline file tutorial.cne. Section files listed by the
// folder's previous tutorial.cne and no longer among the entries are removed;
// no other file of the folder is touched. Expects entries that passed
// checkTutorialEntries.
FileStatus writeTutorialFolder(const QList<TutorialEntry>& entries, const QString& folder);
