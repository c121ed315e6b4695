#include "allocator.h"
#include "budgetreporter.h"
#include "japanesefont.h"

#include <QApplication>
#include <QFont>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// Budgets of the figures, by name. Figures without a budget are printed for
// the record.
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
    {"startup_wizard_vs_minimal_time", {1.3, "x"}},
    {"startup_tutorial_choice_vs_minimal_time", {1.3, "x"}},
    {"startup_wizard_vs_minimal_peak", {1.3, "x"}},
    {"startup_tutorial_open_vs_minimal_peak", {1.3, "x"}},
    {"section_switch_65535B_in_32767", {2, "ms"}},
    {"section_switch_65535B_in_32767_p99", {10, "ms"}},
    {"typing_65535B", {0, "ms"}},
    {"typing_65535B_p99", {16, "ms"}},
    {"typing_65535B_input_method_p99", {16, "ms"}},
    {"typing_65535B_one_paragraph_p99", {16, "ms"}},
    {"typing_65535B_unsavable_marked_p99", {16, "ms"}},
    {"typing_65535B_preview_open", {0, "ms"}},
    {"typing_65535B_preview_open_p99", {16, "ms"}},
    {"outline_open_into_list_32767", {50, "ms"}},
    {"outline_save_32767", {50, "ms"}},
    {"outline_add_32767", {20, "ms"}},
    {"outline_delete_32767", {20, "ms"}},
    {"outline_move_32767", {20, "ms"}},
    {"outline_rename_32767", {20, "ms"}},
    {"outline_undo_delete_32767", {50, "ms"}},
    {"outline_undo_rename_32767", {50, "ms"}},
    {"outline_drag_1000_in_32767", {50, "ms"}},
    {"export_menu_32767x2KB", {1000, "ms"}},
    {"export_cli_32767x2KB", {1000, "ms"}},
    {"count_section_65535B", {5, "ms"}},
    {"layout_section_65535B", {5, "ms"}},
    {"paint_page_20x20", {10, "ms"}},
    {"paint_page_20x20_first", {0, "ms"}},
    {"pdf_400_pages", {3000, "ms"}},
    {"pdf_400_pages_peak", {150, "MiB"}},
    {"count_document_32767x2KB", {500, "ms"}},
    {"count_document_32767x2KB_reading_only", {0, "ms"}},
    {"typing_65535B_while_counting", {0, "ms"}},
    {"typing_65535B_while_counting_p99", {16, "ms"}},
    {"find_all_32767x2KB", {500, "ms"}},
    {"find_all_32767x2KB_every_sentence", {0, "ms"}},
    {"find_all_window_32767x2KB", {500, "ms"}},
    {"find_all_window_32767x2KB_longest_stall", {100, "ms"}},
    {"replace_all_1000_in_1000", {2000, "ms"}},
};

// The figures measured at 1,024, 8,192 and 32,767 entries, whose growth is stated.
struct Growth {
  const char* label;
  const char* format;  // with %d for the entry count
};
static const Growth kGrowth[] = {
    {"section switch", "section_switch_65535B_in_%d"},
    {"outline open into the list", "outline_open_into_list_%d"},
    {"Save command", "outline_save_%d"},
    {"export (menu)", "export_menu_%dx2KB"},
};

static void printGrowth(const BudgetReporter& reporter) {
  std::printf("\ngrowth from 1,024 to 32,767 entries (32x); exponent 0: constant, 1: linear, 2: quadratic\n");
  for (const Growth& g : kGrowth) {
    double t[3];
    const int sizes[3] = {1024, 8192, 32767};
    for (int i = 0; i < 3; ++i) {
      char name[96];
      std::snprintf(name, sizeof name, g.format, sizes[i]);
      t[i] = reporter.median(name);
    }
    if (t[0] <= 0 || t[1] <= 0 || t[2] <= 0) continue;
    // The slope of log time over log size, between the small and the largest outline.
    const double exponent = std::log(t[2] / t[0]) / std::log(32767.0 / 1024.0);
    std::printf("  %-28s %9.3g / %9.3g / %9.3g ms   x%-6.3g exponent %.2f\n", g.label, t[0] * 1e3, t[1] * 1e3,
                t[2] * 1e3, t[2] / t[0], exponent);
  }
}

// The offscreen platform says on every raise that it cannot raise a window;
// that is neither a fault nor a figure.
static void quietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QStringLiteral("This plugin does not support"))) return;
  std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

int main(int argc, char** argv) {
  tuneMemoryAllocator();  // as the program does at start
  // The windows keep per-user files (a recovery copy); they go into a folder
  // of the bench's own, never into the user's.
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
  qInstallMessageHandler(quietOffscreen);
  QApplication app(argc, argv);
  QFont font = QApplication::font();  // the program's faces, as at start
  font.setFamilies(installedJapaneseFontFamilies());
  QApplication::setFont(font);
  // Repetitions give the median and the spread of every figure: 9, or as
  // many as a --benchmark_repetitions on the command line says. They are
  // passes over all the benchmarks, one run of each per pass, so that a
  // spell of load on the machine costs one sample of many figures rather
  // than every sample of one. Google Benchmark 1.7 is never given more than
  // one repetition: its statistics over repetitions crash when the first one
  // stopped with an error and later ones ran, and the table takes its
  // medians from the single runs anyway.
  int passes = 9;
  const std::string_view repetitionsFlag = "--benchmark_repetitions=";
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i > 0 && arg.starts_with(repetitionsFlag))
      passes = std::max(1, std::atoi(arg.substr(repetitionsFlag.size()).data()));
    else
      args.push_back(argv[i]);
  }
  std::string oneRepetition = "--benchmark_repetitions=1";
  args.insert(args.begin() + 1, oneRepetition.data());
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  BudgetReporter reporter(kBudgets);
  for (int pass = 0; pass < passes; ++pass) benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Budgets are read from the table; a figure over budget is not a failed run.
  reporter.PrintTable();
  printGrowth(reporter);
  return 0;
}
