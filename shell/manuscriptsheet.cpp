#include "manuscriptsheet.h"

#include <algorithm>

namespace {

// The grid in cells, as the screen has it: the gap right of each column that
// holds its ruby, the fold of a 20 × 20 sheet, and the margins, the foot
// holding two hanging marks and the page number.
constexpr double kRubyGap = 0.45;
constexpr double kFoldWidth = 1.0;
constexpr double kSideMargin = 1.5;
constexpr double kTopMargin = 1.5;
constexpr double kFootMargin = 3.2;

bool foldOf(const ManuscriptOptions& o) {
  return o.columns == 20 && o.rows == 20;
}

double gridWidthCells(const ManuscriptOptions& o) {
  return o.rows * (1 + kRubyGap) + (foldOf(o) ? kFoldWidth : 0);
}

}  // namespace

ManuscriptSheet::ManuscriptSheet(const ManuscriptOptions& o, const QRectF& t) : options(o.clamped()), target(t) {
  const double width = gridWidthCells(options) + 2 * kSideMargin;
  const double height = options.columns + kTopMargin + kFootMargin;
  cell = std::min(t.width() / width, t.height() / height);
  gap = cell * kRubyGap;
  right = t.center().x() + gridWidthCells(options) * cell / 2;
  top = t.center().y() - height * cell / 2 + kTopMargin * cell;
}

QSizeF ManuscriptSheet::pageSize(const ManuscriptOptions& options) {
  const ManuscriptOptions o = options.clamped();
  if ((o.columns == 20 && o.rows == 20) || (o.columns == 40 && o.rows == 30)) return {297, 210};
  const double width = gridWidthCells(o) + 2 * kSideMargin;
  const double height = o.columns + kTopMargin + kFootMargin;
  const double scale = 297 / std::max(width, height);
  return {width * scale, height * scale};
}

bool ManuscriptSheet::hasFold() const {
  return foldOf(options);
}

double ManuscriptSheet::lineRight(int line) const {
  return right - line * (cell + gap) - (hasFold() && line >= options.rows / 2 ? kFoldWidth * cell : 0);
}

QRectF ManuscriptSheet::cellRect(int line, int c) const {
  return {lineRight(line) - gap - cell, top + c * cell, cell, cell};
}

QRectF ManuscriptSheet::rubyRect(int line) const {
  return {lineRight(line) - gap, top, gap, options.columns * cell};
}

double ManuscriptSheet::bottom() const {
  return top + options.columns * cell;
}

double ManuscriptSheet::left() const {
  return lineRight(options.rows - 1) - gap - cell;
}

double ManuscriptSheet::foldRight() const {
  return lineRight(options.rows / 2 - 1) - gap - cell;
}

double ManuscriptSheet::foldLeft() const {
  return foldRight() - kFoldWidth * cell;
}

QRectF ManuscriptSheet::footRect() const {
  return {target.left(), bottom() + 2.2 * cell, target.width(), 0.8 * cell};
}
