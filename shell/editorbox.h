#pragma once

#include "editor.h"

#include <QPlainTextEdit>

#include <list>
#include <memory>

class CharacterMarks;
class SectionPlaces;
class SpacedLayout;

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
//
// Each section keeps its own document: coming back to a section visited in
// this run shows it as it was left (caret, selection, view, undo and redo),
// unless its file changed meanwhile. Across runs the caret and the view of a
// section come back from a SectionPlaces store.
//
// The page: the space between lines, a column of text centred between
// margins, and a typewriter mode that keeps the caret's line in the middle.
class EditorBox : public QPlainTextEdit, public Editor {
public:
  // The clipboard type that carries the exact text, as UTF-16 units.
  static constexpr char kExactTextMimeType[] = "application/x-carnea-text";

  // The sections left most recently keep their documents, with undo and
  // redo. A section of 65,535 bytes is up to 128 KiB as UTF-16, held twice
  // (the document, and the text it was loaded or saved with to compare the
  // file with), plus its undo steps: 32 stay under 8 MiB besides the undo,
  // and cover the sections a writer goes back and forth among in a sitting.
  // An older section keeps its caret and view only.
  static constexpr int kMaxKeptDocuments = 32;
  // The sections whose caret and view are kept, each with the text it was
  // left at (up to 128 KiB); the store covers the rest.
  static constexpr int kMaxKeptSections = 64;

  explicit EditorBox(QWidget* parent = nullptr);
  ~EditorBox() override;

  QString text() const override;
  bool isEmpty() const override { return document()->isEmpty(); }
  bool isModified() const override { return document()->isModified(); }
  // false marks the text as saved: what the section's file now holds.
  void setModified(bool modified) override;
  // Fresh text that belongs to no section: no undo, the caret at the start,
  // not modified. The section shown before is left as a switch leaves it.
  void setText(const QString& text) override;
  // Emptied, and nothing typed since: an empty editor has nothing to keep.
  void clear() override { setText(QString()); }
  // Shows the section at sectionPath (absolute), whose file now holds text:
  // as it was left in this run when its text is still what the editor left
  // in it, else fresh, at the place the store remembers.
  void openSection(const QString& sectionPath, const QString& text) override;
  void forgetSections() override;

  // Where the places of sections are kept across runs; none (null) by
  // default. The store must outlive its use here, or be set to null first.
  void setPlaceStore(SectionPlaces* places) { places_ = places; }
  // Writes the place of the section shown, and those still waiting, to the
  // store's settings (at exit).
  void keepPlace();

  // The space between lines, also between the wrapped lines of a paragraph:
  // 1.0 (the font's) to 2.5. The text is not touched.
  void setLineSpacing(double factor);
  double lineSpacing() const { return lineSpacing_; }
  // A margin of marginChars full-width characters on each side of the text;
  // with charsPerLine above 0, a column exactly charsPerLine full-width
  // characters wide, centred, or as wide as the margins leave when the
  // editor is narrower. charsPerLine 0: the text runs the width less the
  // margins.
  void setTextColumn(double marginChars, int charsPerLine);
  // Keeps the caret's line in the middle of the editor while typing and
  // moving. Off by default.
  void setTypewriter(bool on);
  bool typewriter() const { return typewriter_; }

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
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  // Where the writer is in the text shown.
  struct Place {
    int anchor = 0;
    int position = 0;
    int top = 0;  // the start of the first line in view
  };
  // A section left in this run.
  struct KeptSection {
    QString path;
    QString text;  // what its file held when it was left
    Place place;
    std::unique_ptr<QTextDocument> document;  // with its undo and redo; null when it had none
  };

  std::unique_ptr<QTextDocument> newDocument();
  // Shows a document of this editor's own; the one shown before goes unless
  // it is kept.
  void install(std::unique_ptr<QTextDocument> document);
  // Fresh text into a document without history.
  void fill(const QString& text);
  // Keeps the section shown, when it is one, as the writer leaves it.
  void leaveSection();
  void trimKept();
  Place currentPlace() const;
  void restorePlace(const Place& place);
  void scrollToLineAt(int position);
  SpacedLayout* spacedLayout() const;

  void applyLineSpacing(QTextDocument* document) const;
  void layOutColumn();
  // A point between two lines set apart, moved onto the nearer one, so that
  // a click there lands in that line where it points.
  QPointF intoLine(QPointF viewportPos) const;
  // The space between lines painted as the selection where it runs on.
  void paintSelectionGaps(const QRect& area);
  // A mouse event at a point of the viewport, as Qt's editor gets it.
  bool forwardToViewport(QMouseEvent* event);

  // Marks damaged bytes and characters that cannot be saved from now until
  // the next setText.
  void markCharacters();
  // Moves the caret, and the anchor of a selection, from between a character
  // and the selector of its code to after the selector.
  void keepCursorOffSelectors();

  std::unique_ptr<QTextDocument> shown_;
  std::list<KeptSection> kept_;
  QString sectionPath_;  // the section shown, opened by openSection; empty for text of no section
  QString sectionText_;  // the text it was loaded or last saved with
  // text() keeps its last result until the text changes: the save that
  // follows it takes that as the saved text without a second copy.
  mutable QString lastText_;
  mutable quint64 lastTextChange_ = 0;
  quint64 changes_ = 1;
  SectionPlaces* places_ = nullptr;

  CharacterMarks* characterMarks_ = nullptr;  // of the document shown, while it has any
  bool filling_ = false;                      // setText is filling the document, and looks for marks itself
  bool restoring_ = false;                    // a section's place is being put back: the typewriter waits
  QString preedit_;

  double lineSpacing_ = 1.0;
  double marginChars_ = 0;
  int charsPerLine_ = 0;
  bool typewriter_ = false;
  bool pressedInMargin_ = false;
};
