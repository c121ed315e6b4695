#include "fileio.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace {

#ifdef Q_OS_UNIX
// The reasons a writer meets in practice, in Japanese; the system's own text
// (in English under most locales) for the rest.
QString systemReason(int error) {
  switch (error) {
  case ENOSPC:
    return QStringLiteral("ディスクの空き容量が足りません");
  case EDQUOT:
    return QStringLiteral("ディスクの使用量の上限に達しています");
  case EFBIG:
    return QStringLiteral("ファイルの大きさの上限を超えます");
  case EACCES:
  case EPERM:
    return QStringLiteral("アクセスが許可されていません");
  case EROFS:
    return QStringLiteral("読み取り専用の場所です");
  case ENOENT:
    return QStringLiteral("ファイルまたはフォルダが見つかりません");
  case EIO:
    return QStringLiteral("ディスクの読み書きに失敗しました");
  default:
    return QString::fromLocal8Bit(std::strerror(error));
  }
}
#endif

// A path can hold a plain file, nothing, a dangling link, or something else.
bool standsThere(const QFileInfo& info) { return info.exists() || info.isSymLink(); }

}  // namespace

FileStatus readFilePrefix(const QString& path, qint64 maxBytes, QByteArray& out) {
  out.clear();
  const QFileInfo info(path);
  if (!standsThere(info)) return FileStatus::fail(FileFailure::Missing, path);
  if (info.isDir()) return FileStatus::fail(FileFailure::NotAFile, path);
  QFile file;
#ifdef Q_OS_UNIX
  // Only a plain file is read. A named pipe would make the open wait for a
  // writer forever, and a device such as /dev/zero never ends; the check is
  // made on what was opened, so nothing can be swapped in between.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return FileStatus::fail(FileFailure::ReadFailed, path, systemReason(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return FileStatus::fail(FileFailure::NotAFile, path);
  }
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return FileStatus::fail(FileFailure::ReadFailed, path, file.errorString());
  }
#else
  file.setFileName(path);
  if (!file.open(QIODevice::ReadOnly)) return FileStatus::fail(FileFailure::ReadFailed, path, file.errorString());
#endif
  if (maxBytes < 0) {
    out = file.readAll();
  } else {
    out.resize(maxBytes);
    qint64 got = 0;
    while (got < maxBytes) {
      const qint64 n = file.read(out.data() + got, maxBytes - got);
      if (n <= 0) {
        if (n < 0) {
          out.clear();
          return FileStatus::fail(FileFailure::ReadFailed, path, file.errorString());
        }
        break;
      }
      got += n;
    }
    out.resize(got);
  }
  if (file.error() != QFileDevice::NoError) {
    out.clear();
    return FileStatus::fail(FileFailure::ReadFailed, path, file.errorString());
  }
  return FileStatus::success();
}

FileStatus replaceFileAtomically(const QString& path, QByteArrayView bytes) {
  const QFileInfo info(path);
  mode_t mode = 0;
#ifdef Q_OS_UNIX
  // One stat and one access() look at what stands there (following a link,
  // as QFileInfo does), where QFileInfo's questions cost a dozen calls; a
  // section is written at every switch.
  const QByteArray target = QFile::encodeName(path);
  struct stat old;
  const bool exists = ::stat(target.constData(), &old) == 0;
  if (exists) {
    if (!S_ISREG(old.st_mode)) return FileStatus::fail(FileFailure::NotAFile, path);
    // The replacement would succeed on a read-only file in a writable folder;
    // the write bits are checked too, since the administrator may write
    // anything, but a file without write permission should stay untouched.
    if (::access(target.constData(), W_OK) != 0 || !(old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
      return FileStatus::fail(FileFailure::ReadOnly, path);
  }
  // A short temporary name of its own in the same folder: a name derived from
  // the target could exceed the 255-byte limit for long section names. The
  // rename replaces a symbolic link itself, never the file it points to.
  QByteArray temp = QFile::encodeName(info.absolutePath()) + "/.carnea-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return FileStatus::fail(FileFailure::WriteFailed, path, systemReason(errno));
  auto abandon = [&](int error) {
    ::close(fd);
    ::unlink(temp.constData());
    return FileStatus::fail(FileFailure::WriteFailed, path, systemReason(error));
  };
  if (exists) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const char* p = bytes.data();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    p += n;
    left -= n;
  }
  // The data reaches the disk before the name points at it, so a power cut
  // leaves the old file or the new one, not an empty one.
  if (::fdatasync(fd) != 0 || ::fchmod(fd, mode) != 0) return abandon(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.constData());
    return FileStatus::fail(FileFailure::WriteFailed, path, systemReason(error));
  }
  if (::rename(temp.constData(), target.constData()) != 0) {
    const int error = errno;
    ::unlink(temp.constData());
    return FileStatus::fail(FileFailure::WriteFailed, path, systemReason(error));
  }
  return FileStatus::success();
#else
  Q_UNUSED(mode);
  if (info.exists()) {
    if (!info.isFile()) return FileStatus::fail(FileFailure::NotAFile, path);
    // As above: the write bits count as well as the right to write.
    const auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (!info.isWritable() || !(info.permissions() & anyWrite)) return FileStatus::fail(FileFailure::ReadOnly, path);
  }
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
#endif
}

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

bool isSameFile(const QString& a, const QString& b) {
#ifdef Q_OS_UNIX
  struct stat sa, sb;
  if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
    return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#else
  const QFileInfo fa(a), fb(b);
  return fa.exists() && fb.exists() && fa.canonicalFilePath().compare(fb.canonicalFilePath(), Qt::CaseInsensitive) == 0;
#endif
}

bool isInstalledProgramFolder(const QString& folder) {
  return !folder.isEmpty() && QFileInfo::exists(folder + u'/' + QString::fromUtf16(kInstalledMarkerName));
}
