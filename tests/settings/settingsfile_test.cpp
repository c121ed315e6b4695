/*
 * Tests the display-settings file: key:value lines in code page 932, each ended by CRLF.
 * FormatSettings and FormatSettingsFloat write it, ParseSettings reads it, ParseSettingsWithin
 * also checks values against a desktop size, and StoreSettingsFile, ReadSettingsFile and
 * SettingsFilePath handle it on disk. Parsing writes fields one at a time in file order and stops
 * at the first line it refuses, returning how many lines it applied; most tests start from
 * incoming() so that untouched fields can be told apart. The path tests point HOME at a temporary
 * folder and turn on Qt's test mode, so the real user's settings are never touched.
 */
#include "settingsfile.h"
#include "cp932.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// The keys in code page 932, written out by hand so that the expected bytes
// do not come from the converter under test.
const char* const kKeyHex[kSettingsLineCount] = {
    "94 77 8C 69 90 46 3A",  // 背景色:
    "95 B6 8E 9A 90 46 3A",  // 文字色:
    "95 B6 8E 9A 95 9D 3A",  // 文字幅:
    "96 DA 8E 9F 8D B6 3A",  // 目次左:
    "96 DA 8E 9F 8F E3 3A",  // 目次上:
    "96 DA 8E 9F 95 9D 3A",  // 目次幅:
    "96 DA 8E 9F 8D 82 3A",  // 目次高:
    "8E E5 82 CC 8D B6 3A",  // 主の左:
    "8E E5 82 CC 8F E3 3A",  // 主の上:
    "8E E5 82 CC 95 9D 3A",  // 主の幅:
    "8E E5 82 CC 8D 82 3A",  // 主の高:
};

// Builds a whole file from the values. Each line is the key's hand-written bytes, the value's
// ASCII text and CRLF, including a line end after the last line.
QByteArray expectedFile(const std::array<const char*, kSettingsLineCount>& values) {
  QByteArray bytes;
  for (int i = 0; i < kSettingsLineCount; ++i) bytes += fromHex(kKeyHex[i]) + values[i] + "\r\n";
  return bytes;
}

// Every field as a double, in file order, so that a table can say "the first
// n lines applied" without naming fields.
std::array<double, kSettingsLineCount> fields(const DisplaySettings& s) {
  // Colours are 32-bit integers, so converting them to double keeps them exact and the comparisons
  // stay exact.
  return {double(s.backColor), double(s.textColor), s.fontSize, s.mokujiLeft, s.mokujiTop, s.mokujiWidth,
          s.mokujiHeight,      s.mainLeft,          s.mainTop,  s.mainWidth,  s.mainHeight};
}

// Converts test text to code page 932 and fails the test if the converter refuses any character.
QByteArray cp932(const QString& text) {
  const Cp932Encoded encoded = Cp932::encode(text);
  EXPECT_TRUE(encoded.ok());
  return encoded.bytes;
}

// A float read back through the third line of a file.
std::optional<float> readBack(const QString& text) {
  // A three-line file whose colour lines hold 0 and whose third line holds the text. The text
  // counts as readable only if all three lines apply.
  DisplaySettings s;
  if (ParseSettings(cp932(QStringLiteral("背景色:0\r\n文字色:0\r\n文字幅:") + text + QStringLiteral("\r\n")), s) != 3)
    return {};
  return s.fontSize;
}

TEST(SettingsFormat, DefaultSettingsAreExactBytes) {
  // The two default colours are -2147483648 + 5 and -2147483648 + 8, the form the range cases use
  // for system colours. The font size is 9, and every place and size is 0.
  const QByteArray expected = expectedFile({"-2147483643", "-2147483640", "9", "0", "0", "0", "0", "0", "0", "0", "0"});
  EXPECT_EQ(toHex(FormatSettings(DisplaySettings())), toHex(expected));
}

