#pragma once

#include "manuscriptlayout.h"

#include <QFont>
#include <QRectF>
#include <QSizeF>

#include <memory>

class QGlyphRun;
class QPainter;
struct ManuscriptSheet;
struct SheetMarks;
struct SheetRules;
struct ShapedGlyphs;

// Paints one sheet of a ManuscriptLayout as 原稿用紙: white paper, the grid of
// cells ruled in the soft red of printed manuscript paper, the characters
// upright in their cells with the font's vertical forms, ruby and emphasis
// in the narrow gap to the right of each column, and the page number at the
// foot. Any QPainter: the screen, an image, a printer. Where each of these
// stands is ManuscriptSheet's, which the PDF draws from too.
//
// The grid lines of the layout are the columns of the page, the first on the
// right; a 20 × 20 sheet has the centre fold (柱) between its 10th and 11th.
class ManuscriptPainter {
public:
  // face: a 明朝 face whose characters all take a full cell (never a
  // proportional P face); defaultFace() finds one.
  explicit ManuscriptPainter(const QFont& face = defaultFace());
  ~ManuscriptPainter();
  ManuscriptPainter(const ManuscriptPainter&) = delete;
  ManuscriptPainter& operator=(const ManuscriptPainter&) = delete;

  // The installed 明朝 face: IPAMincho, IPAexMincho or Noto Serif CJK JP,
  // else any face named Mincho or 明朝 that is not a P face.
  static QFont defaultFace();

  void setRules(bool on) { rules_ = on; }
  bool rules() const { return rules_; }

  // The paper's proportions: A4 across (297 × 210) for the grids printed on
  // it, 20 × 20 and 40 × 30; the grid with its margins otherwise.
  static QSizeF pageSize(const ManuscriptOptions& options);
  // Where a cell stands when a sheet is painted into target: line 0 is the
  // rightmost column, cell 0 its top; a hanging mark's cell (columns,
  // columns + 1) lies below the grid.
  static QRectF cellRect(const ManuscriptOptions& options, const QRectF& target, int line, int cell);
  // The gap to the right of a line's cells, where its ruby goes.
  static QRectF rubyRect(const ManuscriptOptions& options, const QRectF& target, int line);

  // Paints sheet pageIndex of layout into target, filling it with paper.
  // A sheet the layout does not have is painted blank.
  void paint(QPainter& painter, const QRectF& target, const ManuscriptLayout& layout, int pageIndex);

private:
  struct Face;
  // The glyphs of text from the cache, shaped once.
  const ShapedGlyphs& shaped(const QString& text, bool vertical);
  void paintRules(QPainter& painter, const SheetRules& rules) const;
  // Cell index of a line of the sheet.
  void paintCell(QPainter& painter, const ManuscriptSheet& sheet, int line, const ManuscriptLine& cells,
                 qsizetype index);
  // The shaped glyphs at pixelSize, ready to draw.
  QGlyphRun glyphRun(const ShapedGlyphs& glyphs, double pixelSize);
  void paintUpright(QPainter& painter, const QString& text, QPointF top, double pixelSize, bool small);
  void paintAcross(QPainter& painter, const QString& text, const QRectF& box, bool turned);
  void paintMarks(QPainter& painter, const SheetMarks& marks);

  std::shared_ptr<Face> face_;
  bool rules_ = true;
};
