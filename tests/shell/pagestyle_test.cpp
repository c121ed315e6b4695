/*
 * Tests the page style: storing and loading it through an INI file under the "page/" group, how
 * hand-edited values fall back to the defaults or into range, the helpers that list and judge
 * Japanese font faces, and the dialog that edits a style. Each settings test works in its own
 * temporary folder, so nothing one test stores reaches another. The dialog tests set its child
 * widgets directly and read the outcome back through style().
 */
#include "pagestyle.h"
#include "pagestyledialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// The faces of fonts-ipafont-gothic, which the build installs: one that sets
// full-width characters in full cells and its proportional sister.
// By the names the font system gives them, which follow the desktop's
// language (IPAゴシック under a Japanese locale).
QString fixedFace() {
  // Going through QFontInfo yields the family name the font system resolves, which is the name
  // loadPageStyle and the dialog report, so equality checks against them hold under any locale.
  return QFontInfo(QFont(QStringLiteral("IPAGothic"))).family();
}
QString proportionalFace() {
  return QFontInfo(QFont(QStringLiteral("IPAPGothic"))).family();
}

// loadPageStyle with nothing stored gives the default face as its family, so the expected defaults
// must carry it too.
PageStyle defaults() {
  PageStyle s;
  s.family = defaultJapaneseFace();
  return s;
}

class PageStyleSettings : public ::testing::Test {
protected:
  // The folder is removed with the fixture, so every test starts without a page.ini.
  QTemporaryDir dir;
  QString file() const { return dir.filePath("page.ini"); }
};

TEST_F(PageStyleSettings, NothingStoredGivesTheDefaults) {
  EXPECT_EQ(loadPageStyle(file()), defaults());
}

TEST_F(PageStyleSettings, StoredStyleComesBack) {
  const PageStyle style{.family = proportionalFace(),
                        .lineSpacing = 2.2,
                        .marginChars = 2.5,
                        .charsPerLine = 42,
                        .focusCharsPerLine = 30,
                        .typewriter = false};
  storePageStyle(style, file());
  // A full round trip: every field stored must come back unchanged.
  EXPECT_EQ(loadPageStyle(file()), style);
  // Under the names that the program reads back after an update.
  const QSettings raw(file(), QSettings::IniFormat);
  EXPECT_EQ(raw.value("page/family").toString(), proportionalFace());
  // Values are stored as plain text, so the spacing must read back as "2.2" and not as a longer
  // floating-point form.
  EXPECT_EQ(raw.value("page/lineSpacing").toString(), "2.2");
  EXPECT_EQ(raw.value("page/marginChars").toString(), "2.5");
  EXPECT_EQ(raw.value("page/charsPerLine").toString(), "42");
  EXPECT_EQ(raw.value("page/focusCharsPerLine").toString(), "30");
  EXPECT_EQ(raw.value("page/typewriter").toString(), "false");
}

// A value edited by hand comes into range or, when it is no value of its
// kind, is the default; the other values stay the defaults.
TEST_F(PageStyleSettings, BrokenValuesFallBack) {
  // expect changes only the field that the broken value moves; an empty one means the whole style
  // stays the defaults.
  struct Case {
    const char* key;
    const char* stored;
    std::function<void(PageStyle&)> expect;
  };
  // Worked cases: a spacing of 9 is cut to 2.5 and 0.2 raised to 1.0, while 1.74 becomes 1.7; a
  // margin of 1.3 becomes 1.5; 5 characters per line becomes 10 and -1 becomes 0; text that does
  // not parse as a number, like "4O", leaves the default.
  const Case cases[] = {
      {"family", "No Such Face", [](PageStyle&) {}},
      {"family", "", [](PageStyle&) {}},
      {"lineSpacing", "abc", [](PageStyle&) {}},
      {"lineSpacing", "nan", [](PageStyle&) {}},
      {"lineSpacing", "9", [](PageStyle& s) { s.lineSpacing = 2.5; }},
      {"lineSpacing", "0.2", [](PageStyle& s) { s.lineSpacing = 1.0; }},
      {"lineSpacing", "1.74", [](PageStyle& s) { s.lineSpacing = 1.7; }},
      {"marginChars", "-3", [](PageStyle& s) { s.marginChars = 0; }},
      {"marginChars", "12", [](PageStyle& s) { s.marginChars = 10; }},
      {"marginChars", "1.3", [](PageStyle& s) { s.marginChars = 1.5; }},
      {"charsPerLine", "4O", [](PageStyle&) {}},
      {"charsPerLine", "5", [](PageStyle& s) { s.charsPerLine = 10; }},
      {"charsPerLine", "-1", [](PageStyle& s) { s.charsPerLine = 0; }},
      {"charsPerLine", "500", [](PageStyle& s) { s.charsPerLine = 200; }},
      {"focusCharsPerLine", "", [](PageStyle&) {}},
      {"focusCharsPerLine", "0", [](PageStyle& s) { s.focusCharsPerLine = 10; }},
      {"typewriter", "", [](PageStyle&) {}},
      {"typewriter", "maybe", [](PageStyle&) {}},
      {"typewriter", "0", [](PageStyle& s) { s.typewriter = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = \"" + c.stored + "\"");
    // The case index in the file name gives each case a fresh file, so a key written by an earlier
    // case cannot leak into a later one.
    const QString path = dir.filePath(QStringLiteral("%1-%2.ini").arg(c.key).arg(&c - cases));
    {
      // The inner scope destroys this QSettings, which writes it to disk before loadPageStyle
      // opens the same file.
      QSettings raw(path, QSettings::IniFormat);
      raw.setValue(QStringLiteral("page/") + QLatin1String(c.key), QString::fromUtf8(c.stored));
    }
    PageStyle expected = defaults();
    c.expect(expected);
    EXPECT_EQ(loadPageStyle(path), expected);
  }
}

TEST(PageStyleFaces, DefaultFaceSetsFullWidthInFullCells) {
  EXPECT_EQ(defaultJapaneseFace(), fixedFace());
  EXPECT_TRUE(drawsFullWidthFull(fixedFace()));
  EXPECT_FALSE(drawsFullWidthFull(proportionalFace()));
  EXPECT_FALSE(drawsFullWidthFull(QStringLiteral("No Such Face")));

  const QStringList faces = japaneseFaces();
  EXPECT_TRUE(faces.contains(fixedFace()));
  EXPECT_TRUE(faces.contains(proportionalFace()));
  EXPECT_TRUE(std::none_of(faces.begin(), faces.end(), [](const QString& f) { return f.startsWith('@'); }));
  // The list must come sorted without regard to case.
  EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end(),
                             [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }));
}

