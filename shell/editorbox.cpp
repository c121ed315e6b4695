#include "editorbox.h"

#include "cp932.h"
#include "filestatus.h"
#include "sectionplaces.h"
#include "spacedlayout.h"
#include "typedtext.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>
#include <QtMath>

#include <algorithm>
#include <cstring>

namespace {

// Whether a line holds anything to mark. One pass of the encoder over the
// line, and one for damaged bytes, which the encoder takes as written:
// nearly every line ends here.
bool needsMarks(QStringView text) {
  return !Cp932::encode(text).ok() || Cp932::hasDamagedBytes(text);
}

}  // namespace

// A lone surrogate is drawn as the same box or question mark as a real
// U+FFFD, or not at all in some fonts: the mark is what tells a byte that
// could not be read from a character that was typed. A character that code
// page 932 cannot hold is underlined as soon as it is there, so that the
// user replaces it while writing rather than learning of it at the next
// switch. QSyntaxHighlighter formats only the lines that changed.
//
// Each document that needs marks has its own, a child of the document: a
// section left with its marks finds them in place when it comes back.
class CharacterMarks : public QSyntaxHighlighter {
public:
  // Attaching posts the first pass to the event loop.
  explicit CharacterMarks(QTextDocument* document) : QSyntaxHighlighter(document) {
    damaged_.setBackground(QColor(0xFF, 0xC0, 0xC0));
    damaged_.setForeground(QColor(0xA0, 0x00, 0x00));
    unsavable_.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    unsavable_.setUnderlineColor(Qt::red);
  }

  bool firstPassPosted = false;  // attached during a change, the first pass still to come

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

namespace {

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

EditorBox::EditorBox(QWidget* parent) : QPlainTextEdit(parent) {
  // The arrows already step over a character and its selector, which Qt
  // takes as one grapheme; a place set by a program, an undo or a click may
  // still fall between them.
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
    keepCursorOffSelectors();
    // Not while a button is down: the text would move under a drag. The
    // release centres it.
    if (typewriter_ && !restoring_ && QGuiApplication::mouseButtons() == Qt::NoButton) centerCursor();
  });
  connect(this, &QPlainTextEdit::selectionChanged, this, [this] {
    keepCursorOffSelectors();
    // Qt repaints a selection's lines, not the space between them that
    // paintSelectionGaps fills.
    if (lineSpacing_ > SpacedLayout::kMinSpacing) viewport()->update();
  });
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setTabChangesFocus(false);
  // The margins beside a column are the editor's own area, not the
  // viewport's: they show the same Base colour.
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  // Qt's own document goes with its text control; this editor's documents
  // are its own, so that a section's document outlives a switch.
  install(newDocument());
}

EditorBox::~EditorBox() {
  // The documents are deleted with this editor's members, before Qt's editor
  // lets go of the one it shows: it gets one of its own first.
  const QSignalBlocker quiet(this);
  QPlainTextEdit::setDocument(nullptr);
}

std::unique_ptr<QTextDocument> EditorBox::newDocument() {
  auto document = std::make_unique<QTextDocument>();
  auto* layout = new SpacedLayout(document.get());
  layout->setLineSpacing(lineSpacing_);
  document->setDocumentLayout(layout);
  document->setDefaultFont(font());
  // Whatever brings a character in (typing, an input method, a paste, a
  // drop, an undo) changes the contents: the marks start with the first
  // character that needs one. The document is still inside its change here,
  // where a pass of the highlighter would end the change a second time:
  // attaching posts the first pass to the event loop instead.
  QTextDocument* changed = document.get();
  connect(changed, &QTextDocument::contentsChange, this, [this, changed](int from, int, int added) {
    if (changed != QPlainTextEdit::document()) return;
    ++changes_;
    if (filling_ || added <= 0 || characterMarks_) return;
    const int end = from + added;
    for (QTextBlock block = changed->findBlock(from); block.isValid() && block.position() < end; block = block.next()) {
      if (needsMarks(block.text())) {
        characterMarks_ = new CharacterMarks(changed);
        characterMarks_->firstPassPosted = true;
        return;
      }
    }
  });
  return document;
}

