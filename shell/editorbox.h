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
// program; to other programs they go as U+FFFD. A character that code page
// 932 cannot hold is underlined in red from the moment it is there.
//
// A duplicate code is kept as its character and a variation selector (see
// Cp932::isDuplicateSelectorAt): to the writer the two are one character.
// The caret and the ends of a selection never stand between them, Backspace
// and Delete take both, and other programs get the character alone.
class EditorBox : public QPlainTextEdit, public Editor {
public:
  // The clipboard type that carries the exact text, as UTF-16 units.
  static constexpr char kExactTextMimeType[] = "application/x-carnea-text";

  explicit EditorBox(QWidget* parent = nullptr);

  QString text() const override;
  bool isEmpty() const override { return document()->isEmpty(); }
  bool isModified() const override { return document()->isModified(); }
  void setModified(bool modified) override { document()->setModified(modified); }
  void setText(const QString& text) override;
  // Emptied, and nothing typed since: an empty editor has nothing to keep.
  void clear() override { setText(QString()); }

  // Commits a word still being composed into this editor, before anything
  // that takes its text away (a switch, an outline edit, a document command,
  // the export, the exit): the word belongs to the text it was typed in.
  // The input method is asked first; when it leaves the word open (none
  // running, or one that ignores the request), the editor commits the
  // composition it shows itself.
  void commitComposition();
  // The word being composed and not yet committed, as shown; empty when none.
  QString composition() const { return preedit_; }

  // What the tooltip says about the character at a point of the viewport:
  // empty unless it is a damaged byte or a character that code page 932
  // cannot hold.
  QString toolTipAt(QPoint viewportPos) const;

protected:
  QMimeData* createMimeDataFromSelection() const override;
  void insertFromMimeData(const QMimeData* source) override;
  // Typed and composed text is mapped (TypedText::mapToCp932) before it
  // enters the document, so that it is undone as the typed text.
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  bool viewportEvent(QEvent* event) override;

private:
  // Marks damaged bytes and characters that cannot be saved from now until
  // the next setText.
  void markCharacters();
  // Moves the caret, and the anchor of a selection, from between a character
  // and the selector of its code to after the selector.
  void keepCursorOffSelectors();

  QSyntaxHighlighter* characterMarks_;
  bool filling_ = false;          // setText is filling the document, and looks for marks itself
  bool firstPassPosted_ = false;  // the marks were attached during a change, their first pass still to come
  QString preedit_;
};
