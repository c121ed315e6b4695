#include "deletedsections.h"

#include "fileio.h"
#include "recoveryfile.h"
#include "sectionfile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>

namespace {

// An id is the deletion time in UTC to the millisecond and a counter, so
// that two deletes in the same moment differ and the folder reads in order.
// Only names of this form are ever taken as the store's: an id comes back
// from the caller, and may not lead out of the folder.
const QString kIdPattern = QStringLiteral("[0-9]{8}T[0-9]{9}-[0-9]{1,9}");
const QString kBytesSuffix = QStringLiteral(".section");
const QString kSidecarSuffix = QStringLiteral(".json");

bool isId(const QString& id) {
  static const QRegularExpression pattern(QRegularExpression::anchoredPattern(kIdPattern));
  return pattern.match(id).hasMatch();
}

// The id a file of the store belongs to, or nothing for any other file.
QString idOfFile(const QString& fileName) {
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("(%1)\\.(section|json)").arg(kIdPattern)));
  const QRegularExpressionMatch match = pattern.match(fileName);
  return match.hasMatch() ? match.captured(1) : QString();
}

qint64 counterOf(const QString& id) {
  return id.mid(id.lastIndexOf(u'-') + 1).toLongLong();
}

struct Sidecar {
  QString entryText;
  QDateTime deletedAt;
};

// The sidecar of an id as the store wrote it; nothing when it is missing,
// a link, or not the JSON it should be.
std::optional<Sidecar> readSidecar(const QDir& store, const QString& id) {
  QByteArray bytes;
  if (!readPlainFile(store.filePath(id + kSidecarSuffix), kMaxOwnFileBytes, bytes, Links::Refuse).ok())
    return std::nullopt;
  const QJsonDocument json = QJsonDocument::fromJson(bytes);
  if (!json.isObject()) return std::nullopt;
  const QJsonValue entry = json.object().value(QStringLiteral("entry"));
  const QJsonValue deletedAt = json.object().value(QStringLiteral("deletedAt"));
  if (!entry.isString() || entry.toString().isEmpty() || !deletedAt.isString()) return std::nullopt;
  const QDateTime at = QDateTime::fromString(deletedAt.toString(), Qt::ISODateWithMs);
  if (!at.isValid()) return std::nullopt;
  return Sidecar{entry.toString(), at.toUTC()};
}

// Removes the bytes first: without them the sidecar names nothing, and a
// sidecar left behind is not listed.
bool removeKept(const QDir& store, const QString& id) {
  const bool removed = deleteExactlyOneFile(store.filePath(id + kBytesSuffix)).ok();
  deleteExactlyOneFile(store.filePath(id + kSidecarSuffix));
  return removed;
}

// The next free id for a deletion at that moment: above every counter the
// store holds for it, so that the later of two deletes in one millisecond
// also lists first.
QString newId(const QStringList& names, const QDateTime& at) {
  const QString stamp = at.toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz"));
  qint64 counter = 0;
  for (const QString& name : names) {
    const QString id = idOfFile(name);
    if (id.startsWith(stamp + u'-')) counter = std::max(counter, counterOf(id));
  }
  return QStringLiteral("%1-%2").arg(stamp).arg(counter + 1);
}

}  // namespace

DeletedSections::DeletedSections(const QString& root, const QString& documentPath)
    : folder_(QDir(root).filePath(QStringLiteral("deleted-") + DocumentKey(documentPath))),
      documentPath_(QFileInfo(documentPath).absoluteFilePath()) {}

FileStatus DeletedSections::keep(const QString& entryText, const DocumentFolder& where, QString* id,
                                 const QDateTime& now) {
  if (id) id->clear();
  QByteArray bytes;
  if (FileStatus read = ReadSectionFileBytes(entryText, bytes, where); !read.ok()) return read;
  // The reader stops at this size: what it gives is not the whole file, and
  // a file cut short would come back as another one.
  if (bytes.size() >= kMaxSectionFileBytes)
    return FileStatus::fail(FileFailure::ReadFailed, entryText,
                            QStringLiteral("大きすぎるため、削除した見出しとして残せません"));

  if (!QDir().mkpath(QFileInfo(folder_).absolutePath())) return FileStatus::fail(FileFailure::WriteFailed, folder_);
  if (FileStatus made = createPlainFolder(folder_); !made.ok()) {
    if (made.failure == FileFailure::NotAFile)
      made = FileStatus::fail(FileFailure::WriteFailed, folder_,
                              QStringLiteral("フォルダの場所にリンクなどが置かれています"));
    return made;
  }
  QStringList names;
  if (!listPlainFiles(folder_, names))
    return FileStatus::fail(FileFailure::WriteFailed, folder_, QStringLiteral("フォルダを読めません"));

  const QDateTime at = now.isValid() ? now.toUTC() : QDateTime::currentDateTimeUtc();
  const QString kept = newId(names, at);
  const QDir store(folder_);
  const QString bytesPath = store.filePath(kept + kBytesSuffix);
  QJsonObject sidecar;
  sidecar[QStringLiteral("entry")] = entryText;
  sidecar[QStringLiteral("document")] = documentPath_;
  sidecar[QStringLiteral("deletedAt")] = at.toString(Qt::ISODateWithMs);

  FileStatus written = replaceFileAtomically(bytesPath, bytes);
  if (written.ok())
    written = replaceFileAtomically(store.filePath(kept + kSidecarSuffix),
                                    QJsonDocument(sidecar).toJson(QJsonDocument::Indented));
  // The document's file goes only once the store reads back as what it was.
  if (written.ok()) {
    QByteArray back;
    const std::optional<Sidecar> read = readSidecar(store, kept);
    if (!readPlainFile(bytesPath, kMaxSectionFileBytes, back, Links::Refuse).ok() || back != bytes || !read ||
        read->entryText != entryText)
      written = FileStatus::fail(FileFailure::WriteFailed, bytesPath,
                                 QStringLiteral("書き込んだ内容を読み返すと違っていました"));
  }
  if (written.ok()) written = DeleteSectionFile(entryText, where);
  if (!written.ok()) {
    removeKept(store, kept);
    removeEmptyFolder(folder_);
    return written;
  }
  if (id) *id = kept;
  return FileStatus::success();
}