void EditorBox::install(std::unique_ptr<QTextDocument> document) {
  QTextDocument* shown = document.get();
  const bool wasModified = this->document() && this->document()->isModified();
  // A font set while the document was away.
  if (shown->defaultFont() != font()) shown->setDefaultFont(font());
  // Qt's editor lets go of the paint device of the document it leaves.
  shown->documentLayout()->setPaintDevice(viewport());
  QPlainTextEdit::setDocument(shown);
  // Only now: the document shown before is deleted once it is shown no more.
  shown_ = std::move(document);
  ++changes_;
  characterMarks_ = shown->findChild<CharacterMarks*>(QString(), Qt::FindDirectChildrenOnly);
  // Qt's editor says nothing of another document's history: the Undo and
  // Redo commands learn it here.
  emit undoAvailable(shown->isUndoAvailable());
  emit redoAvailable(shown->isRedoAvailable());
  // Nor of the change of state: whatever watches for text not yet on disk
  // (the recovery copy) must learn that the editor holds none now, or does.
  if (shown->isModified() != wasModified) emit modificationChanged(shown->isModified());
}

SpacedLayout* EditorBox::spacedLayout() const {
  return static_cast<SpacedLayout*>(document()->documentLayout());
}

QString EditorBox::text() const {
  if (document()->isEmpty()) return {};
  // toPlainText hands lone surrogates, and so damaged bytes, back unchanged.
  QString t = toPlainText();
  t.replace(u'\n', QStringLiteral("\r\n"));
  lastText_ = t;
  lastTextChange_ = changes_;
  return t;
}

void EditorBox::setModified(bool modified) {
  document()->setModified(modified);
  // The session marks a save so, right after it took text() to write: that
  // text is what the file holds now.
  if (!modified && !sectionPath_.isEmpty()) sectionText_ = lastTextChange_ == changes_ ? lastText_ : text();
  lastText_.clear();
  lastTextChange_ = 0;
}

namespace {

// Whether every CR of the text starts a CR LF.
bool onlyCrLfBreaks(QStringView text) {
  for (qsizetype i = text.indexOf(u'\r'); i >= 0; i = text.indexOf(u'\r', i + 2))
    if (i + 1 == text.size() || text[i + 1] != u'\n') return false;
  return true;
}

bool hasHistory(const QTextDocument* document) {
  return document->isUndoAvailable() || document->isRedoAvailable();
}

}  // namespace

void EditorBox::setText(const QString& text) {
  leaveSection();
  fill(text);
}

void EditorBox::fill(const QString& text) {
  // The document shown was kept with its history, or there is none yet.
  if (!shown_) install(newDocument());
  // Marks are looked for only in a section that has something to mark: the
  // others, nearly all, pay nothing for them while typing, until a character
  // that needs one comes in.
  delete characterMarks_;
  characterMarks_ = nullptr;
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
  ++changes_;
  if (needsMarks(text)) markCharacters();
  // The caret at the start, nothing selected, the view at the top; and
  // nothing typed yet, which is what the recovery copy watches.
  moveCursor(QTextCursor::Start);
  document()->setModified(false);
}

void EditorBox::openSection(const QString& sectionPath, const QString& text) {
  leaveSection();
  const auto found =
      std::find_if(kept_.begin(), kept_.end(), [&](const KeptSection& k) { return k.path == sectionPath; });
  if (found == kept_.end()) {
    fill(text);
    // Not seen in this run: where the writer was in an earlier one, while
    // it still lies within the text.
    const int last = document()->characterCount() - 1;
    if (const std::optional<SectionPlaces::Place> stored = places_ ? places_->place(sectionPath) : std::nullopt;
        stored && stored->caret <= last)
      restorePlace({stored->caret, stored->caret, std::min(stored->top, last)});
  } else {
    KeptSection kept = std::move(*found);
    kept_.erase(found);
    // Its file changed since (a replacement, another program): what was kept
    // belongs to other text, and the section loads fresh.
    if (kept.text != text) {
      fill(text);
    } else {
      if (kept.document)
        install(std::move(kept.document));
      else
        fill(text);
      restorePlace(kept.place);
    }
  }
  sectionPath_ = sectionPath;
  sectionText_ = text;
}

