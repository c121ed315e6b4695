// Find and replace figures. すべて検索: a word found once in each of 32,767
// sections of 2 KB, the files read and decoded and every match put with its
// line; and, for the record, a word found in every sentence. すべて置換: 1,000
// matches in 1,000 sections, worked out, checked, kept for undo and written,
// each file replaced atomically. The documents lie in memory (/dev/shm), on
// the page cache, as the other documents of the benchmarks do.

#include "benchdata.h"
#include "commondialog.h"
#include "cp932.h"
#include "documentsession.h"
#include "editorbox.h"
#include "findwindow.h"
#include "outlinefile.h"
#include "outlinelist.h"
#include "outlinewindow.h"
#include "replaceplan.h"
#include "replaceundo.h"
#include "scriptedprompts.h"
#include "sectionfile.h"
#include "sectionsearch.h"
#include "textmatcher.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kSectionBytes = 2048;

struct FindDocument {
  QTemporaryDir root{bench::placeTemplate(bench::Place::Memory, "find-bench")};
  DocumentFolder folder;
  QStringList entries;
  bool ready = false;
};

// 2 KB of prose in which 猫 stands once, in the middle of a line.
QString sectionText() {
  QString text = bench::japaneseText(kSectionBytes - 2, 2);
  text.insert(text.size() / 2, u'猫');
  return text;
}

// Written once with plain file writes: the program's writer flushes every
// file, which is not what is measured here.
const FindDocument& document(int entries) {
  static std::map<int, FindDocument> documents;
  if (documents.count(entries)) return documents[entries];
  FindDocument& d = documents[entries];
  if (!d.root.isValid() || !QDir(d.root.path()).mkpath(QStringLiteral("doc"))) return d;
  d.folder = DocumentFolder::ofOutlineFile(d.root.filePath(QStringLiteral("doc/thesis.cne")));
  QByteArray record;
  if (!BuildSectionBytes(QStringLiteral("s"), sectionText(), {}, record).ok() || record.size() != kSectionBytes + 2)
    return d;
  d.entries = bench::outlineEntries(entries);
  for (const QString& entry : d.entries) {
    QFile section(d.folder.filePath(entry));
    if (!section.open(QIODevice::WriteOnly | QIODevice::Truncate) || section.write(record) != record.size()) return d;
  }
  d.ready = true;
  return d;
}

void findAll(benchmark::State& state, const QString& word, bool onceEach) {
  const FindDocument& doc = document(OutlineList::kMaxEntries);
  if (!doc.ready) return state.SkipWithError("the document could not be written");
  const SearchedDocument searched{doc.entries, doc.folder, {}, {}};
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    // The matcher is made anew each time, as the window makes it.
    QList<SectionMatches> results;
    const SearchSummary summary =
        SearchSections(searched, TextMatcher(word, {}), [&](SectionMatches&& s) { results.append(std::move(s)); });
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    if (summary.problems != 0 || summary.sections != doc.entries.size() ||
        (onceEach && summary.matches != doc.entries.size()))
      return state.SkipWithError("the search found the wrong matches");
  }
}

void replaceAll(benchmark::State& state) {
  const FindDocument& doc = document(1000);
  if (!doc.ready) return state.SkipWithError("the document could not be written");
  QTemporaryDir undoBase(bench::placeTemplate(bench::Place::Memory, "find-bench-undo"));
  ReplaceUndo undo(undoBase.path(), doc.folder);
  const SearchedDocument searched{doc.entries, doc.folder, {}, {}};
  bool forth = true;
  for (auto _ : state) {
    // Back and forth, so that every run replaces the same 1,000 matches.
    const QString from = forth ? QStringLiteral("猫") : QStringLiteral("犬");
    const QString to = forth ? QStringLiteral("犬") : QStringLiteral("猫");
    forth = !forth;
    QElapsedTimer clock;
    clock.start();
    const ReplacePlan plan = PlanReplaceAll(searched, TextMatcher(from, {SearchOptions{true, false, false}}), to);
    const ReplaceOutcome outcome = ApplyReplacePlan(plan, doc.folder, undo);
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    if (!outcome.done || plan.matches != 1000) return state.SkipWithError("the replacement failed");
  }
  undo.discard();
}

// すべて検索 as the writer waits for it: from the key press in the find window
// to the last row listed, with the interface thread's longest stall on the
// way (the press itself, or one turn of the event loop).
void findAllInWindow(benchmark::State& state, bool stallOnly) {
  const FindDocument& doc = document(OutlineList::kMaxEntries);
  if (!doc.ready) return state.SkipWithError("the document could not be written");
  const QString outlinePath = doc.folder.folder + QStringLiteral("/thesis.cne");
  if (!WriteOutlineFile(outlinePath, MemoryOutline(doc.entries)).ok())
    return state.SkipWithError("the outline could not be written");
  ScriptedPrompts prompts;
  frmMokuji mokuji(prompts);
  EditorBox editor;
  CommonDialog cd(prompts);
  DocumentSession session(mokuji, editor, prompts, cd);
  prompts.file(outlinePath);
  session.OpenDocument();
  QTemporaryDir undoBase(bench::placeTemplate(bench::Place::Memory, "find-bench-undo"));
  FindWindow window(mokuji, editor, session, prompts, nullptr, undoBase.path());
  window.show();
  window.findChild<QLineEdit*>("txtFind")->setText(QStringLiteral("猫"));
  for (auto _ : state) {
    bool finished = false;
    window.onSearchFinished = [&] { finished = true; };
    QElapsedTimer clock, turn;
    clock.start();
    turn.start();
    window.findChild<QPushButton*>("cmdFindAll")->click();  // as the writer presses it
    double stall = turn.nsecsElapsed() / 1e6;
    while (!finished) {
      turn.restart();
      QApplication::processEvents(QEventLoop::AllEvents);
      stall = std::max(stall, turn.nsecsElapsed() / 1e6);
    }
    // Either figure: the wait for the last row, or the longest the window
    // could not answer on the way.
    state.SetIterationTime(stallOnly ? stall / 1e3 : clock.nsecsElapsed() / 1e9);
    const FindResults& results = window.controller().results();
    if (results.matchCount() != doc.entries.size() || results.notListed() != doc.entries.size() - FindResults::kMaxRows)
      return state.SkipWithError("the window listed the wrong rows");
  }
}

const bool registered = [] {
  benchmark::RegisterBenchmark("find_all_32767x2KB", findAll, QStringLiteral("猫"), true)
      ->UseManualTime()
      ->Iterations(3)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("find_all_32767x2KB_every_sentence", findAll, QStringLiteral("方法"), false)
      ->UseManualTime()
      ->Iterations(3)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("find_all_window_32767x2KB", findAllInWindow, false)
      ->UseManualTime()
      ->Iterations(3)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("find_all_window_32767x2KB_longest_stall", findAllInWindow, true)
      ->UseManualTime()
      ->Iterations(3)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("replace_all_1000_in_1000", replaceAll)
      ->UseManualTime()
      ->Iterations(4)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
