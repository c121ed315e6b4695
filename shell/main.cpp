#include "allocator.h"
#include "centreonscreen.h"
#include "display.h"
#include "japanesefont.h"
#include "mainwindow.h"
#include "qtprompts.h"
#include "startwizard.h"
#include "tutorialcopy.h"

#include <QApplication>
#include <QDateTime>
#include <QFont>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>

#include <cstdio>

int main(int argc, char* argv[]) {
  if (const QString missing = missingDisplayMessage(); !missing.isEmpty()) {
    std::fprintf(stderr, "%s\n", missing.toLocal8Bit().constData());
    return 1;
  }
  tuneMemoryAllocator();
  // The Japanese fonts on Linux have no bold face; Qt draws bold by itself
  // only below 64 pixels unless told otherwise, and the wizard's title is 64.
  qputenv("QT_NO_SYNTHESIZED_BOLD_LIMIT", "1");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("カルネア"));
  QApplication::setApplicationVersion(QStringLiteral(CARNEA_DISPLAY_VERSION));
  // Lets the desktop match the windows to the installed menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("carnea"));
  // The program ends through Exit only, never because a window closed.
  QApplication::setQuitOnLastWindowClosed(false);

  QFont font = QApplication::font();
  font.setFamilies(installedJapaneseFontFamilies());
  QApplication::setFont(font);

  StartChoice choice = StartChoice::None;
  {
    frmStart wizard;
    CentreOnScreen(&wizard);
    wizard.exec();
    choice = wizard.choice();
  }
  if (choice == StartChoice::None) return 0;

  // はい／いいえ and the other standard texts of Qt's dialogs; the wizard
  // shows none, so they load after it, keeping the start quick.
  QTranslator qtTexts;
  if (qtTexts.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts);

  QtPrompts prompts;
  frmMain main(prompts);
  prompts.setParent(&main);
  main.show();
  switch (choice) {
  case StartChoice::New:
    main.session.NewDocument();
    break;
  case StartChoice::Open:
    main.session.OpenDocument();
    break;
  case StartChoice::Tutorial: {
    // Installed, the program's folder takes no edits: the tutorial opens from
    // a copy of the writer's own.
    const QString installed = main.tutorialFolder();
    const TutorialFolderChoice tutorial = chooseTutorialFolder(
        installed, isProgramFolderWritable(installed),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), QDateTime::currentDateTime());
    if (!tutorial.error.isEmpty()) prompts.inform(tutorial.error);
    if (!tutorial.notice.isEmpty()) prompts.inform(tutorial.notice);
    if (!tutorial.folder.isEmpty()) main.session.OpenTutorial(tutorial.folder);
    break;
  }
  case StartChoice::None:
    break;
  }
  main.offerRecovery();
  return app.exec();
}
