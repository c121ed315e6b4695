#include "findcontroller.h"

#include "documentsession.h"
#include "editor.h"
#include "japanesenumber.h"
#include "outlinelist.h"
#include "prompts.h"
#include "sectionfile.h"

#include <vector>

FindController::FindController(FindHost& host, OutlineList& outline, Editor& editor, DocumentSession& session,
                               Prompts& prompts, const QString& undoBase, QObject* parent)
    : QObject(parent),
      host_(host),
      outline_(outline),
      editor_(editor),
      session_(session),
      prompts_(prompts),
      undoBase_(undoBase) {}

FindController::~FindController() {
  // The job is stopped and waited for as the controller goes (jobs_); what
  // it held is given back first.
  if (busy() && jobKind_ != JobKind::Search) host_.hold(false);
}

bool FindController::canStop() const {
  return busy() && jobKind_ != JobKind::Write;
}

void FindController::setStatus(const QString& text) {
  status_ = text;
  emit statusChanged(text);
}

void FindController::findNext() {
  find(true);
}

void FindController::findPrevious() {
  find(false);
}

void FindController::stop() {
  if (canStop()) jobs_.cancel();
}

void FindController::finishJob() {
  // A plan that had ended may lead to its writing: that is waited for too.
  while (busy()) {
    stop();
    jobs_.finish();
  }
}

void FindController::documentClosing() {
  finishJob();
  ++generation_;  // whatever is still on its way belongs to the closed document
  clearResults();
  undoStore().discard();
  emit stateChanged();
}

void FindController::clearResults() {
  results_.clear();
  listed_.reset();
}

void FindController::editorChanged() {
  if (listed_ && editor_.isModified() && !session_.CurrentSection.isEmpty())
    results_.markStale(session_.CurrentSection);
}

std::optional<TextMatcher> FindController::matcher() const {
  TextMatcher m(request.pattern, request.options);
  if (!m.isValid()) return std::nullopt;
  return m;
}

void FindController::startJob(const QString& what, JobKind kind, std::function<void(Job::Control&)> work,
                              std::function<void()> done) {
  jobWhat_ = what;
  jobKind_ = kind;
  jobLists_ = false;
  // Nothing may change the files, the outline or the editor's text under a
  // replacement, from its plan to its last write: what it writes is what was
  // planned and checked.
  if (kind != JobKind::Search) host_.hold(true);
  setStatus(what);
  jobs_.start(
      std::move(work),
      [this](std::vector<SectionMatches> rows) {
        for (SectionMatches& section : rows) results_.add(std::move(section));
        showProgress();
      },
      [this, kind, done = std::move(done)] {
        if (kind != JobKind::Search) host_.hold(false);
        emit stateChanged();
        if (done) done();
        // A replacement goes on from its plan to its writing: it has ended
        // only when no job follows.
        if (!busy()) emit finished();
      });
  emit stateChanged();
}

void FindController::showProgress() {
  if (!busy()) return;
  QString figure;
  const int total = jobs_.total();
  if (total > 0 && jobLists_)
    figure = QStringLiteral("（%1 / %2 見出し、%3 箇所）")
                 .arg(JapaneseNumber(jobs_.done()), JapaneseNumber(total), JapaneseNumber(results_.matchCount()));
  else if (total > 0)
    figure = QStringLiteral("（%1 / %2 見出し）").arg(JapaneseNumber(jobs_.done()), JapaneseNumber(total));
  setStatus(jobWhat_ + figure);
}

bool FindController::switchTo(int index) {
  const QString entry = outline_.textAt(index);
  if (!session_.CurrentSection.isEmpty() && session_.CurrentSection == entry) return true;
  if (host_.movePending()) {
    setStatus(QStringLiteral("項目の移動先を選んでいる間は、ほかの項目に切り替えられません。"));
    return false;
  }
  return host_.switchTo(index) && session_.CurrentSection == entry;
}

void FindController::activate(const QModelIndex& row) {
  if (busy()) return;
  const QString entry = results_.entryAt(row);
  const int index = entry.isEmpty() ? -1 : outline_.indexOf(entry);
  if (index < 0 || !switchTo(index)) return;
  const std::optional<FindResults::Place> place = results_.placeAt(row);
  if (!place || !listed_) return;
  // A row's place is its line and the column in it, which the editor counts
  // as the file does whatever its line breaks (CR LF, a lone CR or LF).
  const QString text = host_.shownText();
  const qsizetype lineStart = host_.lineStart(place->line);
  const qsizetype start = lineStart < 0 ? 0 : lineStart + place->column;
  const std::optional<TextRange> there = listed_->findNext(text, start);
  if (there && there->start == start && !place->stale) {
    host_.select(there->start, there->start + there->length);
    return;
  }
  // The section changed since the search: the match is looked for again,
  // nearest to where it was.
  const QList<TextRange> now = listed_->findAll(text);
  if (now.isEmpty()) {
    setStatus(QStringLiteral("この節は検索の後に変更され、一致する箇所がなくなりました。"));
    return;
  }
  TextRange nearest = now.first();
  for (const TextRange& r : now)
    if (qAbs(r.start - start) < qAbs(nearest.start - start)) nearest = r;
  host_.select(nearest.start, nearest.start + nearest.length);
  setStatus(QStringLiteral("この節は検索の後に変更されたため、もう一度検索しました。"));
}