FileStatus DeletedSections::bringBack(const QString& id, const QString& entryText, const DocumentFolder& where) {
  const std::optional<QByteArray> kept = bytes(id);
  if (!kept) return FileStatus::fail(FileFailure::Missing, entryText);

  QByteArray present;
  const FileStatus read = ReadSectionFileBytes(entryText, present, where);
  if (read.ok()) {
    if (present != *kept)
      return FileStatus::fail(FileFailure::WriteFailed, entryText,
                              QStringLiteral("同じ名前で中身の違うファイルがすでにあります"));
  } else if (read.failure != FileFailure::Missing) {
    // A bad name, or a link or folder at the name: nothing is written over it.
    return read;
  } else if (FileStatus written = WriteSectionFileBytes(entryText, *kept, where); !written.ok()) {
    return written;
  }
  removeKept(QDir(folder_), id);
  removeEmptyFolder(folder_);
  return FileStatus::success();
}

std::optional<QByteArray> DeletedSections::bytes(const QString& id) const {
  const QDir store(folder_);
  if (!isId(id) || !readSidecar(store, id)) return std::nullopt;
  QByteArray kept;
  if (!readPlainFile(store.filePath(id + kBytesSuffix), kMaxSectionFileBytes, kept, Links::Refuse).ok() ||
      kept.size() >= kMaxSectionFileBytes)
    return std::nullopt;
  return kept;
}

QList<DeletedSection> DeletedSections::list() const {
  QList<DeletedSection> sections;
  QStringList names;
  if (!listPlainFiles(folder_, names)) return sections;
  const QDir store(folder_);
  for (const QString& name : names) {
    if (!name.endsWith(kSidecarSuffix)) continue;
    const QString id = idOfFile(name);
    if (id.isEmpty() || !names.contains(id + kBytesSuffix)) continue;
    const std::optional<Sidecar> sidecar = readSidecar(store, id);
    const qint64 size = plainFileSize(store.filePath(id + kBytesSuffix));
    if (!sidecar || size < 0) continue;
    sections.append({id, sidecar->entryText, sidecar->deletedAt, size});
  }
  std::sort(sections.begin(), sections.end(), [](const DeletedSection& a, const DeletedSection& b) {
    if (a.deletedAt != b.deletedAt) return a.deletedAt > b.deletedAt;
    return counterOf(a.id) > counterOf(b.id);
  });
  return sections;
}

int DeletedSections::removeExpired(const QString& root, const QDateTime& now) {
  static const QRegularExpression storeName(
      QRegularExpression::anchoredPattern(QStringLiteral("deleted-[0-9a-f]{32}")));
  const QDir dir(root);
  int removed = 0;
  for (const QString& name : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
    if (!storeName.match(name).hasMatch()) continue;
    const QDir store(dir.filePath(name));
    QStringList names;
    if (!listPlainFiles(store.path(), names)) continue;
    // Each id once, whichever of its two files are there.
    QMap<QString, QDateTime> ids;
    for (const QString& file : names)
      if (const QString id = idOfFile(file); !id.isEmpty()) {
        // A half without its other half, or a damaged sidecar, has no
        // deletion time of its own: it goes by the time its file was written.
        const QDateTime written = QFileInfo(store.filePath(file)).lastModified().toUTC();
        QDateTime& at = ids[id];
        if (!at.isValid() || written > at) at = written;
      }
    for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
      const std::optional<Sidecar> sidecar = readSidecar(store, it.key());
      const QDateTime at = sidecar ? sidecar->deletedAt : it.value();
      if (at.addDays(kKeepDays) < now && removeKept(store, it.key())) ++removed;
    }
    removeEmptyFolder(store.path());
  }
  return removed;
}
