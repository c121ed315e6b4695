#include "editorbox.h"

EditorBox::EditorBox(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setTabChangesFocus(false);
}

QString EditorBox::text() const {
  if (document()->isEmpty()) return {};
  QString t = toPlainText();
  t.replace(u'\n', QStringLiteral("\r\n"));
  return t;
}

void EditorBox::setText(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  setPlainText(t);
  // The caret at the start, nothing selected, the view at the top; and
  // nothing typed yet, which is what the recovery copy watches.
  moveCursor(QTextCursor::Start);
  document()->setModified(false);
}
