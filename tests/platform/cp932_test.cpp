#include "cp932.h"
#include "filestatus.h"
#include "testsupport.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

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

// A duplicate code reads as its character with a selector that names the
// code among the character's duplicate codes (U+FE00 the lower, U+FE01 the
// higher) and is written back as that code; read for a name it is the
// character alone, which is written as Windows writes it.
TEST(Cp932, EveryMappingDecodesAndEncodesAsWindowsDoes) {
  const QList<Mapping> rows = loadMappings();
  ASSERT_EQ(rows.size(), 9800);
  QMap<char32_t, QList<QByteArray>> duplicateCodes;  // lowest first, as the table lists them
  for (const Mapping& m : rows)
    if (!m.roundTrip) duplicateCodes[m.codePoint] << m.bytes;
  int roundTrip = 0, withSecondSelector = 0;
  for (const Mapping& m : rows) {
    const QString character(QChar(static_cast<char16_t>(m.codePoint)));
    QString kept = character;
    if (!m.roundTrip) {
      const QList<QByteArray>& codes = duplicateCodes[m.codePoint];
      ASSERT_LE(codes.size(), 2) << toHex(m.bytes);
      ASSERT_TRUE(std::is_sorted(codes.begin(), codes.end()));
      const bool second = codes.indexOf(m.bytes) == 1;
      kept += QChar(second ? u'\xFE01' : u'\xFE00');
      withSecondSelector += second;
    }
    const Cp932Decoded decoded = Cp932::decode(m.bytes);
    ASSERT_FALSE(decoded.damaged()) << toHex(m.bytes);
    ASSERT_EQ(decoded.text, kept) << toHex(m.bytes);
    const Cp932Encoded encoded = Cp932::encode(decoded.text);
    ASSERT_TRUE(encoded.ok()) << toHex(m.bytes);
    ASSERT_EQ(encoded.bytes, m.bytes) << toHex(m.bytes);

    const Cp932Decoded unified = Cp932::decode(m.bytes, Cp932::Duplicates::Unify);
    ASSERT_FALSE(unified.damaged()) << toHex(m.bytes);
    ASSERT_EQ(unified.text, character) << toHex(m.bytes);
    ASSERT_EQ(Cp932::encode(unified.text).bytes, m.encodesAs) << toHex(m.bytes);
    roundTrip += m.roundTrip;
  }
  EXPECT_EQ(roundTrip, 9402);
  EXPECT_EQ(withSecondSelector, 2);  // ∵ 879A/FA5B and ￢ EEF9/FA54
  EXPECT_EQ(Cp932::roundTripCount(), 9402);
  EXPECT_EQ(Cp932::decodeOnlyCount(), 398);
}

// Everything but the round-trip characters fails, named: U+FFFD, a lone high
// surrogate, a variation selector after a character without that duplicate
// code. Only a lone low surrogate DC80–DCFF, a damaged byte, has a code.
TEST(Cp932, EveryOtherCharacterIsUnrepresentable) {
  QSet<char32_t> representable;
  for (const Mapping& m : loadMappings())
    if (m.roundTrip) representable.insert(m.codePoint);
  int refused = 0;
  for (char32_t cp = 0; cp <= 0xFFFF; ++cp) {
    if (representable.contains(cp)) continue;
    const QString text = QStringLiteral("a") + QChar(static_cast<char16_t>(cp));
    const Cp932Encoded encoded = Cp932::encode(text);
    if (cp >= 0xDC80 && cp <= 0xDCFF) {
      ASSERT_TRUE(encoded.ok()) << std::hex << uint32_t(cp);
      ASSERT_EQ(encoded.bytes, QByteArray("a") + char(cp & 0xFF));
      ASSERT_EQ(unsavableLengthAt(text, 1), 0);
      continue;
    }
    ASSERT_FALSE(encoded.ok()) << std::hex << uint32_t(cp);
    ASSERT_EQ(encoded.badIndex, 1);
    ASSERT_EQ(encoded.badCharacter, cp);
    ASSERT_TRUE(encoded.bytes.isEmpty());
    ASSERT_EQ(unsavableLengthAt(text, 1), 1);
    ++refused;
  }
  EXPECT_EQ(refused, 0x10000 - 9402 - 128);
}

