#pragma once

#include "campaign.h"

// Each campaign works below root, a folder of its own that it may fill, and
// returns what it saw. The size parameters let the test suite run a short
// campaign and scripts/faults a long one.

// A child process that saves sections, the outline and its backup, the
// settings and the recovery copy in a loop, killed `kills` times at random
// moments.
FaultTally runKillWhileSaving(const QString& root, int kills, quint32 seed);

// The file size limit of the process (RLIMIT_FSIZE) set at each of the given
// sizes while typed text is saved, the document saved, the settings stored
// and the program ended; then lifted again, as when the user frees space.
FaultTally runFileSizeLimits(const QString& root, const QList<qint64>& limits);

// The same on a file system that is really full: root must be a small file
// system of its own (a tmpfs), which the campaign fills up to `rooms` bytes
// short of full.
FaultTally runFullFileSystem(const QString& root, const QList<qint64>& rooms);

// A document in a folder the user may not write, and a section that user may
// not read (run as the user nobody when this process is root).
FaultTally runReadOnlyFolder(const QString& root);

// Files of the open document deleted, replaced by folders, links or other
// files, and the folder itself moved or deleted, while text is being typed.
FaultTally runReplacedUnderneath(const QString& root);

// Crafted outline files, section files and settings files.
FaultTally runCraftedOutlines(const QString& root);
FaultTally runCraftedSections(const QString& root);
FaultTally runCraftedSettings(const QString& root);

// Two copies of the program on one folder: the second points each document
// command at the first one's folder and declines the lock question or
// cancels; and the recovery copies of two documents side by side.
FaultTally runTwoCopiesOnOneFolder(const QString& root);
