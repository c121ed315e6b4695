#pragma once

#include "editor.h"

#include <QPlainTextEdit>

class QSyntaxHighlighter;

// The main window's editor: a plain multi-line text box that wraps at its
// width and has a vertical scroll bar only. To the rest of the program its
// line breaks are CR LF, as the section files keep them.
//
// A section may hold bytes that are not code page 932 (see
// Cp932::isDamagedByteAt). They are shown marked, stay in the text while the
// rest is edited, and move through the clipboard between editors of this
// program; to other programs they go as U+FFFD.
class EditorBox : public QPlainTextEdit, public Editor {
public:
  // The clipboard type that carries the exact text, as UTF-16 units.
  static constexpr char kExactTextMimeType[] = "application/x-carnea-text";

  explicit EditorBox(QWidget* parent = nullptr);

  QString text() const override;
  bool isEmpty() const override { return document()->isEmpty(); }
  void setText(const QString& text) override;
  // Emptied, and nothing typed since: an empty editor has nothing to keep.
  void clear() override { setText(QString()); }

  // What the tooltip says about the character at a point of the viewport:
  // empty unless it is a damaged byte.
  QString toolTipAt(QPoint viewportPos) const;

protected:
  QMimeData* createMimeDataFromSelection() const override;
  void insertFromMimeData(const QMimeData* source) override;
  bool viewportEvent(QEvent* event) override;

private:
  void markDamagedBytes();

  QSyntaxHighlighter* damagedByteMarks_;
};
