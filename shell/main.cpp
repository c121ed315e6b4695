#include "allocator.h"
#include "display.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdio>

int main(int argc, char* argv[]) {
  if (const QString missing = missingDisplayMessage(); !missing.isEmpty()) {
    std::fprintf(stderr, "%s\n", missing.toLocal8Bit().constData());
    return 1;
  }
  tuneMemoryAllocator();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("カルネア"));
  QApplication::setApplicationVersion(QStringLiteral(CARNEA_DISPLAY_VERSION));

  // The windows of the program come next; until then an empty main window.
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("カルネア"));
  window.resize(640, 480);
  window.show();
  return app.exec();
}
