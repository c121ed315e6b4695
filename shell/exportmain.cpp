// carnea-export: the plain-text export for the command line, for writers who
// feed their document into other tools, and the 縦書き PDF of the document on
// manuscript paper. Exit status 0 when everything was written (a section
// with damaged bytes is written all the same, with one warning line on
// standard error), 1 when the export stopped (one line on standard error), 2
// when the command line was wrong (the usage on standard error).

#include "commandline.h"
#include "documentexport.h"
#include "entrytext.h"
#include "japanesenumber.h"
#include "manuscriptlayout.h"
#include "manuscriptpdf.h"
#include "sectionfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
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
    "        carnea-export --format pdf [--grid 列x行] [--kinsoku weak|strong] [--hang 0|1|2] "
    "[--halfwidth one|pair] [--font 書体名] 目次ファイル 出力先\n"
    "カルネアの文書の全項目の本文を、目次の順に 1 つのテキストファイルへ書き出します。\n"
    "本文は目次ファイルと同じフォルダから読み込みます。各本文の後には CR LF が付きます。\n"
    "出力先に - を指定すると標準出力に書き出します。\n"
    "--format pdf では、本文を原稿用紙に縦書きで組んだ PDF を書き出します。PDF の文字は検索やコピーが\n"
    "でき（ルビ・傍点・ページ番号は除きます）、見出しは各項目の始まる用紙を指すしおりになります。\n"
    "\n"
    "  --encoding cp932|utf-8    出力の文字コード（既定: cp932）\n"
    "  --format text|markdown|pdf\n"
    "                            markdown では各本文の前に「#」の見出し行と空行を付けます（既定: text）\n"
    "  --append                  出力先の内容を残し、その後に追加します\n"
    "                            （指定しないときは、すべて書き出せた場合に限り出力先を置き換えます）\n"
    "  --help                    この説明を表示します\n"
    "  --version                 版を表示します\n"
    "\n"
    "PDF の指定（carnea-count と同じ組み方です）:\n"
    "  --grid 列x行              原稿用紙の 1 行の字数と 1 枚の行数、それぞれ 1～1000（既定: 20x20）\n"
    "  --kinsoku weak|strong     strong では小書きの仮名や長音符なども行頭に置きません（既定: weak）\n"
    "  --hang 0|1|2              行末にぶら下げる句読点・閉じ括弧の数（既定: 1）\n"
    "  --halfwidth one|pair      pair では半角の英数字 2 文字で 1 マスとします（既定: one）\n"
    "  --font 書体名             使う明朝の書体（既定: IPAMincho、IPAexMincho、Noto Serif CJK JP のうち\n"
    "                            入っているもの）\n"
    "\n"
    "テキストでは、壊れたバイトのある本文もそのまま書き出し、項目ごとに 1 行の警告を標準エラーに出します。\n"
    "PDF では、本文のファイルがない項目は空の本文とし、壊れたバイトは〓で示して項目ごとに 1 行の警告を出します。\n"
    "PDF は、すべて書き出せた場合に限り出力先を置き換えます。標準出力には書き出せません。\n"
    "出力先に、出力元の文書のファイル（目次、バックアップ、ロック、本文）は指定できません。\n"
    "\n"
    "終了コード: 0 成功、1 出力を中止した（理由を標準エラーに 1 行）、2 使い方の誤り\n"
    "\n"
    "Usage: carnea-export [--encoding cp932|utf-8] [--format text|markdown] [--append] OUTLINE TARGET\n"
    "       carnea-export --format pdf [--grid CxR] [--kinsoku weak|strong] [--hang 0|1|2] "
    "[--halfwidth one|pair] [--font FAMILY] OUTLINE TARGET\n"
    "Writes the sections of a Carnea document, in outline order, into one text file,\n"
    "each followed by CR LF; the sections are read from the outline file's folder.\n"
    "TARGET - is standard output.\n"
    "--format pdf writes them set vertically on manuscript paper instead: the PDF's\n"
    "text can be searched and copied (ruby, emphasis marks and page numbers are not\n"
    "part of it), and each heading is a bookmark to the sheet where its section starts.\n"
    "\n"
    "  --encoding cp932|utf-8    output encoding (default: cp932)\n"
    "  --format text|markdown|pdf\n"
    "                            markdown puts a '#' heading line and an empty line\n"
    "                            before each section (default: text)\n"
    "  --append                  keep the target's content and add after it; without it\n"
    "                            the target is replaced only when everything was written\n"
    "  --help                    show this help\n"
    "  --version                 show the version\n"
    "\n"
    "PDF options (laid out as carnea-count counts):\n"
    "  --grid CxR                cells per line and lines per sheet, each 1-1000 (default: 20x20)\n"
    "  --kinsoku weak|strong     strong also keeps small kana, long vowel marks and the\n"
    "                            like from starting a line (default: weak)\n"
    "  --hang 0|1|2              closing marks that may hang below a full line (default: 1)\n"
    "  --halfwidth one|pair      pair sets two half-width letters or digits in one cell\n"
    "                            (default: one)\n"
    "  --font FAMILY             the Mincho family to draw with (default: IPAMincho,\n"
    "                            IPAexMincho or Noto Serif CJK JP, whichever is installed)\n"
    "\n"
    "In text, a section with damaged bytes is written as it is, with one warning line\n"
    "on standard error. In a PDF, a section without a file is empty, and damaged bytes\n"
    "are drawn as a geta mark (〓) with one warning line per section; the target is\n"
    "replaced only when the whole PDF was written, never standard output.\n"
    "TARGET may not be a file of the document itself (outline, backup, lock or\n"
    "section file).\n"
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
  bool pdf = false;
  ManuscriptOptions manuscript;  // the PDF's paper and how it is filled
  QString family;                // the PDF's font; empty for the default
  QString outline;
  QString target;
};

