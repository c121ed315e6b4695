// Start-up figures: each run starts the probe as a new process and waits for
// it to leave at its first painted window; the wall time covers loading the
// libraries, Qt's start and the first window.

#include <QElapsedTimer>
#include <QProcess>

#include <benchmark/benchmark.h>

namespace {

enum Probe { Wizard, Minimal, MinimalWithJapaneseLabel };

template <Probe kind>
void startup(benchmark::State& state) {
  const QStringList args = kind == Wizard    ? QStringList{QStringLiteral("wizard")}
                           : kind == Minimal ? QStringList{QStringLiteral("minimal")}
                                             : QStringList{QStringLiteral("minimal"), QStringLiteral("label")};
  long peakKiB = 0;
  for (auto _ : state) {
    QProcess probe;
    QElapsedTimer clock;
    clock.start();
    probe.start(QStringLiteral(CARNEA_STARTUP_PROBE), args);
    probe.waitForFinished(30000);
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    peakKiB = probe.readAllStandardOutput().trimmed().toLong();
    if (probe.exitCode() != 0 || peakKiB == 0) state.SkipWithError("the probe did not show its window");
  }
  state.counters["peak_MiB"] = peakKiB / 1024.0;
}

}  // namespace

BENCHMARK(startup<Wizard>)->Name("startup_to_wizard_shown")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(startup<Minimal>)->Name("startup_minimal_qt_window")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(startup<MinimalWithJapaneseLabel>)
    ->Name("startup_minimal_qt_window_japanese_label")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
