#include "cp932.h"

#include <algorithm>
#include <cstdint>

namespace carnea::cp932tables {
extern const std::uint16_t kLeadRow[256];
extern const std::uint16_t kSingle[256];
extern const std::uint16_t kDouble[61 * 256];
extern const std::uint16_t kEncode[0x10000];
extern const std::uint16_t kDuplicateCharacter[];
extern const std::uint16_t kDuplicateCode[];
extern const int kRoundTripCount;
extern const int kDecodeOnlyCount;
extern const int kDuplicateCount;
}  // namespace carnea::cp932tables

namespace {

using namespace carnea::cp932tables;
constexpr std::uint16_t kNone = 0xFFFF;
// Marks of the double-byte table, in the surrogate range that no code decodes
// to: kDuplicateMark + k stands for duplicate code k, kDoubleInvalid for a
// code that is not code page 932.
constexpr std::uint16_t kDuplicateMark = 0xD800;
constexpr std::uint16_t kDoubleInvalid = 0xDFFF;
constexpr char16_t kReplacement = 0xFFFD;

// The duplicate tables list a character's codes lowest first, so the lower
// one is told apart from the higher one by its neighbour.
char16_t selectorOf(unsigned k) {
  return k > 0 && kDuplicateCharacter[k - 1] == kDuplicateCharacter[k] ? Cp932::kSecondDuplicateSelector
                                                                       : Cp932::kFirstDuplicateSelector;
}

// The index in the duplicate tables of the code that the selector at text[i]
// chooses for the character before it, or -1 when there is none.
int duplicateAt(QStringView text, qsizetype i) {
  const char16_t selector = text[i].unicode();
  if (i == 0 || (selector != Cp932::kFirstDuplicateSelector && selector != Cp932::kSecondDuplicateSelector)) return -1;
  const char16_t character = text[i - 1].unicode();
  const std::uint16_t* const end = kDuplicateCharacter + kDuplicateCount;
  const std::uint16_t* const at =
      std::lower_bound(kDuplicateCharacter, end, character) + (selector - Cp932::kFirstDuplicateSelector);
  return at < end && *at == character ? static_cast<int>(at - kDuplicateCharacter) : -1;
}

}  // namespace

Cp932Decoded Cp932::decode(QByteArrayView bytes, Duplicates duplicates) {
  Cp932Decoded result;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype n = bytes.size();
  // Every byte yields at most one UTF-16 unit (a duplicate code two), so the
  // byte count bounds the text.
  result.text.resize(n);
  char16_t* out = reinterpret_cast<char16_t*>(result.text.data());
  char16_t* const start = out;
  auto keepDamaged = [&](qsizetype at, unsigned byte) {
    if (result.firstInvalidByte < 0) result.firstInvalidByte = at;
    ++result.invalidCount;
    *out++ = static_cast<char16_t>(kDamagedByteBase + byte);
  };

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
    if (i + 1 < n) [[likely]] {
      const unsigned trail = in[i + 1];
      const std::uint16_t c = kDouble[row * 256 + trail];
      if (static_cast<std::uint16_t>(c - kDuplicateMark) >= 0x800) [[likely]] {
        *out++ = c;
        i += 2;
        continue;
      }
      if (c != kDoubleInvalid) {
        const unsigned k = c - kDuplicateMark;
        *out++ = kDuplicateCharacter[k];
        if (duplicates == Duplicates::Keep) *out++ = selectorOf(k);
        i += 2;
        continue;
      }
      // An ASCII byte after a lead byte is read again on its own, so that a
      // damaged lead byte never swallows a line end or a letter.
      keepDamaged(i, b);
      if (trail >= 0x80) keepDamaged(i + 1, trail);
      i += trail < 0x80 ? 1 : 2;
      continue;
    }
    // A lead byte at the very end.
    keepDamaged(i, b);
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
    // The table maps ASCII to itself and every surrogate and selector to "none".
    const std::uint16_t code = kEncode[in[i]];
    if (code == kNone) [[unlikely]] {
      const QStringView text(in, n);
      if (Cp932::isDamagedByteAt(text, i)) {
        *out++ = static_cast<unsigned char>(in[i]);
        continue;
      }
      if (const int k = duplicateAt(text, i); k >= 0) {
        // The character before was just written with the code Windows writes
        // for it; its duplicate code takes that place.
        out -= kEncode[in[i - 1]] > 0xFF ? 2 : 1;
        out[0] = static_cast<unsigned char>(kDuplicateCode[k] >> 8);
        out[1] = static_cast<unsigned char>(kDuplicateCode[k]);
        out += 2;
        continue;
      }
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

bool Cp932::hasDamagedBytes(QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i)
    if (isDamagedByteAt(text, i)) return true;
  return false;
}

QString Cp932::withReplacementCharacters(QStringView text) {
  QString out = text.toString();
  for (qsizetype i = 0; i < out.size(); ++i)
    if (isDamagedByteAt(text, i)) out[i] = QChar(kReplacement);
  return out;
}

bool Cp932::isDuplicateSelectorAt(QStringView text, qsizetype i) {
  return duplicateAt(text, i) >= 0;
}

QString Cp932::asPlainText(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (isDamagedByteAt(text, i))
      out += QChar(kReplacement);
    else if (!isDuplicateSelectorAt(text, i))
      out += text[i];
  }
  return out;
}

QString Cp932::describeCharacter(char32_t character) {
  const QString hex = QString::number(static_cast<uint>(character), 16).toUpper().rightJustified(4, u'0');
  const bool printable =
      character >= 0x20 && character != 0x7F && !(character >= 0xD800 && character <= 0xDFFF) && character <= 0x10FFFF;
  const QString shown = printable ? QString::fromUcs4(&character, 1) : QString();
  return printable ? QStringLiteral("「%1」(U+%2)").arg(shown, hex) : QStringLiteral("U+%1").arg(hex);
}

int Cp932::roundTripCount() {
  return kRoundTripCount;
}
int Cp932::decodeOnlyCount() {
  return kDecodeOnlyCount;
}
