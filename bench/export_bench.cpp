// Export figures: the largest document the outline can hold, 32,767 entries,
// each with a section of 2 KB (about 64 MiB in all), exported by the menu
// command and by the carnea-export process. The document lies on the disk of
// the build folder and is read from the page cache after it was written; the
// text file goes into a folder of its own, as a user's would, and is removed
// before each run so that every run writes the whole export anew.

#include "commondialog.h"
#include "cp932.h"
#include "entrytext.h"
#include "outlinelist.h"
#include "plaintextexport.h"
#include "scriptedprompts.h"
#include "sectionfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kSectionBytes = 2048;

struct ExportDocument {
  QTemporaryDir root{QStringLiteral(CARNEA_BENCH_DISK_FOLDER "/carnea-export-bench-XXXXXX")};
  QString outline;
  QString target;
  qint64 exportBytes = 0;
  bool ready = false;
};

// Japanese prose of exactly kSectionBytes bytes in code page 932, with a line
// break now and then.
QString sectionText() {
  const QString phrase = QStringLiteral("本研究では、日本語の長い文書を章ごとに書き進める方法を検討する。");
  QString text;
  while (Cp932::encode(text + phrase).bytes.size() + 2 <= kSectionBytes) text += phrase + QStringLiteral("\r\n");
  while (Cp932::encode(text).bytes.size() + 2 <= kSectionBytes) text += u'あ';
  while (Cp932::encode(text).bytes.size() < kSectionBytes) text += u'a';
  return text;
}

// Written once, with plain file writes: the program's own writer flushes each
// file to the disk, which would take minutes for 32,767 files and is not what
// is measured here.
const ExportDocument& document() {
  static ExportDocument doc = [] {
    ExportDocument d;
    if (!d.root.isValid() || !QDir(d.root.path()).mkpath(QStringLiteral("doc")) ||
        !QDir(d.root.path()).mkpath(QStringLiteral("out")))
      return d;
    const QString folder = d.root.filePath(QStringLiteral("doc"));
    d.outline = folder + QStringLiteral("/thesis.cne");
    d.target = d.root.filePath(QStringLiteral("out/thesis.txt"));
    QByteArray record;
    if (!BuildSectionBytes(QStringLiteral("s"), sectionText(), {}, record).ok()) return d;
    QByteArray outlineBytes;
    for (int i = 0; i < OutlineList::kMaxEntries; ++i) {
      const QString entry = QString(i % 3, QChar(kLevelMark)) + QStringLiteral("第%1節 研究の方法と結果").arg(i);
      outlineBytes += Cp932::encode(entry).bytes + "\r\n";
      QFile section(folder + u'/' + entry);
      if (!section.open(QIODevice::WriteOnly | QIODevice::Truncate) || section.write(record) != record.size()) return d;
    }
    QFile outline(d.outline);
    if (!outline.open(QIODevice::WriteOnly | QIODevice::Truncate) || outline.write(outlineBytes) != outlineBytes.size())
      return d;
    d.exportBytes = qint64(OutlineList::kMaxEntries) * (kSectionBytes + 2);
    d.ready = true;
    return d;
  }();
  return doc;
}

void export_menu(benchmark::State& state) {
  const ExportDocument& doc = document();
  if (!doc.ready) return state.SkipWithError("the document could not be written");
  const QString finished = QStringLiteral("inform: テキスト出力がおわりました。");
  for (auto _ : state) {
    QFile::remove(doc.target);
    ScriptedPrompts prompts;
    prompts.file(doc.outline).file(doc.target);
    CommonDialog CommonDialog1(prompts), CommonDialog2(prompts);
    QElapsedTimer clock;
    clock.start();
    ExportPlainText(prompts, CommonDialog1, CommonDialog2);
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    if (prompts.log.value(prompts.log.size() - 1) != finished) return state.SkipWithError("the export stopped");
  }
  if (QFileInfo(doc.target).size() != doc.exportBytes) state.SkipWithError("the text file has the wrong size");
}

void export_cli(benchmark::State& state) {
  const ExportDocument& doc = document();
  if (!doc.ready) return state.SkipWithError("the document could not be written");
  for (auto _ : state) {
    QFile::remove(doc.target);
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(CARNEA_EXPORT_EXE), {doc.outline, doc.target});
    process.waitForFinished(120000);
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
      return state.SkipWithError("carnea-export failed");
  }
  if (QFileInfo(doc.target).size() != doc.exportBytes) state.SkipWithError("the text file has the wrong size");
}

}  // namespace

BENCHMARK(export_menu)->Name("export_menu_32767x2KB")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(export_cli)->Name("export_cli_32767x2KB")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
