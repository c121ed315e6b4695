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

  // Kept replacements of copies that ended without closing their document
  // can never be undone: they go before this copy keeps one of its own.
  ReplaceUndo::removeStoresOfEndedCopies(ReplaceUndo::defaultBase());
  QtPrompts prompts;
  frmMain main(prompts);
  prompts.setParent(&main);
  runStartChoice(choice, main, prompts, programStartPlaces());
  return app.exec();
}
