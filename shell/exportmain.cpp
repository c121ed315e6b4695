// carnea-export: the plain-text export for the command line, for writers who
// feed their document into other tools. Exit status 0 when everything was
// written (a section with damaged bytes is written all the same, with one
// warning line on standard error), 1 when the export stopped (one line on
// standard error), 2 when the command line was wrong (the usage on standard
// error).

#include "commandline.h"
#include "documentexport.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <optional>
#include <variant>

namespace {

const char kUsage[] =
    "使い方: carnea-export [--encoding cp932|utf-8] [--format text|markdown] [--append] 目次ファイル 出力先\n"
    "カルネアの文書の全項目の本文を、目次の順に 1 つのテキストファイルへ書き出します。\n"
    "本文は目次ファイルと同じフォルダから読み込みます。各本文の後には CR LF が付きます。\n"
    "出力先に - を指定すると標準出力に書き出します。\n"
    "\n"
    "  --encoding cp932|utf-8    出力の文字コード（既定: cp932）\n"
    "  --format text|markdown    markdown では各本文の前に「#」の見出し行と空行を付けます（既定: text）\n"
    "  --append                  出力先の内容を残し、その後に追加します\n"
    "                            （指定しないときは、すべて書き出せた場合に限り出力先を置き換えます）\n"
    "  --help                    この説明を表示します\n"
    "  --version                 版を表示します\n"
    "\n"
    "壊れたバイトのある本文もそのまま書き出し、項目ごとに 1 行の警告を標準エラーに出します。\n"
    "出力先に、出力元の文書のファイル（目次、バックアップ、ロック、本文）は指定できません。\n"
    "\n"
    "終了コード: 0 成功、1 出力を中止した（理由を標準エラーに 1 行）、2 使い方の誤り\n"
    "\n"
    "Usage: carnea-export [--encoding cp932|utf-8] [--format text|markdown] [--append] OUTLINE TARGET\n"
    "Writes the sections of a Carnea document, in outline order, into one text file,\n"
    "each followed by CR LF; the sections are read from the outline file's folder.\n"
    "TARGET - is standard output.\n"
    "\n"
    "  --encoding cp932|utf-8    output encoding (default: cp932)\n"
    "  --format text|markdown    markdown puts a '#' heading line and an empty line\n"
    "                            before each section (default: text)\n"
    "  --append                  keep the target's content and add after it; without it\n"
    "                            the target is replaced only when everything was written\n"
    "  --help                    show this help\n"
    "  --version                 show the version\n"
    "\n"
    "A section with damaged bytes is written as it is, with one warning line on\n"
    "standard error. TARGET may not be a file of the document itself (outline,\n"
    "backup, lock or section file).\n"
    "\n"
    "Exit status: 0 success, 1 the export stopped (one line on standard error), 2 usage error\n";

constexpr char kProgram[] = "carnea-export";

int usageError(const QString& problem) {
  return reportUsageError(kProgram, kUsage, problem);
}

int stopped(const QString& message) {
  // One line, so that a script can take it as it is: the sentences of the
  // message run on, a reason in brackets stays beside its sentence.
  QString line;
  const QStringList parts = message.split(u'\n', Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    if (!line.isEmpty() && !line.endsWith(u'。') && !line.endsWith(u'）') && !part.startsWith(u'（')) line += u' ';
    line += part;
  }
  printLine(kProgram, line);
  return 1;
}

// One line per damaged section; the export itself went on.
int finished(const ExportResult& result) {
  for (const QString& warning : result.damageWarnings()) printLine(kProgram, QStringLiteral("警告: %1").arg(warning));
  return 0;
}

struct Arguments {
  ExportOptions options;
  QString outline;
  QString target;
};

// The command line, or the exit status when it ends the program here.
std::variant<Arguments, int> parse(const QStringList& args) {
  Arguments parsed;
  parsed.options.append = false;
  const std::variant<CommandLine, QString> split = splitCommandLine(args, {u"--append"}, {u"--encoding", u"--format"});
  if (const QString* error = std::get_if<QString>(&split)) return usageError(*error);
  const CommandLine& line = std::get<CommandLine>(split);
  if (const std::optional<int> answered = answerHelpOrVersion(line, kProgram, kUsage)) return *answered;
  for (const auto& [name, value] : line.options) {
    const QString v = value.toLower();
    if (name == u"--append") {
      parsed.options.append = true;
    } else if (name == u"--encoding") {
      if (v == u"cp932")
        parsed.options.encoding = ExportOptions::Encoding::Cp932;
      else if (v == u"utf-8" || v == u"utf8")
        parsed.options.encoding = ExportOptions::Encoding::Utf8;
      else
        return usageError(QStringLiteral("--encoding は cp932 か utf-8 です（「%1」は使えません）。").arg(value));
    } else {
      if (v == u"text")
        parsed.options.format = ExportOptions::Format::PlainText;
      else if (v == u"markdown")
        parsed.options.format = ExportOptions::Format::Markdown;
      else
        return usageError(QStringLiteral("--format は text か markdown です（「%1」は使えません）。").arg(value));
    }
  }
  const QStringList& positional = line.positional;
  if (positional.size() != 2)
    return usageError(positional.size() < 2 ? QStringLiteral("目次ファイルと出力先を指定してください。")
                                            : QStringLiteral("指定が多すぎます（目次ファイルと出力先の 2 つです）。"));
  parsed.outline = positional.at(0);
  parsed.target = positional.at(1);
  if (parsed.outline == u"-") return usageError(QStringLiteral("目次ファイルに標準入力は使えません。"));
  return parsed;
}

// Standard output is a stream, not a file that could be put back: it gets
// the sections as they are exported, with or without --append, and after a
// stop it holds those before it.
int toStandardOutput(const Arguments& args) {
  QStringList entries;
  const ExportResult read = ReadExportOutline(args.outline, entries);
  if (!read.ok()) return stopped(read.message());
#ifdef _WIN32
  // Standard output starts in text mode there, which turns every LF into CR
  // LF: the CR LF after each section would reach the file as CR CR LF.
  const int outFd = _fileno(stdout);
  _setmode(outFd, _O_BINARY);
#else
  const int outFd = STDOUT_FILENO;
#endif
  QFile out;
  if (!out.open(outFd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
    return stopped(QStringLiteral("標準出力に書き込めません（%1）。").arg(out.errorString()));
  const ExportResult result = WriteExport(entries, DocumentFolder::ofOutlineFile(args.outline), out, args.options);
  if (result.stoppedAt == ExportResult::Stage::Target)
    return stopped(QStringLiteral("標準出力に書き込めませんでした（%1）。").arg(result.status.detail));
  return result.ok() ? finished(result) : stopped(result.message());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("carnea-export"));
  QCoreApplication::setApplicationVersion(QStringLiteral(CARNEA_DISPLAY_VERSION));

  const auto parsed = parse(QCoreApplication::arguments().mid(1));
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const Arguments& args = std::get<Arguments>(parsed);

  if (args.target == u"-") return toStandardOutput(args);
  const ExportResult result = ExportSections(args.outline, args.target, args.options);
  return result.ok() ? finished(result) : stopped(result.message());
}
