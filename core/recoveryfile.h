#pragma once

#include "filestatus.h"

#include <QString>

#include <optional>

// A copy of text typed since the last save, kept so that a crash or a power
// cut loses at most a few seconds of writing. It lies in the per-user data
// folder, never in the document, one per document, and names the document
// and the section the text belongs to.
struct RecoveryCopy {
  QString documentPath;  // the outline file
  QString section;       // the entry text, empty when the text belonged to none
  QString text;
};

// Where the copies are kept: QStandardPaths::AppDataLocation.
QString RecoveryFolder();
// The key of one document among the per-user files: 32 hex digits of a hash
// of the outline file's absolute path. Everything kept for a document (its
// recovery copy, its deleted sections) is named with it, so that they stay
// together and two documents never share one.
QString DocumentKey(const QString& documentPath);
// The copy of one document, in folder: "recovery-" and the document's key,
// so that two documents, or two copies of the program on two documents,
// never share one.
QString RecoveryFilePath(const QString& folder, const QString& documentPath);

// Writes the copy, replacing the file as a whole.
FileStatus WriteRecoveryFile(const QString& path, const RecoveryCopy& copy);
// The copy, or nothing when there is none or it cannot be read.
std::optional<RecoveryCopy> ReadRecoveryFile(const QString& path);
void RemoveRecoveryFile(const QString& path);
