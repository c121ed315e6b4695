#include "sectionplaces.h"

#include "usersettings.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString kGroup = QStringLiteral("places");

QString absoluteClean(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A path is no settings key: its slashes would make groups, and the Windows
// registry limits a key's length. Its hash is one.
QString keyOf(const QString& path) {
  return QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex());
}

}  // namespace

SectionPlaces::SectionPlaces(const QString& settingsFile)
    : clock([] { return QDateTime::currentMSecsSinceEpoch(); }),
      settingsFile_(settingsFile),
      timer_(std::make_unique<QTimer>()) {
  timer_->setSingleShot(true);
  timer_->setInterval(kWriteDelayMs);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { flush(); });
}

SectionPlaces::~SectionPlaces() {
  flush();
}

QSettings& SectionPlaces::settings() const {
  // One for the store's life: a place looked up at each switch is then read
  // from memory, not from the file.
  if (!settings_) {
    settings_ = OpenUserSettings(settingsFile_, kGroup);
  }
  return *settings_;
}

// Kept as caret, top, when it was left and the path, which the hash must
// still match.
std::optional<SectionPlaces::Stored> SectionPlaces::parse(const QVariant& value) {
  const QStringList parts = value.toStringList();
  if (parts.size() != 4) return std::nullopt;
  bool caretOk = false, topOk = false, leftOk = false;
  Stored s;
  s.place.caret = parts[0].toInt(&caretOk);
  s.place.top = parts[1].toInt(&topOk);
  s.left = parts[2].toLongLong(&leftOk);
  s.path = parts[3];
  // Values edited by hand count for nothing.
  if (!caretOk || !topOk || !leftOk || s.place.caret < 0 || s.place.top < 0) return std::nullopt;
  return s;
}

std::optional<SectionPlaces::Place> SectionPlaces::place(const QString& sectionPath) const {
  if (sectionPath.isEmpty()) return std::nullopt;
  const QString path = absoluteClean(sectionPath);
  const QString key = keyOf(path);
  if (const auto waiting = waiting_.find(key); waiting != waiting_.end()) return waiting->second.place;
  const std::optional<Stored> stored = parse(settings().value(key));
  if (!stored || stored->path != path) return std::nullopt;
  return stored->place;
}

void SectionPlaces::keep(const QString& sectionPath, Place place) {
  if (sectionPath.isEmpty()) return;
  const QString path = absoluteClean(sectionPath);
  waiting_[keyOf(path)] = {place, clock(), path};
  timer_->start();
}

void SectionPlaces::flush() {
  timer_->stop();
  if (waiting_.empty()) return;
  QSettings& s = settings();
  for (const auto& [key, stored] : waiting_)
    s.setValue(key, QStringList{QString::number(stored.place.caret), QString::number(stored.place.top),
                                QString::number(stored.left), stored.path});
  waiting_.clear();
  const QStringList keys = s.childKeys();
  if (keys.size() > kMaxSections) dropOldest(s, keys);
  // On disk now, as at exit.
  s.sync();
}

void SectionPlaces::dropOldest(QSettings& s, const QStringList& keys) {
  // The sections left longest ago go, and whatever is no place at all.
  std::vector<std::pair<qint64, QString>> byAge;
  for (const QString& key : keys) {
    const std::optional<Stored> stored = parse(s.value(key));
    byAge.emplace_back(stored ? stored->left : -1, key);
  }
  std::sort(byAge.begin(), byAge.end());
  for (std::size_t i = 0; i + kMaxSections < byAge.size(); ++i) s.remove(byAge[i].second);
}