// A selector is a code only right behind a character that has the duplicate
// code it names.
TEST(Cp932, StraySelectorsAreUnrepresentable) {
  struct Case {
    const char16_t* text;
    qsizetype badIndex;  // -1: encodes to hex
    const char* hex;
  } cases[] = {
      {u"\u2252\uFE00", -1, "87 90"},
      {u"x\u2235\uFE01y", -1, "78 FA 5B 79"},
      {u"\uFFE2\uFE00\uFFE2", -1, "EE F9 81 CA"},
      {u"\u2252\uFE01", 1, nullptr},        // ≒ has one duplicate code only
      {u"\u2252\uFE00\uFE00", 2, nullptr},  // a selector does not follow a selector
      {u"\uFE00", 0, nullptr},
      {u"\u65E5\uFE00", 1, nullptr},  // 日 has no duplicate code
      {u"\xDC81\uFE00", 1, nullptr},  // nor has a damaged byte
      {u"\u2252\uFE02", 1, nullptr},
  };
  for (const Case& c : cases) {
    const QString text = QStringView(c.text).toString();
    const Cp932Encoded encoded = Cp932::encode(text);
    EXPECT_EQ(encoded.badIndex, c.badIndex) << toHex(text.toUtf8());
    // The finder that names unsavable characters judges as the encoder does.
    const QList<UnsavableCharacter> found = findUnsavableCharacters(text, 0, 1);
    EXPECT_EQ(found.isEmpty() ? -1 : found.first().position, c.badIndex) << toHex(text.toUtf8());
    if (c.badIndex >= 0)
      EXPECT_EQ(encoded.badCharacter, char32_t(text[c.badIndex].unicode()));
    else
      EXPECT_EQ(toHex(encoded.bytes), toHex(fromHex(c.hex)));
    // Every selector before the failure belongs to a code.
    for (qsizetype i = 0; i < text.size(); ++i) {
      const bool selector = text[i].unicode() == 0xFE00 || text[i].unicode() == 0xFE01;
      EXPECT_EQ(Cp932::isDuplicateSelectorAt(text, i), selector && (c.badIndex < 0 || i < c.badIndex)) << i;
    }
  }
}

// A character alone is written as Windows writes it (the fourth column of the
// mapping list: FA B1 for 﨑, FB FC for 髙, not the NEC-selected ED 95 and
// EE E0); with a selector, as the code it was read from.
TEST(Cp932, ACharacterAloneIsWrittenAsWindowsWritesIt) {
  struct Case {
    const char16_t* text;
    const char* hex;
  } cases[] = {
      {u"\uFA11", "FA B1"},       {u"\uFA11\uFE00", "ED 95"}, {u"\u9AD9", "FB FC"},
      {u"\u9AD9\uFE00", "EE E0"}, {u"\u2252", "81 E0"},       {u"\uFFE2", "81 CA"},
  };
  for (const Case& c : cases) {
    const QString text = QStringView(c.text).toString();
    EXPECT_EQ(toHex(Cp932::encode(text).bytes), toHex(fromHex(c.hex))) << c.hex;
    EXPECT_EQ(Cp932::decode(fromHex(c.hex)).text, text) << c.hex;
  }
}

