#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// The writer's own settings, opened on group: the INI file at settingsFile
// (the main window's user file, or a test's), or the program's own settings
// when it is empty.
std::unique_ptr<QSettings> OpenUserSettings(const QString& settingsFile, const QString& group = {});
