#include "manuscriptpdf.h"

#include "entrytext.h"
#include "fileio.h"
#include "manuscriptsheet.h"
#include "verticalshaper.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace {

constexpr double kPointsPerMillimetre = 72 / 25.4;

// The soft red of printed manuscript paper, as on the screen.
constexpr double kRuleColour[] = {214 / 255.0, 122 / 255.0, 104 / 255.0};

const QString kSesame = QStringLiteral("﹅");

// What a cell reads as in the PDF's text: its characters, the annotation of
// a 外字, and for a damaged byte the replacement character, as the UTF-8
// export writes it.
QByteArray readingOf(const ManuscriptCell& cell) {
  if (cell.kind == ManuscriptCell::Damaged) return QStringLiteral("\uFFFD").toUtf8();
  return cell.text.toUtf8();
}

struct CairoDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
  void operator()(cairo_font_face_t* face) const { cairo_font_face_destroy(face); }
};
template <typename T>
using CairoPtr = std::unique_ptr<T, CairoDeleter>;

// The glyphs of one cairo_show_text_glyphs and the text they stand for, as
// one span: the upright cells of a column are one run, so that the column's
// text is one span (a cell set across it, one of its own between) and a
// search or a copy finds its words whole; a selection takes whole columns.
// Drawn marks (ruby, emphasis, the page number) stand for no text: a span of
// no bytes, which cairo writes as an empty ActualText, so that a search or
// copy passes them over.
struct GlyphRun {
  std::vector<cairo_glyph_t> glyphs;
  QByteArray utf8;
  double size = 0;

  void add(const ShapedGlyphs& shaped, QPointF origin, double scale, const QByteArray& reads) {
    if (shaped.glyphs.isEmpty()) return;
    for (qsizetype i = 0; i < shaped.glyphs.size(); ++i)
      glyphs.push_back(
          {shaped.glyphs[i], origin.x() + shaped.offsets[i].x() * scale, origin.y() + shaped.offsets[i].y() * scale});
    utf8 += reads;
  }

  void draw(cairo_t* cr) {
    if (!glyphs.empty()) {
      const cairo_text_cluster_t span{int(utf8.size()), int(glyphs.size())};
      cairo_set_font_size(cr, size);
      cairo_show_text_glyphs(cr, utf8.constData(), int(utf8.size()), glyphs.data(), int(glyphs.size()), &span, 1,
                             cairo_text_cluster_flags_t(0));
    }
    glyphs.clear();
    utf8.clear();
  }
};

// Draws the sheets of a layout on a cairo context, as ManuscriptPainter
// paints them on the screen.
class SheetPainter {
public:
  SheetPainter(cairo_t* cr, const VerticalShaper& shaper) : cr_(cr), shaper_(shaper) {
    measureFont();
    hasSesame_ = shaped(kSesame, true).glyphs.value(0) != 0;
  }

  void paint(const ManuscriptSheet& sheet, const ManuscriptLayout& layout, int pageIndex, bool rules) {
    if (rules) paintRules(sheet.rules());
    if (sheet.cell <= 0) return;
    cairo_set_source_rgb(cr_, 0, 0, 0);
    if (pageIndex < layout.pages.size()) {
      const ManuscriptPage& page = layout.pages[pageIndex];
      // The text in reading order: a column's cells, then the next column.
      for (int l = 0; l < page.lines.size(); ++l) paintLine(sheet, l, page.lines[l]);
      paintMarks(sheet.marks(layout, pageIndex));
    }
    paintNumber(sheet, pageIndex);
  }

private:
  // The glyphs of text, shaped once: a document has a few thousand distinct cells.
  const ShapedGlyphs& shaped(const QString& text, bool vertical) {
    QHash<QString, ShapedGlyphs>& cache = vertical ? down_ : across_;
    auto found = cache.find(text);
    if (found != cache.end()) return *found;
    if (cache.size() > 20000) cache.clear();
    return *cache.insert(text, vertical ? shaper_.shapeVertical(text) : shaper_.shapeHorizontal(text));
  }

  double scaleFor(double size) const { return size / shaper_.unitsPerEm(); }

