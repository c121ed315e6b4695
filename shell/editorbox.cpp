#include "editorbox.h"

#include "cp932.h"
#include "filestatus.h"
#include "typedtext.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QToolTip>

#include <cstring>

namespace {

// Whether a line holds anything to mark. One pass of the encoder over the
// line, and one for damaged bytes, which the encoder takes as written:
// nearly every line ends here.
bool needsMarks(QStringView text) {
  return !Cp932::encode(text).ok() || Cp932::hasDamagedBytes(text);
}

// A lone surrogate is drawn as the same box or question mark as a real
// U+FFFD, or not at all in some fonts: the mark is what tells a byte that
// could not be read from a character that was typed. A character that code
// page 932 cannot hold is underlined as soon as it is there, so that the
// user replaces it while writing rather than learning of it at the next
// switch. QSyntaxHighlighter formats only the lines that changed.
class CharacterMarks : public QSyntaxHighlighter {
public:
  explicit CharacterMarks(QObject* parent) : QSyntaxHighlighter(parent) {
    damaged_.setBackground(QColor(0xFF, 0xC0, 0xC0));
    damaged_.setForeground(QColor(0xA0, 0x00, 0x00));
    unsavable_.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    unsavable_.setUnderlineColor(Qt::red);
  }

protected:
  void highlightBlock(const QString& text) override {
    if (!needsMarks(text)) return;
    for (qsizetype i = 0; i < text.size();) {
      if (Cp932::isDamagedByteAt(text, i)) {
        qsizetype end = i + 1;
        while (end < text.size() && Cp932::isDamagedByteAt(text, end)) ++end;
        setFormat(static_cast<int>(i), static_cast<int>(end - i), damaged_);
        i = end;
      } else if (const qsizetype length = unsavableLengthAt(text, i); length > 0) {
        setFormat(static_cast<int>(i), static_cast<int>(length), unsavable_);
        i += length;
      } else {
        ++i;
      }
    }
  }

private:
  QTextCharFormat damaged_;
  QTextCharFormat unsavable_;
};

// Whether the unit at position is the selector that keeps the duplicate code
// of the character before it, and so belongs to that character.
bool keptSelectorAt(const QTextDocument* document, int position) {
  if (position <= 0) return false;
  const QChar unit = document->characterAt(position);
  if (unit.unicode() != Cp932::kFirstDuplicateSelector && unit.unicode() != Cp932::kSecondDuplicateSelector)
    return false;
  const QChar pair[] = {document->characterAt(position - 1), unit};
  return Cp932::isDuplicateSelectorAt(QStringView(pair, 2), 1);
}

// The selection as the document holds it, with its line breaks as LF.
QString exactText(const QTextCursor& cursor) {
  QString text = cursor.selectedText();
  for (QChar& c : text)
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = u'\n';
  return text;
}

}  // namespace

EditorBox::EditorBox(QWidget* parent) : QPlainTextEdit(parent), characterMarks_(new CharacterMarks(this)) {
  // Whatever brings a character in (typing, an input method, a paste, a
  // drop, an undo) changes the contents: the marks start with the first
  // character that needs one. The document is still inside its change here,
  // where a pass of the highlighter would end the change a second time:
  // attaching posts the first pass to the event loop instead.
  connect(document(), &QTextDocument::contentsChange, this, [this](int from, int, int added) {
    if (filling_ || added <= 0 || characterMarks_->document()) return;
    const int end = from + added;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < end;
         block = block.next()) {
      if (needsMarks(block.text())) {
        characterMarks_->setDocument(document());
        firstPassPosted_ = true;
        return;
      }
    }
  });
  // The arrows already step over a character and its selector, which Qt
  // takes as one grapheme; a place set by a program, an undo or a click may
  // still fall between them.
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { keepCursorOffSelectors(); });
  connect(this, &QPlainTextEdit::selectionChanged, this, [this] { keepCursorOffSelectors(); });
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
  // Marks are looked for only in a section that has something to mark: the
  // others, nearly all, pay nothing for them while typing, until a character
  // that needs one comes in.
  if (characterMarks_->document()) characterMarks_->setDocument(nullptr);
  firstPassPosted_ = false;
  filling_ = true;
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
  filling_ = false;
  if (needsMarks(text)) markCharacters();
  // The caret at the start, nothing selected, the view at the top; and
  // nothing typed yet, which is what the recovery copy watches.
  moveCursor(QTextCursor::Start);
  document()->setModified(false);
}

void EditorBox::keepCursorOffSelectors() {
  QTextCursor cursor = textCursor();
  const int anchor = cursor.anchor() + (keptSelectorAt(document(), cursor.anchor()) ? 1 : 0);
  const int position = cursor.position() + (keptSelectorAt(document(), cursor.position()) ? 1 : 0);
  if (anchor == cursor.anchor() && position == cursor.position()) return;
  cursor.setPosition(anchor);
  cursor.setPosition(position, QTextCursor::KeepAnchor);
  setTextCursor(cursor);
}

