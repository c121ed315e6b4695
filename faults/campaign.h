#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What one fault campaign did and what came of it. Every campaign drives the
// program's own file code and document commands against a fault (a killed
// process, a full disk, a read-only folder, files changed underneath, crafted
// input) and counts what must never happen.
struct FaultTally {
  QString name;
  qint64 inputs = 0;     // documents, files or lines tried
  qint64 faults = 0;     // faults injected that the program met
  qint64 crashes = 0;    // runs that ended by a signal or without reporting
  qint64 damaged = 0;    // files left neither as they were nor as written; files outside the document changed
  qint64 wordsLost = 0;  // typed texts found neither in the editor nor in their section file
  QStringList findings;  // one line per crash, damaged file or lost text
  QStringList notes;     // what else the campaign saw, for the closing note

  void add(const FaultTally& other);
  bool clean() const { return crashes == 0 && damaged == 0 && wordsLost == 0; }
  void damage(const QString& what) {
    ++damaged;
    findings << what;
  }
  void lose(const QString& what) {
    ++wordsLost;
    findings << what;
  }
};

// Runs the scenario in a child process, so that a crash is counted instead of
// ending the campaign. The child's tally comes back through a pipe.
FaultTally runIsolated(const QString& name, const std::function<FaultTally()>& scenario);

// The closing table, one row per tally and a total; the findings follow.
QString formatTable(const QList<FaultTally>& tallies);

// The bytes of every file and the kind of every entry below the folder, for
// telling whether anything there changed.
QString folderDigest(const QString& path);

// Makes the folders above path passable for a user who is not the owner (the
// campaigns that give up root's rights need this for their temporary folders).
void openPathForOthers(const QString& path);

// Whether this process may ignore file permissions (root): campaigns that
// need a read-only folder then run as the user nobody.
bool ignoresPermissions();
