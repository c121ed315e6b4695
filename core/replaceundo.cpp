#include "replaceundo.h"

#include "fileio.h"
#include "sectionfile.h"
#include "sectionname.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <limits>

#ifdef Q_OS_UNIX
#include <signal.h>

#include <cerrno>
#endif

namespace {

const QString kIndexName = QStringLiteral("index.json");

// The files a store writes besides its index: "<n>.old" and "<n>.new".
bool isKeptFileName(const QString& name) {
  static const QRegularExpression kept(QStringLiteral("^[0-9]{1,9}\\.(old|new)$"));
  return kept.match(name).hasMatch();
}

// Removes the files a store writes, then its folder. A link at its place is
// not followed, and a file it did not write keeps the folder in place.
void removeStore(const QString& store) {
  QStringList names;
  if (!listPlainFiles(store, names)) return;
  const QDir dir(store);
  // The index goes first: a store without one is no store, even if a file
  // of it could not be removed.
  if (names.contains(kIndexName)) deleteExactlyOneFile(dir.filePath(kIndexName));
  for (const QString& name : names)
    if (isKeptFileName(name)) deleteExactlyOneFile(dir.filePath(name));
  removeEmptyFolder(store);
}

// Whether a process of that id runs; true where that cannot be told.
bool processRunning(qint64 pid) {
#ifdef Q_OS_UNIX
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  // Signal 0 only asks; a process of another user answers EPERM, and runs.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
#else
  Q_UNUSED(pid);
  return true;
#endif
}

struct KeptSection {
  QString entry;
  bool existed = true;
  QString before, after;  // file names in the store
  QByteArray beforeBytes, afterBytes;
};

struct KeptIndex {
  QString outlineFileName;
  QList<KeptSection> sections;
};

enum class Loaded { Complete, Missing, Damaged };

// Reads a store's index, and with withBytes the kept bytes too. Everything in
// it comes from a file and is checked: each entry must name a section file of
// the document once, and each kept file must be one the store writes itself.
Loaded loadStore(const QString& store, bool withBytes, KeptIndex& index) {
  QStringList names;
  if (!listPlainFiles(store, names) || !names.contains(kIndexName)) return Loaded::Missing;
  const QDir dir(store);
  QByteArray bytes;
  if (!readPlainFile(dir.filePath(kIndexName), kMaxOwnFileBytes, bytes, Links::Refuse).ok()) return Loaded::Damaged;
  const QJsonDocument json = QJsonDocument::fromJson(bytes);
  const QJsonValue outline = json.object().value(QStringLiteral("outline"));
  const QJsonValue sections = json.object().value(QStringLiteral("sections"));
  if (!json.isObject() || !outline.isString() || !sections.isArray() || sections.toArray().isEmpty())
    return Loaded::Damaged;
  index.outlineFileName = outline.toString();
  QSet<QString> seen;
  for (const QJsonValue& value : sections.toArray()) {
    const QJsonObject o = value.toObject();
    const QJsonValue entry = o.value(QStringLiteral("entry")), existed = o.value(QStringLiteral("existed"));
    const QJsonValue before = o.value(QStringLiteral("before")), after = o.value(QStringLiteral("after"));
    if (!value.isObject() || !entry.isString() || !existed.isBool() || !before.isString() || !after.isString())
      return Loaded::Damaged;
    KeptSection k{entry.toString(), existed.toBool(), before.toString(), after.toString(), {}, {}};
    if (!isValidSectionName(k.entry, index.outlineFileName) || seen.contains(k.entry) || !isKeptFileName(k.before) ||
        !isKeptFileName(k.after) || !names.contains(k.before) || !names.contains(k.after))
      return Loaded::Damaged;
    if (withBytes && (!readPlainFile(dir.filePath(k.before), kMaxSectionFileBytes, k.beforeBytes, Links::Refuse).ok() ||
                      !readPlainFile(dir.filePath(k.after), kMaxSectionFileBytes, k.afterBytes, Links::Refuse).ok()))
      return Loaded::Damaged;
    seen.insert(k.entry);
    index.sections.append(std::move(k));
  }
  return Loaded::Complete;
}

}  // namespace

QString ReplaceUndo::defaultBase() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void ReplaceUndo::removeStoresOfEndedCopies(const QString& base, qint64 ownProcessId) {
  static const QRegularExpression storeName(QStringLiteral("^replace-undo-[0-9a-f]{32}-([0-9]{1,18})$"));
  const QDir dir(base);
  const QStringList names = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
  for (const QString& name : names) {
    const QRegularExpressionMatch match = storeName.match(name);
    if (!match.hasMatch()) continue;
    // A store with this copy's own id was left by an ended copy that had the
    // same id: at start-up this copy has made none yet.
    const qint64 pid = match.captured(1).toLongLong();
    if (pid == ownProcessId || !processRunning(pid)) removeStore(dir.filePath(name));
  }
}

