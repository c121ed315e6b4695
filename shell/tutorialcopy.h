#pragma once

#include <QDateTime>
#include <QString>

// Which tutorial folder the Tutorial choice opens.
//
// Run from a folder the user may write (a build tree, an unpacked copy), the
// program opens the tutorial beside it in place, as it always has. Installed,
// the tutorial beside the program cannot take the writer's edits, so it is
// copied into the per-user data folder the first time and opened there; the
// copy is made again when the installed tutorial changes (an update of the
// program), and the previous copy, which may hold the writer's edits, is moved
// aside under a dated name instead of being removed.
struct TutorialFolderChoice {
  QString folder;      // the folder to open; empty: open nothing
  QString error;       // why the copy could not be made; empty when it was or none was needed
  QString notice;      // says where a previous copy went; empty when none was moved
  QString movedAside;  // the previous copy's new folder, when one was moved
};

// installedFolder: the "tutorial" folder beside the program.
// programFolderWritable: whether the user may write into installedFolder
//   (isProgramFolderWritable computes it; tests pass it directly).
// dataFolder: the per-user data folder; the copy lives in dataFolder/tutorial,
//   and dataFolder/tutorial.stamp names the installed tutorial it was made from.
// now: the time that names a copy moved aside.
//
// Writable program folder, or no installed tutorial.cne: installedFolder as it
// is, untouched, so that opening it shows the tutorial-missing message. Copy
// up to date: the copy, without reading it. Otherwise the installed files are
// copied byte for byte into a new folder beside the copy, which takes the
// copy's place only once complete; when that fails, the error says why in
// Japanese and folder is the previous copy if there is one, else empty.
TutorialFolderChoice chooseTutorialFolder(const QString& installedFolder, bool programFolderWritable,
                                          const QString& dataFolder, const QDateTime& now);

// Whether this process may create and change files in the folder, and it is
// not part of an installed program (see isInstalledProgramFolder).
bool isProgramFolderWritable(const QString& folder);
