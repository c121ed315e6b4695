#include "documentlock.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

DocumentLock::DocumentLock() = default;
DocumentLock::~DocumentLock() = default;

bool DocumentLock::held() const { return lock_ && lock_->isLocked(); }

void DocumentLock::release() {
  if (lock_) lock_->unlock();
  lock_.reset();
}

DocumentLock::Outcome DocumentLock::take(const QString& outlinePath) {
  const QString path = QDir(QFileInfo(outlinePath).absolutePath()).filePath(QString::fromUtf16(kLockFileName));
  if (held() && path == path_) return Outcome::Taken;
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
  qint64 pid = 0;
  QString host, application;
  if (lock->getLockInfo(&pid, &host, &application))
    holder_ = QStringLiteral("プロセス %1（%2）").arg(pid).arg(host);
  return Outcome::HeldElsewhere;
}
