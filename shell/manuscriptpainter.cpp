/*
 * Paints one manuscript sheet with QPainter, taking every position from ManuscriptSheet and every
 * glyph from a VerticalShaper. Painters of the same font share one Face, found by the font's key
 * in a static registry of weak pointers, so a Face lives only as long as some painter holds it.
 * Text is shaped once per string and direction, in font units. glyphRun then scales it to the size
 * wanted and pairs it with a raw font of that size. paint draws the paper, then the rules, then
 * each cell, then ruby and emphasis marks, and last the page number.
 */
#include "manuscriptpainter.h"

#include "manuscriptsheet.h"
#include "verticalshaper.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <optional>

namespace {

const QColor kRuleColour(214, 122, 104);
const QColor kInk(Qt::black);

}  // namespace

// A face's shaper and raw fonts, shared by every painter of that face while
// one lives. Shaped glyphs are in font units, so one cache serves every size.
struct ManuscriptPainter::Face {
  // The face loaded at 64 pixels; every sized raw font is a copy of it with a new pixel size.
  QRawFont raw;
  // Empty when the shaper cannot be built from the raw font; paint then draws no text and no page
  // number.
  std::optional<VerticalShaper> shaper;
  // For example, 13.37 px gives the key qRound(53.48) = 53, so the font is set to 13.25 px.
  QHash<int, QRawFont> sizes;  // by pixel size in quarter pixels
  // Vertical shaping, for upright cells and marks.
  QHash<QString, ShapedGlyphs> down;
  // Horizontal shaping, for runs set across a column and for the page number.
  QHash<QString, ShapedGlyphs> across;

  const QRawFont& at(double pixelSize) {
    const int key = qRound(pixelSize * 4);
    auto found = sizes.find(key);
    if (found == sizes.end()) {
      // Zooming keeps few sizes alive at a time.
      if (sizes.size() > 32) sizes.clear();
      QRawFont sized = raw;
      sized.setPixelSize(key / 4.0);
      found = sizes.insert(key, sized);
    }
    return *found;
  }
};

ManuscriptPainter::ManuscriptPainter(const QFont& face) {
  // One shaper and cache per face, for as long as a painter uses it.
  static QHash<QString, std::weak_ptr<Face>> faces;
  const QString key = face.key();
  face_ = faces.value(key).lock();
  if (face_) return;
  face_ = std::make_shared<Face>();
  QFont sized(face);
  // The base size does not matter, because at() sets each drawing size.
  sized.setPixelSize(64);
  face_->raw = QRawFont::fromFont(sized, QFontDatabase::Japanese);
  face_->shaper = VerticalShaper::fromRawFont(face_->raw);
  faces.insert(key, face_);
}

ManuscriptPainter::~ManuscriptPainter() = default;

QFont ManuscriptPainter::defaultFace() {
  const QStringList installed = QFontDatabase::families();
  // Checked in this order; the first installed family wins.
  for (const char* preferred : {"IPAMincho", "IPA明朝", "IPAexMincho", "IPAex明朝", "Noto Serif CJK JP"}) {
    const QString name = QString::fromUtf8(preferred);
    if (installed.contains(name, Qt::CaseInsensitive)) return QFont(name);
  }
  // A proportional face would set its letters off the cells.
  for (const QString& family : installed)
    if ((family.contains(QStringLiteral("Mincho"), Qt::CaseInsensitive) || family.contains(QStringLiteral("明朝"))) &&
        !family.contains(QStringLiteral("PMincho"), Qt::CaseInsensitive) && !family.contains(QStringLiteral("P明朝")) &&
        !family.contains(QStringLiteral("P 明朝")))
      return QFont(family);
  // Used when no Mincho face is installed at all.
  QFont serif(QStringLiteral("serif"));
  serif.setStyleHint(QFont::Serif);
  return serif;
}

QSizeF ManuscriptPainter::pageSize(const ManuscriptOptions& options) {
  return ManuscriptSheet::pageSize(options);
}

QRectF ManuscriptPainter::cellRect(const ManuscriptOptions& options, const QRectF& target, int line, int cell) {
  return ManuscriptSheet(options, target).cellRect(line, cell);
}

QRectF ManuscriptPainter::rubyRect(const ManuscriptOptions& options, const QRectF& target, int line) {
  return ManuscriptSheet(options, target).rubyRect(line);
}

const ShapedGlyphs& ManuscriptPainter::shaped(const QString& text, bool vertical) {
  QHash<QString, ShapedGlyphs>& cache = vertical ? face_->down : face_->across;
  auto found = cache.find(text);
  if (found != cache.end()) return *found;
  // A document has a few thousand distinct cells; the bound only keeps a
  // long session from growing without end.
  if (cache.size() > 20000) cache.clear();
  return *cache.insert(text, vertical ? face_->shaper->shapeVertical(text) : face_->shaper->shapeHorizontal(text));
}

