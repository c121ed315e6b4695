#include "allocator.h"
#include "budgetreporter.h"
#include "japanesefont.h"

#include <QApplication>
#include <QFont>

#include <benchmark/benchmark.h>

#include <cstdio>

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
    {"section_switch_65535B_in_32767", {5, "ms"}},
    {"outline_open_into_list_32767", {50, "ms"}},
    {"startup_to_wizard_shown", {0, "ms"}},
    {"startup_minimal_qt_window", {0, "ms"}},
    {"startup_minimal_qt_window_japanese_label", {0, "ms"}},
    {"cp932_decode_japanese", {2, "ns/B"}},
    {"cp932_encode_japanese", {2, "ns/B"}},
    {"cp932_decode_ascii", {2, "ns/B"}},
    {"cp932_encode_ascii", {2, "ns/B"}},
    {"export_menu_32767x2KB", {1000, "ms"}},
    {"export_cli_32767x2KB", {1000, "ms"}},
};

int main(int argc, char** argv) {
  tuneMemoryAllocator();  // as the program does at start
  QApplication app(argc, argv);
  QFont font = QApplication::font();  // the program's faces, as at start
  font.setFamilies(japaneseFontFamilies());
  QApplication::setFont(font);
  // Repetitions give the median and the spread of every figure.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=9";
  args.push_back(repetitions.data());
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  BudgetReporter reporter(kBudgets);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  int over = reporter.PrintTable();
  const double wizard = reporter.median("startup_to_wizard_shown");
  const double minimal = reporter.median("startup_minimal_qt_window");
  if (wizard > 0 && minimal > 0) {
    const double ratio = wizard / minimal;
    std::printf("start-up to the wizard shown / minimal Qt window: %.2fx (budget <= 1.3x) %s\n", ratio,
                ratio <= 1.3 ? "ok" : "OVER");
    over += ratio > 1.3;
    const double label = reporter.median("startup_minimal_qt_window_japanese_label");
    if (label > 0)
      std::printf("start-up to the wizard shown / minimal Qt window with one Japanese label: %.2fx\n", wizard / label);
  }
  for (const auto& [name, peak] : reporter.counter("peak_MiB"))
    std::printf("peak memory, %s: %.1f MiB\n", name.c_str(), peak);
  return 0;
}
