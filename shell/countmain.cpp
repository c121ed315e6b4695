// carnea-count: the manuscript counts of a document for the command line:
// 文字数 and 原稿用紙 lines per heading and for the whole document. Exit
// status 0 when every section was counted (damaged bytes are counted, one
// character each), 1 when the outline or a section could not be read (one
// line on standard error), 2 when the command line was wrong (the usage on
// standard error).

#include "commandline.h"
#include "countoptions.h"
#include "documentfolder.h"
#include "entrytext.h"
#include "manuscriptcount.h"
#include "outlinelines.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <variant>

namespace {

// Printed to standard output for --help and to standard error after every usage error.
const char kUsage[] =
    "使い方: carnea-count [--grid 列x行] [--kinsoku weak|strong] [--hang 0|1|2] [--halfwidth one|pair] [--json] "
    "目次ファイル\n"
    "カルネアの文書の文字数と原稿用紙の枚数を、項目ごとと文書全体について数えます。\n"
    "本文は目次ファイルと同じフォルダから読み込みます。本文のファイルがない項目は空として数えます。\n"
    "\n"
    "  --grid 列x行               原稿用紙の 1 行の字数と 1 枚の行数、それぞれ 1～1000（既定: 20x20）\n"
    "  --kinsoku weak|strong      strong では小書きの仮名や長音符なども行頭に置きません（既定: weak）\n"
    "  --hang 0|1|2               行末にぶら下げる句読点・閉じ括弧の数（既定: 1）\n"
    "  --halfwidth one|pair       pair では半角の英数字 2 文字で 1 マスとします（既定: one）\n"
    "  --json                     結果を 1 行の JSON で出力します\n"
    "  --help                     この説明を表示します\n"
    "  --version                  版を表示します\n"
    "\n"
    "ルビ・傍点の記号と［＃…］の注記は数えません。［＃改ページ］は次の用紙に改めます。\n"
    "\n"
    "終了コード: 0 成功、1 目次か本文を読み込めなかった（理由を標準エラーに 1 行）、2 使い方の誤り\n"
    "\n"
    "Usage: carnea-count [--grid CxR] [--kinsoku weak|strong] [--hang 0|1|2] [--halfwidth one|pair] [--json] "
    "OUTLINE\n"
    "Counts the characters and manuscript-paper lines of a Carnea document, per\n"
    "heading and in total; the sections are read from the outline file's folder,\n"
    "and a section without a file counts as empty.\n"
    "\n"
    "Exit status: 0 success, 1 the outline or a section could not be read (one line\n"
    "on standard error), 2 usage error\n";

constexpr char kProgram[] = "carnea-count";

// Exit status 2.
int usageError(const QString& problem) {
  return reportUsageError(kProgram, kUsage, problem);
}

// The sentences of a message on one line, for a script to take as it is.
int failed(const QString& message) {
  // Removes CR and LF: "A。\nB。" becomes "carnea-count: A。B。" on standard error, exit status 1.
  QString line = message;
  line.remove(u'\r').remove(u'\n');
  printLine(kProgram, line);
  return 1;
}

// The options start at ManuscriptOptions' defaults and change only through the command line.
struct Arguments {
  ManuscriptOptions options;
  bool json = false;
  QString outline;
};

// The command line, or the exit status when it ends the program here.
std::variant<Arguments, int> parse(const QStringList& args) {
  Arguments parsed;
  // --json is the only flag; anything else starting with '-' must be one of the four valued
  // options, or the run ends as a usage error.
  const std::variant<CommandLine, QString> split =
      splitCommandLine(args, {u"--json"}, {u"--grid", u"--kinsoku", u"--hang", u"--halfwidth"});
  if (const QString* error = std::get_if<QString>(&split)) return usageError(*error);
  const CommandLine& line = std::get<CommandLine>(split);
  // splitCommandLine stops at --help or --version, so options after it are never checked; any
  // wrong option before it has already failed.
  if (const std::optional<int> answered = answerHelpOrVersion(line, kProgram, kUsage)) return *answered;
  // Options apply in order, so a repeated option keeps its last value; the first wrong value ends
  // the run.
  for (const auto& [name, value] : line.options) {
    if (name == u"--json") {
      parsed.json = true;
      continue;
    }
    QString problem;
    // The return value is not needed: split admits only these four names besides --json.
    takeManuscriptOption(name, value, parsed.options, problem);
    if (!problem.isEmpty()) return usageError(problem);
  }
  const QStringList& positional = line.positional;
  // Exactly one positional argument: the outline file.
  if (positional.size() != 1)
    return usageError(positional.isEmpty() ? QStringLiteral("目次ファイルを指定してください。")
                                           : QStringLiteral("指定が多すぎます（目次ファイルの 1 つだけです）。"));
  parsed.outline = positional.at(0);
  // The section files are read from the outline file's folder, which standard input does not have.
  if (parsed.outline == u"-") return usageError(QStringLiteral("目次ファイルに標準入力は使えません。"));
  return parsed;
}

// A JSON string: quotes, backslashes and control characters escaped; a lone
// surrogate, which UTF-8 cannot carry, as its escape.
QString jsonString(const QString& text) {
  // Example: a"b<TAB>c becomes "a\"b\tc" with its quotes.
  QString out = QStringLiteral("\"");
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    const bool pair = QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    if (pair) {
      out += text[i];
      out += text[++i];
    } else if (u == u'"' || u == u'\\') {
      out += u'\\';
      out += QChar(u);
    } else if (u == u'\n') {
      out += u"\\n";
    } else if (u == u'\r') {
      out += u"\\r";
    } else if (u == u'\t') {
      out += u"\\t";
    } else if (u < 0x20 || u == 0x7F || QChar::isSurrogate(u)) {
      out += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QChar(u'0'));
    } else {
      out += QChar(u);
    }
  }
  out += u'"';
  return out;
}