namespace {

QString listedFailures(const QList<ReplaceFailure>& failures) {
  QStringList lines;
  for (const ReplaceFailure& f : failures)
    lines << (f.heading.isEmpty() ? f.reason : QStringLiteral("・%1：%2").arg(f.heading, f.reason));
  return lines.join(u'\n');
}

const QString kNothingReplaced = QStringLiteral("次の見出しを置換できないため、どの見出しも置換しませんでした。\n%1");

}  // namespace

SearchedDocument FindController::searchedDocument(bool wholeDocument, bool forReplace) const {
  SearchedDocument d;
  d.folder = session_.documentFolder();
  if (!forReplace || editor_.isModified()) {
    d.editedSection = session_.CurrentSection;
    d.editedText = editor_.text();
  }
  if (!wholeDocument) {
    if (!session_.CurrentSection.isEmpty()) d.entries << session_.CurrentSection;
    return d;
  }
  const int n = outline_.count();
  d.entries.reserve(n);
  for (int i = 0; i < n; ++i) d.entries << outline_.textAt(i);
  return d;
}

ReplaceUndo FindController::undoStore() const {
  return ReplaceUndo(undoBase_, session_.documentFolder());
}

void FindController::find(bool forward) {
  if (busy()) return;
  const std::optional<TextMatcher> m = matcher();
  if (!m) return;
  host_.commitComposition();
  setStatus({});
  // The editor's own text, with its line breaks as single characters, so
  // that places are the document's.
  const QString text = host_.shownText();
  const TextRange selected = host_.selection();
  MatchOutcome outcome;
  const std::optional<TextRange> r = forward ? m->findNext(text, selected.start + selected.length, &outcome)
                                             : m->findPrevious(text, selected.start, &outcome);
  if (outcome.gaveUp) {
    prompts_.inform(TooComplexMessage(session_.CurrentSection));
    return;
  }
  if (r) {
    host_.select(r->start, r->start + r->length);
    return;
  }
  if (!request.wholeDocument || outline_.count() == 0) {
    const std::optional<TextRange> round = forward ? m->findNext(text, 0) : m->findPrevious(text, text.size());
    if (round) {
      host_.select(round->start, round->start + round->length);
      setStatus(forward ? QStringLiteral("節の最後まで検索したので、最初から続けて検索しました。")
                        : QStringLiteral("節の最初まで検索したので、最後から続けて検索しました。"));
    } else {
      setStatus(QStringLiteral("「%1」は見つかりませんでした。").arg(request.pattern));
    }
    return;
  }
  findInOtherSections(*m, forward);
}

