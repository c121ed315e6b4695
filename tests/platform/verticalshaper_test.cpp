#include "verticalshaper.h"

#include <QFile>
#include <QFont>
#include <QRawFont>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The two faces of the build packages: one 明朝, one ゴシック.
class VerticalShaperFaces : public ::testing::TestWithParam<const char*> {
protected:
  void SetUp() override {
    family_ = QString::fromUtf8(GetParam());
    path_ = fontFilePath(family_, &faceIndex_);
    ASSERT_FALSE(path_.isEmpty()) << GetParam() << " is not installed";
    shaper_ = VerticalShaper::fromFile(path_, faceIndex_);
    ASSERT_TRUE(shaper_) << path_.toStdString();
  }

  QString family_;
  QString path_;
  int faceIndex_ = -1;
  std::optional<VerticalShaper> shaper_;
};

TEST_P(VerticalShaperFaces, PunctuationBracketsLinesAndSmallKanaTakeVerticalForms) {
  const QString turned = QStringLiteral(
      "、。，．「」『』（）【】〔〕〈〉《》［］｛｝ー〜～…‥―─＝"
      "ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ");
  for (const QChar c : turned) {
    const ShapedGlyphs down = shaper_->shapeVertical(QStringView(&c, 1));
    const ShapedGlyphs across = shaper_->shapeHorizontal(QStringView(&c, 1));
    ASSERT_EQ(down.glyphs.size(), 1) << QString(c).toStdString();
    ASSERT_EQ(across.glyphs.size(), 1) << QString(c).toStdString();
    EXPECT_NE(down.glyphs[0], across.glyphs[0]) << QString(c).toStdString();
    EXPECT_TRUE(down.vertical) << QString(c).toStdString();
    EXPECT_FALSE(across.vertical) << QString(c).toStdString();
  }
}

TEST_P(VerticalShaperFaces, LettersAndUprightMarksKeepTheirGlyphs) {
  for (const QChar c : QStringLiteral("漢あＡ？！：；・－")) {
    const ShapedGlyphs down = shaper_->shapeVertical(QStringView(&c, 1));
    const ShapedGlyphs across = shaper_->shapeHorizontal(QStringView(&c, 1));
    ASSERT_EQ(down.glyphs.size(), 1) << QString(c).toStdString();
    EXPECT_EQ(down.glyphs, across.glyphs) << QString(c).toStdString();
    EXPECT_NE(down.glyphs[0], 0u) << QString(c).toStdString();
    EXPECT_FALSE(down.vertical) << QString(c).toStdString();
  }
}

// A column goes down from its top on its centre line; each glyph is drawn
// from its own baseline origin, so the origin sits half a width to the left
// and below the top of its cell. A sign turned the wrong way would draw the
// column upwards or off to the right.
TEST_P(VerticalShaperFaces, ColumnsGoDownAndLinesGoRight) {
  const int em = shaper_->unitsPerEm();
  ASSERT_GT(em, 0);
  const ShapedGlyphs column = shaper_->shapeVertical(u"漢字。");
  ASSERT_EQ(column.glyphs.size(), 3);
  EXPECT_EQ(column.advance, QPointF(0, 3 * em));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(column.offsets[i].x(), -em / 2) << i;
    EXPECT_GT(column.offsets[i].y(), i * em) << i;
    EXPECT_LT(column.offsets[i].y(), (i + 1) * em) << i;
  }

  const ShapedGlyphs line = shaper_->shapeHorizontal(u"漢字");
  EXPECT_EQ(line.advance, QPointF(2 * em, 0));
  EXPECT_EQ(line.offsets, (QList<QPointF>{QPointF(0, 0), QPointF(em, 0)}));
}

