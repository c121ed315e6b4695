#pragma once

#include "manuscriptlayout.h"

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// The rules of one sheet, all in the rule colour.
struct SheetRules {
  QList<QRectF> columns;  // each line's cells, outlined
  QList<QLineF> thin;     // between the cells of a column
  QRectF frame;           // round the whole grid
  QList<QLineF> heavy;    // the fold's two edges and the mark at its middle
  double width = 0;       // of the thin lines; the frame and the fold take twice it
};

// A character of a ruby reading, upright in the gap right of its base.
struct SheetRuby {
  QString text;
  QPointF top;  // the middle of the gap, at the top of the character's em box
};

// What a sheet has beside its cells: ruby and emphasis (傍点), all of one size.
struct SheetMarks {
  double size = 0;  // the em of a ruby character or a ﹅
  double dot = 0;   // the radius of the dot that stands for ﹅ in a face without it
  QList<SheetRuby> ruby;
  QList<QPointF> emphasis;  // the centre of each emphasised cell's mark
};

// One sheet of 原稿用紙 drawn into a rectangle: where its cells, rules, ruby,
// emphasis and number stand, and how big its type is. ManuscriptPainter
// (the screen and printing) and the PDF of carnea-export draw only what it
// computes, so that both draw the same sheet; it is Qt Core, as the export
// has no Qt Gui.
//
// The grid lines of a layout are the columns of the page, the first on the
// right; a 20 × 20 sheet has the centre fold (柱) between its 10th and 11th.
struct ManuscriptSheet {
  // Type sizes against the cell: the text leaves a little air around it,
  // ruby and emphasis fit the gap, the page number is smaller than the text,
  // and a 縦中横 pair or a turned run is narrowed to a little less than its
  // cells.
  static constexpr double kTextSize = 0.8;
  static constexpr double kRubySize = 0.4;
  static constexpr double kNumberSize = 0.45;
  static constexpr double kAcrossFill = 0.94;

  // Letters set across a column in box: their em, and how far they are
  // narrowed along the column to fit it.
  struct Across {
    double size = 0;
    double fit = 1;  // 1 where they fit as they are
  };

  ManuscriptSheet(const ManuscriptOptions& options, const QRectF& target);

  // The paper's proportions in millimetres: A4 across (297 × 210) for the
  // grids printed on it, 20 × 20 and 40 × 30; the grid with its margins
  // otherwise, the longer side 297.
  static QSizeF pageSize(const ManuscriptOptions& options);

  // Whether text, upright in a cell, is drawn turned a quarter right when the
  // face has no vertical form for it: marks that lie along a horizontal line
  // (ー, brackets, …) must lie along the column.
  static bool turnsWithoutForm(const QString& text);

  // How letters whose advance is advance ems across fill box: side by side
  // across its width (縦中横), or, turned, down its height.
  static Across across(const QRectF& box, bool turned, double advance);

  // What the upright cell index of a line shows: its character, 〓 for a 外字
  // or a damaged byte, and the two halves of the long repeat mark (〳〵) for
  // the ／＼ that stands for it in 青空文庫 notation.
  static QString drawnText(const ManuscriptLine& line, qsizetype index);

  bool hasFold() const;
  // The right edge of a line's ruby gap; line 0 is the rightmost column.
  double lineRight(int line) const;
  // A cell of a line, cell 0 at the top; a hanging mark's cell (columns,
  // columns + 1) lies below the grid.
  QRectF cellRect(int line, int cell) const;
  // The cells that a cell of the layout takes: its own, or the span of a
  // turned run.
  QRectF cellsOf(int line, const ManuscriptCell& cell) const;
  // Where an upright character of a cell stands: the middle of the column at
  // the top of its em box, which is centred in the cell.
  QPointF uprightTop(int line, int cell) const;
  double textSize() const { return cell * kTextSize; }
  // The gap to the right of a line's cells, where its ruby and emphasis go.
  QRectF rubyRect(int line) const;
  double bottom() const;
  double left() const;
  // The fold's strip between the two halves of a 20 × 20 sheet.
  double foldRight() const;
  double foldLeft() const;
  // Where the page number stands: centred below the grid and its hanging marks.
  QRectF footRect() const;

  SheetRules rules() const;
  // The ruby and emphasis of sheet pageIndex of layout; none for a sheet the
  // layout does not have. A base broken over lines keeps its whole reading
  // beside the line it starts on. A reading is spread evenly over a longer
  // base, and a longer one overhangs both ends of its base alike.
  SheetMarks marks(const ManuscriptLayout& layout, int pageIndex) const;

  ManuscriptOptions options;  // clamped
  QRectF target;
  double cell = 0;   // a cell's side
  double gap = 0;    // the ruby gap's width
  double right = 0;  // the right edge of line 0's ruby gap
  double top = 0;    // the top of the cells
};