TEST(PageStyleFaces, ProportionalNames) {
  for (const char* name : {"IPAPGothic", "IPAPMincho", "MS PGothic", "ＭＳ Ｐゴシック", "IPA P明朝", "TakaoPGothic",
                           "BIZ UDPGothic", "Meiryo UI"})
    EXPECT_TRUE(isProportionalFaceName(QString::fromUtf8(name))) << name;
  for (const char* name : {"IPAGothic", "IPAexMincho", "Noto Sans CJK JP", "Noto Sans Mono CJK JP", "MS Gothic",
                           "ＭＳ 明朝", "Hiragino Kaku Gothic ProN", "BIZ UDGothic"})
    EXPECT_FALSE(isProportionalFaceName(QString::fromUtf8(name))) << name;
}

TEST(PageStyleDialog, ShowsTheCurrentStyleAndReturnsTheEditedOne) {
  const PageStyle current{.family = proportionalFace(),
                          .lineSpacing = 2.0,
                          .marginChars = 2.5,
                          .charsPerLine = 42,
                          .focusCharsPerLine = 30,
                          .typewriter = false};
  PageStyleDialog dialog(current);
  EXPECT_EQ(dialog.windowTitle(), "書式の設定");
  EXPECT_TRUE(dialog.isModal());
  for (const char* name :
       {"cboFace", "updLineSpacing", "updMargin", "updCharsPerLine", "updFocusChars", "chkTypewriter", "cmdOK"})
    EXPECT_NE(dialog.findChild<QWidget*>(name), nullptr) << name;
  // The dialog must begin with exactly the style it was given.
  EXPECT_EQ(dialog.style(), current);
  EXPECT_EQ(QFontInfo(dialog.lblSample->font()).family(), proportionalFace());

  dialog.show();
  dialog.cboFace->setCurrentText(fixedFace());
  dialog.updLineSpacing->setValue(1.2);
  dialog.updMargin->setValue(0);
  dialog.updCharsPerLine->setValue(0);
  dialog.updFocusChars->setValue(50);
  dialog.chkTypewriter->setChecked(true);
  // The sample label follows the chosen face at once, before OK is clicked.
  EXPECT_EQ(QFontInfo(dialog.lblSample->font()).family(), fixedFace());
  dialog.cmdOK->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // Zero is accepted both for the margin and for characters per line.
  EXPECT_EQ(dialog.style(), (PageStyle{.family = fixedFace(),
                                       .lineSpacing = 1.2,
                                       .marginChars = 0,
                                       .charsPerLine = 0,
                                       .focusCharsPerLine = 50,
                                       .typewriter = true}));
}

TEST(PageStyleDialog, FaceOfTheStyle) {
  // No face yet: the default one.
  EXPECT_EQ(PageStyleDialog(PageStyle{}).cboFace->currentText(), defaultJapaneseFace());
  // A face that is not in the Japanese list stays the choice.
  const PageStyle elsewhere{.family = QStringLiteral("Face Of Elsewhere")};
  // A family missing from the Japanese list is kept as the choice and is not replaced by the
  // default.
  EXPECT_EQ(PageStyleDialog(elsewhere).style().family, elsewhere.family);
}

// 0 is the editor's width, and a column is 10 characters at the least.
TEST(PageStyleDialog, CharsPerLine) {
  PageStyleDialog dialog(defaults());
  QSpinBox* chars = dialog.updCharsPerLine;
  // At 0 the spin box shows a label instead of a number.
  EXPECT_EQ(chars->text(), "編集欄の幅");
  // Stepping up from 0 jumps straight to 10, skipping 1–9, and stepping down from 10 goes back to
  // 0.
  chars->stepUp();
  EXPECT_EQ(chars->value(), 10);
  chars->stepUp();
  EXPECT_EQ(chars->value(), 11);
  chars->stepDown();
  chars->stepDown();
  EXPECT_EQ(chars->value(), 0);
  // Typed, 1–9 is taken as 10.
  chars->setValue(5);
  // A typed 5 reaches the style as 10.
  EXPECT_EQ(dialog.style().charsPerLine, 10);
}

}  // namespace
