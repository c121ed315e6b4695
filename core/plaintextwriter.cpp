#include "plaintextwriter.h"

#include "cp932.h"

FileStatus PlainTextWriter::section(const QString& entryText, const QString& text, QByteArray& out) {
  return encode({}, entryText, text, out);
}

FileStatus PlainTextWriter::encode(QStringView heading, const QString& entryText, QStringView text,
                                   QByteArray& out) const {
  // One string and one encoding for the whole section: the export of a large
  // document is mostly this.
  QString chunk;
  chunk.reserve(heading.size() + text.size() + 2);
  chunk.append(heading).append(text).append(u"\r\n");
  if (encoding_ == ExportOptions::Encoding::Utf8) {
    out = Cp932::asPlainText(chunk).toUtf8();
    return FileStatus::success();
  }
  Cp932Encoded encoded = Cp932::encode(chunk);
  if (!encoded.ok()) {
    // Only the text can hold such a character: code page 932 holds every
    // entry text that names a section file.
    FileStatus status = FileStatus::fail(FileFailure::Unrepresentable, entryText);
    status.position = encoded.badIndex - heading.size();
    status.character = encoded.badCharacter;
    return status;
  }
  out = std::move(encoded.bytes);
  return FileStatus::success();
}
