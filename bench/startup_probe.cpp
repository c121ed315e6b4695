// A start-up probe: starts as the program does, shows its first windows and
// leaves the moment they have been painted, printing its peak memory (KiB).
//
//   minimal            one empty Qt window, the yardstick
//   minimal label      one label of Japanese text instead, which shows what
//                      drawing any Japanese text costs at start (fontconfig,
//                      the CJK font)
//   wizard             the program's own start, up to the start wizard shown
//   tutorial FOLDER SETTINGS
//                      the program's start, then the wizard's tutorial choice
//                      clicked at its first paint, up to the main window and
//                      the outline window shown with the tutorial open
//                      (FOLDER stands for the tutorial beside the program,
//                      SETTINGS for the program's folder, where the settings
//                      file is looked for); prints the peak memory and, after
//                      it, the nanoseconds from the choice to both windows
//                      painted.
//
// The start takes the program's own steps (shell/startup.h) in the order of
// shell/main.cpp, and the tutorial choice runs as the program runs it
// (shell/startdispatch.h); keep the two alike. Any message or question on the
// way ends the probe with status 1: it would not be the start measured.

#include "centreonscreen.h"
#include "mainwindow.h"
#include "outlinewindow.h"
#include "prompts.h"
#include "startdispatch.h"
#include "startup.h"
#include "startwizard.h"
#include "tutorialcopy.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QTranslator>

#include <unistd.h>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

long peakKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}

[[noreturn]] void leave(const QByteArray& extra = {}) {
  std::printf("%ld%s\n", peakKiB(), extra.constData());
  std::fflush(stdout);
  _exit(0);  // without tearing anything down
}

// Calls back at the first paint of each watched window.
class FirstPaint : public QObject {
public:
  std::function<void(QObject*)> painted;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
      watched->removeEventFilter(this);
      painted(watched);
    }
    return false;
  }
};

[[noreturn]] void fail(const QString& what) {
  std::fprintf(stderr, "unexpected at start: %s\n", what.toLocal8Bit().constData());
  std::fflush(stderr);
  _exit(1);
}

// The measured start shows no message and asks nothing.
class NoPrompts : public Prompts {
public:
  void inform(const QString& text) override { fail(text); }
  void informTitled(const QString& text, const QString&) override { fail(text); }
  bool ask(const QString& text, Preferred) override { fail(text); }
  std::optional<QString> input(const QString& prompt, const QString&, const QString&) override { fail(prompt); }
  std::optional<QString> openFileName(const QString& filter) override { fail(filter); }
  std::optional<QString> saveFileName(const QString& filter, const QString&) override { fail(filter); }
  std::optional<quint32> chooseColor(quint32) override { fail(QStringLiteral("colour")); }
};

// A left click on a control of the wizard, as the user's.
void click(QWidget* control) {
  const QPointF at = QRectF(control->rect()).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, control->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
  QMouseEvent release(QEvent::MouseButtonRelease, at, control->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
  QCoreApplication::sendEvent(control, &press);
  QCoreApplication::sendEvent(control, &release);
}

int minimal(int argc, char** argv, bool label) {
  QApplication app(argc, argv);
  FirstPaint probe;
  probe.painted = [](QObject*) { leave(); };
  if (label) {
    QLabel l(QStringLiteral("カルネア開始ウィザード"));
    l.installEventFilter(&probe);
    l.show();
    return app.exec();
  }
  QWidget window;
  window.installEventFilter(&probe);
  window.show();
  return app.exec();
}

int program(int argc, char** argv, bool tutorial) {
  prepareProcess();
  QApplication app(argc, argv);
  setUpApplication();

  QElapsedTimer sinceChoice;
  FirstPaint probe;
  {
    frmStart wizard;
    CentreOnScreen(&wizard);
    probe.painted = [&](QObject*) {
      if (!tutorial) leave();
      QTimer::singleShot(0, &wizard, [&] {
        sinceChoice.start();
        click(wizard.findChild<QLabel*>(QStringLiteral("lblTutor")));
      });
    };
    wizard.installEventFilter(&probe);
    wizard.exec();
    if (wizard.choice() != StartChoice::Tutorial) return 1;
  }

  QTranslator qtTexts;
  installQtJapaneseTexts(qtTexts);
  NoPrompts prompts;
  frmMain main(prompts, QString::fromLocal8Bit(argv[3]));
  int shown = 0;
  probe.painted = [&](QObject*) {
    if (++shown == 2) leave(' ' + QByteArray::number(sinceChoice.nsecsElapsed()));
  };
  main.installEventFilter(&probe);
  main.mokuji->installEventFilter(&probe);
  StartPlaces places = programStartPlaces();
  places.tutorialFolder = QString::fromLocal8Bit(argv[2]);
  places.tutorialFolderWritable = isProgramFolderWritable(places.tutorialFolder);
  runStartChoice(StartChoice::Tutorial, main, prompts, places);
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
  if (mode == "wizard") return program(argc, argv, false);
  if (mode == "tutorial" && argc > 3) return program(argc, argv, true);
  return minimal(argc, argv, argc > 2 && QByteArray(argv[2]) == "label");
}
