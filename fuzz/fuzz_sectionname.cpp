// The entry-text-to-file-name check against hostile entry texts.

#include "cp932.h"
#include "fuzzcheck.h"
#include "sectionname.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

const QString kOutlineFileName = QStringLiteral("目次.TXT");

bool isDeviceName(const QString& name) {
  QString base = name.section(u'.', 0, 0);
  while (base.endsWith(u' ')) base.chop(1);
  base = base.toUpper();
  static const QStringList kDevices = [] {
    QStringList list{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
    for (int i = 1; i <= 9; ++i) list << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
    return list;
  }();
  return kDevices.contains(base);
}

void check(const QString& name) {
  const SectionNameCheck result = checkSectionName(name, kOutlineFileName);
  FUZZ_CHECK(result.ok() == isValidSectionName(name, kOutlineFileName));
  if (!result.ok()) {
    // A refusal the user cannot read is no better than a crash.
    FUZZ_CHECK(!result.message().isEmpty());
    return;
  }

  FUZZ_CHECK(!name.isEmpty());
  for (const QChar c : name) {
    FUZZ_CHECK(c.unicode() >= 0x20);
    FUZZ_CHECK(!QStringView(u"/\\:*?\"<>|").contains(c));
  }
  FUZZ_CHECK(name != u"." && name != u"..");
  FUZZ_CHECK(!name.endsWith(u'.') && !name.endsWith(u' '));
  FUZZ_CHECK(name.size() <= 255);
  FUZZ_CHECK(name.toUtf8().size() <= 255);
  FUZZ_CHECK(Cp932::encode(name).ok());
  FUZZ_CHECK(!isDeviceName(name));
  FUZZ_CHECK(name.compare(QStringView(kBackupFileName), Qt::CaseInsensitive) != 0);
  FUZZ_CHECK(name.compare(kOutlineFileName, Qt::CaseInsensitive) != 0);

  // An accepted name must stay a single file directly inside the folder.
  const QString folder = QStringLiteral("/document");
  const QString path = QDir(folder).filePath(name);
  FUZZ_CHECK(QDir::cleanPath(path) == path);
  FUZZ_CHECK(path == folder + u'/' + name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the reading of the rest: UTF-8 lets the fuzzer build
  // ASCII names quickly; UTF-16 also reaches lone surrogates.
  const char* rest = reinterpret_cast<const char*>(data + 1);
  const qsizetype restSize = static_cast<qsizetype>(size - 1);
  if (data[0] & 1) {
    check(QString::fromUtf8(rest, restSize));
  } else {
    QString text;
    for (qsizetype i = 0; i + 1 < restSize; i += 2)
      text.append(QChar(char16_t(uint8_t(rest[i]) | (uint8_t(rest[i + 1]) << 8))));
    check(text);
  }
  return 0;
}
