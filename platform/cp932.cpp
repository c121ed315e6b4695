#include "cp932.h"

#include <algorithm>
#include <cstdint>

namespace carnea::cp932tables {
extern const std::uint16_t kLeadRow[256];
extern const std::uint16_t kSingle[256];
extern const std::uint16_t kDouble[61 * 256];
extern const std::uint16_t kEncode[0x10000];
extern const int kRoundTripCount;
extern const int kDecodeOnlyCount;
}  // namespace carnea::cp932tables

namespace {

using namespace carnea::cp932tables;
constexpr std::uint16_t kNone = 0xFFFF;
constexpr char16_t kReplacement = 0xFFFD;

}  // namespace

Cp932Decoded Cp932::decode(QByteArrayView bytes) {
  Cp932Decoded result;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype n = bytes.size();
  // Every byte yields at most one UTF-16 unit, so the byte count bounds the text.
  result.text.resize(n);
  char16_t* out = reinterpret_cast<char16_t*>(result.text.data());
  char16_t* const start = out;

  qsizetype i = 0;
  while (i < n) {
    const unsigned b = in[i];
    if (b < 0x80) {  // ASCII, identical in code page 932
      *out++ = static_cast<char16_t>(b);
      ++i;
      continue;
    }
    const unsigned row = kLeadRow[b];
    if (row == 0) {
      *out++ = kSingle[b];
      ++i;
      continue;
    }
    if (i + 1 < n) {
      const unsigned trail = in[i + 1];
      const std::uint16_t c = kDouble[row * 256 + trail];
      if (c != kNone) {
        *out++ = c;
        i += 2;
        continue;
      }
      // An ASCII byte after a lead byte is read again on its own, so that a
      // damaged lead byte never swallows a line end or a letter.
      if (result.firstInvalidByte < 0) result.firstInvalidByte = i;
      ++result.invalidCount;
      *out++ = kReplacement;
      i += trail < 0x80 ? 1 : 2;
      continue;
    }
    // A lead byte at the very end.
    if (result.firstInvalidByte < 0) result.firstInvalidByte = i;
    ++result.invalidCount;
    *out++ = kReplacement;
    ++i;
  }
  result.text.resize(out - start);
  return result;
}

namespace {

// Encodes n UTF-16 units into out, which has room for two bytes per unit
// and one spare byte: each step stores two bytes and moves on by one or two.
// Returns the end of the bytes written, or nullptr after naming the first
// character without a code in bad.
unsigned char* encodeInto(const char16_t* in, qsizetype n, unsigned char* out, Cp932Encoded& bad) {
  for (qsizetype i = 0; i < n; ++i) {
    // The table maps ASCII to itself and every surrogate to "none".
    const std::uint16_t code = kEncode[in[i]];
    if (code == kNone) [[unlikely]] {
      bad.badIndex = i;
      bad.badCharacter = in[i];
      if (QChar::isHighSurrogate(in[i]) && i + 1 < n && QChar::isLowSurrogate(in[i + 1]))
        bad.badCharacter = QChar::surrogateToUcs4(in[i], in[i + 1]);
      return nullptr;
    }
    const bool two = code > 0xFF;
    out[0] = static_cast<unsigned char>(two ? code >> 8 : code);
    out[1] = static_cast<unsigned char>(code);
    out += 1 + two;
  }
  return out;
}

}  // namespace

Cp932Encoded Cp932::encode(QStringView text, qsizetype headroom) {
  Cp932Encoded result;
  result.bytes.resize(headroom + text.size() * 2 + 1);
  auto* const start = reinterpret_cast<unsigned char*>(result.bytes.data());
  std::fill(start, start + headroom, 0);
  const unsigned char* const end = encodeInto(text.utf16(), text.size(), start + headroom, result);
  if (!end) {
    result.bytes.clear();
    return result;
  }
  result.bytes.resize(end - start);
  return result;
}

Cp932Encoded Cp932::append(QStringView text, QByteArray& out) {
  Cp932Encoded result;
  const qsizetype before = out.size();
  const qsizetype room = before + text.size() * 2 + 1;
  // Grown by doubling, so that many short texts appended one by one cost as
  // few copies as one long one.
  if (out.capacity() < room) out.reserve(std::max(room, 2 * out.capacity()));
  out.resize(room);
  auto* const start = reinterpret_cast<unsigned char*>(out.data());
  const unsigned char* const end = encodeInto(text.utf16(), text.size(), start + before, result);
  out.resize(end ? end - start : before);
  return result;
}

bool Cp932::canEncode(QStringView text) {
  for (const QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u < 0x80) continue;
    if ((u >= 0xD800 && u <= 0xDFFF) || kEncode[u] == kNone) return false;
  }
  return true;
}

QString Cp932::describeCharacter(char32_t character) {
  const QString hex = QString::number(static_cast<uint>(character), 16).toUpper().rightJustified(4, u'0');
  const bool printable = character >= 0x20 && character != 0x7F && !(character >= 0xD800 && character <= 0xDFFF) &&
                         character <= 0x10FFFF;
  const QString shown = printable ? QString::fromUcs4(&character, 1) : QString();
  return printable ? QStringLiteral("「%1」(U+%2)").arg(shown, hex) : QStringLiteral("U+%1").arg(hex);
}

int Cp932::roundTripCount() { return kRoundTripCount; }
int Cp932::decodeOnlyCount() { return kDecodeOnlyCount; }