TEST(Cp932, EveryUndefinedDoubleByteCodeIsDamagedAndKept) {
  QSet<QByteArray> valid;
  for (const Mapping& m : loadMappings()) valid.insert(m.bytes);
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead <= 0xDF) continue;
    for (int trail = 0; trail <= 0xFF; ++trail) {
      QByteArray code;
      code.append(char(lead)).append(char(trail));
      if (valid.contains(code)) continue;
      const Cp932Decoded decoded = Cp932::decode(code);
      ASSERT_TRUE(decoded.damaged()) << toHex(code);
      ASSERT_TRUE(Cp932::hasDamagedBytes(decoded.text)) << toHex(code);
      ASSERT_EQ(Cp932::encode(decoded.text).bytes, code) << toHex(code);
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
      const QByteArray bytes = QByteArray::fromHex(input.toLatin1());
      const Cp932Decoded decoded = Cp932::decode(bytes, Cp932::Duplicates::Unify);
      if (expected == u"ERROR") {
        EXPECT_TRUE(decoded.damaged()) << input.toStdString();
      } else {
        EXPECT_FALSE(decoded.damaged()) << input.toStdString();
        EXPECT_EQ(decoded.text, fromCodePoints(expected)) << input.toStdString();
      }
      // Whatever it is, it is written back as it was read.
      EXPECT_EQ(Cp932::encode(Cp932::decode(bytes).text).bytes, bytes) << input.toStdString();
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

// Every byte of an invalid sequence is kept as the unit U+DC00 + byte; an
// ASCII byte after a lead byte is read on its own, so line ends and letters
// survive.
TEST(Cp932, InvalidSequencesAreKeptByteForByte) {
  struct Case {
    const char* hex;
    const char16_t* text;
    qsizetype firstInvalid;
    qsizetype invalidCount;
  } cases[] = {
      {"81", u"\xDC81", 0, 1},
      {"41 81", u"A\xDC81", 1, 1},
      {"81 20 42", u"\xDC81 B", 0, 1},
      {"81 7F 41", u"\xDC81\u007FA", 0, 1},
      {"85 40 41", u"\xDC85@A", 0, 1},
      {"EB 40", u"\xDCEB@", 0, 1},
      {"FC 4C", u"\xDCFCL", 0, 1},
      {"81 FD", u"\xDC81\xDCFD", 0, 2},
      {"EB 81 40", u"\xDCEB\xDC81@", 0, 2},  // unassigned; the 81 40 it hides is not read
      {"41 81 0D 0A 42", u"A\xDC81\r\nB", 1, 1},
      {"93 FA 81 0A 81 FD 41",
       u"日\xDC81\n\xDC81\xDCFD"
       u"A",
       2, 3},
      {"81 20 81 FD 81 81", u"\xDC81 \xDC81\xDCFD\uFF1D", 0, 3},  // 81 81 is a valid code
  };
  for (const Case& c : cases) {
    const QByteArray bytes = fromHex(c.hex);
    for (const auto duplicates : {Cp932::Duplicates::Keep, Cp932::Duplicates::Unify}) {
      const Cp932Decoded decoded = Cp932::decode(bytes, duplicates);
      EXPECT_EQ(decoded.text, QStringView(c.text).toString()) << c.hex;
      EXPECT_EQ(decoded.firstInvalidByte, c.firstInvalid) << c.hex;
      EXPECT_EQ(decoded.invalidCount, c.invalidCount) << c.hex;
      const Cp932Encoded encoded = Cp932::encode(decoded.text);
      ASSERT_TRUE(encoded.ok()) << c.hex;
      EXPECT_EQ(toHex(encoded.bytes), toHex(bytes));
    }
  }
}

// A damaged byte is a low surrogate with no high surrogate before it; the
// low half of a real pair (U+1F480 is D83D DC80) is a character, and one
// that code page 932 cannot hold.
TEST(Cp932, OnlyLoneLowSurrogatesAreDamagedBytes) {
  const QString skull = QString::fromUcs4(U"\U0001F480");
  const QString text = QStringView(
                           u"\xDC80"
                           u"a")
                           .toString() +
                       skull + QStringView(u"\xDCFF\xDC7F\xDD00").toString();
  const bool damagedAt[] = {true, false, false, false, true, false, false};
  ASSERT_EQ(text.size(), qsizetype(std::size(damagedAt)));
  for (qsizetype i = 0; i < text.size(); ++i) EXPECT_EQ(Cp932::isDamagedByteAt(text, i), damagedAt[i]) << i;
  EXPECT_TRUE(Cp932::hasDamagedBytes(text));
  EXPECT_FALSE(Cp932::hasDamagedBytes(QStringLiteral("a") + skull));

  const Cp932Encoded pair = Cp932::encode(QStringView(u"\xDC80").toString() + skull);
  EXPECT_EQ(pair.badIndex, 1);
  EXPECT_EQ(pair.badCharacter, U'\U0001F480');
  EXPECT_FALSE(Cp932::encode(skull).ok());
  // A high surrogate alone fails and is named as itself, also before a damaged byte.
  const Cp932Encoded high = Cp932::encode(u"\xD83D");
  EXPECT_EQ(high.badCharacter, char32_t(0xD83D));
  // Below DC80 is no byte a decoder keeps.
  EXPECT_EQ(Cp932::encode(u"\xDC7F").badIndex, 0);
}

// What leaves the program as text never carries the kept bytes or the
// selectors: U+FFFD stands for each byte.
TEST(Cp932, PlainTextForOtherPrograms) {
  const QString skull = QString::fromUcs4(U"\U0001F480");
  const QString text = Cp932::decode(fromHex("81 E0 87 90 EB 81 0D 0A FA 5B")).text + skull;
  ASSERT_EQ(text, QStringView(u"\u2252\u2252\uFE00\xDCEB\xDC81\r\n\u2235\uFE01").toString() + skull);
  EXPECT_EQ(Cp932::withReplacementCharacters(text),
            QStringLiteral("\u2252\u2252\uFE00\uFFFD\uFFFD\r\n\u2235\uFE01") + skull);
  EXPECT_EQ(Cp932::asPlainText(text), QStringLiteral("\u2252\u2252\uFFFD\uFFFD\r\n\u2235") + skull);
  EXPECT_EQ(Cp932::asPlainText(u"\uFE00x\uFE00"), QStringLiteral("\uFE00x\uFE00"));
}

// decode then encode gives back any bytes whatever: runs of high bytes,
// lead bytes before line ends and at the end, duplicate codes.
TEST(Cp932, AnyBytesRoundTrip) {
  std::mt19937 random(932);
  const unsigned char pool[] = {0x81, 0x82, 0x87, 0x90, 0x9A, 0xA0, 0xE0, 0xEB, 0xED, 0xEE, 0xF9, 0xFA,
                                0xFC, 0xFD, 0xFF, 0x80, 0x40, 0x7E, 0x7F, 0x0D, 0x0A, 0x5C, 0x41, 0x5B};
  for (int round = 0; round < 20000; ++round) {
    QByteArray bytes;
    const int length = int(random() % 12);
    for (int i = 0; i < length; ++i)
      bytes.append(char(random() % 3 ? pool[random() % std::size(pool)] : random() % 256));
    const Cp932Decoded decoded = Cp932::decode(bytes);
    ASSERT_LE(decoded.text.size(), bytes.size());
    const Cp932Encoded encoded = Cp932::encode(decoded.text, 2);
    ASSERT_TRUE(encoded.ok()) << toHex(bytes);
    ASSERT_EQ(toHex(encoded.bytes.mid(2)), toHex(bytes));
    QByteArray appended("x");
    ASSERT_TRUE(Cp932::append(decoded.text, appended).ok());
    ASSERT_EQ(appended.mid(1), bytes);
  }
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

  const Cp932Encoded lone = Cp932::encode(QString(QChar(u'\xDC00')) + u'a');  // no byte is below 0x80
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
