#pragma once

#include "countoptions.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <variant>

// The command line of the program's command-line tools, split into options
// and positional arguments, the same way for each tool.
struct CommandLine {
  bool help = false;                       // --help or -h came before anything wrong
  bool version = false;                    // --version came before anything wrong
  QList<QPair<QString, QString>> options;  // name and value, in order; a flag's value is empty
  QStringList positional;
};

// Splits args: "--" ends the options and "-" is an argument; a valued option
// takes "--name=value" or "--name value". Stops at --help or --version.
// Fails with the usage error, in Japanese, on an unknown option or a missing
// value.
inline std::variant<CommandLine, QString> splitCommandLine(const QStringList& args,
                                                           std::initializer_list<QStringView> flags,
                                                           std::initializer_list<QStringView> valued) {
  auto among = [](std::initializer_list<QStringView> names, QStringView name) {
    for (QStringView n : names)
      if (n == name) return true;
    return false;
  };
  CommandLine line;
  bool optionsEnd = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args.at(i);
    if (optionsEnd || arg == u"-" || !arg.startsWith(u'-')) {
      line.positional << arg;
      continue;
    }
    if (arg == u"--") {
      optionsEnd = true;
      continue;
    }
    if (arg == u"--help" || arg == u"-h") {
      line.help = true;
      return line;
    }
    if (arg == u"--version") {
      line.version = true;
      return line;
    }
    if (among(flags, arg)) {
      line.options.append({arg, QString()});
      continue;
    }
    QString name = arg;
    QString value;
    bool given = false;
    if (const qsizetype eq = arg.indexOf(u'='); eq > 0) {
      name = arg.left(eq);
      value = arg.mid(eq + 1);
      given = true;
    }
    if (!among(valued, name)) return QStringLiteral("不明なオプション「%1」です。").arg(arg);
    if (!given) {
      if (i + 1 >= args.size()) return QStringLiteral("%1 には値が必要です。").arg(name);
      value = args.at(++i);
    }
    line.options.append({name, value});
  }
  return line;
}

// Text on a stream in UTF-8, as the tools write all they say.
inline void printText(std::FILE* stream, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

// One line on standard error, after the program's name: "program: line".
inline void printLine(const char* program, const QString& line) {
  printText(stderr, QStringLiteral("%1: %2\n").arg(QString::fromUtf8(program), line));
}

// A wrong command line: "program: problem" and the usage on standard error;
// the exit status 2.
inline int reportUsageError(const char* program, const char* usage, const QString& problem) {
  printLine(program, problem);
  std::fputs(usage, stderr);
  return 2;
}

// The usage for --help, the version for --version, on standard output, with
// the exit status 0; nothing when the line asked for neither.
inline std::optional<int> answerHelpOrVersion(const CommandLine& line, const char* program, const char* usage) {
  if (line.help) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (line.version) {
    std::printf("%s %s\n", program, CARNEA_DISPLAY_VERSION);
    return 0;
  }
  return std::nullopt;
}

// The manuscript options that carnea-count and carnea-export --format pdf
// take, the same way: --grid CxR, --kinsoku weak|strong, --hang 0|1|2 and
// --halfwidth one|pair, the value in any letter case. True when name is one
// of them; problem then holds the usage error, in Japanese, for a value that
// is wrong, and options is left as it was.
inline bool takeManuscriptOption(const QString& name, const QString& value, ManuscriptOptions& options,
                                 QString& problem) {
  const QString v = value.toLower();
  problem.clear();
  if (name == u"--grid") {
    if (const std::optional<ManuscriptGrid> grid = ParseGrid(v)) {
      options.columns = grid->columns;
      options.rows = grid->rows;
    } else {
      problem = QStringLiteral("--grid は「列x行」で、それぞれ 1～1000 です（「%1」は使えません）。").arg(value);
    }
  } else if (name == u"--kinsoku") {
    if (const std::optional<ManuscriptOptions::Kinsoku> kinsoku = ParseKinsoku(v))
      options.kinsoku = *kinsoku;
    else
      problem = QStringLiteral("--kinsoku は weak か strong です（「%1」は使えません）。").arg(value);
  } else if (name == u"--hang") {
    if (const std::optional<int> hang = ParseHang(v))
      options.hang = *hang;
    else
      problem = QStringLiteral("--hang は 0、1、2 のどれかです（「%1」は使えません）。").arg(value);
  } else if (name == u"--halfwidth") {
    if (const std::optional<ManuscriptOptions::HalfWidth> halfwidth = ParseHalfWidth(v))
      options.halfwidth = *halfwidth;
    else
      problem = QStringLiteral("--halfwidth は one か pair です（「%1」は使えません）。").arg(value);
  } else {
    return false;
  }
  return true;
}