void EditorBox::leaveSection() {
  if (sectionPath_.isEmpty()) return;
  const Place place = currentPlace();
  if (places_) places_->keep(sectionPath_, {place.position, place.top});
  // Text that is not on disk is not what the file holds when the section
  // comes back: there is nothing to take up again.
  if (!document()->isModified()) {
    KeptSection kept{sectionPath_, sectionText_, place, nullptr};
    // The document goes with its history; one without any is filled anew.
    if (hasHistory(document())) kept.document = std::move(shown_);
    kept_.push_front(std::move(kept));
    trimKept();
  }
  sectionPath_.clear();
  sectionText_.clear();
}

void EditorBox::trimKept() {
  int documents = 0;
  for (KeptSection& k : kept_) {
    // Past the bound a section keeps its place, and its undo goes.
    if (k.document && ++documents > kMaxKeptDocuments) k.document.reset();
  }
  while (kept_.size() > kMaxKeptSections) kept_.pop_back();
}

void EditorBox::forgetSections() {
  kept_.clear();
}

void EditorBox::keepPlace() {
  if (!places_ || sectionPath_.isEmpty()) return;
  const Place place = currentPlace();
  places_->keep(sectionPath_, {place.position, place.top});
  places_->flush();
}

EditorBox::Place EditorBox::currentPlace() const {
  const QTextCursor cursor = textCursor();
  Place place{cursor.anchor(), cursor.position(), 0};
  const QTextBlock block = firstVisibleBlock();
  if (!block.isValid()) return place;
  place.top = block.position();
  // Qt's view starts at a line of its top block, at the bottom of the line
  // before it: the first line that reaches below that is the first in view.
  const qreal offset = -contentOffset().y();
  document()->documentLayout()->blockBoundingRect(block);
  const QTextLayout* layout = block.layout();
  for (int i = 0; i < layout->lineCount(); ++i) {
    const QTextLine line = layout->lineAt(i);
    if (line.naturalTextRect().bottom() > offset) {
      place.top = block.position() + line.textStart();
      break;
    }
  }
  return place;
}

void EditorBox::restorePlace(const Place& place) {
  const int last = document()->characterCount() - 1;
  restoring_ = true;
  QTextCursor cursor(document());
  cursor.setPosition(std::clamp(place.anchor, 0, last));
  cursor.setPosition(std::clamp(place.position, 0, last), QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  scrollToLineAt(std::clamp(place.top, 0, last));
  restoring_ = false;
  if (typewriter_) centerCursor();
}

void EditorBox::scrollToLineAt(int position) {
  const QTextBlock block = document()->findBlock(position);
  if (!block.isValid()) return;
  // Laid out, the block counts its lines, and the scroll bar, whose steps
  // are lines, reaches them.
  document()->documentLayout()->blockBoundingRect(block);
  const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
  verticalScrollBar()->setValue(block.firstLineNumber() + (line.isValid() ? line.lineNumber() : 0));
  // The value may have been that already, for the document shown before.
  QPlainTextEdit::scrollContentsBy(0, 0);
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
  if (characterMarks_ && !characterMarks_->firstPassPosted) return;
  if (!characterMarks_) characterMarks_ = new CharacterMarks(document());
  // At once, not after the next turn of the event loop: the first paint
  // already shows the marks.
  characterMarks_->rehighlight();
  characterMarks_->firstPassPosted = false;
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

void EditorBox::applyLineSpacing(QTextDocument* document) const {
  static_cast<SpacedLayout*>(document->documentLayout())->setLineSpacing(lineSpacing_);
}

void EditorBox::setLineSpacing(double factor) {
  factor = std::clamp(factor, SpacedLayout::kMinSpacing, SpacedLayout::kMaxSpacing);
  if (factor == lineSpacing_) return;
  lineSpacing_ = factor;
  // Every document this editor holds, so that a kept one comes back spaced
  // like the rest.
  applyLineSpacing(document());
  for (const KeptSection& k : kept_)
    if (k.document) applyLineSpacing(k.document.get());
  if (typewriter_) centerCursor();
}

void EditorBox::setTextColumn(double marginChars, int charsPerLine) {
  marginChars_ = std::max(0.0, marginChars);
  charsPerLine_ = std::max(0, charsPerLine);
  layOutColumn();
}

void EditorBox::layOutColumn() {
  // Full-width characters, as the font sets them on this screen.
  const qreal em = QFontMetricsF(font(), viewport()).horizontalAdvance(QChar(0x3042));  // あ
  const QMargins margins = viewportMargins();
  // The width the viewport would have without margins.
  const int width = viewport()->width() + margins.left() + margins.right();
  // A margin never leaves the text less than one character.
  const int side = std::max(0, std::min(qRound(marginChars_ * em), (width - qCeil(em)) / 2));
  int left = side, right = side;
  if (charsPerLine_ > 0) {
    // Qt wraps a line at the viewport's width less the document's margin on
    // either side.
    const int column = qCeil(charsPerLine_ * em + 2 * document()->documentMargin());
    if (column + 2 * side <= width) {
      left = (width - column) / 2;
      right = width - column - left;
    }
  }
  if (left != margins.left() || right != margins.right()) setViewportMargins(left, 0, right, 0);
}

void EditorBox::setTypewriter(bool on) {
  typewriter_ = on;
  // The last lines may then stand in the middle too.
  setCenterOnScroll(on);
  if (on) centerCursor();
}

void EditorBox::resizeEvent(QResizeEvent* event) {
  // The viewport's: the editor's own size reaches it through new margins.
  QPlainTextEdit::resizeEvent(event);
  layOutColumn();
  // New margins resize the viewport once more. Shown, it hears of that at
  // once, inside this call. The first resize of a viewport that was hidden
  // is the one Qt held back until the show, and Qt drops a second one made
  // while delivering it: the text would go on wrapping at the width before
  // the margins, past the column, until the next change of width.
  if (viewport()->width() != event->size().width() && !viewport()->isVisible()) {
    QResizeEvent margined(viewport()->size(), event->size());
    QPlainTextEdit::resizeEvent(&margined);
  }
}

void EditorBox::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange) layOutColumn();
}