void FindController::findInOtherSections(const TextMatcher& m, bool forward) {
  // The sections after (or before) the one being edited, round the document
  // to it again, are read off the interface thread; the first with a match
  // is switched to.
  struct Step {
    int index;
    QString entry;
    bool pastEnd;
  };
  const int n = outline_.count();
  const int current = session_.CurrentSection.isEmpty() ? -1 : outline_.indexOf(session_.CurrentSection);
  auto steps = std::make_shared<std::vector<Step>>();
  bool roundToCurrent = false;
  for (int step = 1; step <= n; ++step) {
    int index = 0;
    bool pastEnd = false;
    if (current < 0) {
      index = forward ? step - 1 : n - step;
    } else {
      index = forward ? (current + step) % n : (current - step + n) % n;
      pastEnd = forward ? current + step >= n : current - step < 0;
    }
    if (index == current) {
      roundToCurrent = true;
      break;
    }
    const QString entry = outline_.textAt(index);
    if (entry != session_.CurrentSection) steps->push_back({index, entry, pastEnd});
  }
  const QString wrapped = forward ? QStringLiteral("文書の最後まで検索したので、最初から続けて検索しました。")
                                  : QStringLiteral("文書の最初まで検索したので、最後から続けて検索しました。");
  struct Found {
    int step = -1;
    QString gaveUpIn;
    bool stopped = false;
  };
  auto found = std::make_shared<Found>();
  const DocumentFolder folder = session_.documentFolder();
  const int generation = generation_;
  const QString pattern = request.pattern;
  startJob(
      QStringLiteral("検索しています…"), JobKind::Search,
      [steps, found, folder, m](Job::Control& job) {
        job.total = static_cast<int>(steps->size());
        for (std::size_t i = 0; i < steps->size(); ++i) {
          if (job.cancel) {
            found->stopped = true;
            return;
          }
          SectionRecord record;
          const FileStatus read = ReadSectionFile((*steps)[i].entry, record, folder);
          ++job.done;
          if (!read.ok() && read.failure != FileFailure::Damaged) continue;
          MatchOutcome outcome;
          const bool any = m.findNext(record.text, 0, &outcome).has_value();
          if (outcome.gaveUp) {
            found->gaveUpIn = (*steps)[i].entry;
            return;
          }
          if (any) {
            found->step = static_cast<int>(i);
            return;
          }
        }
      },
      [this, steps, found, generation, pattern, forward, roundToCurrent, wrapped, m] {
        if (generation != generation_) return;
        if (found->stopped) {
          setStatus(QStringLiteral("検索を中止しました。"));
          return;
        }
        if (!found->gaveUpIn.isEmpty()) {
          setStatus({});
          prompts_.inform(TooComplexMessage(found->gaveUpIn));
          return;
        }
        auto selectFirst = [&](const QString& note) {
          const QString text = host_.shownText();
          const std::optional<TextRange> r = forward ? m.findNext(text, 0) : m.findPrevious(text, text.size());
          if (!r) return false;
          host_.select(r->start, r->start + r->length);
          setStatus(note);
          return true;
        };
        if (found->step >= 0) {
          const Step& step = (*steps)[found->step];
          // The outline may have changed while the job ran: the entry is looked up again.
          const int index = outline_.textAt(step.index) == step.entry ? step.index : outline_.indexOf(step.entry);
          setStatus({});
          if (index >= 0 && switchTo(index)) selectFirst(step.pastEnd ? wrapped : QString());
          return;
        }
        // Round to the section being edited: the rest of it, from the other end.
        if (roundToCurrent && selectFirst(wrapped)) return;
        setStatus(QStringLiteral("「%1」は見つかりませんでした。").arg(pattern));
      });
}

void FindController::findAll() {
  const std::optional<TextMatcher> m = matcher();
  if (!m || busy()) return;
  host_.commitComposition();
  clearResults();
  listed_ = *m;
  const int generation = generation_;
  auto summary = std::make_shared<SearchSummary>();
  const SearchedDocument document = searchedDocument(request.wholeDocument, false);
  const QString pattern = request.pattern;
  // The search reads files and the editor's text as it is now; rows come
  // back to this thread in batches.
  startJob(
      QStringLiteral("検索しています…"), JobKind::Search,
      [document, matcher = *m, summary](Job::Control& job) {
        job.total = static_cast<int>(document.entries.size());
        *summary = SearchSections(
            document, matcher,
            [&job](SectionMatches&& section) {
              // A pattern the engine gave up on stops the search there.
              if (section.searchFailed()) job.cancel = true;
              job.post(std::move(section));
            },
            &job.cancel, &job.done);
      },
      [this, summary, generation, pattern] {
        if (generation != generation_) return;
        QString text = QStringLiteral("%1 個の見出しで %2 箇所見つかりました。")
                           .arg(JapaneseNumber(summary->sections), JapaneseNumber(summary->matches));
        if (summary->matches == 0) text = QStringLiteral("「%1」は見つかりませんでした。").arg(pattern);
        if (summary->cancelled)
          text = QStringLiteral("検索を中止しました。") + (summary->matches == 0 ? QString() : text);
        if (!summary->gaveUpIn.isEmpty()) text = TooComplexMessage(summary->gaveUpIn);
        setStatus(text);
        if (!summary->gaveUpIn.isEmpty()) prompts_.inform(text);
      });
  jobLists_ = true;
}

void FindController::replaceAll() {
  const std::optional<TextMatcher> m = matcher();
  if (!m || busy()) return;
  host_.commitComposition();
  planReplacement(*m, true);
}

void FindController::planReplacement(const TextMatcher& m, bool firstPlan) {
  const SearchedDocument document = searchedDocument(request.wholeDocument, true);
  const QString replacement = request.replacement;
  auto plan = std::make_shared<ReplacePlan>();
  const int generation = generation_;
  startJob(
      QStringLiteral("置換する箇所を調べています…"), JobKind::Plan,
      [document, m, replacement, plan](Job::Control& job) {
        job.total = static_cast<int>(document.entries.size());
        *plan = PlanReplaceAll(document, m, replacement, &job.cancel, &job.done);
      },
      [this, plan, generation, m, folder = document.folder, firstPlan] {
        if (generation != generation_) return;
        replaceWithPlan(m, std::move(*plan), firstPlan, folder);
      });
}

