#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Text decoded from code page 932. Bytes that are not valid code page 932
// become U+FFFD each; the text is then marked damaged so that the caller can
// tell the user instead of silently keeping a changed text.
struct Cp932Decoded {
  QString text;
  qsizetype firstInvalidByte = -1;  // offset of the first invalid sequence
  qsizetype invalidCount = 0;       // number of U+FFFD put in
  bool damaged() const { return firstInvalidByte >= 0; }
};

// Text encoded into code page 932. A character without a round-trip code is
// never replaced by a look-alike or a default character: the encoding stops
// and names the first such character and its place in the text.
struct Cp932Encoded {
  QByteArray bytes;                 // empty when encoding failed
  qsizetype badIndex = -1;          // UTF-16 index of the first unrepresentable character
  char32_t badCharacter = 0;        // that character (a lone surrogate stands for itself)
  bool ok() const { return badIndex < 0; }
};

// The converter between the program's text and Windows code page 932, as
// Windows itself converts: 0x80, 0xA0 and 0xFD–0xFF decode to U+0080 and
// U+F8F0–U+F8F3, the duplicate codes of NEC row 13 and the IBM extensions
// decode to their characters, and the encoder writes only the one code that
// Windows writes for each character (never 0xED40–0xEEFC).
class Cp932 {
public:
  // Decodes every valid sequence; never fails.
  static Cp932Decoded decode(QByteArrayView bytes);
  // Encodes the whole text or nothing. The bytes start with headroom zero
  // bytes, left free for a header that the caller fills in.
  static Cp932Encoded encode(QStringView text, qsizetype headroom = 0);
  // Encodes the whole text onto the end of out, or nothing: a character
  // without a code leaves out as it was and is named as encode names it.
  // The result's bytes stay empty.
  static Cp932Encoded append(QStringView text, QByteArray& out);
  // Whether every character of the text has a code.
  static bool canEncode(QStringView text);
  // The character as the user should see it in a message: 「X」(U+XXXX).
  static QString describeCharacter(char32_t character);

  // Sizes of the tables, for tests that check them against the data they came from.
  static int roundTripCount();
  static int decodeOnlyCount();
};
