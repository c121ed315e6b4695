// The file primitives on Unix systems, on the system's own calls: what is
// opened is what is checked, a replacement is flushed to the disk before it
// takes the old file's place, and a link is never followed where a document
// names the file. Builds for other systems take fileio_qt.cpp.

#include "fileio.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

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

// Six letters or digits: 62^6 names, so that a clash with a leftover
// temporary file is rare and a few tries always find a free name.
QByteArray temporarySuffix() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QByteArray suffix(6, '\0');
  for (char& c : suffix) c = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
  return suffix;
}

}  // namespace

FileStatus readPlainFile(const QString& path, qint64 maxBytes, QByteArray& out, Links links) {
  out.clear();
  // Everything is decided on what was opened, so that nothing can be swapped
  // in between a check and the read: a named pipe would make a blocking open
  // wait for a writer forever, a device such as /dev/zero never ends, and
  // O_NOFOLLOW refuses a link that stands under the name itself.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (links == Links::Refuse) flags |= O_NOFOLLOW;
  const QByteArray native = QFile::encodeName(path);
  int fd;
  do {
    fd = ::open(native.constData(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return FileStatus::fail(FileFailure::Missing, path);
    if (error == ELOOP && links == Links::Refuse) return FileStatus::fail(FileFailure::NotAFile, path);
    return FileStatus::fail(FileFailure::ReadFailed, path, systemReason(error));
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return FileStatus::fail(FileFailure::NotAFile, path);
  }
  auto readInto = [&](qint64 from, qint64 to) -> qint64 {
    qint64 got = from;
    while (got < to) {
      const ssize_t n = ::read(fd, out.data() + got, static_cast<size_t>(to - got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (n == 0) break;
      got += n;
    }
    return got;
  };
  // The size the file had when it was opened is what is read: one read for
  // a section, where asking for more would cost a second call to learn of
  // the end. Only a file that tells no size (as some system files do) is
  // read on to its end.
  const qint64 size = st.st_size;
  qint64 want = maxBytes < 0 ? size : qMin(maxBytes, size);
  out.resize(want);
  qint64 got = readInto(0, want);
  constexpr qint64 kStep = 64 * 1024;
  while (size == 0 && got == want && got >= 0 && (maxBytes < 0 || got < maxBytes)) {
    want = maxBytes < 0 ? got + kStep : qMin(maxBytes, got + kStep);
    out.resize(want);
    got = readInto(got, want);
  }
  const int error = errno;
  ::close(fd);
  if (got < 0) {
    out.clear();
    return FileStatus::fail(FileFailure::ReadFailed, path, systemReason(error));
  }
  out.resize(got);
  return FileStatus::success();
}

qint64 plainFileSize(const QString& path) {
  struct stat st;
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

namespace {

// checkWritable on the native name, with what stat found there (exists false
// when nothing stands there). One stat and one access() look at what stands
// there (following a link, as QFileInfo does), where QFileInfo's questions
// cost a dozen calls; a section is written at every switch.
FileStatus checkWritableAt(const QByteArray& native, const QString& path, struct stat& st, bool& exists) {
  exists = ::stat(native.constData(), &st) == 0;
  if (!exists) return FileStatus::success();
  if (!S_ISREG(st.st_mode)) return FileStatus::fail(FileFailure::NotAFile, path);
  // A replacement would succeed on a read-only file in a writable folder.
  if (::access(native.constData(), W_OK) != 0 || !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
    return FileStatus::fail(FileFailure::ReadOnly, path);
  return FileStatus::success();
}

}  // namespace

FileStatus checkWritable(const QString& path) {
  struct stat st;
  bool exists = false;
  return checkWritableAt(QFile::encodeName(path), path, st, exists);
}

FileStatus replaceFileAtomically(const QString& path, QByteArrayView bytes) {
  const QFileInfo info(path);
  const QByteArray target = QFile::encodeName(path);
  struct stat old;
  bool exists = false;
  if (FileStatus writable = checkWritableAt(target, path, old, exists); !writable.ok()) return writable;
  // A short temporary name of its own in the same folder: a name derived from
  // the target could exceed the 255-byte limit for long section names. The
  // file is created with 0666, so that the kernel applies the umask (or the
  // folder's default rights) itself: asking for the umask means setting it,
  // which races with every other thread that creates a file. The rename
  // replaces a symbolic link itself, never the file it points to.
  const QByteArray folder = QFile::encodeName(info.absolutePath()) + "/.carnea-";
  QByteArray temp;
  int fd = -1;
  for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
    temp = folder + temporarySuffix();
    fd = ::open(temp.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST && errno != EINTR) break;
  }
  if (fd < 0) return FileStatus::fail(FileFailure::WriteFailed, path, systemReason(errno));
  auto abandon = [&](int error) {
    ::close(fd);
    ::unlink(temp.constData());
    return FileStatus::fail(FileFailure::WriteFailed, path, systemReason(error));
  };
  // The replacement keeps the rights of the file it replaces.
  if (exists && ::fchmod(fd, old.st_mode & 07777) != 0) return abandon(errno);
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
  if (::fdatasync(fd) != 0) return abandon(errno);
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
}

FileStatus createPlainFolder(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  // mkdir never follows a link at the name itself: a link, even a dangling
  // one, makes it fail with EEXIST, and lstat then tells what stands there.
  if (::mkdir(native.constData(), 0700) == 0) return FileStatus::success();
  const int error = errno;
  if (error != EEXIST) return FileStatus::fail(FileFailure::WriteFailed, path, systemReason(error));
  struct stat st;
  if (::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode)) return FileStatus::success();
  return FileStatus::fail(FileFailure::NotAFile, path);
}

bool listPlainFiles(const QString& folder, QStringList& names) {
  names.clear();
  // The folder is opened once, refusing a link, and every entry is looked
  // at through what was opened, so a link swapped in meanwhile is not followed.
  int fd;
  do {
    fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return false;
  }
  while (const dirent* entry = ::readdir(dir)) {
    struct stat st;
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      names << QFile::decodeName(entry->d_name);
  }
  ::closedir(dir);
  return true;
}

bool removeEmptyFolder(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st;
  return ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && ::rmdir(native.constData()) == 0;
}

FileIdentity::FileIdentity(const QString& path) {
  struct stat st;
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return;
  exists_ = true;
  device_ = st.st_dev;
  inode_ = st.st_ino;
}
