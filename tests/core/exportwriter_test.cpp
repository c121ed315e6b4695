/*
 * Checks that an export writer, made from a format and an encoding, turns one section's entry text
 * and body into exactly the expected bytes, and that it reports a character the encoding cannot
 * hold. Bytes are compared as hex text. The writer is asked for the failure's entry name, its
 * position and the character itself.
 */
#include "exportwriter.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

using Encoding = ExportOptions::Encoding;
using Format = ExportOptions::Format;

// Only format and encoding are set; every other option keeps its default. Each call makes a new
// writer, so no state passes from one case or call to the next.
std::unique_ptr<ExportWriter> writerFor(Format format, Encoding encoding) {
  ExportOptions options;
  options.format = format;
  options.encoding = encoding;
  return MakeExportWriter(options);
}

TEST(ExportWriter, EachFormatWritesASectionInItsEncoding) {
  // The damaged byte 0x81 before a space, and ∵ as read from its NEC row 13
  // code (with the selector that remembers it).
  const QString kept = QStringLiteral("a") + QChar(0xDC81) + QStringLiteral(" \u2235\uFE00");
  struct Case {
    const char* what;
    Format format;
    Encoding encoding;
    QString entryText;
    QString text;
    const char* expected;
  } cases[] = {
      {"code page 932 writes back what was read", Format::PlainText, Encoding::Cp932, "A", kept,
       "61 81 20 87 9A 0D 0A"},
      {"UTF-8 has U+FFFD and no selector", Format::PlainText, Encoding::Utf8, "A", kept,
       "61 EF BF BD 20 E2 88 B5 0D 0A"},
      {"an empty section is a line end", Format::PlainText, Encoding::Cp932, "A", "", "0D 0A"},
      {"a heading of level 2 in code page 932", Format::Markdown, Encoding::Cp932, QStringLiteral("……見"), "x",
       "23 23 23 20 8C A9 0D 0A 0D 0A 78 0D 0A"},
      {"a heading in UTF-8 over an empty section", Format::Markdown, Encoding::Utf8, QStringLiteral("……見"), "",
       "23 23 23 20 E8 A6 8B 0D 0A 0D 0A 0D 0A"},
      {"a section's damage stays out of the heading", Format::Markdown, Encoding::Utf8, "A", kept,
       "23 20 41 0D 0A 0D 0A 61 EF BF BD 20 E2 88 B5 0D 0A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray out;
    ASSERT_TRUE(writerFor(c.format, c.encoding)->section(c.entryText, c.text, out).ok());
    // Both sides go through hex text: a mismatch prints readable bytes, and passing the expected
    // string through fromHex and back makes spacing in the table not matter.
    EXPECT_EQ(toHex(out), toHex(fromHex(c.expected)));
  }
}

// The place of a character that code page 932 cannot hold is counted in the
// section text, never in the heading before it.
TEST(ExportWriter, AnUnwritableCharacterIsPlacedInTheSectionText) {
  const QString entry = QStringLiteral("…見出し");
  // U+1F600 lies outside the BMP, so it is a surrogate pair in the QString, after the two
  // characters "ab".
  const QString text = QStringLiteral("ab\U0001F600c");
  for (const Format format : {Format::PlainText, Format::Markdown}) {
    SCOPED_TRACE(static_cast<int>(format));
    QByteArray out;
    const FileStatus status = writerFor(format, Encoding::Cp932)->section(entry, text, out);
    EXPECT_EQ(status.failure, FileFailure::Unrepresentable);
    EXPECT_EQ(status.name, entry);
    // Two is the count of "ab" before the character; the heading built from the entry text is not
    // counted, even though it comes first in the output.
    EXPECT_EQ(status.position, 2);
    EXPECT_EQ(status.character, U'\U0001F600');

    ASSERT_TRUE(writerFor(format, Encoding::Utf8)->section(entry, text, out).ok());
    // Only the end of out is checked, so the test holds whatever out keeps from the failed call or
    // from the heading.
    EXPECT_TRUE(out.endsWith(fromHex("61 62 F0 9F 98 80 63 0D 0A"))) << toHex(out);
  }
}

}  // namespace
