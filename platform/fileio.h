#pragma once

#include "filestatus.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// File primitives of the program. Every write replaces its file as a whole:
// the new content goes into a temporary file in the same folder, which then
// takes the old file's place, so a crash, a full disk or a killed process
// leaves either the old file or the new one, never a mix.

// Whether a read may follow a symbolic link. A file that the user chose in a
// dialog may be a link; a file that a document names (a section) may not,
// since a link could lead anywhere on the machine.
enum class Links { Follow, Refuse };

// The one reader of the program: reads at most maxBytes from the start of a
// plain file without ever waiting on it (a pipe or a device fails as
// NotAFile, and so does a link with Links::Refuse). A file longer than
// maxBytes gives its first maxBytes bytes; a negative maxBytes reads the
// whole file, for the few callers that must carry every byte. Fails as
// Missing when nothing stands there, ReadFailed otherwise.
FileStatus readPlainFile(const QString& path, qint64 maxBytes, QByteArray& out, Links links);

// The limits of the reads that take a whole file into memory: far beyond
// anything the program writes, and small enough to hold.
// A section file with whatever an older, longer record left behind it.
inline constexpr qint64 kMaxSectionFileBytes = 64 << 20;
// A file the program keeps for itself (the recovery copy, the index of the
// replace undo store): a few times the largest section, as JSON.
inline constexpr qint64 kMaxOwnFileBytes = 16 << 20;

// The size of the plain file that stands under this very name, a link not
// followed; -1 when there is none (nothing, a link, a folder, a pipe).
qint64 plainFileSize(const QString& path);

// Whether replaceFileAtomically may replace the file of that name: when
// nothing stands there, or a plain file (a link followed) that the user may
// write and whose permission bits let someone write it. The bits count as
// well as the right to write, since the administrator may write anything, but
// a file made read-only should stay untouched. Fails as NotAFile or ReadOnly,
// named by the path; whether the folder takes a new file is not asked.
FileStatus checkWritable(const QString& path);

// Replaces (or creates) the file with exactly these bytes. Fails without
// touching the file where checkWritable fails.
FileStatus replaceFileAtomically(const QString& path, QByteArrayView bytes);

// Creates an empty file unless a file of that name exists; an existing file is
// left as it is. created tells which happened.
FileStatus createFileIfMissing(const QString& path, bool* created = nullptr);

// Deletes exactly the file of that name. Wildcard characters are part of the
// name; a folder is never removed.
FileStatus deleteExactlyOneFile(const QString& path);

// Creates a folder of the program's own (its parent must exist), open to the
// user only, or takes the real folder that stands under that name. A symbolic
// link, even one to a folder, or anything else there fails as NotAFile, so
// that nothing is ever created or written through it.
FileStatus createPlainFolder(const QString& path);

// The names of the plain files directly in the real folder of that name;
// links and subfolders are left out. False, with no names, when the name is a
// link (never followed), no folder, or cannot be read.
bool listPlainFiles(const QString& folder, QStringList& names);

// Removes the real folder of that name if it is empty; a link is neither
// followed nor removed. False when nothing was removed.
bool removeEmptyFolder(const QString& path);

// Which existing file a path names, links followed, so that one file can be
// compared with many while it is looked up only once. Two identities are
// equal when both name one and the same existing file.
class FileIdentity {
public:
  explicit FileIdentity(const QString& path);
  bool exists() const { return exists_; }
  bool operator==(const FileIdentity& other) const {
    return exists_ && other.exists_ && device_ == other.device_ && inode_ == other.inode_ && key_ == other.key_;
  }

private:
  bool exists_ = false;
  quint64 device_ = 0, inode_ = 0;
  QString key_;  // where the system tells no file numbers: the canonical path, in one letter case
};

// Whether two paths name one and the same existing file (two names that differ
// only in letter case on a file system that ignores case, or two links).
inline bool isSameFile(const QString& a, const QString& b) {
  return FileIdentity(a) == FileIdentity(b);
}

// The file the package installs beside the program. A program folder that
// holds it belongs to the system, even for the administrator, who could write
// there: the settings and the tutorial's edits then go to the user's folders.
inline constexpr char16_t kInstalledMarkerName[] = u"carnea-installed";
bool isInstalledProgramFolder(const QString& folder);
