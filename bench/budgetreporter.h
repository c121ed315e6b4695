#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Collects the repetitions of every benchmark and prints one table: the
// median and spread of each figure beside its budget.
//
// A figure is either the time per iteration of a benchmark (per byte for a
// throughput, with a "bytes" counter), or a value that a benchmark adds
// itself with addFigure, once per repetition: the median and the 99th
// percentile of single events, a peak memory, a ratio of two times. Either
// way, the table shows the median over the repetitions and their spread.
class BudgetReporter : public benchmark::BenchmarkReporter {
public:
  struct Budget {
    double limit;      // in the figure's unit; 0 for "no budget, reported only"
    std::string unit;  // "us", "ms", "ns/B", "MiB" or "x"
  };
  explicit BudgetReporter(std::map<std::string, Budget> budgets) : budgets_(std::move(budgets)) {}

  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override;
  // Prints the table; returns the number of figures over budget or not measured.
  int PrintTable() const;
  // The median of a figure in its base unit (seconds, seconds per byte,
  // bytes, a plain number), 0 when absent.
  double median(const std::string& name) const;

private:
  struct Figure {
    std::vector<double> samples;
    std::string unit;  // shown unit when no budget names one
  };
  void add(const std::string& name, double value, const std::string& unit);
  std::map<std::string, Budget> budgets_;
  std::map<std::string, Figure> figures_;
  std::vector<std::string> order_;
  std::vector<std::string> errors_;  // runs that stopped, with their reason
  std::vector<std::string> notes_;   // what the figures were measured on
};

// Adds one sample of a figure measured inside a benchmark, in its base unit:
// seconds for a time ("us", "ms"), bytes for "MiB", a plain number for "x".
// The reporter takes it up right after the benchmark's own figure.
void addFigure(const std::string& name, double value, const std::string& unit);

// A line printed below the table, once however often it is added: what a
// figure was measured on (a page count, a document's size).
void addNote(const std::string& text);

// Leaves the benchmark's own time per iteration out of the table, for a
// benchmark whose figures are all added with addFigure.
inline void onlyAddedFigures(benchmark::State& state) {
  state.counters["only_added_figures"] = 1;
}

// Single events of one repetition (a switch, a keystroke), added as two
// figures: name (their median) and name_p99 (their 99th percentile).
class Latencies {
public:
  void add(double seconds) { samples_.push_back(seconds); }
  void report(const std::string& name, const std::string& unit);

private:
  std::vector<double> samples_;
};
