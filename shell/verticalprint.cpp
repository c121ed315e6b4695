#include "verticalprint.h"

#include "manuscriptpainter.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

void SetUpManuscriptPrinter(QPrinter& printer, const ManuscriptOptions& options) {
  // pageSize gives millimetres, the long side 297 (A4's).
  const QSizeF sheet = ManuscriptPainter::pageSize(options);
  const bool across = sheet.width() >= sheet.height();
  const QSizeF a4(297, 210);
  QPageSize size = QPageSize(QPageSize::A4);
  if (sheet != a4) {
    // Named by its size in portrait, turned by the orientation: printers and
    // their dialogs know paper that way.
    const QSizeF upright = across ? sheet.transposed() : sheet;
    size = QPageSize(upright, QPageSize::Millimeter, QStringLiteral("原稿用紙"), QPageSize::ExactMatch);
  }
  printer.setFullPage(true);
  printer.setPageLayout(
      QPageLayout(size, across ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

bool PrintManuscriptPages(QPrinter& printer, const ManuscriptLayout& layout, ManuscriptPainter& painter) {
  const int count = int(layout.pages.size());
  int first = 0;
  int last = count - 1;
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    first = printer.fromPage() - 1;
    last = std::min(last, std::max(first, printer.toPage() - 1));
  }
  if (count == 0 || first > last) return false;

  QPainter p;
  if (!p.begin(&printer)) return false;
  const QSizeF sheet = ManuscriptPainter::pageSize(layout.options);
  for (int page = first; page <= last; ++page) {
    if (page > first) printer.newPage();
    // The whole paper from its corner (full page), the sheet fitted and
    // centred in case the printer's paper is not quite of its proportions.
    const QRectF paper = printer.pageLayout().fullRectPixels(printer.resolution());
    const QRectF area(QPointF(0, 0), paper.size());
    const QSizeF fitted = sheet.scaled(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.center().x() - fitted.width() / 2, area.center().y() - fitted.height() / 2, fitted.width(),
                        fitted.height());
    painter.paint(p, target, layout, page);
  }
  return p.end();
}
