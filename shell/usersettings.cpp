/*
 * Opens the writer's settings: the program's own QSettings when settingsFile is empty, otherwise
 * that INI file, and enters group when one is given.
 */
#include "usersettings.h"

std::unique_ptr<QSettings> OpenUserSettings(const QString& settingsFile, const QString& group) {
  auto settings = settingsFile.isEmpty() ? std::make_unique<QSettings>()
                                         : std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
  if (!group.isEmpty()) settings->beginGroup(group);
  return settings;
}
