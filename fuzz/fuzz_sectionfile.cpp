// The section file reader against damaged files, and the writer's byte
// builder against the same bytes as an older record.

#include "cp932.h"
#include "documentfolder.h"
#include "fuzzcheck.h"
#include "sectionfile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QString kEntry = QStringLiteral("第一章");

// One folder per process, so that parallel fuzzing jobs never share a file.
const DocumentFolder& folder() {
  static const DocumentFolder where = [] {
    DocumentFolder d;
    d.folder = QDir::tempPath() + QStringLiteral("/carnea-fuzz-sectionfile-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(d.folder);
    std::atexit([] { QDir(folder().folder).removeRecursively(); });
    return d;
  }();
  return where;
}

void putFile(const QByteArray& bytes) {
  QFile file(folder().filePath(kEntry));
  FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  FUZZ_CHECK(file.write(bytes) == bytes.size());
}

unsigned recordCount(const QByteArray& bytes) {
  return uint8_t(bytes[0]) | (unsigned(uint8_t(bytes[1])) << 8);
}

// What the reader must deliver, worked out from the file layout alone.
struct Expected {
  QString text;
  bool damaged = false;
};

Expected expectedRead(const QByteArray& bytes) {
  if (bytes.isEmpty()) return {};
  if (bytes.size() == 1) return {QString(), true};
  const qsizetype count = recordCount(bytes);
  const qsizetype present = std::min(count, bytes.size() - 2);
  const Cp932Decoded decoded = Cp932::decode(QByteArrayView(bytes).sliced(2, present));
  return {decoded.text, decoded.damaged() || present < count};
}

// A record built on top of oldBytes: the count, the text, then whatever of
// the old file lies behind it, and the file never shrinks.
void checkBuilt(const QString& text, const QByteArray& oldBytes) {
  QByteArray out;
  const FileStatus status = BuildSectionBytes(kEntry, text, oldBytes, out);
  const Cp932Encoded encoded = Cp932::encode(text);
  if (!encoded.ok()) {
    FUZZ_CHECK(status.failure == FileFailure::Unrepresentable);
    return;
  }
  if (encoded.bytes.size() > kMaxSectionBytes) {
    FUZZ_CHECK(status.failure == FileFailure::TooLong);
    return;
  }
  FUZZ_CHECK(status.ok());
  const qsizetype recordEnd = 2 + encoded.bytes.size();
  FUZZ_CHECK(out.size() == std::max(recordEnd, oldBytes.size()));
  FUZZ_CHECK(recordCount(out) == unsigned(encoded.bytes.size()));
  FUZZ_CHECK(out.mid(2, encoded.bytes.size()) == encoded.bytes);
  FUZZ_CHECK(out.mid(recordEnd) == oldBytes.mid(recordEnd));

  // And the reader takes back exactly the text that was stored, damaged
  // bytes and all (a text read from a file is its bytes again).
  putFile(out);
  SectionRecord record;
  const FileStatus reread = ReadSectionFile(kEntry, record, folder());
  FUZZ_CHECK(reread.ok() == !Cp932::hasDamagedBytes(text));
  FUZZ_CHECK(record.text == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  putFile(bytes);

  SectionRecord record;
  record.text = QStringLiteral("前の本文");
  const FileStatus status = ReadSectionFile(kEntry, record, folder());
  const Expected expected = expectedRead(bytes);
  FUZZ_CHECK(status.ok() || status.failure == FileFailure::Damaged);
  FUZZ_CHECK((status.failure == FileFailure::Damaged) == expected.damaged);
  FUZZ_CHECK(record.text == expected.text);
  if (!status.ok()) FUZZ_CHECK(!status.message().isEmpty());

  // A whole record, read and written back unchanged over its own file, gives
  // the very file again, damaged bytes and all.
  if (bytes.size() >= 2 && recordCount(bytes) <= unsigned(bytes.size() - 2)) {
    QByteArray out;
    FUZZ_CHECK(BuildSectionBytes(kEntry, record.text, bytes, out).ok());
    FUZZ_CHECK(out == bytes);
    checkBuilt(record.text, bytes);
  }
  // Arbitrary text over the same bytes as the older, longer record.
  checkBuilt(QString::fromUtf8(bytes), bytes);
  return 0;
}
