// Storage figures: a full 65,535-byte Japanese section, a 32,767-entry
// outline, and the code page 932 converter. Files lie in a temporary folder,
// in the page cache after the first run: in memory (/dev/shm) for the
// program's own cost, and on the disk of the build folder, where the flush
// and the file system's work on replacing a file show.

#include "benchdata.h"
#include "cp932.h"
#include "outlinefile.h"
#include "outlinelist.h"
#include "sectionfile.h"
#include "sectionname.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using bench::Place;

QTemporaryDir& folder(Place place = Place::Memory) {
  static QTemporaryDir memory(bench::placeTemplate(Place::Memory, "bench"));
  static QTemporaryDir disk(bench::placeTemplate(Place::Disk, "bench"));
  return place == Place::Memory ? memory : disk;
}

DocumentFolder doc(Place place = Place::Memory) {
  return {folder(place).path(), QStringLiteral("bench.cne")};
}

const QString& japaneseSection() {
  return bench::fullSection();
}

QStringList outlineEntries() {
  return bench::outlineEntries(OutlineList::kMaxEntries);
}

void section_read_65535B(benchmark::State& state) {
  WriteSectionFile(QStringLiteral("章"), japaneseSection(), doc());
  SectionRecord record;
  for (auto _ : state) {
    ReadSectionFile(QStringLiteral("章"), record, doc());
    benchmark::DoNotOptimize(record.text.data());
  }
  if (record.text != japaneseSection()) state.SkipWithError("read back a different text");
}

template <Place place>
void section_write(benchmark::State& state) {
  const QString text = japaneseSection();
  for (auto _ : state)
    if (!WriteSectionFile(QStringLiteral("章w"), text, doc(place)).ok()) state.SkipWithError("write failed");
}

// replaceFileAtomically's steps without the flush: what stands there looked
// at, a temporary file of the same folder written, given the old file's
// mode, closed and renamed over the file.
bool replaceWithoutFlush(const QString& path, const QByteArray& bytes) {
  const QByteArray target = QFile::encodeName(path);
  struct stat old;
  const bool exists = ::stat(target.constData(), &old) == 0;
  if (exists && ::access(target.constData(), W_OK) != 0) return false;
  QByteArray temp = QFile::encodeName(QFileInfo(path).absolutePath()) + "/.carnea-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  return fd >= 0 && ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size() &&
         ::fchmod(fd, exists ? old.st_mode & 07777 : 0644) == 0 && ::close(fd) == 0 &&
         ::rename(temp.constData(), target.constData()) == 0;
}

// The section writer's steps, one by one, except the flush: the name
// checked, the record built, the old file's length looked at, and the file
// replaced. The difference to section_write is the flush.
template <Place place>
void section_write_without_flush(benchmark::State& state) {
  const QString text = japaneseSection();
  const QString name = QStringLiteral("章n");
  const QString path = doc(place).filePath(name);
  for (auto _ : state) {
    if (!isValidSectionName(name, doc(place).outlineFileName)) return state.SkipWithError("refused name");
    QByteArray bytes;
    BuildSectionBytes(name, text, {}, bytes);
    if (QFileInfo(path).size() > bytes.size()) return state.SkipWithError("the old record is longer");
    if (!replaceWithoutFlush(path, bytes)) return state.SkipWithError("write failed");
  }
}

void section_bytes_65535B_in_memory(benchmark::State& state) {
  const QString text = japaneseSection();
  const QByteArray old;
  QByteArray bytes;
  for (auto _ : state) {
    BuildSectionBytes(QStringLiteral("章"), text, old, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
}

void outline_read_32767(benchmark::State& state) {
  const QString path = folder().filePath(QStringLiteral("read.cne"));
  WriteOutlineFile(path, MemoryOutline(outlineEntries()));
  for (auto _ : state) {
    MemoryOutline outline;
    ReadOutlineFile(path, outline);
    if (outline.count() != OutlineList::kMaxEntries) state.SkipWithError("wrong entry count");
  }
}

template <Place place>
void outline_write(benchmark::State& state) {
  const MemoryOutline outline(outlineEntries());
  const QString path = folder(place).filePath(QStringLiteral("write.cne"));
  for (auto _ : state)
    if (!WriteOutlineFile(path, outline).ok()) state.SkipWithError("write failed");
}

template <Place place>
void outline_write_without_flush(benchmark::State& state) {
  const MemoryOutline outline(outlineEntries());
  const QString path = folder(place).filePath(QStringLiteral("write2.cne"));
  for (auto _ : state) {
    QByteArray bytes;
    EncodeOutline(outline, bytes);
    if (!replaceWithoutFlush(path, bytes)) return state.SkipWithError("write failed");
  }
}

template <bool japanese>
void decode(benchmark::State& state) {
  const QByteArray bytes = Cp932::encode(japanese ? japaneseSection() : QString(65535, u'a')).bytes;
  for (auto _ : state) {
    const Cp932Decoded decoded = Cp932::decode(bytes);
    benchmark::DoNotOptimize(decoded.text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

template <bool japanese>
void encode(benchmark::State& state) {
  const QString text = japanese ? japaneseSection() : QString(65535, u'a');
  const qsizetype size = Cp932::encode(text).bytes.size();
  for (auto _ : state) {
    const Cp932Encoded encoded = Cp932::encode(text);
    benchmark::DoNotOptimize(encoded.bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(size);
}

}  // namespace

BENCHMARK(section_read_65535B);
BENCHMARK(section_write<Place::Memory>)->Name("section_write_65535B");
BENCHMARK(section_write_without_flush<Place::Memory>)->Name("section_write_65535B_without_flush");
BENCHMARK(section_write<Place::Disk>)->Name("section_write_65535B_disk");
BENCHMARK(section_write_without_flush<Place::Disk>)->Name("section_write_65535B_disk_without_flush");
BENCHMARK(section_bytes_65535B_in_memory);
BENCHMARK(outline_read_32767)->Unit(benchmark::kMillisecond);
BENCHMARK(outline_write<Place::Memory>)->Name("outline_write_32767");
BENCHMARK(outline_write_without_flush<Place::Memory>)->Name("outline_write_32767_without_flush");
BENCHMARK(outline_write<Place::Disk>)->Name("outline_write_32767_disk");
BENCHMARK(outline_write_without_flush<Place::Disk>)->Name("outline_write_32767_disk_without_flush");
BENCHMARK(decode<true>)->Name("cp932_decode_japanese");
BENCHMARK(encode<true>)->Name("cp932_encode_japanese");
BENCHMARK(decode<false>)->Name("cp932_decode_ascii");
BENCHMARK(encode<false>)->Name("cp932_encode_ascii");
