#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Collects the repetitions of every benchmark and prints one table: the
// median and spread of each figure beside its budget.
class BudgetReporter : public benchmark::BenchmarkReporter {
public:
  struct Budget {
    double limit;      // in the figure's unit; 0 for "no budget, reported only"
    std::string unit;  // "us", "ms" or "ns/B"
  };
  explicit BudgetReporter(std::map<std::string, Budget> budgets) : budgets_(std::move(budgets)) {}

  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override;
  // Prints the table; returns the number of figures over budget.
  int PrintTable() const;
  // The median of a figure in seconds (per byte for throughputs), 0 when absent.
  double median(const std::string& name) const;
  // The last value of a counter, by figure.
  std::map<std::string, double> counter(const std::string& counterName) const {
    std::map<std::string, double> out;
    for (const auto& [figure, counters] : counters_)
      if (auto it = counters.find(counterName); it != counters.end()) out[figure] = it->second;
    return out;
  }

private:
  std::map<std::string, Budget> budgets_;
  std::map<std::string, std::vector<double>> samples_;  // seconds per iteration, or per byte
  std::vector<std::string> order_;
  std::map<std::string, std::map<std::string, double>> counters_;
};
