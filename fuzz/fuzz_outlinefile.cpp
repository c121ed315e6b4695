// The outline file parser against damaged files, and the encoder's round trip.

#include "cp932.h"
#include "fuzzcheck.h"
#include "outlinefile.h"
#include "outlinelist.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

// The lines as byte ranges, split by the documented line ends. Splitting
// before decoding is the reference: a damaged byte must never swallow a line
// end and merge two entries.
QList<QByteArrayView> splitLines(QByteArrayView bytes) {
  QList<QByteArrayView> lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines.append(bytes.sliced(start, i - start));
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines.append(bytes.sliced(start));
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QStringList entries;
  const FileStatus status = ParseOutlineBytes(bytes, entries);

  const QList<QByteArrayView> lines = splitLines(bytes);
  const qsizetype kept = std::min<qsizetype>(lines.size(), OutlineList::kMaxEntries);
  FUZZ_CHECK(entries.size() == kept);
  bool damaged = false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const Cp932Decoded decoded = Cp932::decode(lines[i], Cp932::Duplicates::Unify);
    damaged = damaged || decoded.damaged();
    if (i < kept) FUZZ_CHECK(entries[i] == decoded.text);
  }
  if (lines.size() > OutlineList::kMaxEntries) {
    FUZZ_CHECK(status.failure == FileFailure::TooManyEntries);
  } else if (damaged) {
    FUZZ_CHECK(status.failure == FileFailure::Damaged);
    FUZZ_CHECK(status.position >= 0 && status.position < bytes.size());
  } else {
    FUZZ_CHECK(status.ok());
  }
  if (!status.ok()) FUZZ_CHECK(!status.message().isEmpty());

  // Saving what was read and reading it again must give the same outline.
  const MemoryOutline outline(entries);
  QByteArray encoded;
  const FileStatus saved = EncodeOutline(outline, encoded);
  if (!saved.ok()) {
    FUZZ_CHECK(saved.failure == FileFailure::Unrepresentable);
    bool anyUnrepresentable = false;
    for (const QString& entry : entries) anyUnrepresentable = anyUnrepresentable || !Cp932::encode(entry).ok();
    FUZZ_CHECK(anyUnrepresentable);
    return 0;
  }
  FUZZ_CHECK(entries.isEmpty() == encoded.isEmpty());
  FUZZ_CHECK(encoded.isEmpty() || encoded.endsWith("\r\n"));
  FUZZ_CHECK(encoded.count("\r\n") == entries.size());
  // Damaged bytes are written back as they were, so the outline reads as
  // damaged again, and the same.
  QStringList again;
  const FileStatus reread = ParseOutlineBytes(encoded, again);
  FUZZ_CHECK(reread.ok() == !damaged || lines.size() > OutlineList::kMaxEntries);
  FUZZ_CHECK(again == entries);
  return 0;
}
