/*
 * Helpers for tests: they turn hex and "U+" notation into bytes and text, and read and write files
 * under gtest checks. They also give a sorted per-file SHA-1 listing of a folder and readable
 * printers for failure output. A scoped guard switches the effective user away from root and back.
 */
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>

QByteArray fromHex(const char* hex) {
  // Spaces are removed before decoding, so "03 00 61" gives the three bytes 03, 00 and 61.
  return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

std::string toHex(const QByteArray& bytes) {
  return bytes.toHex(' ').toUpper().toStdString();
}

QString fromCodePoints(const QString& notation) {
  QString text;
  for (const QString& part : notation.split(u' ', Qt::SkipEmptyParts)) {
    // mid(2) drops the "U+" prefix; for example "U+1F600" needs surrogates and becomes the two
    // QChars D83D and DE00.
    const char32_t cp = part.mid(2).toUInt(nullptr, 16);
    if (QChar::requiresSurrogates(cp)) {
      text += QChar(QChar::highSurrogate(cp));
      text += QChar(QChar::lowSurrogate(cp));
    } else {
      text += QChar(static_cast<char16_t>(cp));
    }
  }
  return text;
}

QByteArray readFileBytes(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

void writeFileBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // ASSERT_* return from this void function on failure, so nothing is written after a failed open.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QString snapshotFolder(const QString& path) {
  QStringList lines;
  QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    // Entries are keyed by path relative to the root; a file that cannot be opened is listed
    // without a hash.
    QString line = info.filePath().mid(path.size());
    if (info.isFile()) {
      QFile file(info.filePath());
      if (file.open(QIODevice::ReadOnly))
        line += u' ' + QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
    }
    lines << line;
  }
  // Sorting makes the snapshot independent of the directory iteration order.
  lines.sort();
  return lines.join(u'\n');
}

void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
void PrintTo(const QByteArray& bytes, std::ostream* os) {
  *os << '[' << toHex(bytes) << ']';
}

std::string text(QRect r) {
  return QString::asprintf("%d,%d %dx%d", r.x(), r.y(), r.width(), r.height()).toStdString();
}
std::string text(QPoint p) {
  return QString::asprintf("%d,%d", p.x(), p.y()).toStdString();
}
std::string text(QSize s) {
  return QString::asprintf("%dx%d", s.width(), s.height()).toStdString();
}

WithoutAdministratorRights::WithoutAdministratorRights() {
  constexpr uid_t kNobody = 65534;
  // The switch happens only when the effective user is root; dropped_ records it, so the
  // destructor restores root only then and aborts if that fails.
  dropped_ = ::geteuid() == 0 && ::seteuid(kNobody) == 0;
}

WithoutAdministratorRights::~WithoutAdministratorRights() {
  if (dropped_ && ::seteuid(0) != 0) std::abort();
}