bool EditorBox::event(QEvent* event) {
  // Events of the editor's own area, the margins beside the viewport: the
  // wheel scrolls, and a click or a drag goes to the text as though it were
  // at the edge of the viewport.
  switch (event->type()) {
  case QEvent::Wheel: {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (viewport()->geometry().contains(wheel->position().toPoint())) break;  // passed on by the viewport
    wheelEvent(wheel);
    return wheel->isAccepted();
  }
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseMove:
  case QEvent::MouseButtonRelease:
    if (forwardToViewport(static_cast<QMouseEvent*>(event))) return true;
    break;
  default:
    break;
  }
  return QPlainTextEdit::event(event);
}

namespace {

// The same mouse event at another point of the viewport (with its time set
// apart: Qt's events are not copied).
QMouseEvent movedTo(const QMouseEvent* event, QPointF at) {
  return QMouseEvent(event->type(), at, event->scenePosition(), event->globalPosition(), event->button(),
                     event->buttons(), event->modifiers(), event->pointingDevice());
}

}  // namespace

bool EditorBox::forwardToViewport(QMouseEvent* event) {
  const QRect text = viewport()->geometry();
  const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
  // Events the viewport passed on lie within it; a drag that started in a
  // margin stays this editor's until the button is released.
  if (press) pressedInMargin_ = !text.contains(event->position().toPoint());
  if (!pressedInMargin_) return false;
  if (event->type() == QEvent::MouseButtonRelease) pressedInMargin_ = false;
  QPointF at = event->position() - text.topLeft();
  at.setX(std::clamp<qreal>(at.x(), 0, text.width() - 1));
  if (press) at.setY(std::clamp<qreal>(at.y(), 0, text.height() - 1));
  QMouseEvent inText = movedTo(event, at);
  inText.setTimestamp(event->timestamp());
  switch (event->type()) {
  case QEvent::MouseButtonPress:
    mousePressEvent(&inText);
    break;
  case QEvent::MouseButtonDblClick:
    mouseDoubleClickEvent(&inText);
    break;
  case QEvent::MouseMove:
    mouseMoveEvent(&inText);
    break;
  default:
    mouseReleaseEvent(&inText);
    break;
  }
  event->setAccepted(inText.isAccepted());
  return true;
}

