#pragma once

#include "documentsearch.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class DocumentSession;
class EditorBox;
class Prompts;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class frmMokuji;

// The 検索と置換 window: finds a text in the section being edited or in the
// whole document, lists every match, replaces them all in one step that can
// be undone as one. A modeless tool window above the outline window; Escape
// closes it. Sections are switched as a click in the outline window switches
// them, so the text being edited is saved first; messages and questions go
// through prompts.
class FindWindow : public QDialog {
public:
  // undoBase: where the kept bytes of the last replacement lie (a folder per
  // document under it); the per-user data folder unless a test gives its own.
  FindWindow(frmMokuji& outline, EditorBox& editor, DocumentSession& session, Prompts& prompts,
             QWidget* parent = nullptr, const QString& undoBase = ReplaceUndo::defaultBase());
  ~FindWindow() override;

  // Shows the window with the search box focused, filled with the editor's
  // selection when there is one on a single line.
  void showForEditor();
  // The open document is being closed: the kept bytes of its last
  // replacement go, and the results with them.
  void documentClosing();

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
  QTreeWidget* const lstResults;  // heading, line, the line with its match
  QLabel* const lblStatus;

  void findNext();
  void findPrevious();
  // Starts listing every match; rows arrive while the search runs off the
  // GUI thread.
  void findAll();
  void stopSearch();
  bool searching() const { return worker_ != nullptr; }
  void replaceAll();
  void undoReplace();
  // Switches to the row's section and selects its match.
  void activateResult(QTreeWidgetItem* item);

  // Called when a search of findAll has ended (finished or stopped).
  std::function<void()> onSearchFinished;
  // Called after a replacement or its undo changed section files.
  std::function<void()> onSectionsChanged;

private:
  struct Worker;
  std::optional<TextMatcher> matcher();
  SearchedDocument searchedDocument(bool wholeDocument) const;
  // The kept replacement of the open document.
  ReplaceUndo undoStore() const;
  void find(bool forward);
  bool switchTo(int index);
  void selectInEditor(qsizetype start, qsizetype end);
  void addResults(SectionMatches&& section);
  void searchDone(const SearchSummary& summary);
  void joinWorker();
  void updateState();
  // Saves the section being edited when it was changed; true when it wrote it.
  bool saveEditedSection();

  frmMokuji& outline_;
  EditorBox& editor_;
  DocumentSession& session_;
  Prompts& prompts_;
  QString undoBase_;
  std::unique_ptr<Worker> worker_;
  int generation_ = 0;  // of the search whose rows are listed
  int found_ = 0;
};
