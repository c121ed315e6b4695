/*
 * Tests checkSectionName, which judges a section name that also serves as a file name. It returns
 * a SectionNameCheck holding one Problem, the offending text, ok() and a Japanese message(). A
 * table fixes which names pass and, for each failing name, the problem kind and the offending
 * text. A second test passes the outline file's own name as a second argument, and a third pins
 * the wording the user sees. Names that only resemble a rule's target, such as CONSOLE, COM0 or
 * the full-width ＣＯＮ, must pass.
 */
#include "sectionname.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

using P = SectionNameCheck::Problem;

TEST(SectionName, PortableRule) {
  // Both names sit exactly on the 255-byte limit: 255 one-byte letters, or 85 three-byte kanji.
  // The TooLong cases append one 'a' to each, giving 256 bytes, so the limit is counted in UTF-8
  // bytes rather than in characters.
  const QString long255 = QString(255, u'a');
  const QString long85Kanji = QString(85, u'漢');  // 255 bytes in UTF-8
  struct Case {
    QString name;
    P problem;
    // Forbidden characters are listed once each, in order of first appearance, so the name <"|">
    // gives <"|> with the second quote dropped. Characters to replace are written as 「c」(U+XXXX)
    // and joined by 、. With thirteen accented letters, the first ten are shown and the rest become
    // ほか 3 文字.
    QString offending;
  } cases[] = {
      {QStringLiteral("序論"), P::None, {}},
      {QStringLiteral("……第2節"), P::None, {}},
      {QStringLiteral(".hidden"), P::None, {}},
      {QStringLiteral("Introduction"), P::None, {}},
      {QStringLiteral("a.b"), P::None, {}},
      {QStringLiteral("CONSOLE"), P::None, {}},
      {QStringLiteral("COM0"), P::None, {}},
      {QStringLiteral("ＣＯＮ"), P::None, {}},
      {QStringLiteral("～全角チルダ"), P::None, {}},
      {long255, P::None, {}},
      {long85Kanji, P::None, {}},
      {QString(), P::Empty, {}},
      {QStringLiteral("../x"), P::ForbiddenCharacter, QStringLiteral("/")},
      {QStringLiteral("/etc/passwd"), P::ForbiddenCharacter, QStringLiteral("/")},
      {QStringLiteral("C:\\x"), P::ForbiddenCharacter, QStringLiteral(":\\")},
      {QStringLiteral("C:"), P::ForbiddenCharacter, QStringLiteral(":")},
      {QStringLiteral("a*b?c"), P::ForbiddenCharacter, QStringLiteral("*?")},
      {QStringLiteral("<\"|\">"), P::ForbiddenCharacter, QStringLiteral("<\"|>")},
      {QStringLiteral("tab\there"), P::ForbiddenCharacter, QStringLiteral("\t")},
      {QStringLiteral("line\r\n"), P::ForbiddenCharacter, QStringLiteral("\r\n")},
      {QStringLiteral("."), P::DotName, QStringLiteral(".")},
      {QStringLiteral(".."), P::DotName, QStringLiteral("..")},
      {QStringLiteral("CON"), P::ReservedDeviceName, QStringLiteral("CON")},
      {QStringLiteral("nul.txt"), P::ReservedDeviceName, QStringLiteral("nul")},
      {QStringLiteral("NUL .txt"), P::ReservedDeviceName, QStringLiteral("NUL")},
      {QStringLiteral("com1"), P::ReservedDeviceName, QStringLiteral("com1")},
      {QStringLiteral("LPT9.tar.gz"), P::ReservedDeviceName, QStringLiteral("LPT9")},
      {QStringLiteral("COM¹"), P::ReservedDeviceName, QStringLiteral("COM¹")},
      {QStringLiteral("conout$"), P::ReservedDeviceName, QStringLiteral("conout$")},
      {QStringLiteral("終わり."), P::TrailingDotOrSpace, {}},
      {QStringLiteral("終わり "), P::TrailingDotOrSpace, {}},
      {long255 + u'a', P::TooLong, {}},
      {long85Kanji + u'a', P::TooLong, {}},
      {QStringLiteral("顔😀"), P::Unrepresentable, QStringLiteral("「😀」(U+1F600)")},
      {QStringLiteral("波〜"), P::Unrepresentable, QStringLiteral("「〜」(U+301C)")},
      {QStringLiteral("顔💀"), P::Unrepresentable, QStringLiteral("「💀」(U+1F480)")},  // D83D DC80: no damaged byte
      {QStringView(u"第\xDC81章").toString(), P::DamagedBytes, {}},
      {QStringView(u"\xDCEB\xDC81").toString(), P::DamagedBytes, {}},
      {QStringLiteral("≒\uFE00"), P::None, {}},  // 87 90: outline lines never hold it, but it has a code
      {QStringLiteral("日\uFE00"), P::Unrepresentable, QStringLiteral("「\uFE00」(U+FE00)")},
      // Every character to replace, each once; places in the entry text would
      // not be places in the name box.
      {QStringLiteral("é😀é"), P::Unrepresentable, QStringLiteral("「é」(U+00E9)、「😀」(U+1F600)")},
      {QStringLiteral("ÀÁÂÃÄÅÆÇÈÉÊËÌ"), P::Unrepresentable,
       QStringLiteral("「À」(U+00C0)、「Á」(U+00C1)、「Â」(U+00C2)、「Ã」(U+00C3)、「Ä」(U+00C4)、「Å」(U+00C5)、"
                      "「Æ」(U+00C6)、「Ç」(U+00C7)、「È」(U+00C8)、「É」(U+00C9)、ほか 3 文字")},
      {QStringLiteral("cne_backup_file.bup"), P::ReservedFileName, QStringLiteral("cne_backup_file.bup")},
      {QStringLiteral("CNE_Lock_File.lck"), P::ReservedFileName, QStringLiteral("CNE_Lock_File.lck")},
  };
  for (const Case& c : cases) {
    const SectionNameCheck check = checkSectionName(c.name);
    EXPECT_EQ(check.problem, c.problem) << c.name.toStdString();
    EXPECT_EQ(check.offending, c.offending) << c.name.toStdString();
    // For every case, ok() must agree with an empty message(), so each problem kind has a message
    // and a passing name has none.
    EXPECT_EQ(check.ok(), check.message().isEmpty()) << c.name.toStdString();
  }
}

