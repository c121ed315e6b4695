/*
 * Starts the program either from the start wizard's choice or from an outline file named on the
 * command line. Both paths point the recovery keeper at the data folder, show the main window, and
 * run the opening through frmMain::documentCommand. programStartPlaces gathers the real folders
 * and the time; tests pass their own StartPlaces.
 */
#include "startdispatch.h"

#include "mainwindow.h"
#include "prompts.h"
#include "recoverykeeper.h"
#include "tutorialcopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

StartPlaces programStartPlaces() {
  const QString tutorial = QCoreApplication::applicationDirPath() + QStringLiteral("/tutorial");
  return {tutorial, isProgramFolderWritable(tutorial),
          QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), QDateTime::currentDateTime()};
}

bool runStartChoice(StartChoice choice, frmMain& main, Prompts& prompts, const StartPlaces& places) {
  if (choice == StartChoice::None) return false;
  // Set before any document command runs, so that recovery copies are written and looked up in the
  // data folder.
  main.recovery->folder = places.dataFolder;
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
    const TutorialFolderChoice tutorial =
        chooseTutorialFolder(places.tutorialFolder, places.tutorialFolderWritable, places.dataFolder, places.now);
    if (!tutorial.error.isEmpty()) prompts.inform(tutorial.error);
    if (!tutorial.notice.isEmpty()) prompts.inform(tutorial.notice);
    // An empty folder means no tutorial can be opened; the reason was already shown, and the
    // window stays shown and empty.
    if (!tutorial.folder.isEmpty())
      main.documentCommand([&main, &tutorial] { main.session.OpenTutorial(tutorial.folder); });
    break;
  }
  case StartChoice::None:
    break;
  }
  return true;
}

QString commandLineDocument(const QStringList& arguments) {
  // Index 0 is the program's name. For example, ["carnea", "-x", "a.cne", "b.cne"] gives a.cne's
  // absolute path, and b.cne is ignored.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument.isEmpty() || argument.startsWith(u'-')) continue;
    return QDir::cleanPath(QFileInfo(argument).absoluteFilePath());
  }
  return {};
}

bool runStartPath(const QString& path, frmMain& main, Prompts& prompts, const StartPlaces& places) {
  main.recovery->folder = places.dataFolder;
  main.show();
  // Only an outline file: any other file would be read as one, line by line,
  // and written back as one at the exit.
  if (QFileInfo(path).suffix().compare(QStringLiteral("cne"), Qt::CaseInsensitive) != 0) {
    prompts.inform(QStringLiteral("「%1」はカルネアの文書（目次ファイル *.cne）ではないため、開きませんでした。")
                       .arg(QDir::toNativeSeparators(path)));
    return false;
  }
  bool opened = false;
  // The lambda reports its result through opened, which is read after documentCommand returns.
  main.documentCommand([&main, &path, &opened] { opened = main.session.OpenDocumentAt(path); });
  return opened;
}