TEST(SettingsFormat, EveryFieldHasItsOwnLineAndComesBack) {
  DisplaySettings s;
  // Written in decimal: 0x00336699 becomes 3368601.
  s.backColor = 0x00336699;
  s.textColor = 0;
  s.fontSize = 10.5f;
  s.mokujiLeft = -150;
  s.mokujiTop = 30;
  s.mokujiWidth = 3015;
  s.mokujiHeight = 6000.25f;
  s.mainLeft = 1200;
  s.mainTop = -0.5f;
  // Written as 10000000, not in exponent form.
  s.mainWidth = 1e7f;
  s.mainHeight = 7200;
  const QByteArray bytes = FormatSettings(s);
  EXPECT_EQ(toHex(bytes), toHex(expectedFile({"3368601", "0", "10.5", "-150", "30", "3015", "6000.25", "1200", "-0.5",
                                              "10000000", "7200"})));

  DisplaySettings back;
  // Set differently from s, so the equality below shows that the parse wrote these fields.
  back.backColor = 1;
  back.fontSize = 1;
  EXPECT_EQ(ParseSettings(bytes, back), kSettingsLineCount);
  EXPECT_EQ(back, s);
}

TEST(SettingsFormat, FloatsAsTheFileKeepsThem) {
  struct Case {
    float value;
    const char* text;
  };
  // Seven significant digits, rounded half to even, never in exponent form, trailing zeros
  // dropped, and negative zero written as 0. The largest float is its seven digits followed by
  // zeros; the smallest subnormal is written out in full.
  const Case cases[] = {
      {9, "9"},
      {10.5f, "10.5"},
      {-150, "-150"},
      {0, "0"},
      {-0.0f, "0"},
      {1 / 3.f, "0.3333333"},
      {-2 / 3.f, "-0.6666667"},
      {0.1f, "0.1"},
      {1e7f, "10000000"},
      {123456789.f, "123456800"},  // eight digits would be 123456792
      {12345685.f, "12345680"},    // exactly halfway: to the even digit
      {16777215.f, "16777220"},    // halfway again, rounding up to even
      {999999.94f, "999999.9"},    // seven digits, no more
      {0.00001f, "0.00001"},
      {0.000123456789f, "0.0001234568"},
      {std::numeric_limits<float>::max(), "340282300000000000000000000000000000000"},
      {-std::numeric_limits<float>::max(), "-340282300000000000000000000000000000000"},
      {std::numeric_limits<float>::denorm_min(), "0.000000000000000000000000000000000000000000001401298"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatSettingsFloat(c.value), QString::fromLatin1(c.text)) << c.text;
  }
  // Values with no finite text are formatted as empty, and the key-only parse case shows that an
  // empty value is refused.
  EXPECT_EQ(FormatSettingsFloat(std::numeric_limits<float>::infinity()), QString());
  EXPECT_EQ(FormatSettingsFloat(std::numeric_limits<float>::quiet_NaN()), QString());
}

TEST(SettingsFormat, EveryFloatReadsBackToTheSameText) {
  // A sweep over the bit patterns of the positive finite floats, both signs,
  // from the smallest subnormals to the largest values.
  const quint32 largest = std::bit_cast<quint32>(std::numeric_limits<float>::max());
  // 2139095039 is 0x7F7FFFFF, the pattern of the largest finite float; patterns above it are
  // infinities and NaNs.
  int checked = 0;
  // bits = 1 + k × 104729 for k from 0 to 20425, since one more step would pass 2139095039. With
  // both signs, that makes 40852 values.
  for (quint64 bits = 1; bits <= largest; bits += 104729) {
    for (const float value : {std::bit_cast<float>(quint32(bits)), -std::bit_cast<float>(quint32(bits))}) {
      const QString text = FormatSettingsFloat(value);
      const std::optional<float> back = readBack(text);
      ASSERT_TRUE(back.has_value()) << text.toStdString();
      // Formatting what was read gives the same text again, so a file survives being read and
      // written back unchanged. The bound below is 5e-7 of the value for the seventh digit, plus
      // about 6e-8 for rounding to float.
      ASSERT_EQ(FormatSettingsFloat(*back), text) << text.toStdString();
      // Seven digits are off by at most half a unit in the seventh digit;
      // subnormals have fewer digits of their own, hence the absolute part.
      // Reading rounds once more, to the nearest float.
      EXPECT_LE(std::fabs(double(*back) - double(value)), 5.7e-7 * std::fabs(double(value)) + 1e-45)
          << text.toStdString();
      ++checked;
    }
  }
  // Guards the step size: 40852 values are checked.
  EXPECT_GT(checked, 40000);

  // Values with at most seven digits come back exactly.
  for (const float value : {9.f, 10.5f, -150.f, 0.1f, 6000.25f, 9999999.f, -0.5f, 1e-5f}) {
    // value_or(-1234.5f) matches none of the listed values, so a refused read fails the
    // comparison.
    EXPECT_EQ(readBack(FormatSettingsFloat(value)).value_or(-1234.5f), value) << value;
  }
}

