#include "recentdocuments.h"

#include "usersettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString kGroup = QStringLiteral("recent");
const QString kFiles = QStringLiteral("files");

// A folder longer than this is shortened in its caption, so that one deep
// folder does not make the whole menu as wide as the screen.
constexpr int kFolderCaptionLength = 40;

QString absoluteClean(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// "/home/writer/documents/thesis/novel" as "/home/…/thesis/novel": the first
// folder, then as many whole folders from the end as fit. Names are never
// cut, so the last folder stays even when it alone is longer.
QString shortFolder(const QString& folder) {
  if (folder.size() <= kFolderCaptionLength) return folder;
  const QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
  if (parts.size() < 3) return folder;
  // The root as written: "/", "//" of a network share, or none before "C:".
  const QString root = folder.left(folder.indexOf(parts.first()));
  const QString head = root + parts.first() + QStringLiteral("/…");
  QString tail = QLatin1Char('/') + parts.last();
  for (qsizetype i = parts.size() - 2; i > 0; --i) {
    const QString longer = QLatin1Char('/') + parts[i] + tail;
    if (head.size() + longer.size() > kFolderCaptionLength) break;
    tail = longer;
  }
  return head + tail;
}

QString menuText(QString text) {
  return text.replace(u'&', QStringLiteral("&&"));
}

}  // namespace

RecentDocuments::RecentDocuments(const QString& settingsFile) : settingsFile_(settingsFile) {}

std::unique_ptr<QSettings> RecentDocuments::settings() const {
  return OpenUserSettings(settingsFile_, kGroup);
}

QStringList RecentDocuments::stored() const {
  // Read afresh each time: another copy of the program may have added to it.
  const QStringList kept = settings()->value(kFiles).toStringList();
  QStringList paths;
  for (const QString& path : kept) {
    // A relative path would mean whatever folder the open document makes current.
    if (path.isEmpty() || QDir::isRelativePath(path)) continue;
    const QString clean = QDir::cleanPath(path);
    if (!paths.contains(clean)) paths.append(clean);
    if (paths.size() == kMaxCount) break;
  }
  return paths;
}

void RecentDocuments::store(const QStringList& paths) const {
  const std::unique_ptr<QSettings> s = settings();
  if (paths.isEmpty())
    s->remove(kFiles);
  else
    s->setValue(kFiles, paths);
}

void RecentDocuments::add(const QString& path) {
  if (path.isEmpty()) return;
  const QString clean = absoluteClean(path);
  QStringList paths = stored();
  paths.removeAll(clean);
  paths.prepend(clean);
  while (paths.size() > kMaxCount) paths.removeLast();
  store(paths);
}

QStringList RecentDocuments::existing() const {
  QStringList paths = stored();
  paths.removeIf([](const QString& path) { return !QFileInfo(path).isFile(); });
  return paths;
}

void RecentDocuments::remove(const QString& path) {
  if (path.isEmpty()) return;
  QStringList paths = stored();
  if (paths.removeAll(absoluteClean(path)) > 0) store(paths);
}

QString recentMenuCaption(int index, const QString& path) {
  const QFileInfo file(path);
  const QString folder = QDir::toNativeSeparators(shortFolder(file.path()));
  const QString caption = QStringLiteral("%1  (%2)").arg(menuText(file.fileName()), menuText(folder));
  if (index < 0 || index >= RecentDocuments::kMaxCount) return caption;
  return QStringLiteral("&%1 ").arg((index + 1) % 10) + caption;
}
