// render_icon SVG OUTPUT_FOLDER SIZE…
//
// Draws the program's SVG icon as square PNG files, OUTPUT_FOLDER/SIZE.png for
// each size, for the desktop's icon theme. It uses Qt's own SVG renderer, so
// the packaged pictures match what the program draws in its windows, and a
// build needs no other drawing tool.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: render_icon SVG OUTPUT_FOLDER SIZE...\n", stderr);
    return 2;
  }
  // No screen is needed: a build machine may have none.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString svg = QString::fromLocal8Bit(argv[1]);
  const QString folder = QString::fromLocal8Bit(argv[2]);
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "render_icon: %s is not a readable SVG picture\n", argv[1]);
    return 1;
  }
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "render_icon: cannot create %s\n", argv[2]);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    bool ok = false;
    const int size = QString::fromLatin1(argv[i]).toInt(&ok);
    if (!ok || size <= 0 || size > 1024) {
      std::fprintf(stderr, "render_icon: %s is not a size in pixels\n", argv[i]);
      return 2;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    const QString path = QDir(folder).filePath(QStringLiteral("%1.png").arg(size));
    if (!image.save(path, "PNG")) {
      std::fprintf(stderr, "render_icon: cannot write %s\n", path.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
