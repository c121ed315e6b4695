// Real texts written and saved on Windows (tests/data/corpus, see its
// README.md): whatever they hold, the program reads and writes them back byte
// for byte.

#include "cp932.h"
#include "sectionfile.h"
#include "testsupport.h"
#include "unxz.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

const QString kCorpus = QStringLiteral(CARNEA_TEST_DATA "/corpus");

struct Source {
  qsizetype bytes = -1;
  QByteArray sha256;  // hex
};

// SOURCES.tsv: file, repository, path, bytes, sha256, commit, features.
QMap<QString, Source> sources() {
  QMap<QString, Source> listed;
  QFile file(kCorpus + QStringLiteral("/SOURCES.tsv"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  while (!file.atEnd()) {
    const QByteArray line = file.readLine().trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QList<QByteArray> f = line.split('\t');
    EXPECT_GE(f.size(), 5) << line.toStdString();
    if (f.size() >= 5) listed.insert(QString::fromUtf8(f[0]), {f[3].toLongLong(), f[4].toLower()});
  }
  return listed;
}

// Every text of the corpus, unpacked once for all tests.
const QMap<QString, QByteArray>& corpus() {
  static const QMap<QString, QByteArray> texts = [] {
    QMap<QString, QByteArray> unpacked;
    for (const QString& name : QDir(kCorpus).entryList({QStringLiteral("*.xz")}, QDir::Files)) {
      unpacked.insert(name, unxz(readFileBytes(kCorpus + u'/' + name)));
      EXPECT_FALSE(unpacked.value(name).isEmpty()) << name.toStdString();
    }
    return unpacked;
  }();
  return texts;
}

bool isLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The text cut into sections as a writer would have made them: each as many
// whole lines (up to a CR LF, a lone CR or a lone LF) as fit into a record.
// A line longer than a record is cut between characters.
QList<QByteArrayView> sections(QByteArrayView text) {
  QList<QByteArrayView> pieces;
  qsizetype start = 0;
  while (start < text.size()) {
    const qsizetype limit = std::min(text.size(), start + kMaxSectionBytes);
    qsizetype cut = limit;
    if (limit < text.size()) {
      cut = -1;
      for (qsizetype i = limit; i > start && cut < 0; --i)
        if (text[i - 1] == '\n' || (text[i - 1] == '\r' && text[i] != '\n')) cut = i;
      if (cut < 0) {
        cut = start;
        for (qsizetype step = 1; cut + step <= limit; cut += step)
          step = isLeadByte(static_cast<unsigned char>(text[cut])) && cut + 1 < text.size() &&
                         static_cast<unsigned char>(text[cut + 1]) >= 0x40
                     ? 2
                     : 1;
      }
    }
    pieces << text.sliced(start, cut - start);
    start = cut;
  }
  return pieces;
}

// A broken or partly copied fixture would make every other test here prove
// nothing.
TEST(Corpus, FixtureMatchesItsSources) {
  const QMap<QString, Source> listed = sources();
  EXPECT_EQ(listed.size(), 38);
  EXPECT_EQ(corpus().keys(), listed.keys());
  for (auto it = corpus().cbegin(); it != corpus().cend(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    const Source source = listed.value(it.key());
    EXPECT_EQ(it.value().size(), source.bytes);
    EXPECT_EQ(QCryptographicHash::hash(it.value(), QCryptographicHash::Sha256).toHex(), source.sha256);
  }
}

// Decoding never loses a byte: the one damaged file and the file full of
// duplicate codes come back as they were, like every other.
TEST(Corpus, EveryFileDecodesAndEncodesByteForByte) {
  QStringList damaged;
  QMap<QString, int> duplicateCodes;
  for (auto it = corpus().cbegin(); it != corpus().cend(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    const Cp932Decoded decoded = Cp932::decode(it.value());
    if (decoded.damaged()) damaged << it.key();
    for (qsizetype i = 0; i < decoded.text.size(); ++i)
      if (Cp932::isDuplicateSelectorAt(decoded.text, i)) ++duplicateCodes[it.key()];
    const Cp932Encoded encoded = Cp932::encode(decoded.text);
    ASSERT_TRUE(encoded.ok()) << encoded.badIndex;
    ASSERT_TRUE(encoded.bytes == it.value());  // no dump of megabytes on failure
  }
  EXPECT_EQ(damaged, QStringList{"aozora-1872_ruby.txt.xz"});
  const QByteArray text = corpus().value("aozora-1872_ruby.txt.xz");
  const Cp932Decoded decoded = Cp932::decode(text);
  EXPECT_EQ(decoded.invalidCount, 2);
  EXPECT_EQ(toHex(text.mid(decoded.firstInvalidByte, 2)), "EB 81");
  EXPECT_EQ(duplicateCodes.value("chardet-CP932-www2.chuo-u.ac.jp-suishin.xml.xz"), 9);
}

// Each text, cut into sections, goes into a section file and through the
// program's own reader and writer: the written file is the original record.
TEST(Corpus, EverySectionSurvivesReadAndWrite) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  DocumentFolder doc;
  doc.folder = root.path();
  int count = 0, fullRecords = 0, damaged = 0;
  for (auto it = corpus().cbegin(); it != corpus().cend(); ++it) {
    for (const QByteArrayView section : sections(it.value())) {
      SCOPED_TRACE(it.key().toStdString() + " section " + std::to_string(count));
      ASSERT_LE(section.size(), kMaxSectionBytes);
      QByteArray record;
      record.append(char(section.size() & 0xFF)).append(char(section.size() >> 8)).append(section);
      writeFileBytes(doc.filePath(QStringLiteral("原本")), record);

      SectionRecord read;
      const FileStatus status = ReadSectionFile(QStringLiteral("原本"), read, doc);
      const bool hasDamagedBytes = Cp932::decode(section).damaged();
      EXPECT_EQ(status.failure, hasDamagedBytes ? FileFailure::Damaged : FileFailure::None);
      damaged += hasDamagedBytes;

      QFile::remove(doc.filePath(QStringLiteral("写し")));
      ASSERT_TRUE(WriteSectionFile(QStringLiteral("写し"), read.text, doc).ok());
      ASSERT_TRUE(readFileBytes(doc.filePath(QStringLiteral("写し"))) == record);
      fullRecords += section.size() == kMaxSectionBytes;
      ++count;
    }
  }
  EXPECT_EQ(damaged, 1);
  EXPECT_GE(fullRecords, 1);  // a record whose count is FF FF
  EXPECT_GT(count, 38);
}

}  // namespace
