#include "editorbox.h"

#include "cp932.h"

#include <QHelpEvent>
#include <QMimeData>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QToolTip>

#include <cstring>

namespace {

// A lone surrogate is drawn as the same box or question mark as a real
// U+FFFD, or not at all in some fonts: the mark is what tells a byte that
// could not be read from a character that was typed.
class DamagedByteMarks : public QSyntaxHighlighter {
public:
  explicit DamagedByteMarks(QObject* parent) : QSyntaxHighlighter(parent) {
    mark_.setBackground(QColor(0xFF, 0xC0, 0xC0));
    mark_.setForeground(QColor(0xA0, 0x00, 0x00));
  }

protected:
  void highlightBlock(const QString& text) override {
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (!Cp932::isDamagedByteAt(text, i)) continue;
      qsizetype end = i + 1;
      while (end < text.size() && Cp932::isDamagedByteAt(text, end)) ++end;
      setFormat(static_cast<int>(i), static_cast<int>(end - i), mark_);
      i = end;
    }
  }

private:
  QTextCharFormat mark_;
};

// The selection as the document holds it, with its line breaks as LF.
QString exactText(const QTextCursor& cursor) {
  QString text = cursor.selectedText();
  for (QChar& c : text)
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = u'\n';
  return text;
}

}  // namespace

EditorBox::EditorBox(QWidget* parent) : QPlainTextEdit(parent), damagedByteMarks_(new DamagedByteMarks(this)) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setTabChangesFocus(false);
}

QString EditorBox::text() const {
  if (document()->isEmpty()) return {};
  // toPlainText hands lone surrogates, and so damaged bytes, back unchanged.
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
  // Marks are looked for only in a section that has damaged bytes: the
  // others, nearly all, pay nothing for them while typing.
  if (damagedByteMarks_->document()) damagedByteMarks_->setDocument(nullptr);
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
  if (Cp932::hasDamagedBytes(text)) markDamagedBytes();
  // The caret at the start, nothing selected, the view at the top; and
  // nothing typed yet, which is what the recovery copy watches.
  moveCursor(QTextCursor::Start);
  document()->setModified(false);
}

void EditorBox::markDamagedBytes() {
  if (damagedByteMarks_->document()) return;
  damagedByteMarks_->setDocument(document());
  // At once, not after the next turn of the event loop: the first paint
  // already shows the marks.
  damagedByteMarks_->rehighlight();
}

QMimeData* EditorBox::createMimeDataFromSelection() const {
  const QString exact = exactText(textCursor());
  auto* data = new QMimeData;
  data->setText(Cp932::asPlainText(exact));
  data->setData(QString::fromLatin1(kExactTextMimeType),
                QByteArray(reinterpret_cast<const char*>(exact.utf16()), exact.size() * 2));
  return data;
}

void EditorBox::insertFromMimeData(const QMimeData* source) {
  const QString type = QString::fromLatin1(kExactTextMimeType);
  if (!source || isReadOnly() || !source->hasFormat(type)) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  const QByteArray units = source->data(type);
  QString exact(units.size() / 2, Qt::Uninitialized);
  std::memcpy(exact.data(), units.constData(), static_cast<size_t>(exact.size()) * 2);
  insertPlainText(exact);
  if (Cp932::hasDamagedBytes(exact)) markDamagedBytes();
}

QString EditorBox::toolTipAt(QPoint viewportPos) const {
  const int caret = cursorForPosition(viewportPos).position();
  // The caret lands on the edge of the character under the point nearer to
  // it: the character is the one before or the one after.
  for (const int at : {caret - 1, caret}) {
    const QTextBlock block = document()->findBlock(at);
    const int i = at - block.position();
    if (at < 0 || !block.isValid() || i >= block.length() - 1 || !Cp932::isDamagedByteAt(block.text(), i)) continue;
    QTextCursor edge(document());
    edge.setPosition(at);
    const QRect from = cursorRect(edge);
    edge.setPosition(at + 1);
    const QRect to = cursorRect(edge);
    if (from.top() != to.top() || viewportPos.y() < from.top() || viewportPos.y() > from.bottom() ||
        viewportPos.x() < from.left() || viewportPos.x() >= to.left())
      continue;
    const unsigned byte = block.text().at(i).unicode() - Cp932::kDamagedByteBase;
    return QStringLiteral("読み取れないバイト 0x%1 です。ファイルにあったとおりに保存されます。")
        .arg(QString::number(byte, 16).toUpper());
  }
  return {};
}

bool EditorBox::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = toolTipAt(help->pos());
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), tip, viewport());
    return true;
  }
  return QPlainTextEdit::viewportEvent(event);
}
