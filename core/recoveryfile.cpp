/*
 * Keeps one recovery copy per document as an indented JSON object in the per-user data folder,
 * named by a hash of the document's absolute path. Writing replaces the file whole, reading
 * refuses links, oversized files, non-objects and a missing text string, and removing deletes the
 * file.
 */
#include "recoveryfile.h"

#include "fileio.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

QString RecoveryFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString DocumentKey(const QString& documentPath) {
  const QByteArray hash =
      QCryptographicHash::hash(QFileInfo(documentPath).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256);
  // The hex digest has 64 digits and only the first 32 are kept; absoluteFilePath makes a relative
  // and an absolute spelling of one path give one key.
  return QString::fromLatin1(hash.toHex().left(32));
}

QString RecoveryFilePath(const QString& folder, const QString& documentPath) {
  return QDir(folder).filePath(QStringLiteral("recovery-%1.json").arg(DocumentKey(documentPath)));
}

FileStatus WriteRecoveryFile(const QString& path, const RecoveryCopy& copy) {
  // The data folder may not exist before the first copy is written.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QJsonObject object;
  object[QStringLiteral("document")] = copy.documentPath;
  object[QStringLiteral("section")] = copy.section;
  object[QStringLiteral("text")] = copy.text;
  return replaceFileAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Indented));
}

std::optional<RecoveryCopy> ReadRecoveryFile(const QString& path) {
  QByteArray bytes;
  // A copy holds one section of at most 64 KiB of code page 932, a few times
  // that as JSON.
  if (!readPlainFile(path, kMaxOwnFileBytes, bytes, Links::Refuse).ok()) return std::nullopt;
  const QJsonDocument json = QJsonDocument::fromJson(bytes);
  if (!json.isObject()) return std::nullopt;
  const QJsonObject object = json.object();
  // Only text is required: a missing document or section reads back as an empty string through
  // toString.
  if (!object.value(QStringLiteral("text")).isString()) return std::nullopt;
  return RecoveryCopy{object.value(QStringLiteral("document")).toString(),
                      object.value(QStringLiteral("section")).toString(),
                      object.value(QStringLiteral("text")).toString()};
}

void RemoveRecoveryFile(const QString& path) {
  QFile::remove(path);
}