void FindController::replaceWithPlan(const TextMatcher& m, ReplacePlan plan, bool firstPlan,
                                     const DocumentFolder& folder) {
  if (plan.cancelled) {
    setStatus(QStringLiteral("置換を中止しました。ファイルは元のままです。"));
    return;
  }
  if (!plan.ok()) {
    setStatus({});
    prompts_.inform(kNothingReplaced.arg(listedFailures(plan.failures)));
    return;
  }
  if (plan.changes.isEmpty()) {
    setStatus(QStringLiteral("「%1」は見つかりませんでした。").arg(request.pattern));
    return;
  }
  if (firstPlan) {
    const QString counts = QStringLiteral("%1 個の見出しの %2 箇所")
                               .arg(JapaneseNumber(plan.changes.size()), JapaneseNumber(plan.matches));
    setStatus({});
    if (!prompts_.ask(counts + QStringLiteral("を置換します。よろしいですか？"), Prompts::Preferred::No)) return;
    // Once the writer said yes, what was typed is saved first, by the same
    // path as a switch, so that an undo gives it back too; the plan is then
    // made again from the saved file.
    host_.commitComposition();
    const bool edited = editor_.isModified() && !session_.CurrentSection.isEmpty();
    if (!session_.saveEditedSection(QStringLiteral("置換しませんでした"))) return;
    if (edited) {
      planReplacement(m, false);
      return;
    }
  }
  applyPlan(plan, folder);
}

void FindController::applyPlan(const ReplacePlan& plan, const DocumentFolder& folder) {
  const QString counts =
      QStringLiteral("%1 個の見出しの %2 箇所").arg(JapaneseNumber(plan.changes.size()), JapaneseNumber(plan.matches));
  auto shared = std::make_shared<ReplacePlan>(plan);
  auto outcome = std::make_shared<ReplaceOutcome>();
  ReplaceUndo undo(undoBase_, folder);
  const int generation = generation_;
  startJob(
      QStringLiteral("置換しています…"), JobKind::Write,
      [shared, outcome, folder, undo](Job::Control&) mutable { *outcome = ApplyReplacePlan(*shared, folder, undo); },
      [this, shared, outcome, generation, counts] {
        if (generation != generation_) return;
        if (!outcome->done) {
          // Where a file could not be put back, it holds the replaced text,
          // and so does the editor when it is the section being edited.
          for (const SectionChange& change : shared->changes)
            if (change.entryText == session_.CurrentSection && outcome->changedSections.contains(change.entryText))
              editor_.setText(change.newText);
          prompts_.inform(ReplaceOutcomeMessage(*outcome));
          setStatus({});
          if (!outcome->changedSections.isEmpty()) emit sectionsChanged();
          return;
        }
        // The editor shows what its section's file now holds, as a freshly
        // loaded section: nothing in it waits to be saved.
        for (const SectionChange& change : shared->changes)
          if (change.entryText == session_.CurrentSection) editor_.setText(change.newText);
        clearResults();
        setStatus(counts + QStringLiteral("を置換しました。"));
        emit sectionsChanged();
      });
}

void FindController::undoReplace() {
  if (busy()) return;
  // The undo puts back the section being edited too: what was typed since
  // must be saved first, or the undo would take it away.
  host_.commitComposition();
  if (!session_.saveEditedSection(QStringLiteral("置換を元に戻しませんでした"))) return;
  ReplaceUndo undo = undoStore();
  if (!undo.available()) {
    emit stateChanged();
    return;
  }
  QStringList entries;
  for (int i = 0; i < outline_.count(); ++i) entries << outline_.textAt(i);
  const DocumentFolder folder = session_.documentFolder();
  auto result = std::make_shared<ReplaceUndo::Result>();
  const int generation = generation_;
  startJob(
      QStringLiteral("置換を元に戻しています…"), JobKind::Write,
      [undo, folder, entries, result](Job::Control&) mutable { *result = undo.undo(folder, entries); },
      [this, result, generation, folder] {
        if (generation != generation_) return;
        if (!result->changedHeadings.isEmpty()) {
          prompts_.inform(QStringLiteral("置換の後に次の見出しが変更されたため、元に戻しませんでした。\n・%1")
                              .arg(result->changedHeadings.join(QStringLiteral("\n・"))));
        } else if (!result->done) {
          prompts_.inform(QStringLiteral("置換を元に戻せませんでした。\n%1").arg(result->failure));
        }
        if (!session_.CurrentSection.isEmpty() && result->restoredSections.contains(session_.CurrentSection)) {
          SectionRecord record;
          ReadSectionFile(session_.CurrentSection, record, folder);
          editor_.setText(record.text);
        }
        if (result->done) {
          clearResults();
          setStatus(QStringLiteral("置換を元に戻しました。"));
        } else {
          setStatus({});
        }
        if ((result->done || !result->restoredSections.isEmpty())) emit sectionsChanged();
      });
}
