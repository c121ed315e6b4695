#include "outlinelines.h"

#include "fileio.h"
#include "outlinefile.h"

#include <QByteArray>

namespace {

// The line of the outline bytes that holds the byte at offset, from 0.
int lineAt(const QByteArray& bytes, qsizetype offset) {
  int line = 0;
  for (qsizetype i = 0; i < offset && i < bytes.size(); ++i) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) ++line;
  }
  return line;
}

}  // namespace

OutlineLines ReadAllOutlineLines(const QString& path) {
  OutlineLines read;
  QByteArray bytes;
  // One byte past the limit tells a file over it, without reading the rest.
  read.status = readPlainFile(path, OutlineLines::kMaxFileBytes + 1, bytes, Links::Follow);
  if (read.status.ok() && bytes.size() > OutlineLines::kMaxFileBytes) {
    read.status = FileStatus::fail(FileFailure::TooLong, path);
    read.status.amount = OutlineLines::kMaxFileBytes;
  } else if (read.status.ok()) {
    read.status = ParseAllOutlineLines(bytes, OutlineLines::kMaxLineBytes, read.entries);
    if (read.status.failure == FileFailure::TooLong) read.failedLine = static_cast<int>(read.status.position);
    if (read.status.failure == FileFailure::Damaged) read.failedLine = lineAt(bytes, read.status.position);
  }
  if (!read.ok()) {
    read.entries.clear();
    read.status.name = path;
  }
  return read;
}
