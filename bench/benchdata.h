#pragma once

// The documents the figures are measured on, shared by the benchmarks.

#include "cp932.h"
#include "entrytext.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace bench {

// The outline sizes whose growth is stated: small, middling and the largest
// an outline may hold.
inline constexpr int kSizes[] = {1024, 8192, 32767};

// Where a document lies: in memory (tmpfs, /dev/shm), where the program's
// own cost shows, or on the disk of the build folder, where the flush and
// the file system's work on replacing a file show too.
enum class Place { Memory, Disk };

inline QString placeTemplate(Place place, const char* name) {
  if (place == Place::Disk)
    return QStringLiteral(CARNEA_BENCH_DISK_FOLDER "/carnea-%1-XXXXXX").arg(QLatin1String(name));
  return QDir(QStringLiteral("/dev/shm")).exists()
             ? QStringLiteral("/dev/shm/carnea-%1-XXXXXX").arg(QLatin1String(name))
             : QString();
}

// Japanese prose of exactly `bytes` bytes in code page 932: kana and kanji
// (two bytes each) and ASCII digits, with a CR LF after every
// `sentencesPerLine` sentences, or none at all for 0: one paragraph.
inline QString japaneseText(qsizetype bytes, int sentencesPerLine = 1) {
  const QString sentence = QStringLiteral("本研究では、日本語の長い文書を章ごとに書き進める方法を検討する。2026");
  const qsizetype sentenceBytes = Cp932::encode(sentence).bytes.size();
  QString t;
  qsizetype size = 0;
  int sentences = 0;
  for (;;) {
    const bool lineEnd = sentencesPerLine > 0 && ++sentences % sentencesPerLine == 0;
    const qsizetype step = sentenceBytes + (lineEnd ? 2 : 0);
    if (size + step > bytes - 2) break;
    t += sentence;
    if (lineEnd) t += QStringLiteral("\r\n");
    size += step;
  }
  while (size + 2 <= bytes) {
    t += u'あ';
    size += 2;
  }
  if (size < bytes) t += u'a';
  return t;
}

// A full section: 65,535 bytes, the most a section may hold.
inline const QString& fullSection() {
  static const QString text = japaneseText(65535);
  return text;
}

// Entry texts of an outline of n entries, at levels 0 to 2.
inline QStringList outlineEntries(int n) {
  QStringList list;
  list.reserve(n);
  for (int i = 0; i < n; ++i)
    list << QString(i % 3, QChar(kLevelMark)) + QStringLiteral("第%1節 研究の方法と結果").arg(i);
  return list;
}

// The real texts of the test corpus (tests/data/corpus), written and saved
// on Windows: a text's bytes, unpacked from its xz file, by file name
// ("aozora-522_ruby_3355.txt.xz"); empty when it cannot be read.
QByteArray corpusText(const QString& name);

// A text cut into sections as a writer would have made them: each as many
// whole lines as fit into one section file (kMaxSectionBytes); a line longer
// than that is cut at the limit, between two characters.
QList<QByteArray> corpusSections(const QByteArray& text);

}  // namespace bench
