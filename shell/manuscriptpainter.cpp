#include "manuscriptpainter.h"

#include "verticalshaper.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <optional>

namespace {

// The grid in cells: the gap right of each column that holds its ruby, the
// fold of a 20 × 20 sheet, and the margins, the foot holding two hanging
// marks and the page number.
constexpr double kRubyGap = 0.45;
constexpr double kFoldWidth = 1.0;
constexpr double kSideMargin = 1.5;
constexpr double kTopMargin = 1.5;
constexpr double kFootMargin = 3.2;
// Type sizes against the cell: the text leaves a little air around it, ruby
// and emphasis fit the gap.
constexpr double kTextSize = 0.8;
constexpr double kRubySize = 0.4;

const QColor kRuleColour(214, 122, 104);
const QColor kInk(Qt::black);

// Characters whose upright glyph must lie on its side when a font has no
// vertical form for them.
const QString kTurnedWithoutForm = QStringLiteral("ー－〜～…‥―─＝「」『』（）【】〔〕〈〉《》［］｛｝");

bool hasFold(const ManuscriptOptions& o) {
  return o.columns == 20 && o.rows == 20;
}

double gridWidthCells(const ManuscriptOptions& o) {
  return o.rows * (1 + kRubyGap) + (hasFold(o) ? kFoldWidth : 0);
}

// A string's characters, a surrogate pair kept whole.
QStringList charactersOf(const QString& text) {
  QStringList chars;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    chars << text.mid(i, n);
    i += n - 1;
  }
  return chars;
}

}  // namespace

// A face's shaper and raw fonts, shared by every painter of that face while
// one lives. Shaped glyphs are in font units, so one cache serves every size.
struct ManuscriptPainter::Face {
  QRawFont raw;
  std::optional<VerticalShaper> shaper;
  QHash<int, QRawFont> sizes;  // by pixel size in quarter pixels
  QHash<QString, ShapedGlyphs> down;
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

// Where the cells of one sheet stand in the target rectangle.
struct ManuscriptPainter::Grid {
  ManuscriptOptions options;
  QRectF target;
  double cell = 0;
  double gap = 0;
  double right = 0;  // the right edge of line 0's ruby gap
  double top = 0;

  Grid(const ManuscriptOptions& o, const QRectF& t) : options(o.clamped()), target(t) {
    const double width = gridWidthCells(options) + 2 * kSideMargin;
    const double height = options.columns + kTopMargin + kFootMargin;
    cell = std::min(t.width() / width, t.height() / height);
    gap = cell * kRubyGap;
    right = t.center().x() + gridWidthCells(options) * cell / 2;
    top = t.center().y() - height * cell / 2 + kTopMargin * cell;
  }

