// Code page 932 decoder and encoder against hostile bytes and hostile text.

#include "cp932.h"
#include "filestatus.h"
#include "fuzzcheck.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

bool isLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The character an encoder failure should name: a whole pair for a valid
// surrogate pair, the lone unit otherwise.
char32_t characterAt(const QString& text, qsizetype index) {
  const char16_t unit = text.at(index).unicode();
  if (QChar::isHighSurrogate(unit) && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
    return QChar::surrogateToUcs4(unit, text.at(index + 1).unicode());
  return unit;
}

void checkEncoding(const QString& text, qsizetype headroom) {
  const Cp932Encoded encoded = Cp932::encode(text, headroom);
  // The save names every character it cannot write through the finder: it
  // must judge as the encoder does, and find the encoder's first one first.
  const QList<UnsavableCharacter> unsavable = findUnsavableCharacters(text, 0, 1);
  FUZZ_CHECK(unsavable.isEmpty() == encoded.ok());
  if (!unsavable.isEmpty()) FUZZ_CHECK(unsavable.first().position == encoded.badIndex);
  if (encoded.ok()) {
    FUZZ_CHECK(encoded.bytes.size() >= headroom);
    for (qsizetype i = 0; i < headroom; ++i) FUZZ_CHECK(encoded.bytes.at(i) == 0);
    const QByteArrayView bytes = QByteArrayView(encoded.bytes).sliced(headroom);
    const Cp932Decoded back = Cp932::decode(bytes);
    if (!Cp932::hasDamagedBytes(text)) {
      // Whatever the encoder writes must read back as exactly the text: a
      // look-alike written silently would change the user's words on disk.
      FUZZ_CHECK(!back.damaged());
      FUZZ_CHECK(back.text == text);
    } else {
      // Kept bytes next to others may read back as another sequence (81 then
      // 40 is a character), but they are the same bytes again.
      FUZZ_CHECK(QByteArrayView(Cp932::encode(back.text).bytes) == bytes);
    }
    return;
  }
  FUZZ_CHECK(encoded.bytes.isEmpty());
  FUZZ_CHECK(encoded.badIndex >= 0 && encoded.badIndex < text.size());
  FUZZ_CHECK(encoded.badCharacter == characterAt(text, encoded.badIndex));
  FUZZ_CHECK(!Cp932::isDamagedByteAt(text, encoded.badIndex));
  FUZZ_CHECK(!Cp932::isDuplicateSelectorAt(text, encoded.badIndex));
  // The failure must name the first unrepresentable character, not any.
  FUZZ_CHECK(Cp932::encode(QStringView(text).left(encoded.badIndex)).ok());
  FUZZ_CHECK(!Cp932::describeCharacter(encoded.badCharacter).isEmpty());
}

void checkDecoding(QByteArrayView bytes) {
  for (const auto duplicates : {Cp932::Duplicates::Keep, Cp932::Duplicates::Unify}) {
    const Cp932Decoded decoded = Cp932::decode(bytes, duplicates);
    FUZZ_CHECK(decoded.damaged() == (decoded.invalidCount > 0));
    if (decoded.damaged()) FUZZ_CHECK(decoded.firstInvalidByte < bytes.size());
    // No valid code stands for a damaged byte, so every one in the text is a
    // byte that was kept.
    qsizetype kept = 0, selectors = 0;
    for (qsizetype i = 0; i < decoded.text.size(); ++i) {
      kept += Cp932::isDamagedByteAt(decoded.text, i);
      selectors += Cp932::isDuplicateSelectorAt(decoded.text, i);
    }
    FUZZ_CHECK(kept == decoded.invalidCount);
    if (duplicates == Cp932::Duplicates::Unify) FUZZ_CHECK(selectors == 0);
    FUZZ_CHECK(decoded.text.size() <= bytes.size());
    FUZZ_CHECK(Cp932::asPlainText(decoded.text).size() == decoded.text.size() - selectors);
    checkEncoding(decoded.text, 0);
  }

  // Nothing read is lost: whatever the bytes, they are written back as they
  // were, so a file the user did not change keeps its bytes.
  const Cp932Decoded decoded = Cp932::decode(bytes);
  const Cp932Encoded again = Cp932::encode(decoded.text);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(QByteArrayView(again.bytes) == bytes);
  if (decoded.damaged()) return;

  // Valid input splits into codes unambiguously, and the decoder treats each
  // code on its own.
  QString joined;
  for (qsizetype i = 0; i < bytes.size();) {
    const qsizetype length = isLeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
    FUZZ_CHECK(i + length <= bytes.size());
    const Cp932Decoded alone = Cp932::decode(bytes.sliced(i, length));
    FUZZ_CHECK(!alone.damaged());
    FUZZ_CHECK(alone.text.size() >= 1 && alone.text.size() <= 2);
    joined += alone.text;
    i += length;
  }
  FUZZ_CHECK(joined == decoded.text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  checkDecoding(bytes);

  // The same bytes read as UTF-16 reach text the decoder never produces:
  // lone surrogates, characters outside the code page, private use.
  QString text;
  for (size_t i = 0; i + 1 < size; i += 2) text.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));
  checkEncoding(text, static_cast<qsizetype>(size % 4));
  return 0;
}
