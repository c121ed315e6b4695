#pragma once

#include "documentfolder.h"
#include "filestatus.h"
#include "replaceplan.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

// The last replacement of one document in one running copy of the program,
// kept so that it can be undone as one step: every changed file's bytes
// before and after, in a folder of its own under base, named by a hash of the
// document folder's absolute path and the copy's process id, so that another
// copy on the same folder never sees or removes it. The folder is the
// program's own: a link or anything else in its place is never followed.
class ReplaceUndo {
public:
  // The per-user data folder, where the program keeps them.
  static QString defaultBase();
  // The sweep at start-up, before this copy keeps anything: removes the
  // stores under base of copies that no longer run, and those named with this
  // copy's own id (left by an ended copy that had it). Where the system cannot
  // tell whether a copy runs (Windows), the other copies' stores stay.
  static void removeStoresOfEndedCopies(const QString& base, qint64 ownProcessId = QCoreApplication::applicationPid());

  // The store of the document's folder (its outline file does not count) for
  // the copy of the program with that process id.
  ReplaceUndo(const QString& base, const DocumentFolder& document,
              qint64 processId = QCoreApplication::applicationPid());

  QString storeFolder() const { return store_; }
  // Whether a complete store is kept: its index reads, lists at least one
  // section, and every file it names is there.
  bool available() const;
  // Keeps the changes, made in the document whose outline file has that
  // name, replacing whatever was kept before. Fails without keeping anything.
  FileStatus keep(const QList<SectionChange>& changes, const QString& outlineFileName);
  // Forgets what is kept (the document closes, or it was undone): removes the
  // files the store writes, then its folder, never anything else.
  void discard();

  struct Result {
    bool done = false;
    QStringList changedHeadings;   // sections changed since the replacement: nothing restored
    QString failure;               // what went wrong otherwise
    QStringList restoredSections;  // entry texts whose files hold the text from before the replacement
    // After a restore that failed midway: entry texts whose files still hold
    // the replaced text. The store stays, so that another undo can finish.
    QStringList replacedSections;
  };
  // Restores every kept section byte for byte, when each file still holds
  // what the replacement wrote (or already what it held before); otherwise
  // restores none. Only entries of the document's outline (entries, its entry
  // texts) are written, and only by a store made for the same outline file.
  Result undo(const DocumentFolder& folder, const QStringList& entries);

private:
  QString base_;
  QString store_;
};
