// Storage figures: a full 65,535-byte Japanese section, a 32,767-entry
// outline, and the code page 932 converter. Files lie in a temporary folder,
// in the page cache after the first run: in memory (/dev/shm) for the
// program's own cost, and on the disk of the build folder, where the flush
// and the file system's work on replacing a file show.

#include "cp932.h"
#include "outlinefile.h"
#include "outlinelist.h"
#include "sectionfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

enum Place { InMemory, OnDisk };

QTemporaryDir& folder(Place place = InMemory) {
  static QTemporaryDir memory(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/carnea-bench-XXXXXX")
                                                                         : QString());
  static QTemporaryDir disk(QStringLiteral(CARNEA_BENCH_DISK_FOLDER "/carnea-bench-XXXXXX"));
  return place == InMemory ? memory : disk;
}

DocumentFolder doc(Place place = InMemory) { return {folder(place).path(), QStringLiteral("bench.cne")}; }

// Japanese prose of exactly 65,535 bytes: kana and kanji (two bytes each),
// ASCII digits and a CR LF now and then.
QString japaneseSection() {
  static const QString text = [] {
    const QString phrase = QStringLiteral("本研究では、日本語の長い文書を章ごとに書き進める方法を検討する。");
    QString t;
    while (Cp932::encode(t).bytes.size() < 65535 - 200) t += phrase + QStringLiteral("2026\r\n");
    while (Cp932::encode(t).bytes.size() < 65535 - 1) t += u'あ';
    if (Cp932::encode(t).bytes.size() < 65535) t += u'a';
    return t;
  }();
  return text;
}

QStringList outlineEntries() {
  static const QStringList entries = [] {
    QStringList list;
    for (int i = 0; i < OutlineList::kMaxEntries; ++i)
      list << QString(i % 3, QChar(u'\u2026')) + QStringLiteral("第%1節 研究の方法と結果").arg(i);
    return list;
  }();
  return entries;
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

// The same bytes written into a temporary file and renamed over the section,
// without the flush to disk: the difference to section_write is the flush.
template <Place place>
void section_write_without_flush(benchmark::State& state) {
  const QString text = japaneseSection();
  const QString path = doc(place).filePath(QStringLiteral("章n"));
  const QString temp = path + QStringLiteral(".tmp");
  for (auto _ : state) {
    QByteArray old, bytes;
    QFile in(path);
    if (in.open(QIODevice::ReadOnly)) old = in.readAll();
    in.close();
    BuildSectionBytes(QStringLiteral("章n"), text, old, bytes);
    QFile out(temp);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(bytes);
    out.close();
    ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData());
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
    QFile out(path);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(bytes);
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
BENCHMARK(section_write<InMemory>)->Name("section_write_65535B");
BENCHMARK(section_write_without_flush<InMemory>)->Name("section_write_65535B_without_flush");
BENCHMARK(section_write<OnDisk>)->Name("section_write_65535B_disk");
BENCHMARK(section_write_without_flush<OnDisk>)->Name("section_write_65535B_disk_without_flush");
BENCHMARK(section_bytes_65535B_in_memory);
BENCHMARK(outline_read_32767)->Unit(benchmark::kMillisecond);
BENCHMARK(outline_write<InMemory>)->Name("outline_write_32767");
BENCHMARK(outline_write_without_flush<InMemory>)->Name("outline_write_32767_without_flush");
BENCHMARK(outline_write<OnDisk>)->Name("outline_write_32767_disk");
BENCHMARK(outline_write_without_flush<OnDisk>)->Name("outline_write_32767_disk_without_flush");
BENCHMARK(decode<true>)->Name("cp932_decode_japanese");
BENCHMARK(encode<true>)->Name("cp932_encode_japanese");
BENCHMARK(decode<false>)->Name("cp932_decode_ascii");
BENCHMARK(encode<false>)->Name("cp932_encode_ascii");
