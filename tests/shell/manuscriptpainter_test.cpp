#include "manuscriptpainter.h"

#include "testsupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One sheet painted on an image about 1000 pixels across, the rules off
// unless asked: every dark pixel is then ink of the text.
struct Sheet {
  ManuscriptLayout layout;
  QImage image;
  QRectF target;

  Sheet(const QString& text, const ManuscriptOptions& options, int page = 0, bool rules = false)
      : Sheet(LayOutManuscript(text, options), page, rules) {}
  Sheet(ManuscriptLayout laidOut, int page = 0, bool rules = false) : layout(std::move(laidOut)) {
    const QSizeF paper = ManuscriptPainter::pageSize(layout.options);
    const QSize size = (paper * (1000 / paper.width())).toSize();
    target = QRectF(QPointF(0, 0), size);
    image = QImage(size, QImage::Format_RGB32);
    image.fill(Qt::gray);
    ManuscriptPainter painter;
    painter.setRules(rules);
    QPainter p(&image);
    painter.paint(p, target, layout, page);
  }

  QRectF cell(int line, int cell) const { return ManuscriptPainter::cellRect(layout.options, target, line, cell); }
  QRectF ruby(int line) const { return ManuscriptPainter::rubyRect(layout.options, target, line); }

  // The box of the dark pixels within area, less a pixel at each edge so
  // that a neighbour's antialiased edge does not count.
  QRect ink(const QRectF& area) const {
    const QRect inside = area.toAlignedRect().adjusted(1, 1, -1, -1) & image.rect();
    QRect box;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      for (int x = inside.left(); x <= inside.right(); ++x)
        if (qGray(image.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    return box;
  }
};

ManuscriptOptions grid(int columns, int rows) {
  ManuscriptOptions o;
  o.columns = columns;
  o.rows = rows;
  return o;
}

// 、 and 。 take the upper right of their cell in a column, in a cell and
// hanging below a full line alike, while a kana stays in the middle.
TEST(ManuscriptPainter, PunctuationSitsAtTheUpperRightOfItsCell) {
  const struct {
    QString text;
    int columns;
    int cell;  // where the mark stands on line 0
    ManuscriptCell::Kind kind;
  } cases[] = {
      {"あ、い", 4, 1, ManuscriptCell::Char},
      {"あ。", 4, 1, ManuscriptCell::Char},
      {"あ、", 1, 1, ManuscriptCell::HangingMark},
      {"あい。", 2, 2, ManuscriptCell::HangingMark},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const Sheet sheet(c.text, grid(c.columns, 3));
    const ManuscriptLine& line = sheet.layout.pages[0].lines[0];
    const auto mark = std::find_if(line.cells.begin(), line.cells.end(),
                                   [](const ManuscriptCell& cell) { return cell.text == "、" || cell.text == "。"; });
    ASSERT_NE(mark, line.cells.end());
    const ManuscriptCell& placed = *mark;
    ASSERT_EQ(placed.cell, c.cell);
    ASSERT_EQ(placed.kind, c.kind);

    const QRectF box = sheet.cell(0, c.cell);
    const QRect ink = sheet.ink(box);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), box.center().x());
    EXPECT_LE(ink.bottom(), box.center().y());

    const QRectF first = sheet.cell(0, 0);
    const QRect kana = sheet.ink(first);
    ASSERT_FALSE(kana.isEmpty());
    EXPECT_NEAR(QRectF(kana).center().x(), first.center().x(), first.width() * 0.12);
    EXPECT_NEAR(QRectF(kana).center().y(), first.center().y(), first.height() * 0.12);
  }
}

