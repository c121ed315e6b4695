#include "startup.h"

#include "allocator.h"
#include "japanesefont.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void prepareProcess() {
  tuneMemoryAllocator();
  // The Japanese fonts on Linux have no bold face; Qt draws bold by itself
  // only below 64 pixels unless told otherwise, and the wizard's title is 64.
  qputenv("QT_NO_SYNTHESIZED_BOLD_LIMIT", "1");
}

void setUpApplication() {
  QApplication::setApplicationName(QStringLiteral("カルネア"));
  QApplication::setApplicationVersion(QStringLiteral(CARNEA_DISPLAY_VERSION));
  // Lets the desktop match the windows to the installed menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("carnea"));
  // The program ends through Exit only, never because a window closed.
  QApplication::setQuitOnLastWindowClosed(false);

  QFont font = QApplication::font();
  font.setFamilies(installedJapaneseFontFamilies());
  QApplication::setFont(font);
}

void installQtJapaneseTexts(QTranslator& translator) {
  if (translator.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&translator);
}
