#include "budgetreporter.h"

#include <algorithm>
#include <cstdio>

namespace {

double scaleFor(const std::string& unit) {
  if (unit == "ms") return 1e3;
  if (unit == "us") return 1e6;
  return 1e9;  // ns, ns/B
}

}  // namespace

void BudgetReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
    const std::string name = run.run_name.function_name;
    double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
    // Throughput figures are per byte processed.
    if (auto it = run.counters.find("bytes"); it != run.counters.end() && it->second.value > 0)
      seconds /= it->second.value;
    for (const auto& [key, value] : run.counters) counters_[name][key] = value.value;
    if (!samples_.count(name)) order_.push_back(name);
    samples_[name].push_back(seconds);
  }
}

double BudgetReporter::median(const std::string& name) const {
  const auto it = samples_.find(name);
  if (it == samples_.end() || it->second.empty()) return 0;
  std::vector<double> v = it->second;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int BudgetReporter::PrintTable() const {
  int over = 0;
  std::printf("\n%-44s %12s %22s %12s  %s\n", "figure", "median", "spread (min-max)", "budget", "");
  std::printf("%s\n", std::string(100, '-').c_str());
  for (const std::string& name : order_) {
    std::vector<double> v = samples_.at(name);
    std::sort(v.begin(), v.end());
    const double median = this->median(name);
    const auto it = budgets_.find(name);
    const Budget budget = it != budgets_.end() ? it->second : Budget{0, "us"};
    const double k = scaleFor(budget.unit);
    char spread[64], limit[32];
    std::snprintf(spread, sizeof spread, "%.3g-%.3g", v.front() * k, v.back() * k);
    if (budget.limit > 0) std::snprintf(limit, sizeof limit, "<= %g %s", budget.limit, budget.unit.c_str());
    else std::snprintf(limit, sizeof limit, "(report)");
    const bool fails = budget.limit > 0 && median * k > budget.limit;
    over += fails;
    std::printf("%-44s %9.3g %-4s %22s %12s  %s\n", name.c_str(), median * k, budget.unit.c_str(), spread, limit,
                budget.limit > 0 ? (fails ? "OVER" : "ok") : "");
  }
  std::printf("\n%zu figures, each the median of %zu runs; %d over budget.\n", order_.size(),
              order_.empty() ? size_t(0) : samples_.at(order_.front()).size(), over);
  return over;
}
