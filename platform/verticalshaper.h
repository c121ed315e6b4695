#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringView>

#include <optional>

struct hb_face_t;
struct hb_font_t;
struct hb_set_t;
class QRawFont;

// The glyphs of one shaped run, usually the text of one manuscript cell.
//
// Every length is in font units (VerticalShaper::unitsPerEm() to the em), with
// y pointing down as in Qt: the same numbers serve the screen, the printer and
// PDF at any size, each painter scaling by its pixel size / unitsPerEm().
struct ShapedGlyphs {
  // Glyph ids of the font: for QGlyphRun::setGlyphIndexes, and for cairo,
  // whose face comes from the same font file.
  QList<quint32> glyphs;
  // Where each glyph's own origin (the left end of its baseline, as the
  // painters draw a glyph) goes, measured from the start of the run. A
  // vertical run starts at the top of its column on the column's centre line
  // and goes down; a horizontal run starts at the left end of its baseline.
  QList<QPointF> offsets;
  // From the start of the run to where the next one starts: (0, height) down a
  // column, (width, 0) along a line.
  QPointF advance;
  // At least one glyph is one of the font's vertical forms (、。 moved to the
  // upper right, brackets and ー turned). False where the font has none for
  // the text, so that the painter can turn or move the glyph itself.
  bool vertical = false;
};

// Shapes short runs with one font through HarfBuzz, which Qt lacks for
// vertical text: top to bottom with the font's own vertical forms ('vert'),
// or left to right for the runs a painter turns sideways (縦中横 pairs, Latin
// words). The glyph ids are those of the font file, whichever way the shaper
// was made, so that Qt and cairo draw the same glyphs.
//
// Shaping does not change the shaper: one shaper may serve several threads at
// once. Each thread keeps one HarfBuzz buffer for all its calls, since a
// document shapes its cells many thousand times.
class VerticalShaper {
public:
  // The face faceIndex of a font file (a collection such as a .ttc holds
  // several); nothing when the file is missing, unreadable, not a font, or has
  // no such face. The file is mapped, not read.
  static std::optional<VerticalShaper> fromFile(const QString& path, int faceIndex = 0);
  // The font that Qt draws with, without its file: the tables shaping needs
  // are copied from the font once, here, so that the shaper does not depend on
  // the thread of the QRawFont afterwards. Nothing for an invalid font.
  // Defined in carnea_platform_widgets (it needs Qt Gui).
  static std::optional<VerticalShaper> fromRawFont(const QRawFont& font);

  VerticalShaper(VerticalShaper&& other) noexcept;
  VerticalShaper& operator=(VerticalShaper&& other) noexcept;
  VerticalShaper(const VerticalShaper&) = delete;
  VerticalShaper& operator=(const VerticalShaper&) = delete;
  ~VerticalShaper();

  int unitsPerEm() const;

  // Top to bottom, as Japanese with the font's vertical forms.
  ShapedGlyphs shapeVertical(QStringView text) const;
  // Left to right, for the runs drawn turned or lying across a column.
  ShapedGlyphs shapeHorizontal(QStringView text) const;
  // The same into a result kept by the caller: its lists keep their memory
  // from call to call, so a loop over cells allocates nothing once warm.
  void shapeVertical(QStringView text, ShapedGlyphs& out) const;
  void shapeHorizontal(QStringView text, ShapedGlyphs& out) const;

private:
  VerticalShaper(hb_font_t* font, hb_set_t* verticalForms);
  // Takes the face over; nothing when it has no glyphs.
  static std::optional<VerticalShaper> fromFace(hb_face_t* face);
  void shape(QStringView text, bool vertical, ShapedGlyphs& out) const;

  hb_font_t* font_ = nullptr;
  // The glyphs that the font's 'vert' lookups put out, for ShapedGlyphs::vertical.
  hb_set_t* verticalForms_ = nullptr;
};

// The file that holds the installed family, as fontconfig (which Qt uses on
// Linux) finds it, and in *faceIndex the face inside it. Empty when no face of
// that family is installed: fontconfig's stand-in for an unknown family is a
// different font, and a PDF drawn with it would not match the screen.
QString fontFilePath(const QString& family, int* faceIndex = nullptr);
