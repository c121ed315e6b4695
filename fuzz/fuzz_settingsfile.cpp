// The settings file reader against broken files, and the writer's round trip.

#include "cp932.h"
#include "fuzzcheck.h"
#include "settingsfile.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Values no parsed line would plausibly produce, to see which fields a parse
// left alone.
DisplaySettings sentinel() {
  DisplaySettings s;
  s.backColor = 123456789;
  s.textColor = -987654321;
  s.fontSize = 1.25f;
  s.mokujiLeft = -2.5f;
  s.mokujiTop = 3.75f;
  s.mokujiWidth = 4.5f;
  s.mokujiHeight = -5.25f;
  s.mainLeft = 6.125f;
  s.mainTop = -7.5f;
  s.mainWidth = 8.25f;
  s.mainHeight = 9.75f;
  return s;
}

const float* floats(const DisplaySettings& s) {
  static_assert(offsetof(DisplaySettings, mainHeight) - offsetof(DisplaySettings, fontSize) == 8 * sizeof(float));
  return &s.fontSize;
}

// Field i (0 to 10) in file order; both zeros count as one, since the file
// writes "0" for either.
bool sameField(const DisplaySettings& a, const DisplaySettings& b, int i) {
  if (i == 0) return a.backColor == b.backColor;
  if (i == 1) return a.textColor == b.textColor;
  return floats(a)[i - 2] == floats(b)[i - 2];
}

void checkParse(const QByteArray& bytes) {
  DisplaySettings parsed = sentinel();
  const int lines = ParseSettings(bytes, parsed);
  FUZZ_CHECK(lines >= 0 && lines <= kSettingsLineCount);
  for (int i = lines; i < kSettingsLineCount; ++i) FUZZ_CHECK(sameField(parsed, sentinel(), i));
  for (int i = 0; i < 9; ++i) FUZZ_CHECK(std::isfinite(floats(parsed)[i]));

  // Whatever was read must survive being stored and read again: the colours
  // exactly, the floats as their seven-digit text, since that is all the file
  // keeps of them. Storing the result again must then give the same bytes.
  const QByteArray stored = FormatSettings(parsed);
  FUZZ_CHECK(stored.endsWith("\r\n"));
  FUZZ_CHECK(stored.count("\r\n") == kSettingsLineCount);
  DisplaySettings reread;
  FUZZ_CHECK(ParseSettings(stored, reread) == kSettingsLineCount);
  FUZZ_CHECK(sameField(reread, parsed, 0) && sameField(reread, parsed, 1));
  for (int i = 0; i < 9; ++i)
    FUZZ_CHECK(FormatSettingsFloat(floats(reread)[i]) == FormatSettingsFloat(floats(parsed)[i]));
  FUZZ_CHECK(FormatSettings(reread) == stored);
}

// Any float, through its text form and the reader, comes back as a float
// with the same text form.
void checkFloat(float value) {
  const QString text = FormatSettingsFloat(value);
  if (!std::isfinite(value)) {
    FUZZ_CHECK(text.isEmpty());
    return;
  }
  FUZZ_CHECK(!text.isEmpty());
  FUZZ_CHECK(!text.contains(u'e') && !text.contains(u'E'));
  FUZZ_CHECK(!text.contains(u'.') || !text.endsWith(u'0'));
  const Cp932Encoded file =
      Cp932::encode(QStringLiteral("背景色:0\r\n文字色:0\r\n文字幅:") + text + QStringLiteral("\r\n"));
  FUZZ_CHECK(file.ok());
  DisplaySettings s;
  FUZZ_CHECK(ParseSettings(file.bytes, s) == 3);
  FUZZ_CHECK(FormatSettingsFloat(s.fontSize) == text);
  if (value == 0) FUZZ_CHECK(text == u"0");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkParse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  for (size_t i = 0; i + 4 <= size && i < 64; i += 4) {
    float value;
    std::memcpy(&value, data + i, sizeof value);
    checkFloat(value);
  }
  return 0;
}
