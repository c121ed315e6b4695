// Manuscript count figures: the live figure of a full section (65,535 bytes)
// and the same section laid out on its sheets as the preview will show it,
// the whole document of 32,767 sections of 2 KB read from their files and
// counted as the statistics window counts it (on as many threads as the
// machine has cores, up to four), and keystrokes into a full
// section while that window counts the whole document in the background.
// The document lies on the disk of the build folder and is read from the
// page cache after it was written.

#include "benchdata.h"
#include "budgetreporter.h"
#include "commondialog.h"
#include "cp932.h"
#include "documentsession.h"
#include "editorbox.h"
#include "manuscriptcount.h"
#include "manuscriptlayout.h"
#include "outlinelist.h"
#include "outlinewindow.h"
#include "scriptedprompts.h"
#include "sectionfile.h"
#include "statisticswindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kSectionBytes = 2048;

struct CountDocument {
  QTemporaryDir root{bench::placeTemplate(bench::Place::Disk, "count-bench")};
  QString folder;
  QStringList entries;
  bool ready = false;
};

// Japanese prose of exactly kSectionBytes bytes, with ruby and an annotation
// now and then, as a novel's sections hold them.
QString sectionText() {
  const QString phrase =
      QStringLiteral("｜本研究《ほんけんきゅう》では、日本語の長い文書を章ごとに書き進める。［＃「書き」に傍点］");
  QString text;
  while (Cp932::encode(text + phrase).bytes.size() + 2 <= kSectionBytes) text += phrase + QStringLiteral("\r\n");
  while (Cp932::encode(text).bytes.size() + 2 <= kSectionBytes) text += u'あ';
  while (Cp932::encode(text).bytes.size() < kSectionBytes) text += u'a';
  return text;
}

// Written once, with plain file writes (the program's writer flushes each
// file to the disk, which is not what is measured here).
const CountDocument& document() {
  static CountDocument d;
  if (d.ready || !d.root.isValid()) return d;
  if (!QDir(d.root.path()).mkpath(QStringLiteral("doc"))) return d;
  d.folder = d.root.filePath(QStringLiteral("doc"));
  QByteArray record;
  if (!BuildSectionBytes(QStringLiteral("s"), sectionText(), {}, record).ok()) return d;
  d.entries = bench::outlineEntries(OutlineList::kMaxEntries);
  for (const QString& entry : d.entries) {
    QFile section(d.folder + u'/' + entry);
    if (!section.open(QIODevice::WriteOnly | QIODevice::Truncate) || section.write(record) != record.size()) return d;
  }
  d.ready = true;
  return d;
}

void liveSection(benchmark::State& state) {
  const QString& text = bench::fullSection();
  qint64 chars = 0;
  for (auto _ : state) {
    const ManuscriptCount count = CountManuscript(text, {});
    chars = count.chars;
    benchmark::DoNotOptimize(chars);
  }
  if (chars <= 0) state.SkipWithError("nothing was counted");
}

// The layout fills the grid lines as the count does and records every cell.
void layOutSection(benchmark::State& state) {
  const QString& text = bench::fullSection();
  qsizetype pages = 0;
  for (auto _ : state) {
    const ManuscriptLayout layout = LayOutManuscript(text, {});
    pages = layout.pages.size();
    benchmark::DoNotOptimize(pages);
  }
  if (pages <= 0) state.SkipWithError("nothing was laid out");
}

void wholeDocument(benchmark::State& state) {
  const CountDocument& doc = document();
  if (!doc.ready) return state.SkipWithError("the document could not be written");
  const DocumentFolder folder{doc.folder, {}};
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    QList<ManuscriptCount> counts;
    QList<int> unreadable;
    CountSectionFiles(doc.entries, folder, {}, counts, &unreadable);
    const ManuscriptCount total = CombineManuscriptCounts(counts, 20);
    if (!unreadable.isEmpty()) return state.SkipWithError("a section was not read");
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    if (total.chars <= 0) return state.SkipWithError("nothing was counted");
  }
}

// The reading alone, for the record: the sections read as the count reads
// them, one after another, and not counted.
void readingOnly(benchmark::State& state) {
  const CountDocument& doc = document();
  if (!doc.ready) return state.SkipWithError("the document could not be written");
  const DocumentFolder folder{doc.folder, {}};
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    qsizetype size = 0;
    for (const QString& entry : doc.entries) {
      SectionRecord record;
      if (!ReadSectionFile(entry, record, folder).ok()) return state.SkipWithError("a section was not read");
      size += record.text.size();
    }
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    benchmark::DoNotOptimize(size);
  }
}

// Keystrokes into a full section in the editor, each timed until the events
// it caused are done, while the statistics window counts the whole document
// of 32,767 sections on its thread: a count is started again as soon as one
// ends, so that every keystroke meets one running.
void typingWhileCounting(benchmark::State& state) {
  onlyAddedFigures(state);
  const CountDocument& doc = document();
  if (!doc.ready) return state.SkipWithError("the document could not be written");
  const QString previous = QDir::currentPath();
  QDir::setCurrent(doc.folder);
  QTemporaryDir settings;
  ScriptedPrompts prompts;
  CommonDialog cd(prompts);
  frmMokuji outline(prompts);
  EditorBox editor;
  DocumentSession session(outline, editor, prompts, cd);
  outline.appendAll(doc.entries);
  editor.resize(800, 600);
  editor.show();
  editor.setText(bench::fullSection());
  StatisticsWindow window(outline, editor, session, nullptr, settings.filePath(QStringLiteral("s.ini")));
  window.show();
  int counts = 0;
  QObject::connect(&window, &StatisticsWindow::documentCounted, [&] {
    ++counts;
    window.recountDocument();
  });
  QApplication::processEvents();
  Latencies latencies;
  int strokes = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&editor, &press);
    QCoreApplication::sendEvent(&editor, &release);
    QApplication::processEvents();
    latencies.add(clock.nsecsElapsed() / 1e9);
    ++strokes;
    // The pause after typing, now and then, so that the live figure runs too.
    if (strokes % 20 == 0) {
      QElapsedTimer pause;
      pause.start();
      while (pause.elapsed() < StatisticsWindow::kPauseMs + 20) QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
  }
  QObject::disconnect(&window, &StatisticsWindow::documentCounted, nullptr, nullptr);
  window.hide();
  editor.clear();
  QDir::setCurrent(previous);
  if (counts == 0) return state.SkipWithError("no document count finished while typing");
  latencies.report("typing_65535B_while_counting", "ms");
}

const bool registered = [] {
  benchmark::RegisterBenchmark("count_section_65535B", liveSection)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("layout_section_65535B", layOutSection)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("count_document_32767x2KB", wholeDocument)
      ->UseManualTime()
      ->Iterations(3)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("count_document_32767x2KB_reading_only", readingOnly)
      ->UseManualTime()
      ->Iterations(3)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("typing_65535B_while_counting", typingWhileCounting)->Iterations(200);
  return true;
}();

}  // namespace
