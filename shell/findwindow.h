#pragma once

#include "findcontroller.h"
#include "replaceundo.h"

#include <QDialog>

#include <functional>

class DocumentSession;
class EditorBox;
class Prompts;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;
class frmMokuji;

// The 検索と置換 window: finds a text in the section being edited or in the
// whole document, lists every match grouped by heading, replaces them all in
// one step that can be undone as one. A modeless tool window above the
// outline window; Escape closes it. It shows and forwards: what a command
// does is FindController's, which the window serves as its host (the editor
// and the outline window).
class FindWindow : public QDialog, private FindHost {
public:
  // undoBase: where the kept bytes of the last replacement lie; the per-user
  // data folder unless a test gives its own.
  FindWindow(frmMokuji& outline, EditorBox& editor, DocumentSession& session, Prompts& prompts,
             QWidget* parent = nullptr, const QString& undoBase = ReplaceUndo::defaultBase());
  ~FindWindow() override;

  // Shows the window with the search box focused, filled with the editor's
  // selection when there is one on a single line.
  void showForEditor();
  // The open document is being closed: a job still running is stopped (one
  // that writes is waited for), the kept bytes of its last replacement go,
  // and the results with them.
  void documentClosing();
  // Before a command that changes the document: see FindController::finishJob.
  void finishJob();

  // The commands of the buttons and keys, with the boxes as they are set.
  void findNext();
  void findPrevious();
  void findAll();
  void stopSearch();
  void replaceAll();
  void undoReplace();
  bool searching() const { return controller_.busy(); }
  // The text in the search box.
  QString pattern() const;

  FindController& controller() { return controller_; }

  // Called when a job of this window has ended and none follows it.
  std::function<void()> onSearchFinished;
  // Called after a replacement or its undo changed section files.
  std::function<void()> onSectionsChanged;

private:
  // FindHost: the editor and the outline window as the controller sees them.
  QString shownText() const override;
  TextRange selection() const override;
  void select(qsizetype start, qsizetype end) override;
  qsizetype lineStart(int line) const override;
  void commitComposition() override;
  bool switchTo(int index) override;
  bool movePending() const override;
  void hold(bool held) override;

  // The boxes into the controller's request; false when the pattern cannot be used.
  bool takeRequest();
  void updateState();

  frmMokuji& outline_;
  EditorBox& editor_;
  DocumentSession& session_;
  FindController controller_;

  QLineEdit* const txtFind;
  QLineEdit* const txtReplace;
  QCheckBox* const chkCase;
  QCheckBox* const chkWidth;
  QCheckBox* const chkRegex;
  QLabel* const lblError;  // why the regular expression is invalid, in red
  QRadioButton* const optSection;
  QRadioButton* const optDocument;
  QPushButton* const cmdNext;
  QPushButton* const cmdPrevious;
  QPushButton* const cmdFindAll;
  QPushButton* const cmdStop;
  QPushButton* const cmdReplaceAll;
  QPushButton* const cmdUndo;
  QTreeView* const lstResults;  // grouped by heading: the heading, the line, the match in its context
  QLabel* const lblStatus;
};
