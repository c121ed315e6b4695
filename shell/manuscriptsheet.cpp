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

bool ManuscriptSheet::turnsWithoutForm(const QString& text) {
  static const QString turned = QStringLiteral("ー－〜～…‥―─＝「」『』（）【】〔〕〈〉《》［］｛｝");
  return text.size() == 1 && turned.contains(text.front());
}

ManuscriptSheet::Across ManuscriptSheet::across(const QRectF& box, bool turned, double advance) {
  const double size = (turned ? box.width() : box.height()) * kTextSize;
  const double along = turned ? box.height() : box.width();
  const double width = advance * size;
  return {size, width > 0 ? std::min(1.0, along * kAcrossFill / width) : 1.0};
}

QString ManuscriptSheet::drawnText(const ManuscriptLine& line, qsizetype index) {
  const ManuscriptCell& cell = line.cells[index];
  if (cell.kind == ManuscriptCell::Gaiji || cell.kind == ManuscriptCell::Damaged) return QStringLiteral("〓");
  const auto textAt = [&line](qsizetype i) {
    return i >= 0 && i < line.cells.size() && line.cells[i].kind == ManuscriptCell::Char ? line.cells[i].text
                                                                                         : QString();
  };
  // ／＼: the repeat mark of two cells, written with the two slashes where
  // the character set has no such mark.
  if (cell.text == u"／" && textAt(index + 1) == u"＼") return QStringLiteral("〳");
  if (cell.text == u"＼" && textAt(index - 1) == u"／") return QStringLiteral("〵");
  return cell.text;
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

QRectF ManuscriptSheet::cellsOf(int line, const ManuscriptCell& c) const {
  return {cellRect(line, c.cell).topLeft(), QSizeF(cell, cell * std::max(c.span, 1))};
}

QPointF ManuscriptSheet::uprightTop(int line, int c) const {
  const QRectF box = cellRect(line, c);
  return {box.center().x(), box.top() + (cell - textSize()) / 2};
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

SheetRules ManuscriptSheet::rules() const {
  SheetRules rules;
  rules.width = std::max(0.6, cell / 30);
  const int columns = options.columns;
  for (int l = 0; l < options.rows; ++l) {
    const QRectF first = cellRect(l, 0);
    rules.columns << QRectF(first.topLeft(), QSizeF(cell, columns * cell));
    for (int c = 1; c < columns; ++c) {
      const double y = top + c * cell;
      rules.thin << QLineF(first.left(), y, first.right(), y);
    }
  }
  rules.frame = QRectF(QPointF(left(), top), QPointF(right, bottom()));
  if (hasFold()) {
    // A strip of its own, with a mark at its middle where the sheet is folded.
    rules.heavy << QLineF(foldRight(), top, foldRight(), bottom()) << QLineF(foldLeft(), top, foldLeft(), bottom());
    const double middle = (foldLeft() + foldRight()) / 2;
    const double y = top + columns * cell / 2;
    rules.heavy << QLineF(middle - cell / 4, y, middle + cell / 4, y);
  }
  return rules;
}

SheetMarks ManuscriptSheet::marks(const ManuscriptLayout& layout, int pageIndex) const {
  SheetMarks marks;
  marks.size = cell * kRubySize;
  marks.dot = marks.size / 5;
  if (pageIndex < 0 || pageIndex >= layout.pages.size()) return marks;
  const ManuscriptPage& page = layout.pages[pageIndex];

  // Where the reading before on the same line ended: a reading overhangs
  // neither the base nor the reading before it.
  ManuscriptPlace previousLine{-1, -1, 0};
  double previousEnd = 0;
  for (qsizetype r = 0; r < layout.ruby.size(); ++r) {
    const ManuscriptRuby& ruby = layout.ruby[r];
    if (ruby.first.page != pageIndex || ruby.first.line >= page.lines.size()) continue;
    const ManuscriptLine& line = page.lines[ruby.first.line];
    int last = ruby.last.cell;
    if (ruby.last.page != ruby.first.page || ruby.last.line != ruby.first.line) {
      // A base broken over lines: the whole reading beside the line it starts on.
      last = ruby.first.cell;
      for (const ManuscriptCell& c : line.cells) last = std::max(last, c.cell + std::max(c.span, 1) - 1);
    }
    const double start = cellRect(ruby.first.line, ruby.first.cell).top();
    const double length = cellRect(ruby.first.line, last).bottom() - start;
    const QStringList chars = charactersOf(ruby.reading);
    if (chars.isEmpty()) continue;
    // Spread evenly over a longer base; a longer reading is centred on it,
    // overhanging its neighbours where they have no reading of their own
    // and within the column, as far as there is room.
    const double slot = std::max(marks.size, length / chars.size());
    const double total = slot * chars.size();
    const ManuscriptPlace thisLine{ruby.first.page, ruby.first.line, 0};
    const double floor = std::max(top, thisLine == previousLine ? previousEnd : top);
    double ceiling = bottom();
    if (r + 1 < layout.ruby.size()) {
      const ManuscriptPlace next = layout.ruby[r + 1].first;
      if (next.page == ruby.first.page && next.line == ruby.first.line)
        ceiling = std::min(ceiling, cellRect(next.line, next.cell).top());
    }
    double from = start + (length - total) / 2;
    if (from + total > ceiling) from = ceiling - total;
    from = std::max(from, floor);
    double y = from + (slot - marks.size) / 2;
    const double x = rubyRect(ruby.first.line).center().x();
    for (const QString& c : chars) {
      marks.ruby.append({c, QPointF(x, y)});
      y += slot;
    }
    previousLine = thisLine;
    previousEnd = std::max(from + total, cellRect(ruby.first.line, last).bottom());
  }

  for (const ManuscriptEmphasis& e : layout.emphasis) {
    if (e.first.page > pageIndex || e.last.page < pageIndex) continue;
    for (int l = 0; l < page.lines.size(); ++l) {
      const double x = rubyRect(l).center().x();
      for (const ManuscriptCell& c : page.lines[l].cells) {
        // A hanging mark takes no cell but has its mark all the same.
        for (int k = c.cell; k < c.cell + std::max(c.span, 1); ++k) {
          const ManuscriptPlace place{pageIndex, l, k};
          if (place < e.first || e.last < place) continue;
          marks.emphasis.append(QPointF(x, cellRect(l, k).center().y()));
        }
      }
    }
  }
  return marks;
}
