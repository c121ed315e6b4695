#include "recoveryfile.h"

#include "fileio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

QString RecoveryFilePath() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("recovery.json"));
}

FileStatus WriteRecoveryFile(const QString& path, const RecoveryCopy& copy) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QJsonObject object;
  object[QStringLiteral("document")] = copy.documentPath;
  object[QStringLiteral("section")] = copy.section;
  object[QStringLiteral("text")] = copy.text;
  return replaceFileAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Indented));
}

std::optional<RecoveryCopy> ReadRecoveryFile(const QString& path) {
  QByteArray bytes;
  if (!readWholeFile(path, bytes).ok()) return std::nullopt;
  const QJsonDocument json = QJsonDocument::fromJson(bytes);
  if (!json.isObject()) return std::nullopt;
  const QJsonObject object = json.object();
  if (!object.value(QStringLiteral("text")).isString()) return std::nullopt;
  return RecoveryCopy{object.value(QStringLiteral("document")).toString(),
                      object.value(QStringLiteral("section")).toString(),
                      object.value(QStringLiteral("text")).toString()};
}

void RemoveRecoveryFile(const QString& path) { QFile::remove(path); }
