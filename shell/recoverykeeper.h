#pragma once

#include <QObject>
#include <QString>

class DocumentSession;
class EditorBox;
class OutlineList;
class Prompts;
class QTimer;

// Keeps the copy of text typed since the last save, so that a crash loses at
// most a few seconds of writing: written a few seconds after typing pauses
// and when the program loses the focus, removed once the text is saved, and
// offered back when its document is opened again. There is one copy per
// document, and only the copy of the program that holds the document's lock
// writes, removes or offers it: a second copy that opened the document all
// the same leaves the first one's copy alone.
class RecoveryKeeper : public QObject {
public:
  RecoveryKeeper(EditorBox& editor, DocumentSession& session, OutlineList& outline, Prompts& prompts,
                 QObject* parent = nullptr);

  // Where the copies lie (the per-user data folder; tests choose their own).
  QString folder;
  // The open document's copy, or empty when no document is open.
  QString copyPath() const;

  // Writes the copy when text was typed since the last save.
  void keep();
  // Removes the copy when nothing is left unsaved.
  void settle();
  // Offers the open document's copy, left by a copy of the program that
  // ended without saving, back into the editor.
  void offer();
  // A document command ran: when it opened or saved another document, the
  // copy follows the text: the old document's copy goes, a new one is kept
  // at once when the editor still holds unsaved text, and a copy that the
  // new document has waiting is offered.
  void documentCommandDone(const QString& previousPath, bool previousHeld);
  // The program ends: nothing is kept any more, and the copy goes.
  void stop();

private:
  bool holdsDocument() const;
  EditorBox& editor_;
  DocumentSession& session_;
  OutlineList& outline_;
  Prompts& prompts_;
  QTimer* timer_;
  bool stopped_ = false;
  // The copy this keeper wrote or took over from a crash, while it exists.
  QString ownCopy_;
};