void EditorBox::markCharacters() {
  if (characterMarks_->document() && !firstPassPosted_) return;
  if (!characterMarks_->document()) characterMarks_->setDocument(document());
  // At once, not after the next turn of the event loop: the first paint
  // already shows the marks.
  characterMarks_->rehighlight();
  firstPassPosted_ = false;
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
  // Pastes and drops both come here.
  const QString type = QString::fromLatin1(kExactTextMimeType);
  if (!source || isReadOnly() || !source->hasFormat(type)) {
    QString text = source && !isReadOnly() && source->hasText() ? source->text() : QString();
    if (TypedText::mapToCp932(text)) {
      // Only the text: a plain text box takes nothing else from a paste.
      QMimeData mapped;
      mapped.setText(text);
      QPlainTextEdit::insertFromMimeData(&mapped);
      return;
    }
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  const QByteArray units = source->data(type);
  QString exact(units.size() / 2, Qt::Uninitialized);
  std::memcpy(exact.data(), units.constData(), static_cast<size_t>(exact.size()) * 2);
  // Damaged bytes are no characters the mapping knows: they stay as they are.
  TypedText::mapToCp932(exact);
  insertPlainText(exact);
  if (Cp932::hasDamagedBytes(exact)) markCharacters();
}

void EditorBox::keyPressEvent(QKeyEvent* event) {
  // Backspace takes one code point, which after a kept code is its selector:
  // the character would stay behind as the code Windows writes. It takes the
  // two together. (Delete already takes the grapheme after the caret.)
  if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier) && !isReadOnly()) {
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection() && keptSelectorAt(document(), cursor.position() - 1)) {
      cursor.setPosition(cursor.position() - 2, QTextCursor::KeepAnchor);
      cursor.removeSelectedText();
      setTextCursor(cursor);
      ensureCursorVisible();
      event->accept();
      return;
    }
  }
  QString text = event->text();
  if (!TypedText::mapToCp932(text)) {
    QPlainTextEdit::keyPressEvent(event);
    return;
  }
  QKeyEvent mapped(event->type(), event->key(), event->modifiers(), event->nativeScanCode(), event->nativeVirtualKey(),
                   event->nativeModifiers(), text, event->isAutoRepeat(), static_cast<quint16>(event->count()),
                   event->device());
  QPlainTextEdit::keyPressEvent(&mapped);
  event->setAccepted(mapped.isAccepted());
}

void EditorBox::inputMethodEvent(QInputMethodEvent* event) {
  QString commit = event->commitString();
  QString preedit = event->preeditString();
  // Bitwise or: both are mapped, whichever changed. The lengths stay, and
  // with them the places the event's attributes name.
  if (TypedText::mapToCp932(commit) | TypedText::mapToCp932(preedit)) {
    QInputMethodEvent mapped(preedit, event->attributes());
    mapped.setCommitString(commit, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&mapped);
    event->setAccepted(mapped.isAccepted());
  } else {
    QPlainTextEdit::inputMethodEvent(event);
  }
  // Every event states the whole composition: an empty one has ended it.
  preedit_ = preedit;
}

void EditorBox::commitComposition() {
  // commit() is Qt's way to ask for the word, but fcitx5 ignores it and
  // commits on reset() instead: both, in this order, reach either kind.
  QInputMethod* method = QGuiApplication::inputMethod();
  method->commit();
  method->reset();
  if (preedit_.isEmpty()) return;
  QInputMethodEvent committed;
  committed.setCommitString(preedit_);
  inputMethodEvent(&committed);
}

QString EditorBox::toolTipAt(QPoint viewportPos) const {
  const int caret = cursorForPosition(viewportPos).position();
  const QTextBlock block = document()->findBlock(caret);
  if (!block.isValid()) return {};
  const QString text = block.text();
  const qsizetype at = caret - block.position();
  // The caret lands on the edge of the character under the point nearer to
  // it: the character is the one before or the one after. A surrogate pair
  // is one character, and the caret never stands inside one.
  qsizetype before = at - 1;
  if (before > 0 && text[before].isLowSurrogate() && text[before - 1].isHighSurrogate()) --before;
  for (const qsizetype i : {before, at}) {
    if (i < 0 || i >= text.size()) continue;
    const bool damaged = Cp932::isDamagedByteAt(text, i);
    const qsizetype length = damaged ? 1 : unsavableLengthAt(text, i);
    if (length == 0) continue;
    QTextCursor edge(document());
    edge.setPosition(block.position() + static_cast<int>(i));
    const QRect from = cursorRect(edge);
    edge.setPosition(block.position() + static_cast<int>(i + length));
    const QRect to = cursorRect(edge);
    if (from.top() != to.top() || viewportPos.y() < from.top() || viewportPos.y() > from.bottom() ||
        viewportPos.x() < from.left() || viewportPos.x() >= to.left())
      continue;
    if (damaged)
      return QStringLiteral("読み取れないバイト 0x%1 です。ファイルにあったとおりに保存されます。")
          .arg(QString::number(text.at(i).unicode() - Cp932::kDamagedByteBase, 16).toUpper());
    const char32_t c = length == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
    return QStringLiteral("この文字はカルネアの文書に保存できません：%1").arg(Cp932::describeCharacter(c));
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
