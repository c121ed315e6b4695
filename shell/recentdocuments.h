#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

// The outline files the writer opened or saved last, newest first, kept per
// user in the settings (group "recent"), so that the next start or the
// 最近使った文書 menu opens one without the file dialog.
//
// Paths are kept absolute and cleaned, but not with links resolved: the
// writer sees the path they chose. Two paths are the same document when they
// are equal as the file system compares them on Linux, that is, case and all.
//
// A file that is missing now stays in the list, only not shown: a document on
// a USB stick that is not plugged in comes back once it is. It drops out as
// newer documents push it past the last place, or through remove().
class RecentDocuments {
public:
  static constexpr int kMaxCount = 10;

  // settingsFile: an INI file to keep the list in; empty for the program's
  // own settings (QSettings with the application's names).
  explicit RecentDocuments(const QString& settingsFile = {});

  // Puts the document at the top; one already listed moves there. The
  // oldest beyond kMaxCount go.
  void add(const QString& path);
  // The listed documents whose files exist now, newest first.
  QStringList existing() const;
  void remove(const QString& path);

private:
  std::unique_ptr<QSettings> settings() const;
  // The kept list as the settings hold it, made sound: absolute, cleaned,
  // each path once, at most kMaxCount.
  QStringList stored() const;
  void store(const QStringList& paths) const;

  QString settingsFile_;
};

// The caption of the menu item for the recent document at index (0 is the
// newest): its accelerator, 1 to 9 and then 0 for the tenth, the file name and,
// after two spaces, its folder in brackets, shortened in the middle when long:
// "&1 novel.cne  (/home/…/novel)". An '&' in the name or the folder is doubled
// so that it shows as itself. From the eleventh on there is no accelerator.
QString recentMenuCaption(int index, const QString& path);