  // The font's height above and below the baseline, per em, as Qt measures
  // it for the screen (which centres the runs set across a column and the
  // page number by it): the OS/2 table's Windows ascent and descent, its
  // typographic ones when the font asks for them, else those of FreeType.
  void measureFont() {
    cairo_set_font_size(cr_, 1);
    cairo_font_extents_t extents;
    cairo_font_extents(cr_, &extents);
    ascent_ = extents.ascent;
    descent_ = extents.descent;
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr_);
    FT_Face face = cairo_ft_scaled_font_lock_face(font);
    if (!face) return;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && face->units_per_EM > 0) {
      const double em = face->units_per_EM;
      constexpr FT_UShort kUseTypoMetrics = 1 << 7;
      if (os2->fsSelection & kUseTypoMetrics) {
        ascent_ = os2->sTypoAscender / em;
        descent_ = -os2->sTypoDescender / em;
      } else if (os2->usWinAscent != 0 || os2->usWinDescent != 0) {
        ascent_ = os2->usWinAscent / em;
        descent_ = os2->usWinDescent / em;
      }
    }
    cairo_ft_scaled_font_unlock_face(font);
  }

  void paintRules(const SheetRules& rules) {
    cairo_set_source_rgb(cr_, kRuleColour[0], kRuleColour[1], kRuleColour[2]);
    cairo_set_line_width(cr_, rules.width);
    for (const QRectF& column : rules.columns)
      cairo_rectangle(cr_, column.left(), column.top(), column.width(), column.height());
    addLines(rules.thin);
    cairo_stroke(cr_);
    // The frame round the whole grid and the fold, a little heavier.
    cairo_set_line_width(cr_, rules.width * 2);
    cairo_rectangle(cr_, rules.frame.left(), rules.frame.top(), rules.frame.width(), rules.frame.height());
    addLines(rules.heavy);
    cairo_stroke(cr_);
  }

  void addLines(const QList<QLineF>& lines) {
    for (const QLineF& line : lines) {
      cairo_move_to(cr_, line.x1(), line.y1());
      cairo_line_to(cr_, line.x2(), line.y2());
    }
  }

  // The cells of one column. Upright cells go into one run; a cell set
  // across the column is drawn on its own, between them.
  void paintLine(const ManuscriptSheet& sheet, int line, const ManuscriptLine& cells) {
    const double size = sheet.textSize();
    run_.size = size;
    for (qsizetype i = 0; i < cells.cells.size(); ++i) {
      const ManuscriptCell& cell = cells.cells[i];
      const QPointF top = sheet.uprightTop(line, cell.cell);
      switch (cell.kind) {
      case ManuscriptCell::Char:
      case ManuscriptCell::HangingMark:
      case ManuscriptCell::Gaiji:
      case ManuscriptCell::Damaged:
        addUpright(ManuscriptSheet::drawnText(cells, i), top, size, readingOf(cell));
        break;
      case ManuscriptCell::TateChuYoko:
      case ManuscriptCell::RotatedRun:
        run_.draw(cr_);
        paintAcross(cell.text, sheet.cellsOf(line, cell), cell.kind == ManuscriptCell::RotatedRun, readingOf(cell));
        break;
      }
    }
    run_.draw(cr_);
  }

  // Adds a cell's text upright to the column's run, top the middle of its
  // column at the top of its em box; reads is what the cell reads as.
  void addUpright(const QString& text, QPointF top, double size, const QByteArray& reads) {
    const ShapedGlyphs& glyphs = shaped(text, true);
    if (glyphs.glyphs.isEmpty()) return;
    if (!glyphs.vertical && ManuscriptSheet::turnsWithoutForm(text)) {
      // No vertical form in this face: the mark turned by hand.
      run_.draw(cr_);
      paintAcross(text, QRectF(top.x() - size / 2, top.y(), size, size), true, reads);
      return;
    }
    run_.add(glyphs, top, scaleFor(size), reads);
  }

  // Letters set across a column, centred in box: side by side in a cell
  // (縦中横), or turned a quarter right over their cells, the letters' tops
  // facing the right of the column.
  void paintAcross(const QString& text, const QRectF& box, bool turned, const QByteArray& reads) {
    const ShapedGlyphs& glyphs = shaped(text, false);
    if (glyphs.glyphs.isEmpty()) return;
    const ManuscriptSheet::Across set = ManuscriptSheet::across(box, turned, glyphs.advance.x() / shaper_.unitsPerEm());
    const double scale = scaleFor(set.size);
    const double width = glyphs.advance.x() * scale;
    cairo_save(cr_);
    cairo_translate(cr_, box.center().x(), box.center().y());
    if (turned) cairo_rotate(cr_, std::numbers::pi / 2);
    cairo_scale(cr_, set.fit, 1);
    // The em box centred on the column's centre line.
    GlyphRun letters;
    letters.size = set.size;
    letters.add(glyphs, QPointF(-width / 2, (ascent_ - descent_) * set.size / 2), scale, reads);
    letters.draw(cr_);
    cairo_restore(cr_);
  }

  // Ruby and emphasis: drawn, standing for no text.
  void paintMarks(const SheetMarks& marks) {
    GlyphRun run;
    run.size = marks.size;
    const double scale = scaleFor(marks.size);
    for (const SheetRuby& ruby : marks.ruby) run.add(shaped(ruby.text, true), ruby.top, scale, {});
    for (const QPointF& centre : marks.emphasis) {
      if (hasSesame_) {
        run.add(shaped(kSesame, true), QPointF(centre.x(), centre.y() - marks.size / 2), scale, {});
      } else {
        cairo_new_sub_path(cr_);
        cairo_arc(cr_, centre.x(), centre.y(), marks.dot, 0, 2 * std::numbers::pi);
      }
    }
    if (!hasSesame_) cairo_fill(cr_);
    run.draw(cr_);
  }

  // ノンブル, centred below the grid and its hanging marks.
  void paintNumber(const ManuscriptSheet& sheet, int pageIndex) {
    const ShapedGlyphs& glyphs = shaped(QString::number(pageIndex + 1), false);
    // The screen rounds it to whole pixels of its own zoom, which a page
    // that any reader zooms has none of.
    const double size = sheet.cell * ManuscriptSheet::kNumberSize;
    const double scale = scaleFor(size);
    const QRectF foot = sheet.footRect();
    const double baseline = foot.top() + (foot.height() - (ascent_ + descent_) * size) / 2 + ascent_ * size;
    GlyphRun number;
    number.size = size;
    number.add(glyphs, QPointF(foot.center().x() - glyphs.advance.x() * scale / 2, baseline), scale, {});
    number.draw(cr_);
  }

  cairo_t* cr_;
  const VerticalShaper& shaper_;
  double ascent_ = 0.88;
  double descent_ = 0.12;
  bool hasSesame_ = false;
  GlyphRun run_;
  QHash<QString, ShapedGlyphs> down_;
  QHash<QString, ShapedGlyphs> across_;
};