// The file that the parsing cases change, and what its lines hold.
const QString kLines[kSettingsLineCount] = {
    QStringLiteral("背景色:3368601"), QStringLiteral("文字色:-2147483640"), QStringLiteral("文字幅:10.5"),
    QStringLiteral("目次左:-150"),    QStringLiteral("目次上:30"),          QStringLiteral("目次幅:3000"),
    QStringLiteral("目次高:6000"),    QStringLiteral("主の左:1200"),        QStringLiteral("主の上:900"),
    QStringLiteral("主の幅:9600"),    QStringLiteral("主の高:7200"),
};
// The numbers the kLines texts hold, in the same order, compared through fields().
const std::array<double, kSettingsLineCount> kLineValues = {3368601, -2147483640, 10.5, -150, 30,  3000,
                                                            6000,    1200,        900,  9600, 7200};

// line counts from 1, so 0 replaces nothing and gives the whole file. An empty replacement leaves
// an empty line.
QByteArray fileWith(int line, const QString& replacement) {
  QString text;
  for (int i = 0; i < kSettingsLineCount; ++i)
    text += (i + 1 == line ? replacement : kLines[i]) + QStringLiteral("\r\n");
  return cp932(text);
}

DisplaySettings incoming() {
  // Every field gets its own negative value, none equal to a kLineValues entry, so
  // expectLinesApplied can tell applied fields from untouched ones.
  DisplaySettings s;
  s.backColor = -1;
  s.textColor = -2;
  s.fontSize = -3;
  s.mokujiLeft = -4;
  s.mokujiTop = -5;
  s.mokujiWidth = -6;
  s.mokujiHeight = -7;
  s.mainLeft = -8;
  s.mainTop = -9;
  s.mainWidth = -10;
  s.mainHeight = -11;
  return s;
}

// The first lines fields must hold the file's values and the rest what incoming() gave. A parse
// that stopped early, or went on past a refused line, fails here.
void expectLinesApplied(const DisplaySettings& s, int lines, const char* name) {
  const auto got = fields(s);
  const auto before = fields(incoming());
  for (int i = 0; i < kSettingsLineCount; ++i) {
    EXPECT_EQ(got[i], i < lines ? kLineValues[i] : before[i]) << name << ", line " << i + 1;
  }
}

