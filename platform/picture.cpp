/*
 * Renders an SVG at its declared size, for the application's device pixel ratio.
 */
#include "picture.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

QPixmap naturalSizePicture(const QString& svgPath) {
  QSvgRenderer renderer(svgPath);
  const QSize size = renderer.defaultSize();
  const qreal ratio = qApp->devicePixelRatio();
  // At ratio 2, a 32 × 32 drawing gets 64 × 64 pixels that cover 32 × 32 logical units.
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return pixmap;
}