// The font file's face for cairo: cairo opens the file itself, through
// FreeType, so that it draws the very glyphs VerticalShaper found in it.
CairoPtr<cairo_font_face_t> fontFaceOf(const QString& file, int faceIndex) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(QFile::encodeName(file).constData()));
  FcPatternAddInteger(pattern, FC_INDEX, faceIndex);
  CairoPtr<cairo_font_face_t> face(cairo_ft_font_face_create_for_pattern(pattern));
  FcPatternDestroy(pattern);
  if (cairo_font_face_status(face.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return face;
}

// Where cairo's PDF goes: the temporary file that takes the target's place.
cairo_status_t writeToFile(void* closure, const unsigned char* data, unsigned int length) {
  auto* file = static_cast<QSaveFile*>(closure);
  return file->write(reinterpret_cast<const char*>(data), length) == qint64(length) ? CAIRO_STATUS_SUCCESS
                                                                                    : CAIRO_STATUS_WRITE_ERROR;
}

// The bookmarks, a heading under the nearest shallower one before it.
void addOutline(cairo_surface_t* surface, const ManuscriptLayout& layout, const QList<PdfHeading>& headings,
                int pageCount) {
  struct Open {
    int level;
    int id;
  };
  std::vector<Open> open;
  const qsizetype count = std::min(headings.size(), layout.sections.size());
  for (qsizetype i = 0; i < count; ++i) {
    const PdfHeading& heading = headings[i];
    if (heading.name.isEmpty()) continue;
    while (!open.empty() && open.back().level >= heading.level) open.pop_back();
    const int parent = open.empty() ? CAIRO_PDF_OUTLINE_ROOT : open.back().id;
    // A section that takes no line at the very end starts on a sheet not
    // there: its heading points to the last.
    const int page = std::min(layout.sections[i].page, pageCount - 1) + 1;
    const int id = cairo_pdf_surface_add_outline(surface, parent, heading.name.toUtf8().constData(),
                                                 QStringLiteral("page=%1").arg(page).toUtf8().constData(),
                                                 CAIRO_PDF_OUTLINE_FLAG_OPEN);
    open.push_back({heading.level, id});
  }
}

}  // namespace

