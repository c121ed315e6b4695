#pragma once

// The formats of the export, one writer each. A writer turns the sections of
// a document into the bytes of its format; the export reads the sections and
// passes the bytes on. A new format is a new writer, one value of
// ExportOptions::Format and one line in MakeExportWriter.

#include "filestatus.h"

#include <QByteArray>
#include <QString>

#include <memory>

// How the sections are written out.
struct ExportOptions {
  enum class Encoding { Cp932, Utf8 } encoding = Encoding::Cp932;
  enum class Format {
    PlainText,  // each section followed by CR LF
    Markdown,   // as PlainText, each section under (level + 1) '#', a space and the entry name, then an empty line
  } format = Format::PlainText;
  // true: what the target held stays and the sections follow it; what was
  // written before a stop stays too. false: the target is replaced as a whole,
  // and only when every section could be written.
  bool append = true;
};

// The bytes of one export in one format. The export asks begin once, then
// section for each entry in outline order, then end once when every section
// was written; a document without sections gets no bytes at all. Called per
// section, never per character: the export of a large document must stay
// fast.
class ExportWriter {
public:
  virtual ~ExportWriter() = default;

  // What comes before the first section.
  virtual QByteArray begin() { return {}; }
  // The bytes of one section into out: entryText is the outline line, which
  // names a section file (so code page 932 holds it), text the section as
  // read, damaged bytes kept. Fails (Unrepresentable, named by entryText,
  // position an index in text) on a character the format cannot hold; out
  // is then not looked at.
  virtual FileStatus section(const QString& entryText, const QString& text, QByteArray& out) = 0;
  // What comes after the last section.
  virtual QByteArray end() { return {}; }
};

// The writer of options.format in options.encoding.
std::unique_ptr<ExportWriter> MakeExportWriter(const ExportOptions& options);