TEST(SettingsParse, StopsAtTheFirstBrokenLineKeepingWhatCameBefore) {
  const QByteArray complete = fileWith(0, {});
  QByteArray lfOnly = complete;
  lfOnly.replace("\r\n", "\n");
  QByteArray sixLines;
  for (int i = 0; i < 6; ++i) sixLines += cp932(kLines[i] + QStringLiteral("\r\n"));
  QByteArray loneCr = complete;
  loneCr.replace(complete.indexOf("\r\n", complete.indexOf("\r\n") + 2), 2, "\r");

  struct Case {
    const char* name;
    QByteArray bytes;
    int lines;
  };
  // A line refused at position n leaves n - 1 applied. Keys are not matched by name: a line is its
  // first four characters, whatever they are, followed by the value. So another key, or the ASCII
  // "left", still applies, while three characters do not. Spaces around the value, even a
  // full-width one, and exponent notation are accepted; any other text after the number refuses
  // the line.
  const Case cases[] = {
      {"complete", complete, 11},
      {"lone LF", lfOnly, 11},
      {"no line end after the last line", complete.chopped(2), 11},
      {"twelfth line", complete + "nonsense, not a number\r\n", 11},
      {"another key", fileWith(1, QStringLiteral("主の高:3368601")), 11},
      {"ASCII key: four characters, not four bytes", fileWith(4, QStringLiteral("left-150")), 11},
      {"spaces around the value", fileWith(3, QStringLiteral("文字幅:  10.5 ")), 11},
      {"full-width space after the key", fileWith(6, QStringLiteral("目次幅:\u30003000")), 11},
      {"exponent notation", fileWith(3, QStringLiteral("文字幅:1.05e1")), 11},
      {"empty file", QByteArray(), 0},
      {"file ends after six lines", sixLines, 6},
      {"empty second line", fileWith(2, QString()), 1},
      {"key only", fileWith(5, QStringLiteral("目次上:")), 4},
      {"three characters", fileWith(5, QStringLiteral("目次上")), 4},
      {"not a number", fileWith(4, QStringLiteral("目次左:abc")), 3},
      {"number followed by text", fileWith(4, QStringLiteral("目次左:-150px")), 3},
      {"two numbers", fileWith(3, QStringLiteral("文字幅:10.5 11")), 2},
      {"comma as decimal point", fileWith(3, QStringLiteral("文字幅:10,5")), 2},
      {"full-width digits", fileWith(3, QStringLiteral("文字幅:１０.５")), 2},
      {"a lone CR does not end a line", loneCr, 1},
      {"colour above the 32-bit range", fileWith(1, QStringLiteral("背景色:2147483648")), 0},
      {"colour below the 32-bit range", fileWith(2, QStringLiteral("文字色:-2147483649")), 1},
      {"colour with a fraction", fileWith(1, QStringLiteral("背景色:3368601.0")), 0},
      {"colour in hexadecimal", fileWith(1, QStringLiteral("背景色:&H336699")), 0},
      {"float too large", fileWith(6, QStringLiteral("目次幅:3.5e38")), 5},
      {"float too small to be anything but zero", fileWith(6, QStringLiteral("目次幅:1e-50")), 5},
      {"infinity", fileWith(7, QStringLiteral("目次高:inf")), 6},
      {"not a number, spelt out", fileWith(7, QStringLiteral("目次高:nan")), 6},
      {"sign alone", fileWith(8, QStringLiteral("主の左:-")), 7},
  };
  // Colours must be decimal whole numbers within the 32-bit signed range. The float lines refuse
  // values beyond the float range, values that would round to zero, and inf or nan.
  for (const Case& c : cases) {
    DisplaySettings s = incoming();
    EXPECT_EQ(ParseSettings(c.bytes, s), c.lines) << c.name;
    expectLinesApplied(s, c.lines, c.name);
  }
}

