#include "settingsfile.h"

#include "cp932.h"
#include "fileio.h"
#include "systemcolours.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace {

const QString kFileName = QStringLiteral("cne.ini");

// Eleven short lines need well under a kilobyte; the limit only keeps a
// wrong file put under this name from being read into memory whole.
constexpr qint64 kReadLimit = 64 * 1024;

constexpr int kKeyLength = 4;

// Only the writer uses the keys: the reader counts their characters and never
// compares them, so that a file with another key still applies.
const char16_t* const kKeys[kSettingsLineCount] = {
    u"背景色:", u"文字色:", u"文字幅:", u"目次左:", u"目次上:", u"目次幅:",
    u"目次高:", u"主の左:", u"主の上:", u"主の幅:", u"主の高:",
};

// Lines 3 to 11, in file order.
constexpr float DisplaySettings::*kFloatFields[kSettingsLineCount - 2] = {
    &DisplaySettings::fontSize,    &DisplaySettings::mokujiLeft,   &DisplaySettings::mokujiTop,
    &DisplaySettings::mokujiWidth, &DisplaySettings::mokujiHeight, &DisplaySettings::mainLeft,
    &DisplaySettings::mainTop,     &DisplaySettings::mainWidth,    &DisplaySettings::mainHeight,
};

// The value's bytes without the white space around it (a hand-edited file may
// have a space after the colon, even a full-width one), or empty when a
// character is outside ASCII: from_chars works on bytes, and no number has
// other characters.
QByteArray asciiValue(QStringView text) {
  const QStringView trimmed = text.trimmed();
  QByteArray bytes;
  bytes.reserve(trimmed.size());
  for (const QChar c : trimmed) {
    if (c.unicode() > 0x7F) return {};
    bytes.append(char(c.unicode()));
  }
  return bytes;
}

bool parseInt32(const QByteArray& bytes, qint32& value) {
  const char* const end = bytes.constData() + bytes.size();
  qint32 parsed = 0;
  const auto [ptr, ec] = std::from_chars(bytes.constData(), end, parsed);
  if (ec != std::errc() || ptr != end || bytes.isEmpty()) return false;
  value = parsed;
  return true;
}

bool parseFloat(const QByteArray& bytes, float& value) {
  // from_chars also reads "inf", "nan" and "infinity", which no float of the
  // file may be; only the characters of decimal and exponent notation pass.
  for (const char c : bytes) {
    if (!(c >= '0' && c <= '9') && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E') return false;
  }
  const char* const end = bytes.constData() + bytes.size();
  float parsed = 0;
  const auto [ptr, ec] = std::from_chars(bytes.constData(), end, parsed, std::chars_format::general);
  if (ec != std::errc() || ptr != end || bytes.isEmpty()) return false;
  value = parsed;
  return true;
}

bool folderTakesFiles(const QString& folder) {
  if (!QFileInfo(folder).isDir()) return false;
  QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".cne-probe-XXXXXX")));
  return probe.open();
}

QString perUserFolder() {
  return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

}  // namespace

QByteArray FormatSettings(const DisplaySettings& s) {
  QString text;
  auto line = [&text](int index, const QString& value) {
    text += QStringView(kKeys[index]);
    text += value;
    text += u"\r\n";
  };
  line(0, QString::number(s.backColor));
  line(1, QString::number(s.textColor));
  for (int i = 2; i < kSettingsLineCount; ++i) line(i, FormatSettingsFloat(s.*kFloatFields[i - 2]));
  // The keys are all in code page 932 and the values ASCII.
  const Cp932Encoded encoded = Cp932::encode(text);
  Q_ASSERT(encoded.ok());
  return encoded.bytes;
}

int ParseSettings(const QByteArray& bytes, DisplaySettings& out) {
  // No trail byte of code page 932 is LF, so the raw bytes split into lines
  // before decoding.
  const char* const data = bytes.constData();
  const qsizetype size = bytes.size();
  qsizetype start = 0;
  int line = 0;
  for (; line < kSettingsLineCount && start < size; ++line) {
    qsizetype end = bytes.indexOf('\n', start);
    const qsizetype next = end < 0 ? size : end + 1;
    if (end < 0)
      end = size;
    else if (end > start && data[end - 1] == '\r')
      --end;
    const QString text = Cp932::decode(QByteArrayView(data + start, end - start)).text;
    start = next;

    if (text.size() <= kKeyLength) break;
    const QByteArray value = asciiValue(QStringView(text).sliced(kKeyLength));
    bool ok = false;
    if (line == 0)
      ok = parseInt32(value, out.backColor);
    else if (line == 1)
      ok = parseInt32(value, out.textColor);
    else
      ok = parseFloat(value, out.*kFloatFields[line - 2]);
    if (!ok) break;
  }
  return line;
}

