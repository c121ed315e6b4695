/*
 * Prefixes each section with a Markdown heading: an entry of level 1 named Intro gets "## Intro"
 * and an empty line before encode.
 */
#include "markdownwriter.h"

#include "entrytext.h"

FileStatus MarkdownWriter::section(const QString& entryText, const QString& text, QByteArray& out) {
  const EntryTextParts parts = ParseEntryText(entryText);
  QString heading;
  heading.reserve(parts.level + 1 + 1 + parts.name.size() + 4);
  heading.append(QString(parts.level + 1, u'#')).append(u' ').append(parts.name).append(u"\r\n\r\n");
  return encode(heading, entryText, text, out);
}
