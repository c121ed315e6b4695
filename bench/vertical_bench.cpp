// 縦書き figures on real novels of the test corpus: one sheet of 原稿用紙
// painted as the preview paints it, and a PDF of about 400 sheets written by
// the carnea-export process, with the process's peak memory.
//
// Sheets are painted into an image of 1,200 × 850 pixels, the preview window
// made large on a common screen (it opens smaller). The PDF's document lies
// in memory (tmpfs).

#include "benchdata.h"
#include "budgetreporter.h"
#include "cp932.h"
#include "manuscriptlayout.h"
#include "manuscriptpainter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

double secondsOf(const QElapsedTimer& clock) {
  return clock.nsecsElapsed() / 1e9;
}

// 金色夜叉, whose sheets carry ruby on most of their lines.
const char kPaintedNovel[] = "aozora-522_ruby_3355.txt.xz";
// ジャン・クリストフ 第七巻: six sections, 415 sheets of 20 × 20.
const char kPdfNovel[] = "aozora-42596_ruby_29533.txt.xz";

// Where one sheet stands in the window, as the preview fits it: the paper's
// proportions, as large as the window allows with a margin of 8 pixels.
QRectF sheetIn(const QSize& window, const ManuscriptOptions& options) {
  const QSizeF paper = ManuscriptPainter::pageSize(options);
  const QRectF area = QRectF(QPointF(0, 0), QSizeF(window)).adjusted(8, 8, -8, -8);
  const double scale = std::min(area.width() / paper.width(), area.height() / paper.height());
  const QSizeF size = paper * scale;
  return {area.center() - QPointF(size.width(), size.height()) / 2, size};
}

void paintSheet(ManuscriptPainter& painter, QImage& image, const QRectF& target, const ManuscriptLayout& layout,
                int page) {
  QPainter p(&image);
  painter.paint(p, target, layout, page);
}

// The first section of the novel (65,260 bytes), laid out on 20 × 20 sheets
// and painted sheet after sheet, as a reader turns the pages: the first by
// a new painter, whose shaping cache is empty (Qt's own glyph cache may
// still hold glyphs of an earlier repetition), then each of the others. A
// character met for the first time is shaped on the sheet where it stands,
// and that sheet's figure includes it.
void paintPage(benchmark::State& state) {
  onlyAddedFigures(state);
  const QList<QByteArray> sections = bench::corpusSections(bench::corpusText(QString::fromLatin1(kPaintedNovel)));
  if (sections.isEmpty()) return state.SkipWithError("the novel could not be read");
  const ManuscriptLayout layout = LayOutManuscript(Cp932::decode(sections.first()).text, {});
  if (layout.pages.size() < 2) return state.SkipWithError("the section fills less than two sheets");
  const QSize window(1200, 850);
  const QRectF target = sheetIn(window, layout.options);
  // The window's grey around the sheet, as the preview fills it.
  const QColor around(128, 128, 128);
  QImage image(window, QImage::Format_ARGB32_Premultiplied);
  image.fill(around);
  Latencies later;
  for (auto _ : state) {
    ManuscriptPainter painter;
    QElapsedTimer clock;
    clock.start();
    paintSheet(painter, image, target, layout, 0);
    addFigure("paint_page_20x20_first", secondsOf(clock), "ms");
    for (int page = 1; page < layout.pages.size(); ++page) {
      clock.restart();
      paintSheet(painter, image, target, layout, page);
      later.add(secondsOf(clock));
    }
    // The last sheet holds characters: it is not the blank paper of a sheet
    // the layout does not have.
    QImage blank(window, QImage::Format_ARGB32_Premultiplied);
    blank.fill(around);
    paintSheet(painter, blank, target, layout, int(layout.pages.size()));
    if (blank == image) return state.SkipWithError("a sheet was painted blank");
  }
  later.report("paint_page_20x20", "ms");
  addNote("paint_page_20x20: " + std::to_string(layout.pages.size()) + " sheets of " + kPaintedNovel +
          ", section 1 of " + std::to_string(sections.size()) + " (" + std::to_string(sections.first().size()) +
          " bytes), " + std::to_string(layout.ruby.size()) + " ruby");
}

