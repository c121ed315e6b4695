// A copy of the program that a test kills: it opens a document without the
// start wizard, switches to its first section, types into the editor like a
// user, says "ready" once the recovery copy is kept, and waits to be killed.

#include "editorbox.h"
#include "mainwindow.h"
#include "outlinewindow.h"
#include "recoverykeeper.h"
#include "scriptedprompts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("カルネア"));
  if (argc < 2) return 2;
  const QString outline = QString::fromLocal8Bit(argv[1]);
  ScriptedPrompts prompts;
  QTemporaryDir settings;
  frmMain window(prompts, settings.path());
  window.show();
  prompts.file(QFileInfo(outline).absoluteFilePath());
  window.runCommand(frmMain::Command::OpenDocument);
  window.mokuji->select(0);
  window.session.SwitchSection();
  window.txtMain->setFocus();
  QTest::keyClicks(window.txtMain, "typed after the switch");

  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!QFile::exists(window.recovery->copyPath())) return;
    poll.stop();
    std::printf("ready\n");
    std::fflush(stdout);
  });
  poll.start(50);
  return app.exec();
}
