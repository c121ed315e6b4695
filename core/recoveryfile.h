#pragma once

#include "filestatus.h"

#include <QString>

#include <optional>

// A copy of text typed since the last save, kept so that a crash or a power
// cut loses at most a few seconds of writing. It lies in the per-user data
// folder, never in the document, and names the document and the section the
// text belongs to.
struct RecoveryCopy {
  QString documentPath;  // the outline file
  QString section;       // the entry text, empty when the text belonged to none
  QString text;
};

// Where the copy is kept: recovery.json in QStandardPaths::AppDataLocation.
QString RecoveryFilePath();

// Writes the copy, replacing the file as a whole.
FileStatus WriteRecoveryFile(const QString& path, const RecoveryCopy& copy);
// The copy, or nothing when there is none or it cannot be read.
std::optional<RecoveryCopy> ReadRecoveryFile(const QString& path);
void RemoveRecoveryFile(const QString& path);