TEST(SettingsParse, ValuesAtTheEdgesOfTheirTypes) {
  const QByteArray bytes = cp932(
      QStringLiteral("背景色:-2147483648\r\n文字色:2147483647\r\n文字幅:340282300000000000000000000000000000000\r\n"
                     "目次左:-3.402823e38\r\n目次上:1e-45\r\n目次幅:-0\r\n目次高:0000120\r\n主の左:.5\r\n主の上:5.\r\n"
                     "主の幅:1E+3\r\n主の高:16777216\r\n"));
  DisplaySettings s = incoming();
  ASSERT_EQ(ParseSettings(bytes, s), kSettingsLineCount);
  EXPECT_EQ(s.backColor, std::numeric_limits<qint32>::min());
  EXPECT_EQ(s.textColor, std::numeric_limits<qint32>::max());
  // The thirty-nine-digit text is the seven-digit form of the largest float and reads as
  // 3.402823e38f.
  EXPECT_EQ(s.fontSize, 3.402823e38f);
  EXPECT_EQ(s.mokujiLeft, -3.402823e38f);
  // 1e-45 rounds to the smallest subnormal, about 1.4e-45, so it is accepted, unlike 1e-50 in the
  // test above.
  EXPECT_EQ(s.mokujiTop, std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(s.mokujiWidth, 0);
  // Leading zeros are ignored; ".5", "5." and an upper-case "E+3" are all read.
  EXPECT_EQ(s.mokujiHeight, 120);
  EXPECT_EQ(s.mainLeft, 0.5f);
  EXPECT_EQ(s.mainTop, 5);
  EXPECT_EQ(s.mainWidth, 1000);
  // 16777216 is 2 to the 24th, still exact as a float.
  EXPECT_EQ(s.mainHeight, 16777216);
}

// A 1280 by 800 pixel desktop: the kLines sizes fit it, and a place may lie
// up to four of its widths (76800 twips) or heights (48000) away.
constexpr DesktopSize kDesktop = {1280 * 15, 800 * 15};

TEST(SettingsRange, StopsAtTheFirstValueBeyondItsRange) {
  struct Case {
    int line;
    const char* replacement;
    int lines;
  };
  // Colour 16777215 is 0xFFFFFF. 16777216 and 16777471 (0x10000FF) set bits above it, and -1 is
  // neither a colour nor a system colour. Font sizes run from 1 to 32767. Places reach 76800 and
  // 48000 twips. Sizes run from 15 twips, one pixel, up to the desktop's 19200 by 12000, so 19215
  // is one pixel too wide.
  const Case cases[] = {
      // At the edges, still inside.
      {1, "背景色:16777215", 11},
      {1, "背景色:0", 11},
      {1, "背景色:-2147483648", 11},  // system colour 0
      {2, "文字色:-2147483618", 11},  // system colour 30, the last
      {3, "文字幅:1", 11},
      {3, "文字幅:32767", 11},
      {4, "目次左:-76800", 11},
      {9, "主の上:48000", 11},
      {6, "目次幅:15", 11},  // one pixel
      {10, "主の幅:19200", 11},
      {11, "主の高:12000", 11},
      // Beyond them.
      {1, "背景色:16777216", 0},
      {1, "背景色:16777471", 0},
      {1, "背景色:-1", 0},
      {2, "文字色:-2147483623", 1},  // system colour 25: the table has none
      {2, "文字色:-2147483617", 1},  // 31
      {2, "文字色:-2147483448", 1},  // 200
      {3, "文字幅:0", 2},
      {3, "文字幅:0.99", 2},
      {3, "文字幅:-9", 2},
      {3, "文字幅:32767.5", 2},
      {3, "文字幅:3e38", 2},
      {4, "目次左:-76800.01", 3},
      {5, "目次上:3e38", 4},
      {6, "目次幅:1e9", 5},
      {6, "目次幅:14.99", 5},
      {6, "目次幅:0", 5},
      {7, "目次高:12000.01", 6},
      {8, "主の左:-3e38", 7},
      {9, "主の上:48001", 8},
      {10, "主の幅:19215", 9},
      {11, "主の高:1e9", 10},
      {11, "主の高:-7200", 10},
  };
  for (const Case& c : cases) {
    DisplaySettings s = incoming();
    const QString replacement = QString::fromUtf8(c.replacement);
    EXPECT_EQ(ParseSettingsWithin(fileWith(c.line, replacement), kDesktop, s), c.lines) << c.replacement;
    // Where the replaced line is the first refused one, nothing from it on applies.
    if (c.lines < kSettingsLineCount) expectLinesApplied(s, c.lines, c.replacement);
  }
}

TEST(SettingsRange, TheDesktopGivenSetsTheSizesAndPlaces) {
  struct Case {
    const char* name;
    DesktopSize desktop;
    int replacedLine;
    const char* replacement;
    int lines;
  };
  const Case cases[] = {
      {"a wider desktop takes a wider window", {30000, 12000}, 10, "主の幅:30000", 11},
      {"no larger than the largest addressable", {1e12, 1e12}, 10, "主の幅:1e9", 9},
      {"a place beyond reach of the largest", {1e12, 1e12}, 8, "主の左:1e9", 7},
      {"no screens: no room for any window", {0, 0}, 0, "", 3},
      {"an unreadable desktop refuses too",
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()},
       0,
       "",
       3},
  };
  for (const Case& c : cases) {
    DisplaySettings s = incoming();
    EXPECT_EQ(ParseSettingsWithin(fileWith(c.replacedLine, QString::fromUtf8(c.replacement)), c.desktop, s), c.lines)
        << c.name;
  }
  // Every value the largest desktop allows still converts to pixels unclipped.
  EXPECT_LT(twipsToPixels(kPlaceReach * kLargestDesktop.width + kLargestDesktop.width), kPixelLimit);
}

