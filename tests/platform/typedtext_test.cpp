// What a Linux input method gives by the JIS mapping, taken as the character
// code page 932 holds for the same code.

#include "typedtext.h"

#include "cp932.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

TEST(TypedText, EachJisCharacterBecomesTheOneWindowsReadsFromItsCode) {
  const struct {
    char16_t typed;
    char16_t kept;
    const char* code;
  } cases[] = {
      {u'\u301C', u'\uFF5E', "8160"}, {u'\u2016', u'\u2225', "8161"}, {u'\u2212', u'\uFF0D', "817C"},
      {u'\u00A2', u'\uFFE0', "8191"}, {u'\u00A3', u'\uFFE1', "8192"}, {u'\u00AC', u'\uFFE2', "81CA"},
      {u'\u2014', u'\u2015', "815C"}, {u'\u00A6', u'\uFFE4', "FA55"},
  };
  for (const auto& c : cases) {
    const QString typed(QChar(c.typed));
    SCOPED_TRACE(Cp932::describeCharacter(c.typed).toStdString());
    // Without the mapping the writer's character could not be saved at all.
    EXPECT_FALSE(Cp932::encode(typed).ok());
    QString text = typed;
    EXPECT_TRUE(TypedText::mapToCp932(text));
    EXPECT_EQ(text, QString(QChar(c.kept)));
    // The character the code stands for, both ways through the converter.
    const Cp932Encoded encoded = Cp932::encode(text);
    ASSERT_TRUE(encoded.ok());
    EXPECT_EQ(encoded.bytes, fromHex(c.code));
    EXPECT_EQ(Cp932::decode(fromHex(c.code)).text, text);
  }
}

TEST(TypedText, EverythingElseStaysInPlace) {
  // The mapped characters among others: kanji, the Windows characters
  // themselves, a damaged byte, a character beyond the BMP.
  QString text = QStringLiteral("値〜１０−￢") + QChar(0xDC81) + QStringLiteral("𠮷—");
  EXPECT_TRUE(TypedText::mapToCp932(text));
  EXPECT_EQ(text, QStringLiteral("値～１０－￢") + QChar(0xDC81) + QStringLiteral("𠮷―"));

  for (QString unchanged : {QString(), QStringLiteral("～∥－￠￡￢―￤ abc 本文"), QString(QChar(0xDCA6))}) {
    const QString before = unchanged;
    EXPECT_FALSE(TypedText::mapToCp932(unchanged));
    EXPECT_EQ(unchanged, before);
  }
}

}  // namespace