// The novel as a document: an outline of its sections, each in its file.
struct PdfDocument {
  QTemporaryDir root{bench::placeTemplate(bench::Place::Memory, "pdf-bench")};
  QString outline;
  QString target;
  qsizetype sections = 0;
  qsizetype sheets = 0;  // as the document lays out at 20 × 20
  qsizetype bytes = 0;
  bool ready = false;
};

const PdfDocument& pdfDocument() {
  static PdfDocument d;
  if (d.ready || !d.root.isValid()) return d;
  const QList<QByteArray> sections = bench::corpusSections(bench::corpusText(QString::fromLatin1(kPdfNovel)));
  if (sections.isEmpty()) return d;
  ManuscriptLayout layout;
  layout.options = {};
  QByteArray outline;
  for (qsizetype i = 0; i < sections.size(); ++i) {
    const QString entry = QStringLiteral("第%1節").arg(i + 1);
    outline += Cp932::encode(entry).bytes + "\r\n";
    const QByteArray& text = sections[i];
    const QByteArray record = QByteArray(1, char(text.size() & 0xFF)) + char(text.size() >> 8) + text;
    QFile section(d.root.filePath(entry));
    if (!section.open(QIODevice::WriteOnly) || section.write(record) != record.size()) return d;
    AppendManuscriptLayout(layout, Cp932::decode(text).text);
    d.bytes += text.size();
  }
  d.outline = d.root.filePath(QStringLiteral("novel.cne"));
  QFile file(d.outline);
  if (!file.open(QIODevice::WriteOnly) || file.write(outline) != outline.size()) return d;
  d.target = d.root.filePath(QStringLiteral("novel.pdf"));
  d.sections = sections.size();
  d.sheets = layout.pages.size();
  d.ready = true;
  return d;
}

// The pages of a PDF as cairo writes its page tree: one /Pages object with
// the count of all.
qsizetype pdfPageCount(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QRegularExpression count(QStringLiteral(R"(/Type\s*/Pages\b[^>]*?/Count\s+(\d+))"));
  const QRegularExpressionMatch m = count.match(QString::fromLatin1(file.readAll()));
  return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

struct ChildRun {
  bool ran = false;
  int exitCode = -1;
  double seconds = 0;    // the start to the end of the process
  double peakBytes = 0;  // its peak resident memory
  QString output;        // its standard output and error
};

// Runs the program to its end through carnea_peak_run, which reads the
// program's own peak memory where this process cannot.
ChildRun runChild(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(QStringLiteral(CARNEA_PEAK_RUN), QStringList{program} + args);
  process.waitForFinished(120000);
  ChildRun run;
  run.output = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
  const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || fields.size() != 3) return run;
  run.ran = true;
  run.peakBytes = fields[0].toDouble() * 1024;
  run.seconds = fields[1].toDouble() / 1e9;
  run.exitCode = fields[2].toInt();
  return run;
}

// carnea-export --format pdf of the whole novel: the wall time of the
// process, its peak memory, and a PDF of every sheet.
void pdfExport(benchmark::State& state) {
  const PdfDocument& doc = pdfDocument();
  if (!doc.ready) return state.SkipWithError("the document could not be written");
  for (auto _ : state) {
    QFile::remove(doc.target);
    const ChildRun run = runChild(QStringLiteral(CARNEA_EXPORT_EXE),
                                  {QStringLiteral("--format"), QStringLiteral("pdf"), doc.outline, doc.target});
    if (!run.ran || run.exitCode != 0)
      return state.SkipWithError(("carnea-export failed: " + run.output.toStdString()).c_str());
    state.SetIterationTime(run.seconds);
    addFigure("pdf_400_pages_peak", run.peakBytes, "MiB");
  }
  const qsizetype pages = pdfPageCount(doc.target);
  if (pages != doc.sheets) {
    const std::string why =
        "the PDF has " + std::to_string(pages) + " pages for " + std::to_string(doc.sheets) + " sheets";
    return state.SkipWithError(why.c_str());
  }
  addNote("pdf_400_pages: " + std::to_string(pages) + " pages of " + kPdfNovel + ", " + std::to_string(doc.sections) +
          " sections (" + std::to_string(doc.bytes) + " bytes), PDF of " + std::to_string(QFile(doc.target).size()) +
          " bytes");
}

const bool registered = [] {
  benchmark::RegisterBenchmark("paint_page_20x20", paintPage)->Iterations(1);
  benchmark::RegisterBenchmark("pdf_400_pages", pdfExport)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
