// Start-up figures. Each run starts the probe as a new process and waits for
// it to leave at its first painted window; the wall time covers loading the
// libraries, Qt's start and the first window. The probes take turns within
// a repetition (the yardstick, the Japanese label, the wizard, the tutorial),
// so that each ratio compares runs taken under the same load of the machine.

#include "budgetreporter.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRounds = 3;  // runs of each probe in one repetition

struct ProbeRun {
  double seconds = 0;      // process start to its exit at the first paint
  double bytes = 0;        // peak resident memory
  double sinceChoice = 0;  // tutorial only: the choice to both windows painted
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

bool copyFolder(const QString& from, const QString& to) {
  if (!QDir().mkpath(to)) return false;
  for (QDirIterator it(from, QDir::Files); it.hasNext();) {
    it.next();
    if (!QFile::copy(it.filePath(), QDir(to).filePath(it.fileName()))) return false;
  }
  return true;
}

// Runs the probe once; false when it did not show its windows.
bool runProbe(const QStringList& args, const QString& home, ProbeRun& out) {
  QProcess probe;
  // The probe's per-user files (a recovery copy, settings) stay in the bench's folder.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
  probe.setProcessEnvironment(env);
  QElapsedTimer clock;
  clock.start();
  probe.start(QStringLiteral(CARNEA_STARTUP_PROBE), args);
  probe.waitForFinished(30000);
  out.seconds = clock.nsecsElapsed() / 1e9;
  const QList<QByteArray> fields = probe.readAllStandardOutput().trimmed().split(' ');
  out.bytes = fields.value(0).toDouble() * 1024;
  out.sinceChoice = fields.value(1).toDouble() / 1e9;
  return probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0 && out.bytes > 0;
}

void startup(benchmark::State& state) {
  onlyAddedFigures(state);
  QTemporaryDir work(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/carnea-start-XXXXXX")
                                                               : QString());
  const QString home = work.filePath(QStringLiteral("home"));
  std::vector<double> minimal, label, wizard, tutorialTotal, sinceChoice;
  std::vector<double> minimalPeak, labelPeak, wizardPeak, tutorialPeak;
  std::vector<double> wizardRatio, wizardLabelRatio, choiceRatio, wizardPeakRatio, tutorialPeakRatio;
  int round = 0;
  for (auto _ : state) {
    // A fresh copy of the tutorial each time, as a first start finds it.
    const QString tutorial = work.filePath(QStringLiteral("tutorial%1").arg(round));
    const QString settings = work.filePath(QStringLiteral("settings%1").arg(round++));
    if (!copyFolder(QStringLiteral(CARNEA_TUTORIAL_DIR), tutorial) || !QDir().mkpath(settings))
      return state.SkipWithError("the tutorial could not be copied");
    ProbeRun m, l, w, t;
    if (!runProbe({QStringLiteral("minimal")}, home, m) ||
        !runProbe({QStringLiteral("minimal"), QStringLiteral("label")}, home, l) ||
        !runProbe({QStringLiteral("wizard")}, home, w) ||
        !runProbe({QStringLiteral("tutorial"), tutorial, settings}, home, t) || t.sinceChoice <= 0)
      return state.SkipWithError("a probe did not show its windows");
    minimal.push_back(m.seconds);
    label.push_back(l.seconds);
    wizard.push_back(w.seconds);
    tutorialTotal.push_back(t.seconds);
    sinceChoice.push_back(t.sinceChoice);
    minimalPeak.push_back(m.bytes);
    labelPeak.push_back(l.bytes);
    wizardPeak.push_back(w.bytes);
    tutorialPeak.push_back(t.bytes);
    wizardRatio.push_back(w.seconds / m.seconds);
    wizardLabelRatio.push_back(w.seconds / l.seconds);
    choiceRatio.push_back(t.sinceChoice / m.seconds);
    wizardPeakRatio.push_back(w.bytes / m.bytes);
    tutorialPeakRatio.push_back(t.bytes / m.bytes);
  }
  addFigure("startup_minimal_qt_window", median(minimal), "ms");
  addFigure("startup_minimal_qt_window_japanese_label", median(label), "ms");
  addFigure("startup_to_wizard_shown", median(wizard), "ms");
  addFigure("startup_tutorial_choice_to_windows_shown", median(sinceChoice), "ms");
  addFigure("startup_to_tutorial_windows_shown", median(tutorialTotal), "ms");
  addFigure("startup_wizard_vs_minimal_time", median(wizardRatio), "x");
  addFigure("startup_wizard_vs_japanese_label_time", median(wizardLabelRatio), "x");
  addFigure("startup_tutorial_choice_vs_minimal_time", median(choiceRatio), "x");
  addFigure("startup_minimal_qt_window_peak", median(minimalPeak), "MiB");
  addFigure("startup_minimal_qt_window_japanese_label_peak", median(labelPeak), "MiB");
  addFigure("startup_wizard_peak", median(wizardPeak), "MiB");
  addFigure("startup_tutorial_open_peak", median(tutorialPeak), "MiB");
  addFigure("startup_wizard_vs_minimal_peak", median(wizardPeakRatio), "x");
  addFigure("startup_tutorial_open_vs_minimal_peak", median(tutorialPeakRatio), "x");
}

}  // namespace

BENCHMARK(startup)->Name("startup")->Iterations(kRounds)->Unit(benchmark::kMillisecond);