  double lineRight(int line) const {
    return right - line * (cell + gap) - (hasFold(options) && line >= options.rows / 2 ? kFoldWidth * cell : 0);
  }
  QRectF cellRect(int line, int c) const { return {lineRight(line) - gap - cell, top + c * cell, cell, cell}; }
  QRectF rubyRect(int line) const { return {lineRight(line) - gap, top, gap, options.columns * cell}; }
  double bottom() const { return top + options.columns * cell; }
  double left() const { return lineRight(options.rows - 1) - gap - cell; }
};

ManuscriptPainter::ManuscriptPainter(const QFont& face) {
  // One shaper and cache per face, for as long as a painter uses it.
  static QHash<QString, std::weak_ptr<Face>> faces;
  const QString key = face.key();
  face_ = faces.value(key).lock();
  if (face_) return;
  face_ = std::make_shared<Face>();
  QFont sized(face);
  sized.setPixelSize(64);
  face_->raw = QRawFont::fromFont(sized, QFontDatabase::Japanese);
  face_->shaper = VerticalShaper::fromRawFont(face_->raw);
  faces.insert(key, face_);
}

ManuscriptPainter::~ManuscriptPainter() = default;

QFont ManuscriptPainter::defaultFace() {
  const QStringList installed = QFontDatabase::families();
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
  QFont serif(QStringLiteral("serif"));
  serif.setStyleHint(QFont::Serif);
  return serif;
}

QSizeF ManuscriptPainter::pageSize(const ManuscriptOptions& options) {
  const ManuscriptOptions o = options.clamped();
  if ((o.columns == 20 && o.rows == 20) || (o.columns == 40 && o.rows == 30)) return {297, 210};
  const double width = gridWidthCells(o) + 2 * kSideMargin;
  const double height = o.columns + kTopMargin + kFootMargin;
  const double scale = 297 / std::max(width, height);
  return {width * scale, height * scale};
}

QRectF ManuscriptPainter::cellRect(const ManuscriptOptions& options, const QRectF& target, int line, int cell) {
  return Grid(options, target).cellRect(line, cell);
}

QRectF ManuscriptPainter::rubyRect(const ManuscriptOptions& options, const QRectF& target, int line) {
  return Grid(options, target).rubyRect(line);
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
  const Grid grid(layout.options, target);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(target, Qt::white);
  if (rules_) paintRules(painter, grid);

  if (grid.cell > 0 && face_->shaper) {
    painter.setPen(kInk);
    if (pageIndex >= 0 && pageIndex < layout.pages.size()) {
      const ManuscriptPage& page = layout.pages[pageIndex];
      for (int l = 0; l < page.lines.size(); ++l)
        for (const ManuscriptCell& cell : page.lines[l].cells) paintCell(painter, grid, l, cell);
      paintRuby(painter, grid, layout, pageIndex);
      paintEmphasis(painter, grid, layout, pageIndex);
    }
    // ノンブル, centred below the grid and its hanging marks.
    QFont number(face_->raw.familyName());
    number.setPixelSize(std::max(1, qRound(grid.cell * 0.45)));
    painter.setFont(number);
    const QRectF foot(target.left(), grid.bottom() + 2.2 * grid.cell, target.width(), 0.8 * grid.cell);
    painter.drawText(foot, Qt::AlignCenter, QString::number(pageIndex + 1));
  }
  painter.restore();
}

void ManuscriptPainter::paintRules(QPainter& painter, const Grid& grid) const {
  QPen pen(kRuleColour);
  pen.setWidthF(std::max(0.6, grid.cell / 30));
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const int columns = grid.options.columns;
  for (int l = 0; l < grid.options.rows; ++l) {
    const QRectF first = grid.cellRect(l, 0);
    painter.drawRect(QRectF(first.topLeft(), QSizeF(grid.cell, columns * grid.cell)));
    for (int c = 1; c < columns; ++c) {
      const double y = grid.top + c * grid.cell;
      painter.drawLine(QPointF(first.left(), y), QPointF(first.right(), y));
    }
  }
  // The frame round the whole grid, a little heavier.
  pen.setWidthF(pen.widthF() * 2);
  painter.setPen(pen);
  painter.drawRect(QRectF(QPointF(grid.left(), grid.top), QPointF(grid.right, grid.bottom())));
  if (hasFold(grid.options)) {
    // The fold: a strip of its own, with a mark at its middle where the
    // sheet is folded.
    const double foldRight = grid.lineRight(grid.options.rows / 2 - 1) - grid.gap - grid.cell;
    const double foldLeft = foldRight - kFoldWidth * grid.cell;
    painter.drawLine(QPointF(foldRight, grid.top), QPointF(foldRight, grid.bottom()));
    painter.drawLine(QPointF(foldLeft, grid.top), QPointF(foldLeft, grid.bottom()));
    const double middle = (foldLeft + foldRight) / 2;
    const double y = grid.top + columns * grid.cell / 2;
    painter.drawLine(QPointF(middle - grid.cell / 4, y), QPointF(middle + grid.cell / 4, y));
  }
}

void ManuscriptPainter::paintCell(QPainter& painter, const Grid& grid, int line, const ManuscriptCell& cell) {
  const QRectF box = grid.cellRect(line, cell.cell);
  const double size = grid.cell * kTextSize;
  const QPointF top(box.center().x(), box.top() + (grid.cell - size) / 2);
  switch (cell.kind) {
  case ManuscriptCell::Char:
  case ManuscriptCell::HangingMark:
    paintUpright(painter, cell.text, top, size, false);
    break;
  case ManuscriptCell::TateChuYoko:
    paintAcross(painter, cell.text, box, false);
    break;
  case ManuscriptCell::RotatedRun:
    paintAcross(painter, cell.text, QRectF(box.topLeft(), QSizeF(grid.cell, grid.cell * cell.span)), true);
    break;
  case ManuscriptCell::Gaiji:
  case ManuscriptCell::Damaged:
    paintUpright(painter, QStringLiteral("〓"), top, size, false);
    break;
  }
}

void ManuscriptPainter::paintUpright(QPainter& painter, const QString& text, QPointF top, double pixelSize,
                                     bool small) {
  const ShapedGlyphs& glyphs = shaped(text, true);
  if (glyphs.glyphs.isEmpty()) return;
  if (!glyphs.vertical && !small && kTurnedWithoutForm.contains(text)) {
    // No vertical form in this face: the mark turned by hand.
    paintAcross(painter, text, QRectF(top.x() - pixelSize / 2, top.y(), pixelSize, pixelSize), true);
    return;
  }
  const double scale = pixelSize / face_->shaper->unitsPerEm();
  QList<QPointF> positions;
  positions.reserve(glyphs.offsets.size());
  for (const QPointF& offset : glyphs.offsets) positions.append(offset * scale);
  QGlyphRun run;
  run.setRawFont(face_->at(pixelSize));
  run.setGlyphIndexes(glyphs.glyphs);
  run.setPositions(positions);
  painter.drawGlyphRun(top, run);
}

void ManuscriptPainter::paintAcross(QPainter& painter, const QString& text, const QRectF& box, bool turned) {
  const ShapedGlyphs& glyphs = shaped(text, false);
  if (glyphs.glyphs.isEmpty()) return;
  const double across = turned ? box.width() : box.height();
  const double along = turned ? box.height() : box.width();
  const double pixelSize = across * kTextSize;
  const double scale = pixelSize / face_->shaper->unitsPerEm();
  const double width = glyphs.advance.x() * scale;
  // Two letters of 縦中横 or a long word in its cells: narrowed to fit.
  const double fit = width > 0 ? std::min(1.0, along * 0.94 / width) : 1.0;
  const QRawFont& raw = face_->at(pixelSize);
  QList<QPointF> positions;
  positions.reserve(glyphs.offsets.size());
  for (const QPointF& offset : glyphs.offsets) positions.append(offset * scale);
  QGlyphRun run;
  run.setRawFont(raw);
  run.setGlyphIndexes(glyphs.glyphs);
  run.setPositions(positions);
  painter.save();
  painter.translate(box.center());
  // A quarter turn to the right: the letters' tops face the right of the column.
  if (turned) painter.rotate(90);
  painter.scale(fit, 1);
  // The em box centred on the column's centre line.
  painter.drawGlyphRun(QPointF(-width / 2, (raw.ascent() - raw.descent()) / 2), run);
  painter.restore();
}

void ManuscriptPainter::paintRuby(QPainter& painter, const Grid& grid, const ManuscriptLayout& layout, int pageIndex) {
  const ManuscriptPage& page = layout.pages[pageIndex];
  const double size = grid.cell * kRubySize;
  for (const ManuscriptRuby& ruby : layout.ruby) {
    if (ruby.first.page != pageIndex || ruby.first.line >= page.lines.size()) continue;
    const ManuscriptLine& line = page.lines[ruby.first.line];
    int last = ruby.last.cell;
    if (ruby.last.page != ruby.first.page || ruby.last.line != ruby.first.line) {
      // A base broken over lines: the whole reading beside the line it starts on.
      last = ruby.first.cell;
      for (const ManuscriptCell& c : line.cells) last = std::max(last, c.cell + std::max(c.span, 1) - 1);
    }
    const double top = grid.cellRect(ruby.first.line, ruby.first.cell).top();
    const double length = grid.cellRect(ruby.first.line, last).bottom() - top;
    const QStringList chars = charactersOf(ruby.reading);
    if (chars.isEmpty()) continue;
    // Spread evenly over a longer base; a longer reading overhangs both ends.
    const double slot = std::max(size, length / chars.size());
    double y = top + (length - slot * chars.size()) / 2 + (slot - size) / 2;
    const double x = grid.rubyRect(ruby.first.line).center().x();
    for (const QString& c : chars) {
      paintUpright(painter, c, QPointF(x, y), size, true);
      y += slot;
    }
  }
}

void ManuscriptPainter::paintEmphasis(QPainter& painter, const Grid& grid, const ManuscriptLayout& layout,
                                      int pageIndex) {
  const ManuscriptPage& page = layout.pages[pageIndex];
  const double size = grid.cell * kRubySize;
  const QString sesame = QStringLiteral("﹅");
  const bool hasSesame = shaped(sesame, true).glyphs.value(0) != 0;
  for (const ManuscriptEmphasis& e : layout.emphasis) {
    if (e.first.page > pageIndex || e.last.page < pageIndex) continue;
    for (int l = 0; l < page.lines.size(); ++l) {
      const double x = grid.rubyRect(l).center().x();
      for (const ManuscriptCell& cell : page.lines[l].cells) {
        for (int k = cell.cell; k < cell.cell + std::max(cell.span, 1); ++k) {
          const ManuscriptPlace place{pageIndex, l, k};
          if (place < e.first || e.last < place) continue;
          const QRectF box = grid.cellRect(l, k);
          if (hasSesame) {
            paintUpright(painter, sesame, QPointF(x, box.center().y() - size / 2), size, true);
          } else {
            painter.setBrush(kInk);
            painter.drawEllipse(QPointF(x, box.center().y()), size / 5, size / 5);
          }
        }
      }
    }
  }
}
