// Export figures: documents of 1,024, 8,192 and 32,767 entries (the largest
// an outline can hold), each entry with a section of 2 KB (about 64 MiB in
// all for the largest), exported by the menu command, and the largest also
// by the carnea-export process. The document lies on the disk of
// the build folder and is read from the page cache after it was written; the
// text file goes into a folder of its own, as a user's would, and is removed
// before each run so that every run writes the whole export anew.

#include "benchdata.h"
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

#include <map>
#include <string>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kSectionBytes = 2048;

struct ExportDocument {
  QTemporaryDir root{bench::placeTemplate(bench::Place::Disk, "export-bench")};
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
const ExportDocument& document(int entries) {
  static std::map<int, ExportDocument> documents;
  if (documents.count(entries)) return documents[entries];
  ExportDocument& d = documents[entries];
  {
    if (!d.root.isValid() || !QDir(d.root.path()).mkpath(QStringLiteral("doc")) ||
        !QDir(d.root.path()).mkpath(QStringLiteral("out")))
      return d;
    const QString folder = d.root.filePath(QStringLiteral("doc"));
    d.outline = folder + QStringLiteral("/thesis.cne");
    d.target = d.root.filePath(QStringLiteral("out/thesis.txt"));
    QByteArray record;
    if (!BuildSectionBytes(QStringLiteral("s"), sectionText(), {}, record).ok()) return d;
    QByteArray outlineBytes;
    for (const QString& entry : bench::outlineEntries(entries)) {
      outlineBytes += Cp932::encode(entry).bytes + "\r\n";
      QFile section(folder + u'/' + entry);
      if (!section.open(QIODevice::WriteOnly | QIODevice::Truncate) || section.write(record) != record.size()) return d;
    }
    QFile outline(d.outline);
    if (!outline.open(QIODevice::WriteOnly | QIODevice::Truncate) || outline.write(outlineBytes) != outlineBytes.size())
      return d;
    d.exportBytes = qint64(entries) * (kSectionBytes + 2);
    d.ready = true;
  }
  return d;
}

void exportMenu(benchmark::State& state, int entries) {
  const ExportDocument& doc = document(entries);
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

void exportCli(benchmark::State& state) {
  const ExportDocument& doc = document(OutlineList::kMaxEntries);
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

const bool registered = [] {
  for (const int n : bench::kSizes) {
    const std::string name = "export_menu_" + std::to_string(n) + "x2KB";
    benchmark::RegisterBenchmark(name.c_str(), exportMenu, n)
        ->UseManualTime()
        ->Iterations(n < 32767 ? 5 : 3)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("export_cli_32767x2KB", exportCli)
      ->UseManualTime()
      ->Iterations(3)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
