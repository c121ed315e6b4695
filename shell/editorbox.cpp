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

namespace {

// Whether every CR of the text starts a CR LF.
bool onlyCrLfBreaks(QStringView text) {
  for (qsizetype i = text.indexOf(u'\r'); i >= 0; i = text.indexOf(u'\r', i + 2))
    if (i + 1 == text.size() || text[i + 1] != u'\n') return false;
  return true;
}

}  // namespace

void EditorBox::setText(const QString& text) {
  // The document reads a CR LF as one line break, as it reads a LF, a CR or
  // a paragraph separator; a section of CR LF lines is handed over as it is,
  // without a changed copy of up to 64 KiB. A lone CR next to a CR LF
  // ("\r\r\n") would be two breaks there, but one after the CR LF has become
  // LF, which is how the editor has always read it.
  if (onlyCrLfBreaks(text)) {
    setPlainText(text);
  } else {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(t);
  }
  // The caret at the start, nothing selected, the view at the top; and
  // nothing typed yet, which is what the recovery copy watches.
  moveCursor(QTextCursor::Start);
  document()->setModified(false);
}
