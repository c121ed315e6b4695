// The file primitives that Qt's file classes give alike on every system.
// Reading, replacing and telling files apart differ: fileio_unix.cpp (Unix
// systems) and fileio_qt.cpp (the others), as platform/CMakeLists.txt picks.

#include "fileio.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A path can hold a plain file, nothing, a dangling link, or something else.
bool standsThere(const QFileInfo& info) {
  return info.exists() || info.isSymLink();
}

}  // namespace

FileStatus createFileIfMissing(const QString& path, bool* created) {
  if (created) *created = false;
  QFile file(path);
  // NewOnly creates the file only if nothing stands there, in one step, so an
  // existing section is never emptied, even by a race.
  if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    file.close();
    if (created) *created = true;
    return FileStatus::success();
  }
  const QFileInfo info(path);
  if (info.isFile()) return FileStatus::success();
  if (standsThere(info)) return FileStatus::fail(FileFailure::NotAFile, path);
  return FileStatus::fail(FileFailure::WriteFailed, path, file.errorString());
}

FileStatus deleteExactlyOneFile(const QString& path) {
  const QFileInfo info(path);
  if (!standsThere(info)) return FileStatus::fail(FileFailure::Missing, path);
  if (info.isDir() && !info.isSymLink()) return FileStatus::fail(FileFailure::NotAFile, path);
  QFile file(path);
  if (!file.remove()) return FileStatus::fail(FileFailure::DeleteFailed, path, file.errorString());
  return FileStatus::success();
}

bool isInstalledProgramFolder(const QString& folder) {
  return !folder.isEmpty() && QFileInfo::exists(folder + u'/' + QString::fromUtf16(kInstalledMarkerName));
}