QPointF EditorBox::intoLine(QPointF viewportPos) const {
  if (lineSpacing_ == SpacedLayout::kMinSpacing) return viewportPos;
  const SpacedLayout* layout = spacedLayout();
  // Block by block from the top of the view, as Qt paints them.
  QPointF offset = contentOffset();
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    const QRectF rect = blockBoundingRect(block).translated(offset);
    offset.ry() += rect.height();
    if (!block.isVisible()) continue;
    if (rect.top() > viewportPos.y()) break;
    if (rect.bottom() <= viewportPos.y()) continue;
    const QTextLayout* lines = block.layout();
    const qreal y = viewportPos.y() - rect.top();
    for (int i = 0; i < lines->lineCount(); ++i) {
      const QTextLine line = lines->lineAt(i);
      if (y >= layout->slotOf(line).second && i + 1 < lines->lineCount()) continue;
      // Within the line's own height, where Qt looks for the character.
      const qreal top = line.y(), bottom = line.y() + line.height() - 1;
      return QPointF(viewportPos.x(), rect.top() + std::clamp(y, top, std::max(top, bottom)));
    }
    break;
  }
  return viewportPos;
}

void EditorBox::mousePressEvent(QMouseEvent* event) {
  QMouseEvent moved = movedTo(event, intoLine(event->position()));
  moved.setTimestamp(event->timestamp());
  QPlainTextEdit::mousePressEvent(&moved);
  event->setAccepted(moved.isAccepted());
}

void EditorBox::mouseMoveEvent(QMouseEvent* event) {
  QMouseEvent moved = movedTo(event, intoLine(event->position()));
  moved.setTimestamp(event->timestamp());
  QPlainTextEdit::mouseMoveEvent(&moved);
  event->setAccepted(moved.isAccepted());
}

void EditorBox::mouseReleaseEvent(QMouseEvent* event) {
  QMouseEvent moved = movedTo(event, intoLine(event->position()));
  moved.setTimestamp(event->timestamp());
  QPlainTextEdit::mouseReleaseEvent(&moved);
  event->setAccepted(moved.isAccepted());
  if (typewriter_) centerCursor();
}

void EditorBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QMouseEvent moved = movedTo(event, intoLine(event->position()));
  moved.setTimestamp(event->timestamp());
  QPlainTextEdit::mouseDoubleClickEvent(&moved);
  event->setAccepted(moved.isAccepted());
}

void EditorBox::paintEvent(QPaintEvent* event) {
  if (lineSpacing_ > SpacedLayout::kMinSpacing) paintSelectionGaps(event->rect());
  QPlainTextEdit::paintEvent(event);
}

void EditorBox::paintSelectionGaps(const QRect& area) {
  const QAbstractTextDocumentLayout::PaintContext context = getPaintContext();
  if (context.selections.isEmpty()) return;
  const SpacedLayout* layout = spacedLayout();
  QPainter painter(viewport());
  painter.setClipRect(area);
  QPointF offset = contentOffset();
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    const QRectF rect = blockBoundingRect(block).translated(offset);
    offset.ry() += rect.height();
    if (!block.isVisible()) continue;
    if (rect.top() > area.bottom()) break;
    if (rect.bottom() < area.top()) continue;
    const QTextLayout* lines = block.layout();
    for (const QAbstractTextDocumentLayout::Selection& selection : context.selections) {
      const QBrush brush = selection.format.background();
      if (brush.style() == Qt::NoBrush || !selection.cursor.hasSelection()) continue;
      const int from = selection.cursor.selectionStart() - block.position();
      const int to = selection.cursor.selectionEnd() - block.position();
      for (int i = 0; i < lines->lineCount(); ++i) {
        const QTextLine line = lines->lineAt(i);
        // Which lines Qt paints selected: the last of a block with its line
        // break.
        const int start = line.textStart();
        const int end = start + line.textLength() + (i + 1 == lines->lineCount() ? 1 : 0);
        if (start > to || end <= from) continue;
        const QRectF natural = line.naturalTextRect();
        const qreal left = from > start ? line.cursorToX(from) : natural.left();
        const qreal right = to < end ? line.cursorToX(to) : natural.right();
        const auto [top, bottom] = layout->slotOf(line);
        painter.fillRect(QRectF(QPointF(left, top), QPointF(right, bottom)).translated(rect.topLeft()), brush);
      }
    }
  }
}
