#pragma once

#include "sectionname.h"

#include <QString>

#include <memory>

class QLockFile;

// The lock file (kLockFileName) a document folder holds while a copy of
// カルネア has the document open, so that a second copy does not silently
// overwrite the sections of the first.

class DocumentLock {
public:
  enum class Outcome {
    Taken,          // this copy holds the folder now
    HeldElsewhere,  // another running copy holds it; holder() says which
    NotPossible,    // the folder takes no lock file (read-only, for instance)
  };

  DocumentLock();
  ~DocumentLock();
  DocumentLock(DocumentLock&&) noexcept;
  DocumentLock& operator=(DocumentLock&&) noexcept;

  // The lock file of the folder that holds the outline file.
  static QString pathFor(const QString& outlinePath);

  // Takes the lock of the folder that holds the outline file, into a lock
  // that holds nothing yet (a document changes hands by moving a newly taken
  // lock into the old one's place, so the old folder stays locked until the
  // new one is). A lock left behind by a process that no longer runs is
  // taken over.
  Outcome take(const QString& outlinePath);
  void release();

  // The lock file last asked for, and who holds it ("プロセス 1234（host）").
  QString lockPath() const { return path_; }
  QString holder() const { return holder_; }
  bool held() const;

private:
  // Removes what a copy that ended while taking the lock left behind;
  // true when something was removed and taking the lock is worth a retry.
  bool clearLeftovers(QLockFile& lock);
  std::unique_ptr<QLockFile> lock_;
  QString path_;
  QString holder_;
};
