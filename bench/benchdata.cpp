#include "benchdata.h"

#include "sectionfile.h"
#include "unxz.h"

#include <QFile>

#include <algorithm>

namespace bench {

QByteArray corpusText(const QString& name) {
  QFile file(QStringLiteral(CARNEA_BENCH_CORPUS "/") + name);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return unxz(file.readAll());
}

QList<QByteArray> corpusSections(const QByteArray& text) {
  const auto isLeadByte = [](unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); };
  QList<QByteArray> sections;
  qsizetype start = 0;
  while (start < text.size()) {
    const qsizetype limit = std::min(text.size(), start + kMaxSectionBytes);
    qsizetype cut = limit;
    if (limit < text.size()) {
      // After the last line end that fits: a CR LF, a lone CR or a lone LF.
      while (cut > start && text[cut - 1] != '\n' && (text[cut - 1] != '\r' || text[cut] == '\n')) --cut;
      if (cut == start) {
        // No line end: as many whole characters as fit.
        for (;;) {
          const qsizetype step = isLeadByte(static_cast<unsigned char>(text[cut])) ? 2 : 1;
          if (cut + step > limit) break;
          cut += step;
        }
      }
    }
    sections << text.sliced(start, cut - start);
    start = cut;
  }
  return sections;
}

}  // namespace bench
