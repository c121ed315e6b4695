#include "centreonscreen.h"
#include "display.h"
#include "mainwindow.h"
#include "qtprompts.h"
#include "replaceundo.h"
#include "startdispatch.h"
#include "startup.h"
#include "startwizard.h"

#include <QApplication>
#include <QTranslator>

#include <cstdio>

namespace {

// Shows the start wizard and gives the choice it closed with.
StartChoice askStartChoice() {
  frmStart wizard;
  CentreOnScreen(&wizard);
  wizard.exec();
  return wizard.choice();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const QString missing = missingDisplayMessage(); !missing.isEmpty()) {
    std::fprintf(stderr, "%s\n", missing.toLocal8Bit().constData());
    return 1;
  }
  prepareProcess();
  QApplication app(argc, argv);
  setUpApplication();

  // `carnea novel.cne`, as the file manager starts it: the document opens
  // at once, and the wizard comes only when it could not.
  const QString startPath = commandLineDocument(QCoreApplication::arguments());
  StartChoice choice = StartChoice::None;
  if (startPath.isEmpty()) {
    choice = askStartChoice();
    if (choice == StartChoice::None) return 0;
  }

  // はい／いいえ and the other standard texts of Qt's dialogs; the wizard
  // shows none, so they load after it, keeping the start quick. Opening a
  // document may ask its lock question, so they come before that.
  QTranslator qtTexts;
  installQtJapaneseTexts(qtTexts);

  // Kept replacements of copies that ended without closing their document
  // can never be undone: they go before this copy keeps one of its own.
  ReplaceUndo::removeStoresOfEndedCopies(ReplaceUndo::defaultBase());
  QtPrompts prompts;
  frmMain main(prompts);
  prompts.setParent(&main);
  const StartPlaces places = programStartPlaces();
  if (!startPath.isEmpty() && !runStartPath(startPath, main, prompts, places)) {
    choice = askStartChoice();
    if (choice == StartChoice::None) return 0;
  }
  if (choice != StartChoice::None) runStartChoice(choice, main, prompts, places);
  return app.exec();
}
