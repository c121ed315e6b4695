#include "cp932.h"
#include "testsupport.h"

#include <QFile>
#include <QSet>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

struct Mapping {
  QByteArray bytes;
  char32_t codePoint;
  bool roundTrip;
  QByteArray encodesAs;
};

QList<Mapping> loadMappings() {
  QList<Mapping> rows;
  QFile file(QStringLiteral(CARNEA_CP932_MAPPINGS));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  while (!file.atEnd()) {
    const QByteArray line = file.readLine().trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QList<QByteArray> f = line.split('\t');
    Mapping m;
    m.bytes = QByteArray::fromHex(f.at(0));
    m.codePoint = f.at(1).mid(2).toUInt(nullptr, 16);
    m.roundTrip = f.at(2) == "RT";
    m.encodesAs = m.roundTrip ? m.bytes : QByteArray::fromHex(f.at(3));
    rows << m;
  }
  return rows;
}

TEST(Cp932, EveryMappingDecodesAndEncodesAsWindowsDoes) {
  const QList<Mapping> rows = loadMappings();
  ASSERT_EQ(rows.size(), 9800);
  int roundTrip = 0;
  for (const Mapping& m : rows) {
    const Cp932Decoded decoded = Cp932::decode(m.bytes);
    ASSERT_FALSE(decoded.damaged()) << toHex(m.bytes);
    ASSERT_EQ(decoded.text, QString(QChar(static_cast<char16_t>(m.codePoint)))) << toHex(m.bytes);
    const Cp932Encoded encoded = Cp932::encode(decoded.text);
    ASSERT_TRUE(encoded.ok()) << toHex(m.bytes);
    ASSERT_EQ(encoded.bytes, m.encodesAs) << toHex(m.bytes);
    roundTrip += m.roundTrip;
  }
  EXPECT_EQ(roundTrip, 9402);
  EXPECT_EQ(Cp932::roundTripCount(), 9402);
  EXPECT_EQ(Cp932::decodeOnlyCount(), 398);
}

TEST(Cp932, EveryOtherCharacterIsUnrepresentable) {
  QSet<char32_t> representable;
  for (const Mapping& m : loadMappings())
    if (m.roundTrip) representable.insert(m.codePoint);
  int refused = 0;
  for (char32_t cp = 0; cp <= 0xFFFF; ++cp) {
    if (representable.contains(cp)) continue;
    const QString text = QStringLiteral("a") + QChar(static_cast<char16_t>(cp));
    const Cp932Encoded encoded = Cp932::encode(text);
    ASSERT_FALSE(encoded.ok()) << std::hex << uint32_t(cp);
    ASSERT_EQ(encoded.badIndex, 1);
    ASSERT_EQ(encoded.badCharacter, cp);
    ASSERT_TRUE(encoded.bytes.isEmpty());
    ASSERT_FALSE(Cp932::canEncode(text));
    ++refused;
  }
  EXPECT_EQ(refused, 0x10000 - 9402);
}

TEST(Cp932, EveryUndefinedDoubleByteCodeIsDamaged) {
  QSet<QByteArray> valid;
  for (const Mapping& m : loadMappings()) valid.insert(m.bytes);
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead <= 0xDF) continue;
    for (int trail = 0; trail <= 0xFF; ++trail) {
      QByteArray code;
      code.append(char(lead)).append(char(trail));
      if (valid.contains(code)) continue;
      ASSERT_TRUE(Cp932::decode(code).damaged()) << toHex(code);
    }
  }
}

