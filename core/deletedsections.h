#pragma once

#include "documentfolder.h"
#include "filestatus.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One section file kept after its heading was deleted.
struct DeletedSection {
  QString id;         // the store's own name for it, unique within the store
  QString entryText;  // the heading's entry text when it was deleted
  QDateTime deletedAt;
  qint64 size = 0;  // the kept file's size in bytes
};

// The section files deleted from one document, kept in the per-user data
// folder (never in the document folder, which stays as Windows writes it),
// in a folder of their own keyed like the document's recovery copy, so that
// two documents never share one. A file is moved in and out byte for byte,
// bytes behind the record included.
class DeletedSections {
public:
  // How long a kept file stays: older ones go at the next start.
  static constexpr int kKeepDays = 30;

  // The store of the document whose outline file is documentPath, under
  // root (RecoveryFolder(), or a test's own folder).
  DeletedSections(const QString& root, const QString& documentPath);

  // The store's folder; it is created by the first keep.
  QString folder() const { return folder_; }

  // Moves the entry's section file into the store. On success, id receives
  // the kept file's id, and the file is gone from the document folder. A
  // missing file fails (Missing) and nothing is kept. A file that cannot be
  // removed from the document folder is not kept either: the store never
  // holds a second copy of a file still in the document.
  FileStatus keep(const QString& entryText, const DocumentFolder& where, QString* id, const QDateTime& now = {});

  // Moves the kept file back as the section file of entryText, byte for
  // byte, and drops it from the store. A file already at that name with the
  // same bytes is taken as the one brought back; with other bytes the bring
  // back is refused (WriteFailed, with the file's name) and nothing changes.
  // An id the store does not hold fails (Missing).
  FileStatus bringBack(const QString& id, const QString& entryText, const DocumentFolder& where);

  // The kept file's bytes, or nothing when the store does not hold it.
  std::optional<QByteArray> bytes(const QString& id) const;

  // What the store holds, the latest deletion first.
  QList<DeletedSection> list() const;

  // Removes, from every document's store under root, the files kept longer
  // than kKeepDays before now, and stores left empty. Returns how many files
  // went.
  static int removeExpired(const QString& root, const QDateTime& now);

private:
  QString folder_;
  QString documentPath_;
};
