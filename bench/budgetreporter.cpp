/*
 * Gathers benchmark figures over repetitions and prints them as one budget table. Samples from
 * addFigure and notes from addNote wait in function-local static lists until ReportRuns records
 * the runs' own times and then moves those samples in after them, emptying the lists. PrintTable
 * sorts each figure's samples for median and spread, scales them into the budget's unit and counts
 * the figures over budget.
 */
#include "budgetreporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Samples added by the running benchmark, until its runs are reported.
struct Added {
  std::string name;
  double value;
  std::string unit;
};
std::vector<Added>& pending() {
  static std::vector<Added> added;
  return added;
}
std::vector<std::string>& pendingNotes() {
  static std::vector<std::string> notes;
  return notes;
}

// Turns a base-unit value into the shown unit; any other unit, "ns" and "ns/B" among them, scales
// by 1e9, so 2.5e-6 s shown in "us" reads 2.5.
double scaleFor(const std::string& unit) {
  if (unit == "ms") return 1e3;
  if (unit == "us") return 1e6;
  if (unit == "MiB") return 1.0 / (1024 * 1024);
  if (unit == "x") return 1;
  return 1e9;  // ns, ns/B
}

// Takes the vector by value, so sorting leaves the caller's samples alone; an even count averages
// the two middle values, {1,3,5,7} giving 4, and an empty list gives 0.
double medianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

void addFigure(const std::string& name, double value, const std::string& unit) {
  pending().push_back({name, value, unit});
}

void addNote(const std::string& text) {
  pendingNotes().push_back(text);
}

void Latencies::report(const std::string& name, const std::string& unit) {
  if (samples_.empty()) return;
  std::vector<double> v = samples_;
  std::sort(v.begin(), v.end());
  // Nearest rank: the smallest value that at least 99 % of the events stay under.
  const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(v.size())));
  addFigure(name, medianOf(v), unit);
  addFigure(name + "_p99", v[std::max<std::size_t>(rank, 1) - 1], unit);
  // Cleared so that the next repetition's events are counted on their own.
  samples_.clear();
}

void BudgetReporter::add(const std::string& name, double value, const std::string& unit) {
  Figure& figure = figures_[name];
  // Only a name seen for the first time is appended, so the table keeps the order of arrival
  // rather than the map's sorted order.
  if (figure.samples.empty() && figure.unit.empty()) order_.push_back(name);
  figure.samples.push_back(value);
  figure.unit = unit;
}

void BudgetReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.run_type == Run::RT_Iteration && run.error_occurred) {
      // A run that stopped has no figure; the table says why.
      const std::string line = run.run_name.function_name + ": " + run.error_message;
      // Every repetition of a stopped benchmark reports the same line; it is kept once.
      if (std::find(errors_.begin(), errors_.end(), line) == errors_.end()) errors_.push_back(line);
      continue;
    }
    // Skips aggregate runs and runs of zero iterations, which would otherwise divide by zero
    // below.
    if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
    if (run.counters.count("only_added_figures")) continue;
    const std::string name = run.run_name.function_name;
    // Seconds per iteration, e.g. 0.3 s over 3 iterations gives 0.1 s.
    double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
    // Throughput figures are per byte processed.
    if (auto it = run.counters.find("bytes"); it != run.counters.end() && it->second.value > 0)
      seconds /= it->second.value;
    add(name, seconds, run.time_unit == benchmark::kMillisecond ? "ms" : "us");
  }
  // Added samples come after the runs' own figures, so a benchmark's figure is listed before those
  // it added.
  for (const Added& a : pending()) add(a.name, a.value, a.unit);
  pending().clear();
  for (const std::string& note : pendingNotes())
    if (std::find(notes_.begin(), notes_.end(), note) == notes_.end()) notes_.push_back(note);
  pendingNotes().clear();
}

double BudgetReporter::median(const std::string& name) const {
  const auto it = figures_.find(name);
  return it == figures_.end() ? 0 : medianOf(it->second.samples);
}

int BudgetReporter::PrintTable() const {
  int over = 0;
  std::size_t runs = 0;
  std::printf("\n%-48s %12s %22s %12s  %s\n", "figure", "median", "spread (min-max)", "budget", "");
  std::printf("%s\n", std::string(104, '-').c_str());
  for (const std::string& name : order_) {
    const Figure& figure = figures_.at(name);
    std::vector<double> v = figure.samples;
    std::sort(v.begin(), v.end());
    runs = std::max(runs, v.size());
    const double median = medianOf(v);
    const auto it = budgets_.find(name);
    const Budget budget = it != budgets_.end() ? it->second : Budget{0, figure.unit};
    const double k = scaleFor(budget.unit);
    char spread[64], limit[32];
    std::snprintf(spread, sizeof spread, "%.3g-%.3g", v.front() * k, v.back() * k);
    if (budget.limit > 0)
      std::snprintf(limit, sizeof limit, "<= %g %s", budget.limit, budget.unit.c_str());
    else
      std::snprintf(limit, sizeof limit, "(report)");
    // A limit of 0 never fails and is shown as "(report)".
    const bool fails = budget.limit > 0 && median * k > budget.limit;
    over += fails;
    std::printf("%-48s %9.3g %-4s %22s %12s  %s\n", name.c_str(), median * k, budget.unit.c_str(), spread, limit,
                budget.limit > 0 ? (fails ? "OVER" : "ok") : "");
  }
  std::printf("\n%zu figures, each the median of up to %zu runs; %d over budget.\n", order_.size(), runs, over);
  for (const std::string& note : notes_) std::printf("%s\n", note.c_str());
  for (const std::string& error : errors_) std::printf("NOT MEASURED: %s\n", error.c_str());
  // Nonzero whenever a figure is over budget or a run stopped.
  return over + static_cast<int>(errors_.size());
}
