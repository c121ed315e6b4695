#pragma once

#include <QPlainTextDocumentLayout>

#include <utility>

class QTextLayout;
class QTextLine;

// The layout of the editor's documents: Qt's plain text layout, with the
// lines set apart by a spacing factor.
//
// QPlainTextDocumentLayout (Qt 6.4) stacks the lines of a block at their own
// height and takes no QTextBlockFormat::lineHeight into account, and line
// heights set through formats would be edits of the text, with undo steps and
// the modified flag. This layout lets Qt lay each block out as always, which
// decides where lines wrap, and then moves the lines down: every line stands
// in a slot of its height times the factor, the extra space split above and
// below it, and the block is as tall as its slots. The caret, clicks,
// selections and scrolling all take the lines' places from the layout and the
// block's height from blockBoundingRect, so they follow.
//
// Qt lays a block out again on its own (a keystroke in it, a new width); its
// lines then stand where Qt puts them until the next blockBoundingRect, which
// everything that reads a block's lines asks first, sets them apart again.
class SpacedLayout : public QPlainTextDocumentLayout {
public:
  static constexpr double kMinSpacing = 1.0;
  static constexpr double kMaxSpacing = 2.5;

  explicit SpacedLayout(QTextDocument* document);

  double lineSpacing() const { return spacing_; }
  // Spaces the lines anew, kMinSpacing (Qt's own) to kMaxSpacing.
  void setLineSpacing(double factor);

  QRectF blockBoundingRect(const QTextBlock& block) const override;

  // The slot of a line of a laid out block, from its top to its bottom in
  // the block's coordinates: the line with the space that belongs to it.
  std::pair<qreal, qreal> slotOf(const QTextLine& line) const;

private:
  struct Gap {
    qreal above;
    qreal below;
  };
  // How far the next line starts below this one's top with Qt's spacing.
  static qreal stepOf(const QTextLine& line);
  Gap gapOf(const QTextLine& line) const;
  bool spaced(const QTextLayout* layout) const;
  void space(QTextLayout* layout) const;

  double spacing_ = kMinSpacing;
};