QString number(qint64 n) {
  return QString::number(n);
}

struct Entry {
  QString text;
  EntryTextParts parts;
  ManuscriptCount count;
};

// One tab-separated line per entry, indented two spaces per outline level (a negative level counts
// as 0), then the total line.
void printPlain(const QList<Entry>& entries, const ManuscriptCount& total, const ManuscriptOptions& options) {
  auto sheets = [&](qint64 lines) {
    const ManuscriptSheets s = ManuscriptSheetsOf(lines, options);
    // Sheets and leftover lines as text such as "3枚5行".
    return QStringLiteral("%1枚%2行").arg(number(s.sheets), number(s.restLines));
  };
  QString out;
  for (const Entry& e : entries) {
    out += QString(2 * qMax(0, e.parts.level), u' ') + e.parts.name;
    out += QStringLiteral("\t文字数 %1\t行数 %2\t%3\n")
               .arg(number(e.count.chars), number(e.count.lines), sheets(e.count.lines));
  }
  const ManuscriptSheets s = ManuscriptSheetsOf(total.lines, options);
  out += QStringLiteral("合計\t文字数 %1\t行数 %2\t%3\t提出 %4枚")
             .arg(number(total.chars), number(total.lines), sheets(total.lines), number(s.sheetsToSubmit));
  // A 20x20 sheet already holds 400 characters, so the conversion is added only for other grids.
  if (options.columns != 20 || options.rows != 20)
    out += QStringLiteral("\t400字詰め換算 %1枚").arg(number(s.sheets400));
  out += u'\n';
  printText(stdout, out);
}

void printJson(const QList<Entry>& entries, const ManuscriptCount& total, const ManuscriptOptions& options) {
  // Everything goes on one line, the options included, so a script can tell which grid the counts
  // are for; sheets400 is not part of it.
  QString out = QStringLiteral("{\"grid\":[%1,%2],\"kinsoku\":\"%3\",\"hang\":%4,\"halfwidth\":\"%5\",\"entries\":[")
                    .arg(number(options.columns), number(options.rows), KinsokuName(options.kinsoku),
                         number(options.hang), HalfWidthName(options.halfwidth));
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (i > 0) out += u',';
    out += QStringLiteral("{\"entry\":%1,\"level\":%2,\"chars\":%3,\"chars_all\":%4,\"lines\":%5}")
               .arg(jsonString(e.text), number(e.parts.level), number(e.count.chars), number(e.count.charsAll),
                    number(e.count.lines));
  }
  const ManuscriptSheets s = ManuscriptSheetsOf(total.lines, options);
  out += QStringLiteral(
             "],\"total\":{\"chars\":%1,\"chars_all\":%2,\"lines\":%3,\"sheets\":%4,\"rest_lines\":%5,"
             "\"sheets_to_submit\":%6}}\n")
             .arg(number(total.chars), number(total.charsAll), number(total.lines), number(s.sheets),
                  number(s.restLines), number(s.sheetsToSubmit));
  printText(stdout, out);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("carnea-count"));
  QCoreApplication::setApplicationVersion(QStringLiteral(CARNEA_DISPLAY_VERSION));

  // mid(1) drops the program's own name.
  const auto parsed = parse(QCoreApplication::arguments().mid(1));
  // An int means the run ends here: 0 for help or version, 2 for a usage error.
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const Arguments& args = std::get<Arguments>(parsed);

  // The outline, read as the export reads it.
  const OutlineLines outline = ReadAllOutlineLines(args.outline);
  if (!outline.ok())
    return failed(QStringLiteral("目次ファイル「%1」を読み込めません。%2").arg(args.outline, outline.status.message()));
  const QStringList& texts = outline.entries;

  // Section files are looked up in the outline file's folder.
  const DocumentFolder folder = DocumentFolder::ofOutlineFile(args.outline);
  QList<Entry> entries;
  entries.reserve(texts.size());
  ManuscriptCount total;
  for (const QString& text : texts) {
    // The count starts empty and CountSectionFile fills it. The first section that cannot be read
    // ends the run with status 1, before anything is printed to standard output.
    Entry entry{text, ParseEntryText(text), {}};
    const FileStatus status = CountSectionFile(text, folder, args.options, entry.count);
    if (!status.ok())
      return failed(QStringLiteral("項目「%1」の本文を読み込めません。%2").arg(entry.parts.name, status.message()));
    // The total is built through AppendManuscriptCount, which is given the rows per sheet, rather
    // than by summing the fields here.
    AppendManuscriptCount(total, entry.count, args.options.rows);
    entries << std::move(entry);
  }

  if (args.json)
    printJson(entries, total, args.options);
  else
    printPlain(entries, total, args.options);
  // A failed flush of standard output gives status 1, so output that was not fully written never
  // reports success.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
