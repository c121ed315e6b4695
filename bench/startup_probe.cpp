// A start-up probe: starts as the program does, shows a first window and
// leaves the moment that window has been painted, printing its peak memory.
// "wizard" runs the program's own start (its faces, the start wizard centred
// on the screen); "minimal" shows one empty Qt window, the yardstick;
// "minimal label" shows one label of Japanese text instead, which shows what
// drawing any Japanese text costs at start (fontconfig, the CJK font).

#include "allocator.h"
#include "centreonscreen.h"
#include "japanesefont.h"
#include "startwizard.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QFont>

#include <cstdio>
#include <unistd.h>

namespace {

// Leaves at the first paint of the watched window, without tearing anything down.
class FirstPaint : public QObject {
public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      QFile status(QStringLiteral("/proc/self/status"));
      long peakKiB = 0;
      if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
          if (line.startsWith("VmHWM:")) peakKiB = line.mid(6).trimmed().split(' ').first().toLong();
      std::printf("%ld\n", peakKiB);
      std::fflush(stdout);
      _exit(0);
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bool wizard = argc > 1 && QByteArray(argv[1]) == "wizard";
  if (wizard) tuneMemoryAllocator();
  QApplication app(argc, argv);
  FirstPaint probe;
  if (argc > 2 && QByteArray(argv[2]) == "label") {
    QLabel l(QStringLiteral("カルネア開始ウィザード"));
    l.installEventFilter(&probe);
    l.show();
    return app.exec();
  }
  if (wizard) {
    QFont font = QApplication::font();  // as the program starts: its faces, then the wizard
    font.setFamilies(japaneseFontFamilies());
    QApplication::setFont(font);
    frmStart start;
    CentreOnScreen(&start);
    start.installEventFilter(&probe);
    start.show();
    return app.exec();
  }
  QWidget window;
  window.installEventFilter(&probe);
  window.show();
  return app.exec();
}
