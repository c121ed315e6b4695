// A copy of the program that a test kills: it opens a document without the
// start wizard, switches to its first section, types into the editor like a
// user, says "ready" once the recovery copy is kept, and waits to be killed.

#include "editorbox.h"
#include "mainwindow.h"
#include "outlinefile.h"
#include "outlinewindow.h"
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
  QDir::setCurrent(QFileInfo(outline).absolutePath());
  window.CD.FileName = QFileInfo(outline).absoluteFilePath();
  ReadOutlineFile(outline, *window.mokuji);
  window.mokuji->select(0);
  window.session.SwitchSection();
  window.txtMain->setFocus();
  QTest::keyClicks(window.txtMain, "typed after the switch");

  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!QFile::exists(window.recoveryPath)) return;
    poll.stop();
    std::printf("ready\n");
    std::fflush(stdout);
  });
  poll.start(50);
  return app.exec();
}
