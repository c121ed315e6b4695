#pragma once

#include "documentsearch.h"
#include "replaceundo.h"

#include <QDialog>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class DocumentSession;
class EditorBox;
class Prompts;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class frmMokuji;

// The 検索と置換 window: finds a text in the section being edited or in the
// whole document, lists every match, replaces them all in one step that can
// be undone as one. A modeless tool window above the outline window; Escape
// closes it. Sections are switched as a click in the outline window switches
// them, and the text being edited reaches its file only through the session's
// save, as for every other command; messages and questions go through prompts.
//
// Whatever crosses sections (going on to the next or previous section, listing
// every match, a replacement and its undo) runs off the interface thread, one
// job at a time, with its progress in the status line and 中止 to stop it
// between two sections. While a job writes files, the editor and the outline
// window wait for it.
class FindWindow : public QDialog {
public:
  // undoBase: where the kept bytes of the last replacement lie (a folder per
  // document and running copy under it); the per-user data folder unless a
  // test gives its own.
  FindWindow(frmMokuji& outline, EditorBox& editor, DocumentSession& session, Prompts& prompts,
             QWidget* parent = nullptr, const QString& undoBase = ReplaceUndo::defaultBase());
  ~FindWindow() override;

  // At most this many rows are listed; the list then says how many more there are.
  static constexpr int kMaxRows = 10000;

  // Shows the window with the search box focused, filled with the editor's
  // selection when there is one on a single line.
  void showForEditor();
  // The open document is being closed: a job still running is stopped (one
  // that writes is waited for), the kept bytes of its last replacement go,
  // and the results with them.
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
  QTreeWidget* const lstResults;  // heading, line, the match in its context
  QLabel* const lblStatus;

  void findNext();
  void findPrevious();
  // Starts listing every match; rows arrive in batches while the search runs.
  void findAll();
  // Stops the running job between two sections; a job that writes goes on
  // to its end, all or nothing.
  void stopSearch();
  bool searching() const { return job_ != nullptr; }
  // Before a command that changes the document (open, new, save, export,
  // exit): a running job is stopped, or waited for when it writes, and what
  // it did is told as when it ends by itself.
  void finishJob();
  void replaceAll();
  void undoReplace();
  // Switches to the row's section and selects its match; a row whose section
  // changed since the search is searched again.
  void activateResult(QTreeWidgetItem* item);

  // Called when a job of this window has ended (finished, stopped or failed).
  std::function<void()> onSearchFinished;
  // Called after a replacement or its undo changed section files.
  std::function<void()> onSectionsChanged;

private:
  struct Job;
  std::optional<TextMatcher> matcher();
  // The document as a search or replacement sees it. A search takes the
  // editor's text for the section it holds; a replacement only when that
  // text was changed, so that an unedited section is read from its file
  // and keeps its own line breaks.
  SearchedDocument searchedDocument(bool wholeDocument, bool forReplace) const;
  ReplaceUndo undoStore() const;
  // What a job does, and so what waits for it: a search may be stopped and
  // lets the writer go on writing; a replacement's plan may be stopped, and
  // from it to the last write the editor and the outline window wait.
  enum class JobKind { Search, Plan, Write };
  // Runs work off the interface thread, then done on it; see JobKind for
  // what waits meanwhile.
  void startJob(const QString& what, JobKind kind, std::function<void(Job&)> work, std::function<void()> done);
  void jobEnded();
  void showProgress();
  void find(bool forward);
  void findInOtherSections(const TextMatcher& m, bool forward);
  bool switchTo(int index);
  void selectInEditor(qsizetype start, qsizetype end);
  // Lists the rows the job found since the last tick.
  void listRows(Job& job);
  void addResults(SectionMatches&& section);
  void showMoreRows();
  // The rows of a section edited since the search, listed or still to come,
  // are greyed and searched again when chosen.
  void markStale(const QString& entryText);
  void showStale(QTreeWidgetItem* item);
  void clearRows();
  // Goes on with a plan made off the interface thread for the document in
  // folder: asks, saves what was typed and plans again, or writes.
  void replaceWithPlan(const TextMatcher& m, ReplacePlan plan, bool firstPlan, const DocumentFolder& folder);
  void applyPlan(const ReplacePlan& plan, const DocumentFolder& folder);
  void updateState();

  frmMokuji& outline_;
  EditorBox& editor_;
  DocumentSession& session_;
  Prompts& prompts_;
  QString undoBase_;
  std::shared_ptr<Job> job_;
  QTimer* ticker_;
  int generation_ = 0;  // of the document whose rows are listed
  int found_ = 0;
  int notListed_ = 0;
  QTreeWidgetItem* moreRow_ = nullptr;
  std::optional<TextMatcher> listed_;  // the matcher of the rows listed
  QSet<QString> staleSections_;
};