// Values inside every range, unlike the defaults, used as what the stores write.
DisplaySettings sample() {
  DisplaySettings s;
  s.backColor = 0x00FFFFFF;
  s.textColor = 0x000000FF;
  s.fontSize = 12.75f;
  s.mokujiLeft = -300;
  s.mokujiTop = 15;
  s.mokujiWidth = 3210;
  s.mokujiHeight = 7020;
  s.mainLeft = 3300;
  s.mainTop = 0;
  s.mainWidth = 11055;
  s.mainHeight = 8505;
  return s;
}

class SettingsFile : public ::testing::Test {
protected:
  QTemporaryDir dir;
  // Declared after dir, so dir exists first and filePath has a folder to work from. The file
  // itself does not exist until a test writes it.
  QString path = dir.filePath(QStringLiteral("cne.ini"));
};

TEST_F(SettingsFile, StoreThenReadRestoresEverything) {
  // The defaults are stored first, so the second store must fully replace an existing file.
  ASSERT_TRUE(StoreSettingsFile(path, DisplaySettings()).ok());
  ASSERT_TRUE(StoreSettingsFile(path, sample()).ok());
  EXPECT_EQ(readFileBytes(path), FormatSettings(sample()));
  // Only the settings file remains; the store leaves no other entry beside it, hidden ones
  // included.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("cne.ini")});

  DisplaySettings s = incoming();
  int lines = -1;
  // lines starts at -1 so that setting it is visible.
  ASSERT_TRUE(ReadSettingsFile(path, s, lines).ok());
  EXPECT_EQ(lines, kSettingsLineCount);
  EXPECT_EQ(s, sample());
}

TEST_F(SettingsFile, ReadingWhatIsNotThereChangesNothing) {
  DisplaySettings s = incoming();
  int lines = -1;
  EXPECT_EQ(ReadSettingsFile(path, s, lines).failure, FileFailure::Missing);
  // Even on failure, lines is set to 0 and s is left as it was.
  EXPECT_EQ(lines, 0);
  EXPECT_EQ(s, incoming());

  // A folder with the file's name counts as NotAFile, not Missing.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("cne.ini")));
  lines = -1;
  EXPECT_EQ(ReadSettingsFile(path, s, lines).failure, FileFailure::NotAFile);
  EXPECT_EQ(lines, 0);
  EXPECT_EQ(s, incoming());
}

TEST_F(SettingsFile, ReadFindsLinesInAFileWithBrokenLinesOrJunkAfterThem) {
  writeFileBytes(path, fileWith(4, QStringLiteral("目次左:？")));
  DisplaySettings s = incoming();
  int lines = -1;
  ASSERT_TRUE(ReadSettingsFile(path, s, lines).ok());
  EXPECT_EQ(lines, 3);
  expectLinesApplied(s, 3, "fourth line broken");

  // Read still succeeds with 200 KiB of junk after the eleven lines, and all eleven apply.
  writeFileBytes(path, fileWith(0, {}) + QByteArray(200 * 1024, 'x'));
  s = incoming();
  ASSERT_TRUE(ReadSettingsFile(path, s, lines).ok());
  EXPECT_EQ(lines, kSettingsLineCount);
}

