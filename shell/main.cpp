#include "centreonscreen.h"
#include "display.h"
#include "mainwindow.h"
#include "qtprompts.h"
#include "startup.h"
#include "startwizard.h"
#include "tutorialcopy.h"

#include <QApplication>
#include <QDateTime>
#include <QStandardPaths>
#include <QTranslator>

#include <cstdio>

int main(int argc, char* argv[]) {
  if (const QString missing = missingDisplayMessage(); !missing.isEmpty()) {
    std::fprintf(stderr, "%s\n", missing.toLocal8Bit().constData());
    return 1;
  }
  prepareProcess();
  QApplication app(argc, argv);
  setUpApplication();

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
  installQtJapaneseTexts(qtTexts);

  QtPrompts prompts;
  frmMain main(prompts);
  prompts.setParent(&main);
  main.show();
  switch (choice) {
  case StartChoice::New:
    main.documentCommand([&main] { main.session.NewDocument(); });
    break;
  case StartChoice::Open:
    main.documentCommand([&main] { main.session.OpenDocument(); });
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
    if (!tutorial.folder.isEmpty())
      main.documentCommand([&main, &tutorial] { main.session.OpenTutorial(tutorial.folder); });
    break;
  }
  case StartChoice::None:
    break;
  }
  return app.exec();
}
