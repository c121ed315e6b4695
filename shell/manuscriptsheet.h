#pragma once

#include "manuscriptcount.h"

#include <QRectF>
#include <QSizeF>

// Where the parts of one sheet of 原稿用紙 stand when it is drawn into a
// rectangle: ManuscriptPainter's page (cellRect, rubyRect, pageSize) in Qt
// Core terms, so that the PDF of carnea-export, which has no Qt Gui, puts
// every cell, rule and number where the screen does. A test holds the two
// equal.
//
// The grid lines of a layout are the columns of the page, the first on the
// right; a 20 × 20 sheet has the centre fold (柱) between its 10th and 11th.
struct ManuscriptSheet {
  ManuscriptSheet(const ManuscriptOptions& options, const QRectF& target);

  // The paper's proportions in millimetres: A4 across (297 × 210) for the
  // grids printed on it, 20 × 20 and 40 × 30; the grid with its margins
  // otherwise, the longer side 297.
  static QSizeF pageSize(const ManuscriptOptions& options);

  bool hasFold() const;
  // The right edge of a line's ruby gap; line 0 is the rightmost column.
  double lineRight(int line) const;
  // A cell of a line, cell 0 at the top; a hanging mark's cell (columns,
  // columns + 1) lies below the grid.
  QRectF cellRect(int line, int cell) const;
  // The gap to the right of a line's cells, where its ruby and emphasis go.
  QRectF rubyRect(int line) const;
  double bottom() const;
  double left() const;
  // The fold's strip between the two halves of a 20 × 20 sheet.
  double foldRight() const;
  double foldLeft() const;
  // Where the page number stands: centred below the grid and its hanging marks.
  QRectF footRect() const;

  ManuscriptOptions options;  // clamped
  QRectF target;
  double cell = 0;   // a cell's side
  double gap = 0;    // the ruby gap's width
  double right = 0;  // the right edge of line 0's ruby gap
  double top = 0;    // the top of the cells
};
