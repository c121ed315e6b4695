#pragma once

#include "plaintextwriter.h"

// The Markdown export: the plain-text export with a heading before each
// section, (level + 1) '#', a space and the entry name, then an empty line.
class MarkdownWriter : public PlainTextWriter {
public:
  using PlainTextWriter::PlainTextWriter;

  FileStatus section(const QString& entryText, const QString& text, QByteArray& out) override;
};