TEST_F(SettingsFile, ReadStopsAtAValueTheDesktopCannotShow) {
  // Sizes from a hand-edited file, meant as pixels or simply huge: the main
  // window's width is refused and its height with it.
  writeFileBytes(path, fileWith(10, QStringLiteral("主の幅:1e9")));
  DisplaySettings s = incoming();
  int lines = -1;
  ASSERT_TRUE(ReadSettingsFile(path, s, lines, kDesktop).ok());
  EXPECT_EQ(lines, 9);
  expectLinesApplied(s, 9, "huge width");
}

TEST_F(SettingsFile, AnOversizedLineIsNotReadFromItsCutStart) {
  // The whole value is 7200, but its first tens of kilobytes alone read as 0.
  QByteArray bytes = fileWith(0, {});
  bytes.chop(bytes.size() - bytes.lastIndexOf("\r\n", bytes.size() - 3) - 2);
  bytes += cp932(QStringLiteral("主の高:")) + QByteArray(100 * 1024, '0') + "7200\r\n";
  writeFileBytes(path, bytes);
  DisplaySettings s = incoming();
  int lines = -1;
  ASSERT_TRUE(ReadSettingsFile(path, s, lines).ok());
  // Ten lines: the over-long eleventh line is refused, not read as 0.
  EXPECT_EQ(lines, 10);
  expectLinesApplied(s, 10, "cut eleventh line");
}

TEST_F(SettingsFile, FailedStoresLeaveTheOldStateAndNameThePath) {
  // Into a folder that does not exist: it is not created.
  const QString missing = dir.filePath(QStringLiteral("no/such/cne.ini"));
  // The store does not create the folders on the way to the file.
  FileStatus status = StoreSettingsFile(missing, sample());
  EXPECT_EQ(status.failure, FileFailure::WriteFailed);
  EXPECT_FALSE(status.detail.isEmpty());
  EXPECT_TRUE(status.message().contains(missing)) << status.message().toStdString();
  // No part of the missing path was created.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("no"))));

  // Over a read-only file: it keeps its bytes.
  writeFileBytes(path, "old");
  ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  status = StoreSettingsFile(path, sample());
  EXPECT_EQ(status.failure, FileFailure::ReadOnly);
  EXPECT_TRUE(status.message().contains(path)) << status.message().toStdString();
  // Owner write permission is given back before the bytes are compared.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  EXPECT_EQ(readFileBytes(path), "old");

  // Over a folder of that name.
  const QString folder = dir.filePath(QStringLiteral("sub/cne.ini"));
  // mkpath makes cne.ini itself a folder, and the failed store leaves it as a folder.
  ASSERT_TRUE(QDir().mkpath(folder));
  status = StoreSettingsFile(folder, sample());
  EXPECT_EQ(status.failure, FileFailure::NotAFile);
  EXPECT_TRUE(status.message().contains(folder)) << status.message().toStdString();
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

// Whether a new file can be made in folder right now. QTemporaryFile removes its probe when it
// goes out of scope.
bool folderTakesFiles(const QString& folder) {
  QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("probe-XXXXXX")));
  return probe.open();
}

// Readable and passable for everyone, writable for no one.
constexpr QFile::Permissions kReadOnlyFolder =
    QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

