#pragma once

#include "backgroundjob.h"
#include "documentsearch.h"
#include "findresults.h"
#include "replaceundo.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class DocumentSession;
class Editor;
class OutlineList;
class Prompts;

// What the find controller needs of the editor and the outline window. The
// find window answers for the real ones; tests answer for plain fakes.
class FindHost {
public:
  // The editor's text, each line break one character, as its places count.
  virtual QString shownText() const = 0;
  virtual TextRange selection() const = 0;
  virtual void select(qsizetype start, qsizetype end) = 0;
  // Where a line (from 1) starts in shownText; -1 when there is none.
  virtual qsizetype lineStart(int line) const = 0;
  // Commits a word still being composed, before the text is searched or saved.
  virtual void commitComposition() = 0;
  // Switches to the entry as a click in the outline window does; true when
  // the editor now holds it.
  virtual bool switchTo(int index) = 0;
  // Whether the outline window waits for the target of a move.
  virtual bool movePending() const = 0;
  // While held, neither the editor's text nor the outline can be changed.
  virtual void hold(bool held) = 0;

protected:
  ~FindHost() = default;
};

// How a search goes, as the find window's boxes set it.
struct FindRequest {
  QString pattern;
  QString replacement;
  SearchOptions options;
  bool wholeDocument = true;  // 文書全体, or この節 (the section being edited)
};

// Everything the find window does besides showing it: going on to the next
// or previous match across sections, listing every match, replacing them all
// and undoing that. What crosses sections runs off the interface thread, one
// job at a time, with its progress told through status; a search or a
// replacement's plan may be stopped between two sections, and from a plan to
// its last write the host holds the editor and the outline. The text being
// edited reaches its file only through the session's save.
class FindController : public QObject {
  Q_OBJECT
public:
  // undoBase: where the kept bytes of the last replacement lie (a folder per
  // document and running copy under it).
  FindController(FindHost& host, OutlineList& outline, Editor& editor, DocumentSession& session, Prompts& prompts,
                 const QString& undoBase, QObject* parent = nullptr);
  ~FindController() override;

  FindRequest request;

  void findNext();
  void findPrevious();
  void findAll();
  void replaceAll();
  void undoReplace();
  // Stops the running job between two sections; a job that writes goes on
  // to its end, all or nothing.
  void stop();
  // Before a command that changes the document: a running job is stopped, or
  // waited for when it writes, and what it did is told as when it ends by itself.
  void finishJob();
  // The open document is being closed: the job ends, the kept bytes of its
  // last replacement go, and the results with them.
  void documentClosing();
  // Switches to the row's section and selects its match; a row whose section
  // changed since the search is searched again.
  void activate(const QModelIndex& row);
  // The writer changed the text of the section being edited.
  void editorChanged();

  bool busy() const { return jobs_.running(); }
  bool canStop() const;
  bool canUndo() const { return !busy() && undoStore().available(); }
  FindResults& results() { return results_; }
  QString status() const { return status_; }

signals:
  void statusChanged(const QString& text);
  // Busy or not, and whether an undo is there: the buttons follow.
  void stateChanged();
  // A job ended and none follows it.
  void finished();
  // A replacement or its undo changed section files.
  void sectionsChanged();

private:
  using Job = BackgroundJob<SectionMatches>;
  // What a job does, and so what waits for it: a search may be stopped and
  // lets the writer go on writing; a replacement's plan may be stopped, and
  // from it to the last write the editor and the outline window wait.
  enum class JobKind { Search, Plan, Write };
  std::optional<TextMatcher> matcher() const;
  SearchedDocument searchedDocument(bool wholeDocument, bool forReplace) const;
  ReplaceUndo undoStore() const;
  void setStatus(const QString& text);
  void startJob(const QString& what, JobKind kind, std::function<void(Job::Control&)> work, std::function<void()> done);
  void showProgress();
  bool switchTo(int index);
  void clearResults();
  void find(bool forward);
  void findInOtherSections(const TextMatcher& m, bool forward);
  // Works out the replacement off the interface thread, then goes on with it.
  void planReplacement(const TextMatcher& m, bool firstPlan);
  void replaceWithPlan(const TextMatcher& m, ReplacePlan plan, bool firstPlan, const DocumentFolder& folder);
  void applyPlan(const ReplacePlan& plan, const DocumentFolder& folder);

  FindHost& host_;
  OutlineList& outline_;
  Editor& editor_;
  DocumentSession& session_;
  Prompts& prompts_;
  QString undoBase_;
  FindResults results_;
  std::optional<TextMatcher> listed_;  // the matcher of the rows listed
  Job jobs_{this};
  QString jobWhat_;
  JobKind jobKind_ = JobKind::Search;
  bool jobLists_ = false;  // rows come in: their count is part of the progress
  int generation_ = 0;     // of the document the rows and jobs belong to
  QString status_;
};
