#pragma once

#include "editor.h"

#include <QPlainTextEdit>

// The main window's editor: a plain multi-line text box that wraps at its
// width and has a vertical scroll bar only. To the rest of the program its
// line breaks are CR LF, as the section files keep them.
class EditorBox : public QPlainTextEdit, public Editor {
public:
  explicit EditorBox(QWidget* parent = nullptr);

  QString text() const override;
  bool isEmpty() const override { return document()->isEmpty(); }
  void setText(const QString& text) override;
  // Emptied, and nothing typed since: an empty editor has nothing to keep.
  void clear() override { setText(QString()); }
};