QList<PdfHeading> PdfHeadingsOf(const QStringList& entries) {
  QList<PdfHeading> headings;
  headings.reserve(entries.size());
  for (const QString& entry : entries) {
    const EntryTextParts parts = ParseEntryText(entry);
    headings.append({parts.name, parts.level});
  }
  return headings;
}

QString DefaultPdfFamily() {
  for (const char* family : {"IPAMincho", "IPAexMincho", "Noto Serif CJK JP"})
    if (!fontFilePath(QString::fromUtf8(family)).isEmpty()) return QString::fromUtf8(family);
  return {};
}

FileStatus WriteManuscriptPdf(const QString& path, const ManuscriptLayout& layout, const PdfOptions& options) {
  if (FileStatus writable = checkWritable(path); !writable.ok()) return writable;

  const QString family = options.family.isEmpty() ? DefaultPdfFamily() : options.family;
  int faceIndex = 0;
  const QString fontFile = family.isEmpty() ? QString() : fontFilePath(family, &faceIndex);
  std::optional<VerticalShaper> shaper;
  CairoPtr<cairo_font_face_t> face;
  if (!fontFile.isEmpty()) {
    shaper = VerticalShaper::fromFile(fontFile, faceIndex);
    if (shaper) face = fontFaceOf(fontFile, faceIndex);
  }
  if (!shaper || !face) {
    return FileStatus::fail(
        FileFailure::InvalidName, family,
        family.isEmpty()
            ? QStringLiteral("明朝の書体（IPAMincho、IPAexMincho、Noto Serif CJK JP のどれか）がありません。")
            : QStringLiteral("書体「%1」がないか、そのファイルを読み込めません。").arg(family));
  }

  QSaveFile file(path);
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly)) return FileStatus::fail(FileFailure::WriteFailed, path, file.errorString());

  const QSizeF paper = ManuscriptSheet::pageSize(layout.options) * kPointsPerMillimetre;
  CairoPtr<cairo_surface_t> surface(
      cairo_pdf_surface_create_for_stream(writeToFile, &file, paper.width(), paper.height()));
  if (!options.title.isEmpty())
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, options.title.toUtf8().constData());
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR,
                                 QStringLiteral("カルネア " CARNEA_DISPLAY_VERSION).toUtf8().constData());
  {
    CairoPtr<cairo_t> cr(cairo_create(surface.get()));
    cairo_set_font_face(cr.get(), face.get());
    SheetPainter painter(cr.get(), *shaper);
    const ManuscriptSheet sheet(layout.options, QRectF(QPointF(0, 0), paper));
    const int pageCount = std::max(1, int(layout.pages.size()));
    for (int page = 0; page < pageCount && cairo_status(cr.get()) == CAIRO_STATUS_SUCCESS; ++page) {
      painter.paint(sheet, layout, page, options.rules);
      cairo_show_page(cr.get());
    }
    addOutline(surface.get(), layout, options.headings, pageCount);
  }
  cairo_surface_finish(surface.get());
  const cairo_status_t status = cairo_surface_status(surface.get());
  surface.reset();
  if (status != CAIRO_STATUS_SUCCESS) {
    // A failed write is the file's to tell; anything else is cairo's.
    const QString reason =
        file.error() != QFileDevice::NoError ? file.errorString() : QString::fromUtf8(cairo_status_to_string(status));
    file.cancelWriting();
    return FileStatus::fail(FileFailure::WriteFailed, path, reason);
  }
  if (!file.commit()) return FileStatus::fail(FileFailure::WriteFailed, path, file.errorString());
  return FileStatus::success();
}
