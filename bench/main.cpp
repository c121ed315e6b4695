#include "allocator.h"
#include "budgetreporter.h"

#include <benchmark/benchmark.h>

// Budgets of the figures, by benchmark name. Figures without a budget are
// printed for the record.
static const std::map<std::string, BudgetReporter::Budget> kBudgets = {
    {"section_read_65535B", {100, "us"}},
    {"section_write_65535B", {100, "us"}},
    {"section_write_65535B_without_flush", {100, "us"}},
    {"section_write_65535B_disk", {0, "us"}},
    {"section_write_65535B_disk_without_flush", {0, "us"}},
    {"section_bytes_65535B_in_memory", {0, "us"}},
    {"outline_read_32767", {10, "ms"}},
    {"outline_write_32767", {0, "ms"}},
    {"outline_write_32767_without_flush", {0, "ms"}},
    {"outline_write_32767_disk", {0, "ms"}},
    {"outline_write_32767_disk_without_flush", {0, "ms"}},
    {"cp932_decode_japanese", {2, "ns/B"}},
    {"cp932_encode_japanese", {2, "ns/B"}},
    {"cp932_decode_ascii", {2, "ns/B"}},
    {"cp932_encode_ascii", {2, "ns/B"}},
};

int main(int argc, char** argv) {
  tuneMemoryAllocator();  // as the program does at start
  // Repetitions give the median and the spread of every figure.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=9";
  args.push_back(repetitions.data());
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  BudgetReporter reporter(kBudgets);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.PrintTable();
  return 0;
}