// The command line, or the exit status when it ends the program here.
std::variant<Arguments, int> parse(const QStringList& args) {
  Arguments parsed;
  parsed.options.append = false;
  const std::variant<CommandLine, QString> split = splitCommandLine(
      args, {u"--append"}, {u"--encoding", u"--format", u"--grid", u"--kinsoku", u"--hang", u"--halfwidth", u"--font"});
  if (const QString* error = std::get_if<QString>(&split)) return usageError(*error);
  const CommandLine& line = std::get<CommandLine>(split);
  if (const std::optional<int> answered = answerHelpOrVersion(line, kProgram, kUsage)) return *answered;
  // The first option of each kind that only one of the formats takes.
  QString textOnly, pdfOnly;
  for (const auto& [name, value] : line.options) {
    const QString v = value.toLower();
    QString problem;
    if (takeManuscriptOption(name, value, parsed.manuscript, problem)) {
      if (!problem.isEmpty()) return usageError(problem);
      if (pdfOnly.isEmpty()) pdfOnly = name;
    } else if (name == u"--font") {
      if (value.trimmed().isEmpty()) return usageError(QStringLiteral("--font には書体名を指定してください。"));
      parsed.family = value;
      if (pdfOnly.isEmpty()) pdfOnly = name;
    } else if (name == u"--append") {
      parsed.options.append = true;
      if (textOnly.isEmpty()) textOnly = name;
    } else if (name == u"--encoding") {
      if (v == u"cp932")
        parsed.options.encoding = ExportOptions::Encoding::Cp932;
      else if (v == u"utf-8" || v == u"utf8")
        parsed.options.encoding = ExportOptions::Encoding::Utf8;
      else
        return usageError(QStringLiteral("--encoding は cp932 か utf-8 です（「%1」は使えません）。").arg(value));
      if (textOnly.isEmpty()) textOnly = name;
    } else {
      parsed.pdf = v == u"pdf";
      if (v == u"text")
        parsed.options.format = ExportOptions::Format::PlainText;
      else if (v == u"markdown")
        parsed.options.format = ExportOptions::Format::Markdown;
      else if (!parsed.pdf)
        return usageError(
            QStringLiteral("--format は text、markdown、pdf のどれかです（「%1」は使えません）。").arg(value));
    }
  }
  if (parsed.pdf && !textOnly.isEmpty())
    return usageError(QStringLiteral("%1 は PDF には使えません（テキスト出力の指定です）。").arg(textOnly));
  if (!parsed.pdf && !pdfOnly.isEmpty())
    return usageError(QStringLiteral("%1 は --format pdf のときだけ使えます。").arg(pdfOnly));
  const QStringList& positional = line.positional;
  if (positional.size() != 2)
    return usageError(positional.size() < 2 ? QStringLiteral("目次ファイルと出力先を指定してください。")
                                            : QStringLiteral("指定が多すぎます（目次ファイルと出力先の 2 つです）。"));
  parsed.outline = positional.at(0);
  parsed.target = positional.at(1);
  if (parsed.outline == u"-") return usageError(QStringLiteral("目次ファイルに標準入力は使えません。"));
  // A PDF is whole or nothing: it takes the target's place once written,
  // which a stream cannot give.
  if (parsed.pdf && parsed.target == u"-")
    return usageError(QStringLiteral("PDF は標準出力には書き出せません。出力先のファイルを指定してください。"));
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

// The export's own messages, which speak of the text export, for the PDF.
QString pdfWording(QString message) {
  return message.replace(QStringLiteral("テキスト出力"), QStringLiteral("PDF 出力"));
}

// The sections laid out on manuscript paper, read as carnea-count reads
// them: a section without a file is empty, damaged bytes are laid out as
// they were read (〓) with one warning each, any other failure stops.
int toPdf(const Arguments& args) {
  QStringList entries;
  const ExportResult read = ReadExportOutline(args.outline, entries);
  if (!read.ok()) return stopped(pdfWording(read.message()));
  // As the text export: no sections, nothing to write and the target untouched.
  if (entries.isEmpty()) return 0;
  const DocumentFolder folder = DocumentFolder::ofOutlineFile(args.outline);
  const QString nothingWritten = QStringLiteral("出力先には何も書き出していません。");
  if (const FileStatus refused = CheckExportTarget(args.target, entries, folder); !refused.ok())
    return stopped(QStringList{QStringLiteral("出力先のファイルに書き込めないため、PDF 出力を中止しました。"),
                               refused.failure == FileFailure::InvalidName ? refused.detail : refused.message(),
                               nothingWritten}
                       .join(u'\n'));

  ManuscriptLayout layout;
  layout.options = args.manuscript;
  QList<SectionReadFailure> failures;
  LayOutSectionFiles(entries, folder, layout, &failures);
  QStringList warnings;
  for (const SectionReadFailure& failure : std::as_const(failures)) {
    const QString line = QString::number(failure.entry + 1);
    const QString entry = QuotedEntryText(entries[failure.entry]);
    if (failure.status.failure != FileFailure::Damaged)
      return stopped(
          QStringList{QStringLiteral("PDF 出力を目次の %1 行目の項目「%2」で中止しました。").arg(line, entry),
                      failure.status.message(), nothingWritten}
              .join(u'\n'));
    warnings << QStringLiteral(
                    "警告: 目次の %1 行目の項目「%2」の本文のファイルは一部が壊れています（%3 バイト目から）。"
                    "読めないバイトは〓で示しました。")
                    .arg(line, entry, JapaneseNumber(failure.status.position + 1));
  }

  PdfOptions pdf;
  pdf.family = args.family;
  pdf.title = QFileInfo(args.outline).completeBaseName();
  pdf.headings = PdfHeadingsOf(entries);
  const FileStatus written = WriteManuscriptPdf(args.target, layout, pdf);
  if (!written.ok()) {
    const QString what = written.failure == FileFailure::InvalidName
                             ? QStringLiteral("書体がないため、PDF 出力を中止しました。")
                             : QStringLiteral("出力先のファイルに書き込めないため、PDF 出力を中止しました。");
    return stopped(QStringList{what, written.message(), nothingWritten}.join(u'\n'));
  }
  for (const QString& warning : std::as_const(warnings)) printLine(kProgram, warning);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("carnea-export"));
  QCoreApplication::setApplicationVersion(QStringLiteral(CARNEA_DISPLAY_VERSION));

  const auto parsed = parse(QCoreApplication::arguments().mid(1));
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const Arguments& args = std::get<Arguments>(parsed);

  if (args.pdf) return toPdf(args);
  if (args.target == u"-") return toStandardOutput(args);
  const ExportResult result = ExportSections(args.outline, args.target, args.options);
  return result.ok() ? finished(result) : stopped(result.message());
}