ReplaceUndo::ReplaceUndo(const QString& base, const DocumentFolder& document, qint64 processId) : base_(base) {
  const QString folder =
      QFileInfo(document.folder.isEmpty() ? QDir::currentPath() : document.folder).absoluteFilePath();
  const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256);
  store_ = QDir(base).filePath(
      QStringLiteral("replace-undo-%1-%2").arg(QString::fromLatin1(hash.toHex().left(32))).arg(processId));
}

bool ReplaceUndo::available() const {
  KeptIndex index;
  return loadStore(store_, false, index) == Loaded::Complete;
}

void ReplaceUndo::discard() {
  removeStore(store_);
}

FileStatus ReplaceUndo::keep(const QList<SectionChange>& changes, const QString& outlineFileName) {
  discard();
  if (changes.isEmpty()) return FileStatus::success();
  if (!QDir().mkpath(base_)) return FileStatus::fail(FileFailure::WriteFailed, base_);
  if (FileStatus made = createPlainFolder(store_); !made.ok()) {
    if (made.failure == FileFailure::NotAFile)
      made = FileStatus::fail(FileFailure::WriteFailed, store_,
                              QStringLiteral("フォルダの場所にリンクなどが置かれています"));
    return made;
  }
  const QDir dir(store_);
  QJsonArray sections;
  for (qsizetype i = 0; i < changes.size(); ++i) {
    const SectionChange& c = changes[i];
    const QString before = QStringLiteral("%1.old").arg(i);
    const QString after = QStringLiteral("%1.new").arg(i);
    FileStatus s = replaceFileAtomically(dir.filePath(before), c.oldBytes);
    if (s.ok()) s = replaceFileAtomically(dir.filePath(after), c.newBytes);
    if (!s.ok()) {
      discard();
      return s;
    }
    QJsonObject o;
    o[QStringLiteral("entry")] = c.entryText;
    o[QStringLiteral("existed")] = c.existed;
    o[QStringLiteral("before")] = before;
    o[QStringLiteral("after")] = after;
    sections.append(o);
  }
  QJsonObject index;
  index[QStringLiteral("outline")] = outlineFileName;
  index[QStringLiteral("sections")] = sections;
  // Written last: only a complete store has an index.
  const FileStatus s =
      replaceFileAtomically(dir.filePath(kIndexName), QJsonDocument(index).toJson(QJsonDocument::Compact));
  if (!s.ok()) discard();
  return s;
}

ReplaceUndo::Result ReplaceUndo::undo(const DocumentFolder& folder, const QStringList& entries) {
  Result result;
  KeptIndex index;
  switch (loadStore(store_, true, index)) {
  case Loaded::Missing:
    result.failure = QStringLiteral("元に戻せる置換がありません。");
    return result;
  case Loaded::Damaged:
    result.failure = QStringLiteral("元に戻すための控えが壊れているため、元に戻せません。");
    return result;
  case Loaded::Complete:
    break;
  }
  if (index.outlineFileName != folder.outlineFileName) {
    result.failure = QStringLiteral("この控えは別の目次ファイル「%1」での置換のものなので、元に戻せません。")
                         .arg(index.outlineFileName);
    return result;
  }
  // Only the document's own sections are written, whatever the index names.
  const QSet<QString> outline(entries.cbegin(), entries.cend());
  QStringList strangers;
  for (const KeptSection& k : index.sections)
    if (!outline.contains(k.entry)) strangers << HeadingOf(k.entry);
  if (!strangers.isEmpty()) {
    result.failure = QStringLiteral("次の見出しが目次にないため、元に戻せません。\n・%1")
                         .arg(strangers.join(QStringLiteral("\n・")));
    return result;
  }
  // A file that holds what it held before the replacement already (put back
  // when a replacement failed midway, or by an undo that failed midway) needs
  // nothing; one that holds neither that nor what was written has changed.
  QList<const KeptSection*> toRestore;
  for (const KeptSection& k : index.sections) {
    QByteArray now;
    const FileStatus read = ReadSectionFileBytes(k.entry, now, folder);
    const bool exists = read.failure != FileFailure::Missing;
    if (read.ok() && now == k.afterBytes)
      toRestore << &k;
    else if ((!read.ok() && exists) || exists != k.existed || (exists && now != k.beforeBytes))
      result.changedHeadings << HeadingOf(k.entry);
  }
  if (!result.changedHeadings.isEmpty()) return result;
  QStringList headings, reasons;
  for (const KeptSection* k : toRestore) {
    const FileStatus s =
        k->existed ? WriteSectionFileBytes(k->entry, k->beforeBytes, folder) : DeleteSectionFile(k->entry, folder);
    if (!s.ok()) {
      result.replacedSections << k->entry;
      headings << HeadingOf(k->entry);
      reasons << s.message();
    }
  }
  for (const KeptSection& k : index.sections)
    if (!result.replacedSections.contains(k.entry)) result.restoredSections << k.entry;
  if (!result.replacedSections.isEmpty()) {
    // The store stays: it holds what those files held before.
    result.failure = QStringLiteral("次の見出しは置換後の文のままです。もう一度元に戻すことができます。\n・%1\n%2")
                         .arg(headings.join(QStringLiteral("\n・")), reasons.join(u'\n'));
    return result;
  }
  discard();
  result.done = true;
  return result;
}