int SettingsLinesInRange(const DisplaySettings& s, int lines, const DesktopSize& desktop) {
  // Bounds in double: every float converts exactly, and a comparison with a
  // NaN (the reader lets none through) fails, which refuses it.
  auto within = [](double value, double low, double high) { return value >= low && value <= high; };
  auto place = [&](float value, double extent) { return within(value, -kPlaceReach * extent, kPlaceReach * extent); };
  auto size = [&](float value, double extent) { return within(value, kTwipsPerPixel, extent); };
  const double width = std::min(desktop.width, kLargestDesktop.width);
  const double height = std::min(desktop.height, kLargestDesktop.height);
  const bool inRange[kSettingsLineCount] = {
      isColourValue(s.backColor),    // 背景色
      isColourValue(s.textColor),    // 文字色
      within(s.fontSize, 1, 32767),  // 文字幅
      place(s.mokujiLeft, width),    // 目次左
      place(s.mokujiTop, height),    // 目次上
      size(s.mokujiWidth, width),    // 目次幅
      size(s.mokujiHeight, height),  // 目次高
      place(s.mainLeft, width),      // 主の左
      place(s.mainTop, height),      // 主の上
      size(s.mainWidth, width),      // 主の幅
      size(s.mainHeight, height),    // 主の高
  };
  int line = 0;
  while (line < lines && line < kSettingsLineCount && inRange[line]) ++line;
  return line;
}

int ParseSettingsWithin(const QByteArray& bytes, const DesktopSize& desktop, DisplaySettings& out) {
  DisplaySettings parsed = out;
  const int lines = SettingsLinesInRange(parsed, ParseSettings(bytes, parsed), desktop);
  // Only the lines in range reach `out`; a value past them, though it parsed,
  // must not be left behind as if it had applied.
  if (lines >= 1) out.backColor = parsed.backColor;
  if (lines >= 2) out.textColor = parsed.textColor;
  for (int i = 2; i < lines; ++i) out.*kFloatFields[i - 2] = parsed.*kFloatFields[i - 2];
  return lines;
}

QString FormatSettingsFloat(float value) {
  if (!std::isfinite(value)) return {};
  if (value == 0) return QStringLiteral("0");

  // Scientific notation with six decimals gives exactly the 7 rounded
  // significant digits and the place of the point; the fixed form is built
  // from those, so no size of value can bring an exponent into the file.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 6);
  const QByteArray scientific(buffer, result.ptr - buffer);  // [-]d.dddddde±xx
  const qsizetype e = scientific.indexOf('e');
  const bool negative = scientific.startsWith('-');
  QByteArray digits = scientific.mid(negative ? 1 : 0, e - (negative ? 1 : 0));
  digits.remove(1, 1);  // the point
  const int exponent = scientific.mid(e + 1).toInt();
  while (digits.size() > 1 && digits.endsWith('0')) digits.chop(1);

  QByteArray fixed;
  if (negative) fixed += '-';
  if (exponent < 0) {
    fixed += "0.";
    fixed += QByteArray(-exponent - 1, '0');
    fixed += digits;
  } else if (digits.size() <= exponent + 1) {
    fixed += digits;
    fixed += QByteArray(exponent + 1 - digits.size(), '0');
  } else {
    fixed += digits.left(exponent + 1);
    fixed += '.';
    fixed += digits.mid(exponent + 1);
  }
  return QString::fromLatin1(fixed);
}

QString SettingsFilePath(const QString& programFolder) {
  const QString folder =
      !isInstalledProgramFolder(programFolder) && folderTakesFiles(programFolder) ? programFolder : perUserFolder();
  return QDir(folder).filePath(kFileName);
}

FileStatus ReadSettingsFile(const QString& path, DisplaySettings& out, int& linesRead, const DesktopSize& desktop) {
  linesRead = 0;
  QByteArray bytes;
  const FileStatus status = readPlainFile(path, kReadLimit + 1, bytes, Links::Follow);
  if (!status.ok()) return status;
  if (bytes.size() > kReadLimit) {
    // A cut line might still look like a number, only a different one.
    bytes.truncate(kReadLimit);
    bytes.truncate(bytes.lastIndexOf('\n') + 1);
  }
  linesRead = ParseSettingsWithin(bytes, desktop, out);
  return FileStatus::success();
}

FileStatus StoreSettingsFile(const QString& path, const DisplaySettings& s) {
  const QString folder = QDir::cleanPath(QFileInfo(path).absolutePath());
  // Only the per-user folder may be missing on a first store: any other
  // missing folder means a wrong path, and creating it would hide that.
  if (folder == perUserFolder() && !QFileInfo::exists(folder)) QDir().mkpath(folder);
  return replaceFileAtomically(path, FormatSettings(s));
}
