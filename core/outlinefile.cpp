#include "outlinefile.h"

#include "cp932.h"
#include "fileio.h"
#include "outlinelist.h"

namespace {

// The one splitter of outline bytes. maxEntries < 0: no limit on the lines;
// maxLineBytes < 0: none on a line's length.
FileStatus splitOutline(const QByteArray& bytes, qsizetype maxEntries, qsizetype maxLineBytes, QStringList& entries) {
  entries.clear();
  FileStatus status;
  // Trail bytes of code page 932 are never CR or LF, and the decoder reads an
  // ASCII byte after a damaged lead byte on its own, so the raw bytes can be
  // split into lines first and each line decoded straight into its entry.
  const char* const data = bytes.constData();
  const qsizetype n = bytes.size();
  auto take = [&](qsizetype from, qsizetype to) {
    if (maxLineBytes >= 0 && to - from > maxLineBytes) {
      status = FileStatus::fail(FileFailure::TooLong, QString());
      status.amount = to - from;
      status.position = entries.size();
      return false;
    }
    // An entry text names a file, and a file's name must read the same on
    // Windows and here: a duplicate code is taken as its character.
    Cp932Decoded line = Cp932::decode(QByteArrayView(data + from, to - from), Cp932::Duplicates::Unify);
    if (line.damaged() && status.ok()) {
      status.failure = FileFailure::Damaged;
      status.position = from + line.firstInvalidByte;
    }
    entries.append(std::move(line.text));
    return true;
  };
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char c = data[i];
    if (c != '\r' && c != '\n') continue;
    if (entries.size() == maxEntries) break;
    if (!take(start, i)) return status;
    if (c == '\r' && i + 1 < n && data[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < n) {
    if (entries.size() == maxEntries) {
      status = FileStatus::fail(FileFailure::TooManyEntries, QString());
      status.amount = maxEntries;
    } else {
      take(start, n);
    }
  }
  return status;
}

}  // namespace

FileStatus ParseOutlineBytes(const QByteArray& bytes, QStringList& entries) {
  return splitOutline(bytes, OutlineList::kMaxEntries, -1, entries);
}

FileStatus ParseAllOutlineLines(const QByteArray& bytes, qsizetype maxLineBytes, QStringList& entries) {
  return splitOutline(bytes, -1, maxLineBytes, entries);
}

FileStatus EncodeOutline(const OutlineList& outline, QByteArray& out) {
  out.clear();
  const int n = outline.count();
  // Every entry is encoded straight onto the end of the file's bytes: the
  // outline is written after every edit, and a buffer per entry would cost
  // more than the encoding itself.
  for (int i = 0; i < n; ++i) {
    const QString entry = outline.textAt(i);
    const Cp932Encoded encoded = Cp932::append(entry, out);
    if (!encoded.ok()) {
      out.clear();
      FileStatus status = FileStatus::fail(FileFailure::Unrepresentable, entry);
      status.position = encoded.badIndex;
      status.character = encoded.badCharacter;
      return status;
    }
    out.append("\r\n", 2);
  }
  return FileStatus::success();
}

FileStatus ReadOutlineEntries(const QString& path, QStringList& entries) {
  QByteArray bytes;
  // The file the user chose, link or not, read whole: a prefix would drop
  // entries that the next save would then erase. The list's own limit keeps
  // what is parsed in bounds.
  if (FileStatus s = readPlainFile(path, -1, bytes, Links::Follow); !s.ok()) return s;
  FileStatus status = ParseOutlineBytes(bytes, entries);
  if (!status.ok()) status.name = path;
  return status;
}

FileStatus ReadOutlineFile(const QString& path, OutlineList& outline) {
  QStringList entries;
  FileStatus status = ReadOutlineEntries(path, entries);
  if (!status.ok() && status.failure != FileFailure::Damaged && status.failure != FileFailure::TooManyEntries)
    return status;
  const int room = OutlineList::kMaxEntries - outline.count();
  if (entries.size() > room) {
    entries.resize(qMax(room, 0));
    status = FileStatus::fail(FileFailure::TooManyEntries, path);
    status.amount = OutlineList::kMaxEntries;
  }
  if (!entries.isEmpty()) outline.appendAll(entries);
  status.name = status.ok() ? QString() : path;
  return status;
}

FileStatus WriteOutlineFile(const QString& path, const OutlineList& outline, const QString& backupPath) {
  QByteArray bytes;
  if (FileStatus s = EncodeOutline(outline, bytes); !s.ok()) return s;
  if (FileStatus s = replaceFileAtomically(path, bytes); !s.ok()) return s;
  if (backupPath.isEmpty()) return FileStatus::success();
  return replaceFileAtomically(backupPath, bytes);
}
