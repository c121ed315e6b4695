#pragma once

// The outline file as the tools that fill no outline list read it: the
// export (the menu command and carnea-export) and carnea-count. One reader,
// so that a file one of them takes the others take too.

#include "filestatus.h"

#include <QString>
#include <QStringList>

struct OutlineLines {
  // The largest file read, and the longest line in it: an outline made
  // elsewhere may hold any number of lines, but none longer than a section's
  // name may be.
  static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
  static constexpr qsizetype kMaxLineBytes = 4096;

  QStringList entries;  // one entry text per line; empty after a failure
  FileStatus status;    // the failure, named by the path
  int failedLine = -1;  // the line, from 0, of a line too long or not code page 932; otherwise -1

  bool ok() const { return status.ok(); }
};

// Reads the entry texts of the outline file at path (a link is followed), one
// per line as the document's reader takes them, however many there are.
// Fails on a missing or unreadable file (Missing, ReadFailed), a file over
// kMaxFileBytes (TooLong, amount that limit; read no further than it), a line
// over kMaxLineBytes (TooLong, as ParseAllOutlineLines tells it) and bytes
// that are not code page 932 (Damaged, position their byte offset): such a
// line cannot name a section file.
OutlineLines ReadAllOutlineLines(const QString& path);
