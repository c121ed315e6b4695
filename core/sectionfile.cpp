#include "sectionfile.h"

#include "cp932.h"
#include "fileio.h"
#include "sectionname.h"

#include <algorithm>

namespace {

FileStatus checkName(const QString& entryText, const DocumentFolder& where) {
  const SectionNameCheck check = checkSectionName(entryText, where.outlineFileName);
  if (check.ok()) return FileStatus::success();
  return FileStatus::fail(FileFailure::InvalidName, entryText, check.message());
}

// File failures name the section by its entry text, which is what the user knows.
FileStatus named(FileStatus status, const QString& entryText) {
  if (!status.ok()) status.name = entryText;
  return status;
}

FileStatus writeRecord(const QString& entryText, const QString& text, const DocumentFolder& where, bool keepTail) {
  const QString path = where.filePath(entryText);
  QByteArray bytes;
  FileStatus built = BuildSectionBytes(entryText, text, {}, bytes);
  if (!built.ok()) return built;
  // The old file is read only when it reaches behind the new record, which is
  // rare: most writes replace a text with a longer or equal one. Neither the
  // size nor the read follows a link: the bytes behind a record are the
  // section's own, and a link at its name is replaced by a plain file that
  // holds just the record, never filled with what the link led to. The whole
  // file is read, since every byte behind the record must stay.
  if (keepTail && plainFileSize(path) > bytes.size()) {
    QByteArray old;
    const FileStatus read = readPlainFile(path, -1, old, Links::Refuse);
    if (!read.ok() && read.failure != FileFailure::Missing) return named(read, entryText);
    if (!(built = BuildSectionBytes(entryText, text, old, bytes)).ok()) return built;
  }
  return named(replaceFileAtomically(path, bytes), entryText);
}

}  // namespace

qsizetype SectionTextBytes(QStringView text) {
  const Cp932Encoded encoded = Cp932::encode(text);
  if (encoded.ok()) return encoded.bytes.size();
  // Not every character has a code: the encodable runs between them are
  // counted by the encoder, each character without a code as two bytes.
  qsizetype bytes = 0;
  qsizetype from = 0;
  while (from < text.size()) {
    const Cp932Encoded part = Cp932::encode(text.sliced(from));
    if (part.ok()) return bytes + part.bytes.size();
    const qsizetype bad = from + part.badIndex;
    bytes += Cp932::encode(text.sliced(from, bad - from)).bytes.size() + 2;
    from = bad + std::max<qsizetype>(unsavableLengthAt(text, bad), 1);
  }
  return bytes;
}

FileStatus BuildSectionBytes(const QString& entryText, const QString& text, const QByteArray& oldBytes,
                             QByteArray& out) {
  Cp932Encoded encoded = Cp932::encode(text, 2);
  // The encoder stops at the first character without a code; the rest of the
  // text is looked through only then, so that the user can replace them all
  // at once instead of learning of them one save at a time.
  if (!encoded.ok()) return FileStatus::unsavableIn(entryText, text, encoded.badIndex);
  const qsizetype recordSize = encoded.bytes.size();
  const qsizetype n = recordSize - 2;
  if (n > kMaxSectionBytes) {
    FileStatus status = FileStatus::fail(FileFailure::TooLong, entryText);
    status.amount = n;
    return status;
  }
  out = std::move(encoded.bytes);
  out[0] = static_cast<char>(n & 0xFF);
  out[1] = static_cast<char>((n >> 8) & 0xFF);
  if (oldBytes.size() > recordSize) out.append(oldBytes.constData() + recordSize, oldBytes.size() - recordSize);
  return FileStatus::success();
}

FileStatus ReadSectionFile(const QString& entryText, SectionRecord& record, const DocumentFolder& where) {
  record.text.clear();
  if (FileStatus s = checkName(entryText, where); !s.ok()) return s;

  // A section is a file of the document folder itself: a symbolic link could
  // lead anywhere on the machine, so it is not followed. Only the record is
  // read; whatever lies behind it is never looked at.
  QByteArray bytes;
  const FileStatus read = readPlainFile(where.filePath(entryText), 2 + kMaxSectionBytes, bytes, Links::Refuse);
  if (!read.ok()) return named(read, entryText);
  return DecodeSectionBytes(entryText, bytes, record);
}

FileStatus DecodeSectionBytes(const QString& entryText, QByteArrayView bytes, SectionRecord& record) {
  record.text.clear();
  if (bytes.isEmpty()) return FileStatus::success();
  if (bytes.size() == 1) {
    FileStatus status = FileStatus::fail(FileFailure::Damaged, entryText);
    status.position = 0;
    return status;
  }

  const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = b[0] | (b[1] << 8);
  const qsizetype present = qMin(n, bytes.size() - 2);
  const Cp932Decoded decoded = Cp932::decode(QByteArrayView(bytes.constData() + 2, present));
  record.text = decoded.text;
  if (present < n) {
    // The count promises more bytes than the file holds.
    FileStatus status = FileStatus::fail(FileFailure::Damaged, entryText);
    status.position = decoded.damaged() ? 2 + decoded.firstInvalidByte : 2 + present;
    return status;
  }
  if (decoded.damaged()) {
    FileStatus status = FileStatus::fail(FileFailure::Damaged, entryText);
    status.position = 2 + decoded.firstInvalidByte;
    return status;
  }
  return FileStatus::success();
}

FileStatus WriteSectionFile(const QString& entryText, const QString& text, const DocumentFolder& where) {
  if (FileStatus s = checkName(entryText, where); !s.ok()) return s;
  return writeRecord(entryText, text, where, true);
}

FileStatus CreateSectionFile(const QString& entryText, const DocumentFolder& where) {
  if (FileStatus s = checkName(entryText, where); !s.ok()) return s;
  return named(createFileIfMissing(where.filePath(entryText)), entryText);
}

FileStatus CopySectionFile(const QString& sourceEntryText, const QString& targetEntryText, bool emptyTargetFirst,
                           const DocumentFolder& where) {
  if (FileStatus s = checkName(sourceEntryText, where); !s.ok()) return s;
  if (FileStatus s = checkName(targetEntryText, where); !s.ok()) return s;
  SectionRecord record;
  // A damaged source is copied all the same: the decoder keeps each damaged
  // byte in the text, and the encoder writes it back as that very byte.
  if (FileStatus s = ReadSectionFile(sourceEntryText, record, where); !s.ok() && s.failure != FileFailure::Damaged)
    return s;
  return writeRecord(targetEntryText, record.text, where, !emptyTargetFirst);
}

FileStatus DeleteSectionFile(const QString& entryText, const DocumentFolder& where) {
  if (FileStatus s = checkName(entryText, where); !s.ok()) return s;
  return named(deleteExactlyOneFile(where.filePath(entryText)), entryText);
}

FileStatus ReadSectionFileBytes(const QString& entryText, QByteArray& bytes, const DocumentFolder& where) {
  bytes.clear();
  if (FileStatus s = checkName(entryText, where); !s.ok()) return s;
  return named(readPlainFile(where.filePath(entryText), kMaxSectionFileBytes, bytes, Links::Refuse), entryText);
}

FileStatus WriteSectionFileBytes(const QString& entryText, QByteArrayView bytes, const DocumentFolder& where,
                                 const WholeFileWriter& write) {
  if (FileStatus s = checkName(entryText, where); !s.ok()) return s;
  const QString path = where.filePath(entryText);
  return named(write ? write(path, bytes) : replaceFileAtomically(path, bytes), entryText);
}
