#pragma once

#include "filestatus.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// File primitives of the program. Every write replaces its file as a whole:
// the new content goes into a temporary file in the same folder, which then
// takes the old file's place, so a crash, a full disk or a killed process
// leaves either the old file or the new one, never a mix.

// Reads at most maxBytes (all when negative) from the start of the file.
FileStatus readFilePrefix(const QString& path, qint64 maxBytes, QByteArray& out);

// Reads the whole file.
inline FileStatus readWholeFile(const QString& path, QByteArray& out) { return readFilePrefix(path, -1, out); }

// Replaces (or creates) the file with exactly these bytes. Fails without
// touching the file when it is read-only or not a plain file.
FileStatus replaceFileAtomically(const QString& path, QByteArrayView bytes);

// Creates an empty file unless a file of that name exists; an existing file is
// left as it is. created tells which happened.
FileStatus createFileIfMissing(const QString& path, bool* created = nullptr);

// Deletes exactly the file of that name. Wildcard characters are part of the
// name; a folder is never removed.
FileStatus deleteExactlyOneFile(const QString& path);

// Whether two paths name one and the same existing file (two names that differ
// only in letter case on a file system that ignores case, or two links).
bool isSameFile(const QString& a, const QString& b);

// The file the package installs beside the program. A program folder that
// holds it belongs to the system, even for the administrator, who could write
// there: the settings and the tutorial's edits then go to the user's folders.
inline constexpr char16_t kInstalledMarkerName[] = u"carnea-installed";
bool isInstalledProgramFolder(const QString& folder);