// The screen draws with the QRawFont that Qt picks for the family, PDF with
// the file that fontFilePath names: both must give the same glyphs.
TEST_P(VerticalShaperFaces, FileAndQtFontShapeAlike) {
  QFont font(family_);
  font.setPixelSize(24);
  const QRawFont raw = QRawFont::fromFont(font);
  ASSERT_TRUE(raw.isValid());
  ASSERT_EQ(raw.familyName(), family_);
  const std::optional<VerticalShaper> fromQt = VerticalShaper::fromRawFont(raw);
  ASSERT_TRUE(fromQt);
  EXPECT_EQ(fromQt->unitsPerEm(), shaper_->unitsPerEm());

  const QString sentence = QStringLiteral("「吾輩は猫である。」名前はまだ無い……ＡＢＣ、ちょっと（ねえ）ー！");
  for (const bool vertical : {true, false}) {
    const ShapedGlyphs a = vertical ? shaper_->shapeVertical(sentence) : shaper_->shapeHorizontal(sentence);
    const ShapedGlyphs b = vertical ? fromQt->shapeVertical(sentence) : fromQt->shapeHorizontal(sentence);
    EXPECT_EQ(a.glyphs, b.glyphs) << vertical;
    EXPECT_EQ(a.offsets, b.offsets) << vertical;
    EXPECT_EQ(a.advance, b.advance) << vertical;
    EXPECT_EQ(a.vertical, vertical) << vertical;
    EXPECT_EQ(b.vertical, vertical) << vertical;
  }
  // Across, the glyphs are the ones Qt itself draws for the text.
  const ShapedGlyphs across = fromQt->shapeHorizontal(sentence);
  EXPECT_EQ(across.glyphs, raw.glyphIndexesForString(sentence));
}

INSTANTIATE_TEST_SUITE_P(Ipa, VerticalShaperFaces, ::testing::Values("IPAMincho", "IPAGothic"));

TEST(VerticalShaper, WhatIsNoFontFailsCleanly) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString text = dir.filePath("notafont.ttf");
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a font at all\n");
  file.close();
  const QString empty = dir.filePath("empty.ttf");
  QFile emptyFile(empty);
  ASSERT_TRUE(emptyFile.open(QIODevice::WriteOnly));
  emptyFile.close();
  const QString ipam = fontFilePath(QStringLiteral("IPAMincho"));
  ASSERT_FALSE(ipam.isEmpty());

  const struct {
    QString path;
    int faceIndex;
  } cases[] = {
      {dir.filePath("missing.ttf"), 0},
      {dir.path(), 0},  // a folder
      {text, 0},
      {empty, 0},
      {ipam, 1},  // a single face has no second one
      {ipam, -1},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(VerticalShaper::fromFile(c.path, c.faceIndex)) << c.path.toStdString() << " " << c.faceIndex;

  EXPECT_FALSE(VerticalShaper::fromRawFont(QRawFont()));

  int faceIndex = -1;
  EXPECT_EQ(fontFilePath(QStringLiteral("No Such Family Here"), &faceIndex), QString());
  EXPECT_EQ(faceIndex, 0);
  EXPECT_EQ(fontFilePath(QString()), QString());
}

// Qt may report a family by another of its names, or cased otherwise.
TEST(VerticalShaper, EveryNameOfAFamilyFindsItsFile) {
  const QString file = fontFilePath(QStringLiteral("IPAMincho"));
  ASSERT_FALSE(file.isEmpty());
  EXPECT_EQ(fontFilePath(QStringLiteral("IPA明朝")), file);
  EXPECT_EQ(fontFilePath(QStringLiteral("ipamincho")), file);
  EXPECT_NE(fontFilePath(QStringLiteral("IPAGothic")), file);
}

TEST(VerticalShaper, AMovedShaperKeepsShaping) {
  std::optional<VerticalShaper> first = VerticalShaper::fromFile(fontFilePath(QStringLiteral("IPAMincho")));
  ASSERT_TRUE(first);
  const ShapedGlyphs before = first->shapeVertical(u"「あ」");
  VerticalShaper moved = std::move(*first);
  EXPECT_EQ(moved.shapeVertical(u"「あ」").glyphs, before.glyphs);
  // What is left behind shapes nothing, and goes without freeing twice.
  EXPECT_TRUE(first->shapeVertical(u"あ").glyphs.isEmpty());
  EXPECT_EQ(first->unitsPerEm(), 0);

  // Reusing a result leaves nothing of the longer run before it.
  ShapedGlyphs reused;
  moved.shapeVertical(u"「あいう」", reused);
  moved.shapeVertical(u"あ", reused);
  EXPECT_EQ(reused.glyphs.size(), 1);
  EXPECT_EQ(reused.offsets.size(), 1);
  EXPECT_FALSE(reused.vertical);
  moved.shapeVertical(QStringView(), reused);
  EXPECT_TRUE(reused.glyphs.isEmpty());
  EXPECT_EQ(reused.advance, QPointF());
}

}  // namespace
