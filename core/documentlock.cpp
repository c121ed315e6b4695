#include "documentlock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <chrono>
#include <thread>

DocumentLock::DocumentLock() = default;
DocumentLock::~DocumentLock() = default;
DocumentLock::DocumentLock(DocumentLock&&) noexcept = default;
DocumentLock& DocumentLock::operator=(DocumentLock&&) noexcept = default;

QString DocumentLock::pathFor(const QString& outlinePath) {
  return QDir(QFileInfo(outlinePath).absolutePath()).filePath(QString::fromUtf16(kLockFileName));
}

bool DocumentLock::held() const {
  return lock_ && lock_->isLocked();
}

void DocumentLock::release() {
  if (lock_) lock_->unlock();
  lock_.reset();
}

DocumentLock::Outcome DocumentLock::take(const QString& outlinePath) {
  const QString path = pathFor(outlinePath);
  if (held() && path == path_) return Outcome::Taken;
  Q_ASSERT(!held());
  release();
  path_ = path;
  holder_.clear();
  auto lock = std::make_unique<QLockFile>(path);
  // A document stays open for hours: only a lock whose process has ended is
  // stale, never one that is merely old.
  lock->setStaleLockTime(0);
  if (lock->tryLock(0)) {
    lock_ = std::move(lock);
    return Outcome::Taken;
  }
  if (lock->error() != QLockFile::LockFailedError) return Outcome::NotPossible;
  if (clearLeftovers(*lock) && lock->tryLock(0)) {
    lock_ = std::move(lock);
    return Outcome::Taken;
  }
  qint64 pid = 0;
  QString host, application;
  lock->getLockInfo(&pid, &host, &application);
  holder_ = pid > 0 ? QStringLiteral("プロセス %1（%2）").arg(pid).arg(host) : QStringLiteral("持ち主不明");
  return Outcome::HeldElsewhere;
}

namespace {

// Waits until the file is `grace` old; false when it is not there.
bool oldEnough(const QString& path, std::chrono::milliseconds grace) {
  for (;;) {
    const QFileInfo info(path);
    if (!info.exists()) return false;
    const auto age = std::chrono::milliseconds(info.lastModified().msecsTo(QDateTime::currentDateTime()));
    if (age >= grace || age.count() < 0) return true;
    std::this_thread::sleep_for(grace - age);
  }
}

}  // namespace

bool DocumentLock::clearLeftovers(QLockFile& lock) {
  // A running copy holds either file for a moment only: it writes its
  // details right after creating the lock file, and removes the guard file
  // that QLockFile puts beside a stale lock ("<name>.rmlock") as soon as it has
  // taken that lock over. Older than this, they were left by a copy that ended
  // in between, and QLockFile would take neither for stale.
  using namespace std::chrono_literals;
  constexpr auto kGrace = 1000ms;
  bool cleared = false;
  const QString guard = path_ + QStringLiteral(".rmlock");
  if (QFileInfo::exists(guard) && oldEnough(guard, kGrace) && QFile::remove(guard)) cleared = true;
  qint64 pid = 0;
  QString host, application;
  if (!lock.getLockInfo(&pid, &host, &application) && oldEnough(path_, kGrace) &&
      !lock.getLockInfo(&pid, &host, &application) && lock.removeStaleLockFile())
    cleared = true;
  return cleared;
}
