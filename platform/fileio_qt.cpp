// The file primitives on Qt's portable file classes, for the systems without
// the Unix calls of fileio_unix.cpp (Windows): QSaveFile replaces a file
// through a temporary file beside it.

#include "fileio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

FileStatus readPlainFile(const QString& path, qint64 maxBytes, QByteArray& out, Links links) {
  out.clear();
  // A pipe, a device or a folder is refused by what the name holds before it
  // is opened, so that the read never waits on one.
  const QFileInfo info(path);
  if (links == Links::Refuse && info.isSymLink()) return FileStatus::fail(FileFailure::NotAFile, path);
  // A dangling link that may be followed leads nowhere: nothing is there.
  if (!info.exists()) return FileStatus::fail(FileFailure::Missing, path);
  if (!info.isFile()) return FileStatus::fail(FileFailure::NotAFile, path);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return FileStatus::fail(FileFailure::ReadFailed, path, file.errorString());
  out = maxBytes < 0 ? file.readAll() : file.read(maxBytes);
  if (file.error() != QFileDevice::NoError) {
    out.clear();
    return FileStatus::fail(FileFailure::ReadFailed, path, file.errorString());
  }
  return FileStatus::success();
}

qint64 plainFileSize(const QString& path) {
  const QFileInfo info(path);
  return info.isSymLink() || !info.isFile() ? -1 : info.size();
}

FileStatus checkWritable(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return FileStatus::success();
  if (!info.isFile()) return FileStatus::fail(FileFailure::NotAFile, path);
  // A replacement would succeed on a read-only file in a writable folder.
  const auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
  if (!info.isWritable() || !(info.permissions() & anyWrite)) return FileStatus::fail(FileFailure::ReadOnly, path);
  return FileStatus::success();
}

FileStatus replaceFileAtomically(const QString& path, QByteArrayView bytes) {
  if (FileStatus writable = checkWritable(path); !writable.ok()) return writable;
  QSaveFile file(path);
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly)) return FileStatus::fail(FileFailure::WriteFailed, path, file.errorString());
  if (file.write(bytes.data(), bytes.size()) != bytes.size()) {
    const QString why = file.errorString();
    file.cancelWriting();
    return FileStatus::fail(FileFailure::WriteFailed, path, why);
  }
  if (!file.commit()) return FileStatus::fail(FileFailure::WriteFailed, path, file.errorString());
  return FileStatus::success();
}

namespace {

// A link of any kind that Windows knows: a symbolic link or a junction.
bool isLink(const QFileInfo& info) {
  return info.isSymLink() || info.isJunction();
}

}  // namespace

FileStatus createPlainFolder(const QString& path) {
  const QFileInfo info(path);
  if (isLink(info) || (info.exists() && !info.isDir())) return FileStatus::fail(FileFailure::NotAFile, path);
  if (info.isDir()) return FileStatus::success();
  if (QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) return FileStatus::success();
  // Made by someone else in between: taken if it is a real folder.
  const QFileInfo now(path);
  if (isLink(now) || (now.exists() && !now.isDir())) return FileStatus::fail(FileFailure::NotAFile, path);
  return now.isDir() ? FileStatus::success() : FileStatus::fail(FileFailure::WriteFailed, path);
}

bool listPlainFiles(const QString& folder, QStringList& names) {
  names.clear();
  const QFileInfo info(folder);
  if (isLink(info) || !info.isDir() || !info.isReadable()) return false;
  const QFileInfoList files =
      QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks | QDir::NoDotAndDotDot);
  for (const QFileInfo& file : files)
    if (!isLink(file) && file.isFile()) names << file.fileName();
  return true;
}

bool removeEmptyFolder(const QString& path) {
  const QFileInfo info(path);
  return !isLink(info) && info.isDir() && QDir().rmdir(path);
}

FileIdentity::FileIdentity(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return;
  exists_ = true;
  key_ = info.canonicalFilePath();
#ifdef Q_OS_WIN
  // Windows names ignore letter case: two spellings name one file.
  key_ = key_.toCaseFolded();
#endif
}
