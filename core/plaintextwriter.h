#pragma once

#include "exportwriter.h"

#include <QStringView>

// The plain-text export: each section as the writer wrote it, followed by CR
// LF, in code page 932 or UTF-8.
class PlainTextWriter : public ExportWriter {
public:
  explicit PlainTextWriter(ExportOptions::Encoding encoding) : encoding_(encoding) {}

  FileStatus section(const QString& entryText, const QString& text, QByteArray& out) override;

protected:
  // heading, text and CR LF in the writer's encoding. In code page 932 the
  // damaged bytes of a section go out as they were read; in UTF-8 each
  // becomes U+FFFD, and the selectors that remember duplicate codes, which
  // mean nothing to another program, are left out.
  FileStatus encode(QStringView heading, const QString& entryText, QStringView text, QByteArray& out) const;

private:
  const ExportOptions::Encoding encoding_;
};
