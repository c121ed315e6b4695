#pragma once

#include "filestatus.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class OutlineList;

// The outline file: one entry text per line, each followed by CR LF, in code
// page 932; nothing else. An outline without entries is a file of 0 bytes.

// Splits outline file bytes into entry texts. CR LF, a lone LF and a lone CR
// each end a line; a last line without line end is an entry; an empty line is
// an entry with the empty text. Invalid bytes make the status Damaged (the
// lines are delivered all the same); more than OutlineList::kMaxEntries lines
// make it TooManyEntries, with the entries up to the limit.
FileStatus ParseOutlineBytes(const QByteArray& bytes, QStringList& entries);

// Splits outline file bytes as ParseOutlineBytes does, for a reader that
// fills no outline list (the export): any number of lines. A line of more
// than maxLineBytes bytes (its line end not counted) ends the split with
// TooLong, amount the line's length and position its index from 0; entries
// then holds the lines before it. Invalid bytes make the status Damaged as
// above, unless a long line comes after them.
FileStatus ParseAllOutlineLines(const QByteArray& bytes, qsizetype maxLineBytes, QStringList& entries);

// The file bytes of an outline. Fails (Unrepresentable, naming the entry) when
// an entry text has a character that code page 932 cannot hold.
FileStatus EncodeOutline(const OutlineList& outline, QByteArray& out);

// The entries of the file, read before any of them enters an outline, so that
// a file that cannot be read leaves the open document as it was. The status is
// that of ParseOutlineBytes, naming the file; a missing file fails (Missing).
FileStatus ReadOutlineEntries(const QString& path, QStringList& entries);

// Appends the entries of the file to the outline; entries already there stay.
// Selects nothing. A missing file fails (Missing). Entries read before a
// failure stay in the outline.
FileStatus ReadOutlineFile(const QString& path, OutlineList& outline);

// The one writer of outline files: encodes the outline once and replaces the
// file with it, as a whole, so that a failure leaves the old file as it was.
// With a backupPath, the backup is then replaced with the very same bytes,
// only after the file itself was written. The status is the first failure
// (EncodeOutline's, or the replacement's naming the file it could not
// write); a failed backup leaves the file already written.
FileStatus WriteOutlineFile(const QString& path, const OutlineList& outline, const QString& backupPath = QString());