TEST_F(SettingsFile, StoreIntoAReadOnlyFolderLeavesNoFile) {
  // The test's own folder is made read-only; the probe then shows whether this user can still
  // write there.
  ASSERT_TRUE(QFile::setPermissions(dir.path(), kReadOnlyFolder));
  bool writable;
  FileStatus status;
  {
    // The probe and the store both run while asUser is held, and it ends before the permissions
    // are restored.
    WithoutAdministratorRights asUser;
    writable = folderTakesFiles(dir.path());
    if (!writable) status = StoreSettingsFile(path, sample());
  }
  // Restored before the skip and the expectations, so the temporary folder can be removed whatever
  // the outcome.
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  if (writable) GTEST_SKIP() << "this user may write into read-only folders";
  EXPECT_EQ(status.failure, FileFailure::WriteFailed);
  EXPECT_TRUE(status.message().contains(path)) << status.message().toStdString();
  // The failed store leaves no entry of any kind in the folder.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// The per-user folder lies under a home folder of the test's own, never the
// user's: test mode moves it into $HOME/.qttest, and $HOME is a temporary folder.
class SettingsPath : public ::testing::Test {
protected:
  QTemporaryDir home;
  QTemporaryDir program;
  // Member initializers run before SetUp changes HOME and the application name, so TearDown gets
  // the earlier values back.
  QByteArray oldHome = qgetenv("HOME");
  QString oldName = QCoreApplication::applicationName();

  void SetUp() override {
    ASSERT_TRUE(home.isValid() && program.isValid());
    // HOME must change and test mode must be on before the per-user location is asked for. The
    // assertion below stops the test if that location is not under the temporary home.
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("carnea"));
    perUser = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    ASSERT_TRUE(perUser.startsWith(home.path())) << perUser.toStdString();
  }
  void TearDown() override {
    // Owner permissions come back first, so the program folder can be removed even after a test
    // made it read-only.
    QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCoreApplication::setApplicationName(oldName);
    QStandardPaths::setTestModeEnabled(false);
    qputenv("HOME", oldHome);
  }

  // The per-user configuration folder in test mode, set in SetUp.
  QString perUser;
};

TEST_F(SettingsPath, AWritableProgramFolderHoldsTheFile) {
  // A writable program folder with no installed marker holds cne.ini directly.
  EXPECT_EQ(SettingsFilePath(program.path()), QDir(program.path()).filePath(QStringLiteral("cne.ini")));
  // The try at writing leaves nothing behind.
  EXPECT_EQ(QDir(program.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(SettingsPath, AnInstalledProgramFolderSendsTheFileToThePerUserFolderEvenWhenWritable) {
  // An empty file named carnea-installed in the program folder is enough to send settings to the
  // per-user folder.
  writeFileBytes(program.filePath(QStringLiteral("carnea-installed")), {});
  EXPECT_EQ(SettingsFilePath(program.path()), QDir(perUser).filePath(QStringLiteral("cne.ini")));
}

TEST_F(SettingsPath, AReadOnlyProgramFolderSendsTheFileToThePerUserFolder) {
  ASSERT_TRUE(QFile::setPermissions(program.path(), kReadOnlyFolder));
  WithoutAdministratorRights asUser;
  if (folderTakesFiles(program.path())) GTEST_SKIP() << "this user may write into read-only folders";
  EXPECT_EQ(SettingsFilePath(program.path()), QDir(perUser).filePath(QStringLiteral("cne.ini")));
}

TEST_F(SettingsPath, StoreCreatesThePerUserFolderAndReadFindsTheFileThere) {
  // A program folder that cannot hold files for any user, root included.
  writeFileBytes(program.filePath(QStringLiteral("plain")), "x");
  const QString unusable = program.filePath(QStringLiteral("plain/folder"));
  const QString path = SettingsFilePath(unusable);
  EXPECT_EQ(path, QDir(perUser).filePath(QStringLiteral("cne.ini")));
  // The per-user folder does not exist yet, so the store below must create it.
  ASSERT_FALSE(QFileInfo::exists(perUser));

  const FileStatus status = StoreSettingsFile(path, sample());
  ASSERT_TRUE(status.ok()) << status.message().toStdString();
  EXPECT_EQ(readFileBytes(path), FormatSettings(sample()));

  DisplaySettings s;
  int lines = -1;
  // The path is looked up again for reading and still leads to the per-user file.
  ASSERT_TRUE(ReadSettingsFile(SettingsFilePath(unusable), s, lines).ok());
  EXPECT_EQ(lines, kSettingsLineCount);
  EXPECT_EQ(s, sample());
}

}  // namespace
