#include "spacedlayout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace {

// Places are kept in 1/64 pixel: two places of the same sum compare equal
// within that.
bool samePlace(qreal a, qreal b) {
  return qAbs(a - b) < 1.0 / 128;
}

}  // namespace

SpacedLayout::SpacedLayout(QTextDocument* document) : QPlainTextDocumentLayout(document) {}

void SpacedLayout::setLineSpacing(double factor) {
  factor = std::clamp(factor, kMinSpacing, kMaxSpacing);
  if (factor == spacing_) return;
  spacing_ = factor;
  // The lines stay as they wrap; their places and the blocks' heights change,
  // which the view takes up from a new document size and a full repaint.
  emit documentSizeChanged(documentSize());
  requestUpdate();
}

qreal SpacedLayout::stepOf(const QTextLine& line) {
  // As QPlainTextDocumentLayout::layoutBlock steps from one line to the next.
  return line.height() + (line.leading() < 0 ? qCeil(line.leading()) : 0);
}

SpacedLayout::Gap SpacedLayout::gapOf(const QTextLine& line) const {
  // Whole pixels, so that the glyphs stay on the pixel grid.
  const qreal extra = qRound(stepOf(line) * (spacing_ - 1.0));
  const qreal above = std::floor(extra / 2);
  return {above, extra - above};
}

std::pair<qreal, qreal> SpacedLayout::slotOf(const QTextLine& line) const {
  const Gap gap = gapOf(line);
  return {line.y() - gap.above, line.y() + stepOf(line) + gap.below};
}

bool SpacedLayout::spaced(const QTextLayout* layout) const {
  // Qt puts the first line at the top and each next one right below: the
  // first two lines tell whether the block is still as Qt laid it out.
  const int count = layout->lineCount();
  if (count == 0) return true;
  const QTextLine first = layout->lineAt(0);
  const Gap gap = gapOf(first);
  if (!samePlace(first.y(), gap.above)) return false;
  if (count == 1) return true;
  const QTextLine second = layout->lineAt(1);
  return samePlace(second.y(), stepOf(first) + gap.above + gap.below + gapOf(second).above);
}

void SpacedLayout::space(QTextLayout* layout) const {
  qreal top = 0;
  for (int i = 0; i < layout->lineCount(); ++i) {
    QTextLine line = layout->lineAt(i);
    const Gap gap = gapOf(line);
    line.setPosition(QPointF(line.position().x(), top + gap.above));
    top += gap.above + stepOf(line) + gap.below;
  }
}

QRectF SpacedLayout::blockBoundingRect(const QTextBlock& block) const {
  // Lays the block out when it is not.
  QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
  QTextLayout* layout = block.layout();
  const int count = layout ? layout->lineCount() : 0;
  if (!block.isVisible() || count == 0) return rect;
  if (!spaced(layout)) {
    space(layout);
    if (spacing_ == kMinSpacing) rect = QPlainTextDocumentLayout::blockBoundingRect(block);
  }
  // At Qt's own spacing, Qt's own measure, to the pixel.
  if (spacing_ == kMinSpacing) return rect;
  const QTextLine last = layout->lineAt(count - 1);
  qreal height = slotOf(last).second;
  if (!block.next().isValid()) height += document()->documentMargin();
  rect.setHeight(height);
  return rect;
}