void ManuscriptPainter::paint(QPainter& painter, const QRectF& target, const ManuscriptLayout& layout, int pageIndex) {
  const ManuscriptSheet sheet(layout.options, target);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(target, Qt::white);
  // Rules are drawn before the ink so that the characters lie over the grid.
  if (rules_) paintRules(painter, sheet.rules());

  // A sheet with no cell size, or a face without a shaper, gets paper and rules only.
  if (sheet.cell > 0 && face_->shaper) {
    painter.setPen(kInk);
    // An index outside the layout skips the cells and marks, but the page number is still drawn.
    if (pageIndex >= 0 && pageIndex < layout.pages.size()) {
      const ManuscriptPage& page = layout.pages[pageIndex];
      for (int l = 0; l < page.lines.size(); ++l)
        for (qsizetype i = 0; i < page.lines[l].cells.size(); ++i) paintCell(painter, sheet, l, page.lines[l], i);
      paintMarks(painter, sheet.marks(layout, pageIndex));
    }
    // ノンブル, in whole pixels as the screen's text is.
    QFont number(face_->raw.familyName());
    // Never smaller than 1 pixel.
    number.setPixelSize(std::max(1, qRound(sheet.cell * ManuscriptSheet::kNumberSize)));
    painter.setFont(number);
    painter.drawText(sheet.footRect(), Qt::AlignCenter, QString::number(pageIndex + 1));
  }
  painter.restore();
}

void ManuscriptPainter::paintRules(QPainter& painter, const SheetRules& rules) const {
  QPen pen(kRuleColour);
  pen.setWidthF(rules.width);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRects(rules.columns);
  painter.drawLines(rules.thin);
  // The frame and the fold, a little heavier.
  pen.setWidthF(rules.width * 2);
  painter.setPen(pen);
  painter.drawRect(rules.frame);
  painter.drawLines(rules.heavy);
}

void ManuscriptPainter::paintCell(QPainter& painter, const ManuscriptSheet& sheet, int line,
                                  const ManuscriptLine& cells, qsizetype index) {
  const ManuscriptCell& cell = cells.cells[index];
  const QPointF top = sheet.uprightTop(line, cell.cell);
  switch (cell.kind) {
  case ManuscriptCell::Char:
  case ManuscriptCell::HangingMark:
  case ManuscriptCell::Gaiji:
  case ManuscriptCell::Damaged:
    // The drawn text comes from the whole line and the index, not from cell.text alone.
    paintUpright(painter, ManuscriptSheet::drawnText(cells, index), top, sheet.textSize(), false);
    break;
  case ManuscriptCell::TateChuYoko:
  case ManuscriptCell::RotatedRun:
    // The box covers every cell the run spans; only RotatedRun turns it.
    paintAcross(painter, cell.text, sheet.cellsOf(line, cell), cell.kind == ManuscriptCell::RotatedRun);
    break;
  }
}

QGlyphRun ManuscriptPainter::glyphRun(const ShapedGlyphs& glyphs, double pixelSize) {
  // The shaper's positions are in font units.
  const double scale = pixelSize / face_->shaper->unitsPerEm();
  QList<QPointF> positions;
  positions.reserve(glyphs.offsets.size());
  for (const QPointF& offset : glyphs.offsets) positions.append(offset * scale);
  QGlyphRun run;
  run.setRawFont(face_->at(pixelSize));
  run.setGlyphIndexes(glyphs.glyphs);
  run.setPositions(positions);
  return run;
}

void ManuscriptPainter::paintUpright(QPainter& painter, const QString& text, QPointF top, double pixelSize,
                                     bool small) {
  const ShapedGlyphs& glyphs = shaped(text, true);
  if (glyphs.glyphs.isEmpty()) return;
  // Small text (ruby and the sesame mark) is never turned, even when the face has no vertical form
  // for it.
  if (!glyphs.vertical && !small && ManuscriptSheet::turnsWithoutForm(text)) {
    // No vertical form in this face: the mark turned by hand.
    paintAcross(painter, text, QRectF(top.x() - pixelSize / 2, top.y(), pixelSize, pixelSize), true);
    return;
  }
  painter.drawGlyphRun(top, glyphRun(glyphs, pixelSize));
}

void ManuscriptPainter::paintAcross(QPainter& painter, const QString& text, const QRectF& box, bool turned) {
  const ShapedGlyphs& glyphs = shaped(text, false);
  if (glyphs.glyphs.isEmpty()) return;
  // across takes the advance in ems and returns the drawing size and the horizontal squeeze that
  // fit the box.
  const ManuscriptSheet::Across set =
      ManuscriptSheet::across(box, turned, glyphs.advance.x() / face_->shaper->unitsPerEm());
  const double width = glyphs.advance.x() * set.size / face_->shaper->unitsPerEm();
  const QRawFont& raw = face_->at(set.size);
  const QGlyphRun run = glyphRun(glyphs, set.size);
  painter.save();
  painter.translate(box.center());
  // A quarter turn to the right: the letters' tops face the right of the column.
  if (turned) painter.rotate(90);
  // The squeeze is applied after the turn, so it always acts along the line of the letters.
  painter.scale(set.fit, 1);
  // The em box centred on the column's centre line.
  painter.drawGlyphRun(QPointF(-width / 2, (raw.ascent() - raw.descent()) / 2), run);
  painter.restore();
}

void ManuscriptPainter::paintMarks(QPainter& painter, const SheetMarks& marks) {
  for (const SheetRuby& ruby : marks.ruby) paintUpright(painter, ruby.text, ruby.top, marks.size, true);
  const QString sesame = QStringLiteral("﹅");
  // Glyph 0 is the missing glyph; value(0) also gives 0 when shaping returns no glyphs, and then
  // dots are drawn instead.
  const bool hasSesame = shaped(sesame, true).glyphs.value(0) != 0;
  // The brush fills the fallback dots; the pen was already set to ink in paint.
  painter.setBrush(kInk);
  for (const QPointF& centre : marks.emphasis) {
    if (hasSesame)
      paintUpright(painter, sesame, QPointF(centre.x(), centre.y() - marks.size / 2), marks.size, true);
    else
      painter.drawEllipse(centre, marks.dot, marks.dot);
  }
}
