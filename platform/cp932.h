#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Text decoded from code page 932. Every byte of a sequence that is not valid
// code page 932 is kept in the text as a code unit of its own (see
// Cp932::isDamagedByteAt), which the encoder writes back as that very byte;
// the text is then marked damaged so that the caller can tell the user.
struct Cp932Decoded {
  QString text;
  qsizetype firstInvalidByte = -1;  // offset of the first invalid sequence
  qsizetype invalidCount = 0;       // number of damaged bytes kept
  bool damaged() const { return firstInvalidByte >= 0; }
};

// Text encoded into code page 932. A character without a round-trip code is
// never replaced by a look-alike or a default character: the encoding stops
// and names the first such character and its place in the text.
struct Cp932Encoded {
  QByteArray bytes;           // empty when encoding failed
  qsizetype badIndex = -1;    // UTF-16 index of the first unrepresentable character
  char32_t badCharacter = 0;  // that character (a lone surrogate stands for itself)
  bool ok() const { return badIndex < 0; }
};

// The converter between the program's text and Windows code page 932, as
// Windows itself converts: 0x80, 0xA0 and 0xFD–0xFF decode to U+0080 and
// U+F8F0–U+F8F3, and the encoder writes for a character on its own the one
// code that Windows writes (never 0xED40–0xEEFC).
//
// Nothing read is lost: decode followed by encode gives back every byte. A
// duplicate code (NEC row 13, the NEC-selected and the IBM extensions: a code
// that Windows reads as a character it writes as another code) decodes to its
// character followed by a variation selector, U+FE00 for the character's
// lower duplicate code and U+FE01 for its higher one, and the encoder writes
// that pair back as the duplicate code. Bytes that are not code page 932 are
// kept as damaged bytes (see isDamagedByteAt).
class Cp932 {
public:
  // What a duplicate code decodes to. Keep remembers the code with a
  // variation selector; Unify gives the character alone, for texts that name
  // files, which must read the same whichever code wrote them.
  enum class Duplicates { Keep, Unify };
  static constexpr char16_t kFirstDuplicateSelector = 0xFE00;
  static constexpr char16_t kSecondDuplicateSelector = 0xFE01;

  // Decodes every sequence; never fails.
  static Cp932Decoded decode(QByteArrayView bytes, Duplicates duplicates = Duplicates::Keep);
  // Encodes the whole text or nothing. The bytes start with headroom zero
  // bytes, left free for a header that the caller fills in.
  static Cp932Encoded encode(QStringView text, qsizetype headroom = 0);
  // Encodes the whole text onto the end of out, or nothing: a character
  // without a code leaves out as it was and is named as encode names it.
  // The result's bytes stay empty.
  static Cp932Encoded append(QStringView text, QByteArray& out);

  // A damaged byte b (0x80 to 0xFF) is kept as the unit U+DC00 + b: a low
  // surrogate with no high surrogate before it, which no typed, pasted or
  // decoded character can be. A low surrogate that ends a pair is a character.
  static constexpr char16_t kDamagedByteBase = 0xDC00;
  static bool isDamagedByteAt(QStringView text, qsizetype i) {
    const char16_t u = text[i].unicode();
    return u >= 0xDC80 && u <= 0xDCFF && (i == 0 || !QChar::isHighSurrogate(text[i - 1].unicode()));
  }
  static bool hasDamagedBytes(QStringView text);
  // The text with every damaged byte as U+FFFD and nothing else changed, so
  // that every place in it stays where it was.
  static QString withReplacementCharacters(QStringView text);
  // Whether text[i] is a variation selector that makes the character before
  // it one of its duplicate codes, and so is written together with it.
  static bool isDuplicateSelectorAt(QStringView text, qsizetype i);
  // The text as other programs should get it (the clipboard, an export in
  // UTF-8): damaged bytes as U+FFFD and without the selectors that remember
  // duplicate codes.
  static QString asPlainText(QStringView text);
  // The character as the user should see it in a message: 「X」(U+XXXX).
  static QString describeCharacter(char32_t character);

  // Sizes of the tables, for tests that check them against the data they came from.
  static int roundTripCount();
  static int decodeOnlyCount();
};
