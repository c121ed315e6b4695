/*
 * Picks the writer for the chosen format and passes it the encoding.
 */
#include "exportwriter.h"

#include "markdownwriter.h"
#include "plaintextwriter.h"

std::unique_ptr<ExportWriter> MakeExportWriter(const ExportOptions& options) {
  switch (options.format) {
  case ExportOptions::Format::Markdown:
    return std::make_unique<MarkdownWriter>(options.encoding);
  case ExportOptions::Format::PlainText:
    break;
  }
  // Plain text also covers any format value the switch does not list.
  return std::make_unique<PlainTextWriter>(options.encoding);
}