// The second argument is the outline file's name, compared without regard to case. Without it the
// same name passes, and "thesis" without the extension passes too, so the whole name must match.
TEST(SectionName, TheOutlineFileItselfIsRefusedWhateverItsCase) {
  EXPECT_EQ(checkSectionName(u"Thesis.CNE", u"thesis.cne").problem, P::ReservedFileName);
  EXPECT_EQ(checkSectionName(u"thesis.cne", u"thesis.cne").problem, P::ReservedFileName);
  EXPECT_TRUE(checkSectionName(u"thesis.cne").ok());
  EXPECT_TRUE(checkSectionName(u"thesis", u"thesis.cne").ok());
}

// The first line lists the forbidden characters found, separated by spaces, and the second states
// the full rule. A tab is matched as 制御文字 at the end of the first line. Damaged bytes get a fixed
// message that shows no character.
TEST(SectionName, MessagesSayWhatIsNotAllowed) {
  EXPECT_EQ(checkSectionName(u"a/b:c").message(),
            QStringLiteral("項目名に使えない文字が含まれています：/ :\n"
                           "項目名はファイル名になるため、\\ / : * ? \" < > | と制御文字は使えません。"));
  EXPECT_TRUE(checkSectionName(u"x\ty").message().contains(QStringLiteral("制御文字\n")));
  EXPECT_TRUE(checkSectionName(u"NUL.txt").message().startsWith(QStringLiteral("「NUL」は Windows が")));
  EXPECT_TRUE(checkSectionName(u"顔😀").message().contains(QStringLiteral("「😀」(U+1F600)")));
  EXPECT_EQ(checkSectionName(u"A\xDC81").message(),
            QStringLiteral("この項目名には読み取れないバイトが含まれているため、本文ファイルの名前に使えません。"
                           "「目次名の変更」で項目名を付け直してください。"));
}

}  // namespace