// The hand-picked cases: every decode row and every encode row.
TEST(Cp932, TrickyCases) {
  QFile file(QStringLiteral(CARNEA_TEST_DATA "/cp932/cp932_tricky.tsv"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  int decodes = 0, encodes = 0;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    const QStringList f = line.split(u'\t');
    const QString& input = f.at(1);
    const QString& expected = f.at(2);
    if (f.at(0) == u"decode") {
      ++decodes;
      const Cp932Decoded decoded = Cp932::decode(QByteArray::fromHex(input.toLatin1()));
      if (expected == u"ERROR") {
        EXPECT_TRUE(decoded.damaged()) << input.toStdString();
      } else {
        EXPECT_FALSE(decoded.damaged()) << input.toStdString();
        EXPECT_EQ(decoded.text, fromCodePoints(expected)) << input.toStdString();
      }
    } else {
      ++encodes;
      const QString text = fromCodePoints(input);
      const Cp932Encoded encoded = Cp932::encode(text);
      if (expected == u"UNREPRESENTABLE") {
        EXPECT_FALSE(encoded.ok()) << input.toStdString();
        EXPECT_EQ(encoded.badIndex, 0);
        EXPECT_EQ(encoded.badCharacter, input.mid(2).toUInt(nullptr, 16)) << input.toStdString();
      } else {
        EXPECT_TRUE(encoded.ok()) << input.toStdString();
        EXPECT_EQ(encoded.bytes, QByteArray::fromHex(expected.toLatin1())) << input.toStdString();
      }
    }
  }
  EXPECT_EQ(decodes, 55);
  EXPECT_EQ(encodes, 59);
}

// A damaged lead byte becomes one U+FFFD; an ASCII byte after it is read on its
// own, so line ends and letters survive.
TEST(Cp932, InvalidSequencesKeepTheRest) {
  struct Case {
    const char* hex;
    const char16_t* text;
    qsizetype firstInvalid;
  } cases[] = {
      {"81", u"\uFFFD", 0},
      {"41 81", u"A\uFFFD", 1},
      {"81 20 42", u"\uFFFD B", 0},
      {"81 7F 41", u"\uFFFD\u007FA", 0},
      {"85 40 41", u"\uFFFD@A", 0},
      {"EB 40", u"\uFFFD@", 0},
      {"FC 4C", u"\uFFFDL", 0},
      {"81 FD", u"\uFFFD", 0},
      {"41 81 0D 0A 42", u"A\uFFFD\r\nB", 1},
      {"93 FA 81 0A 81 FD 41", u"日\uFFFD\n\uFFFDA", 2},
  };
  for (const Case& c : cases) {
    const Cp932Decoded decoded = Cp932::decode(fromHex(c.hex));
    EXPECT_EQ(decoded.text, QString::fromUtf16(c.text)) << c.hex;
    EXPECT_EQ(decoded.firstInvalidByte, c.firstInvalid) << c.hex;
  }
  EXPECT_EQ(Cp932::decode(fromHex("81 20 81 FD 81 81")).invalidCount, 2);  // 81 81 is a valid code
}

TEST(Cp932, SampleFilesRoundTripByteForByte) {
  const QByteArray cp932 = readFileBytes(QStringLiteral(CARNEA_TEST_DATA "/cp932/sample_cp932.txt"));
  const QByteArray utf8 = readFileBytes(QStringLiteral(CARNEA_TEST_DATA "/cp932/sample_utf8.txt"));
  ASSERT_FALSE(cp932.isEmpty());
  const Cp932Decoded decoded = Cp932::decode(cp932);
  EXPECT_FALSE(decoded.damaged());
  EXPECT_EQ(decoded.text, QString::fromUtf8(utf8));
  const Cp932Encoded encoded = Cp932::encode(decoded.text);
  ASSERT_TRUE(encoded.ok());
  EXPECT_EQ(encoded.bytes, cp932);
}

TEST(Cp932, EncodingNamesTheFirstUnrepresentableCharacter) {
  const QString text = QStringLiteral("第1章 😀 と 〜");
  const Cp932Encoded encoded = Cp932::encode(text);
  EXPECT_FALSE(encoded.ok());
  EXPECT_EQ(encoded.badIndex, 4);
  EXPECT_EQ(encoded.badCharacter, U'😀');
  EXPECT_TRUE(encoded.bytes.isEmpty());
  EXPECT_EQ(Cp932::describeCharacter(U'😀'), QStringLiteral("「😀」(U+1F600)"));
  EXPECT_EQ(Cp932::describeCharacter(0xD800), QStringLiteral("U+D800"));

  const Cp932Encoded lone = Cp932::encode(QString(QChar(u'\xDC00')) + u'a');
  EXPECT_EQ(lone.badIndex, 0);
  EXPECT_EQ(lone.badCharacter, char32_t(0xDC00));
}

// Appending gives the bytes that encode gives, behind the bytes already
// there, over many small texts that make the buffer grow; a text with a
// character without a code adds nothing at all.
TEST(Cp932, AppendAddsTheEncodingOrNothing) {
  QByteArray out("head");
  QByteArray expected = out;
  for (int i = 0; i < 2000; ++i) {
    const QString text = QStringLiteral("第%1節 ｱｲｳ abc").arg(i);
    ASSERT_TRUE(Cp932::append(text, out).ok());
    expected += Cp932::encode(text).bytes;
  }
  EXPECT_EQ(out, expected);

  const Cp932Encoded bad = Cp932::append(QStringLiteral("第1章 😀"), out);
  EXPECT_EQ(bad.badIndex, 4);
  EXPECT_EQ(bad.badCharacter, U'😀');
  EXPECT_EQ(out, expected);
  EXPECT_TRUE(Cp932::append(QString(), out).ok());
  EXPECT_EQ(out, expected);
}

TEST(Cp932, EmptyText) {
  EXPECT_TRUE(Cp932::encode(QString()).ok());
  EXPECT_TRUE(Cp932::encode(QString()).bytes.isEmpty());
  EXPECT_FALSE(Cp932::decode(QByteArray()).damaged());
  EXPECT_TRUE(Cp932::decode(QByteArray()).text.isEmpty());
}

}  // namespace
