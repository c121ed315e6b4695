#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QSettings;
class QTimer;

// Where the writer was in each section, kept per user in the settings
// (group "places") from one run to the next: the caret and the first line in
// view, as positions in the section's text. A section is known by its file's
// absolute path, which names the document folder and the entry; the most
// recently left kMaxSections sections of all documents are kept, so that the
// settings do not grow with every section ever opened.
//
// A place is kept when the writer leaves a section and at exit, never while
// typing. The settings file is rewritten and flushed to the disk at each
// write, which takes milliseconds: a place left at a switch waits a moment,
// so that the switch shows its section first and a run of quick switches
// writes once.
class SectionPlaces {
public:
  static constexpr int kMaxSections = 500;
  static constexpr int kWriteDelayMs = 1000;

  struct Place {
    int caret = 0;
    int top = 0;  // the start of the first line in view
  };

  // settingsFile: an INI file to keep the places in; empty for the
  // program's own settings (QSettings with the application's names).
  explicit SectionPlaces(const QString& settingsFile = {});
  // Writes what waits.
  ~SectionPlaces();
  SectionPlaces(const SectionPlaces&) = delete;
  SectionPlaces& operator=(const SectionPlaces&) = delete;

  std::optional<Place> place(const QString& sectionPath) const;
  // Written kWriteDelayMs later, or by flush().
  void keep(const QString& sectionPath, Place place);
  // Writes the places kept and not written yet.
  void flush();

  // When a place is kept, in ms since the epoch: the oldest go first (tests
  // set their own).
  std::function<qint64()> clock;

private:
  struct Stored {
    Place place;
    qint64 left = 0;
    QString path;
  };
  static std::optional<Stored> parse(const QVariant& value);
  QSettings& settings() const;
  // Leaves the kMaxSections places left last.
  static void dropOldest(QSettings& s, const QStringList& keys);

  QString settingsFile_;
  std::map<QString, Stored> waiting_;  // by settings key
  std::unique_ptr<QTimer> timer_;
  mutable std::unique_ptr<QSettings> settings_;
};