// Marks that lie along a horizontal line turn to lie along the column: ー
// runs down, brackets open downwards.
TEST(ManuscriptPainter, LongVowelsAndBracketsTurnWithTheColumn) {
  const struct {
    QString text;
    bool taller;
  } cases[] = {{"ー", true}, {"〜", true}, {"…", true}, {"「", false}, {"（", false}, {"あ", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const Sheet sheet("あ" + c.text, grid(4, 2));
    const QRect ink = sheet.ink(sheet.cell(0, 1));
    ASSERT_FALSE(ink.isEmpty());
    if (c.text == "あ") continue;  // placed only to keep the marks off the top of a line
    EXPECT_EQ(ink.height() > ink.width(), c.taller) << text(ink);
  }
}

// Ruby goes in the gap right of its base's column, over the base's cells,
// and leaves the base as it would be without it. A base broken over two
// lines keeps its whole reading beside the line it starts on.
TEST(ManuscriptPainter, RubyStandsRightOfItsBase) {
  const struct {
    QString text;
    int firstCell, lastCell;  // of the base on line 0
  } cases[] = {{"漢字《かんじ》です", 0, 1}, {"あい漢字《かんじ》", 2, 3}, {"あいう漢字《かんじ》", 3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const Sheet sheet(c.text, grid(4, 3));
    ASSERT_EQ(sheet.layout.ruby.size(), 1);
    ManuscriptLayout plain = sheet.layout;
    plain.ruby.clear();
    const Sheet without(plain);

    const QRectF base = sheet.cell(0, c.firstCell).united(sheet.cell(0, c.lastCell));
    const QRect reading = sheet.ink(sheet.ruby(0));
    ASSERT_FALSE(reading.isEmpty());
    EXPECT_TRUE(without.ink(without.ruby(0)).isEmpty());
    // Centred on the base, overhanging it a little at most.
    EXPECT_NEAR(QRectF(reading).center().y(), base.center().y(), base.width() * 0.1);
    EXPECT_GE(reading.top(), base.top() - base.width() * 0.2);
    EXPECT_LE(reading.bottom(), base.bottom() + base.width() * 0.2);
    EXPECT_EQ(sheet.image.copy(base.toAlignedRect()), without.image.copy(base.toAlignedRect()));
    // Nothing beside the rest of the base on the next line.
    EXPECT_TRUE(sheet.ink(sheet.ruby(1)).isEmpty());
  }
}

TEST(ManuscriptPainter, EmphasisMarksEachCellOfItsSpan) {
  const Sheet sheet("《《強調》》です", grid(6, 2));
  ASSERT_EQ(sheet.layout.emphasis.size(), 1);
  const QRectF gap = sheet.ruby(0);
  for (int c = 0; c < 4; ++c) {
    const QRectF beside(gap.left(), sheet.cell(0, c).top(), gap.width(), sheet.cell(0, c).height());
    EXPECT_EQ(sheet.ink(beside).isEmpty(), c >= 2) << c;
  }
}

// Every cell and gap that the layout leaves empty stays paper; what it
// fills is inked inside its own cells: 縦中横 within its cell, a turned
// Latin run down its span.
TEST(ManuscriptPainter, InkOnlyInTheCellsLaidOut) {
  ManuscriptOptions options = grid(6, 4);
  options.halfwidth = ManuscriptOptions::HalfWidth::Pair;
  const Sheet sheet("あ12い\r\n\r\nabcdef※［＃「木＋世」、第3水準1-85-56］", options);
  const ManuscriptPage& page = sheet.layout.pages[0];
  ASSERT_EQ(page.lines.size(), 3);
  ASSERT_EQ(page.lines[0].cells[1].kind, ManuscriptCell::TateChuYoko);
  ASSERT_EQ(page.lines[2].cells[0].kind, ManuscriptCell::RotatedRun);
  ASSERT_EQ(page.lines[2].cells[0].span, 3);
  ASSERT_EQ(page.lines[2].cells[1].kind, ManuscriptCell::Gaiji);

  for (int l = 0; l < options.rows; ++l) {
    EXPECT_TRUE(sheet.ink(sheet.ruby(l)).isEmpty()) << l;
    for (int c = 0; c < options.columns; ++c) {
      bool filled = false;
      for (const ManuscriptCell& cell : l < page.lines.size() ? page.lines[l].cells : QList<ManuscriptCell>{})
        filled = filled || (c >= cell.cell && c < cell.cell + cell.span);
      EXPECT_EQ(sheet.ink(sheet.cell(l, c)).isEmpty(), !filled) << l << "," << c;
    }
  }
  const QRectF pair = sheet.cell(0, 1);
  const QRect pairInk = sheet.ink(pair.adjusted(-pair.width() / 2, 0, pair.width() / 2, 0));
  EXPECT_TRUE(pair.contains(pairInk)) << text(pairInk);
  EXPECT_GT(pairInk.width(), pairInk.height());
  const QRectF run = sheet.cell(2, 0).united(sheet.cell(2, 2));
  const QRect runInk = sheet.ink(run);
  EXPECT_GT(runInk.height(), 2 * runInk.width()) << text(runInk);
  EXPECT_GT(runInk.height(), run.height() / 2) << text(runInk);
}

// A 20 × 20 sheet is folded between its 10th and 11th lines: a strip wider
// than a ruby gap, without rules of cells; other grids have none.
TEST(ManuscriptPainter, TwentyByTwentyHasTheFold) {
  const Sheet folded("あ", grid(20, 20), 0, true);
  const double fold = folded.cell(9, 0).left() - folded.cell(10, 0).right();
  const double gap = folded.cell(8, 0).left() - folded.cell(9, 0).right();
  EXPECT_GT(fold, gap + folded.cell(0, 0).width() * 0.8);
  // Paper in the strip between its edges, but for the mark at its middle.
  const int x = qRound(folded.cell(10, 0).right() + fold / 2);
  const QRectF strip(x - 1, folded.cell(0, 2).top(), 3, folded.cell(0, 5).bottom() - folded.cell(0, 2).top());
  EXPECT_TRUE(folded.ink(strip).isEmpty());

  const Sheet plain("あ", grid(40, 30), 0, true);
  EXPECT_NEAR(plain.cell(9, 0).left() - plain.cell(10, 0).right(), plain.cell(8, 0).left() - plain.cell(9, 0).right(),
              1e-6);
  EXPECT_EQ(ManuscriptPainter::pageSize(grid(20, 20)), QSizeF(297, 210));
  EXPECT_EQ(ManuscriptPainter::pageSize(grid(40, 30)), QSizeF(297, 210));
}

// The page number stands centred below the grid; a sheet past the end of
// the layout is blank paper with its number.
TEST(ManuscriptPainter, PageNumberAtTheFoot) {
  QString lines;
  for (int i = 0; i < 30; ++i) lines += "あいうえおかきくけこ\r\n";
  const ManuscriptLayout layout = LayOutManuscript(lines, grid(20, 20));
  ASSERT_EQ(layout.pages.size(), 2);
  for (int page : {0, 1, 2}) {
    SCOPED_TRACE(page);
    const Sheet sheet(layout, page);
    const QRectF cells = sheet.cell(19, 0).united(sheet.cell(0, 19));
    const QRect number = sheet.ink(QRectF(0, sheet.cell(0, 21).bottom(), sheet.target.width(),
                                          sheet.target.bottom() - sheet.cell(0, 21).bottom()));
    ASSERT_FALSE(number.isEmpty());
    EXPECT_NEAR(QRectF(number).center().x(), cells.center().x(), sheet.cell(0, 0).width() / 2);
    EXPECT_EQ(sheet.ink(cells).isEmpty(), page == 2);
  }
}

}  // namespace
