#include "verticalshaper.h"

#include <QFile>

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>

#include <climits>
#include <memory>
#include <utility>

namespace {

// One buffer per thread, kept for all calls: a fresh buffer for each cell
// would allocate every time.
class ThreadBuffer {
public:
  ThreadBuffer() : buffer_(hb_buffer_create()) {}
  ~ThreadBuffer() { hb_buffer_destroy(buffer_); }
  ThreadBuffer(const ThreadBuffer&) = delete;
  ThreadBuffer& operator=(const ThreadBuffer&) = delete;
  hb_buffer_t* get() const { return buffer_; }

private:
  hb_buffer_t* buffer_;
};

hb_buffer_t* emptyThreadBuffer() {
  thread_local ThreadBuffer buffer;
  hb_buffer_clear_contents(buffer.get());
  return buffer.get();
}

hb_language_t japanese() {
  static const hb_language_t language = hb_language_from_string("ja", -1);
  return language;
}

// HarfBuzz applies 'vert' (not 'vrt2') to top-to-bottom text; what its lookups
// put out, for any script and language of the font, is a vertical form.
hb_set_t* collectVerticalForms(hb_face_t* face) {
  const hb_tag_t features[] = {HB_TAG('v', 'e', 'r', 't'), HB_TAG_NONE};
  hb_set_t* lookups = hb_set_create();
  hb_ot_layout_collect_lookups(face, HB_OT_TAG_GSUB, nullptr, nullptr, features, lookups);
  hb_set_t* forms = hb_set_create();
  hb_codepoint_t lookup = HB_SET_VALUE_INVALID;
  while (hb_set_next(lookups, &lookup))
    hb_ot_layout_lookup_collect_glyphs(face, HB_OT_TAG_GSUB, lookup, nullptr, nullptr, nullptr, forms);
  hb_set_destroy(lookups);
  return forms;
}

}  // namespace

std::optional<VerticalShaper> VerticalShaper::fromFile(const QString& path, int faceIndex) {
  if (faceIndex < 0) return std::nullopt;
  auto file = std::make_unique<QFile>(path);
  if (!file->open(QIODevice::ReadOnly)) return std::nullopt;
  const qint64 size = file->size();
  if (size <= 0 || size > UINT_MAX) return std::nullopt;
  const uchar* data = file->map(0, size);
  if (!data) return std::nullopt;
  // The blob owns the file, and so the mapping: HarfBuzz keeps it while any
  // face made from it lives.
  hb_blob_t* blob =
      hb_blob_create(reinterpret_cast<const char*>(data), static_cast<unsigned>(size), HB_MEMORY_MODE_READONLY,
                     file.release(), [](void* owner) { delete static_cast<QFile*>(owner); });
  // Not a font, or no such face: hb_face_create would give an empty face.
  const bool hasFace = static_cast<unsigned>(faceIndex) < hb_face_count(blob);
  hb_face_t* face = hasFace ? hb_face_create(blob, static_cast<unsigned>(faceIndex)) : nullptr;
  hb_blob_destroy(blob);
  if (!face) return std::nullopt;
  return fromFace(face);
}

std::optional<VerticalShaper> VerticalShaper::fromFace(hb_face_t* face) {
  if (hb_face_get_glyph_count(face) == 0) {
    hb_face_destroy(face);
    return std::nullopt;
  }
  hb_font_t* font = hb_font_create(face);
  hb_set_t* forms = collectVerticalForms(face);
  hb_face_destroy(face);
  // Immutable objects may be shared between threads.
  hb_font_make_immutable(font);
  return VerticalShaper(font, forms);
}

VerticalShaper::VerticalShaper(hb_font_t* font, hb_set_t* verticalForms) : font_(font), verticalForms_(verticalForms) {}

VerticalShaper::VerticalShaper(VerticalShaper&& other) noexcept
    : font_(std::exchange(other.font_, nullptr)), verticalForms_(std::exchange(other.verticalForms_, nullptr)) {}

VerticalShaper& VerticalShaper::operator=(VerticalShaper&& other) noexcept {
  std::swap(font_, other.font_);
  std::swap(verticalForms_, other.verticalForms_);
  return *this;
}

VerticalShaper::~VerticalShaper() {
  hb_set_destroy(verticalForms_);
  hb_font_destroy(font_);
}

int VerticalShaper::unitsPerEm() const {
  return font_ ? static_cast<int>(hb_face_get_upem(hb_font_get_face(font_))) : 0;
}

ShapedGlyphs VerticalShaper::shapeVertical(QStringView text) const {
  ShapedGlyphs out;
  shape(text, true, out);
  return out;
}

ShapedGlyphs VerticalShaper::shapeHorizontal(QStringView text) const {
  ShapedGlyphs out;
  shape(text, false, out);
  return out;
}

void VerticalShaper::shapeVertical(QStringView text, ShapedGlyphs& out) const {
  shape(text, true, out);
}

void VerticalShaper::shapeHorizontal(QStringView text, ShapedGlyphs& out) const {
  shape(text, false, out);
}

void VerticalShaper::shape(QStringView text, bool vertical, ShapedGlyphs& out) const {
  out.glyphs.clear();
  out.offsets.clear();
  out.advance = QPointF();
  out.vertical = false;
  if (!font_ || text.isEmpty() || text.size() > INT_MAX) return;

  hb_buffer_t* buffer = emptyThreadBuffer();
  const int length = static_cast<int>(text.size());
  hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.utf16()), length, 0, length);
  hb_buffer_set_direction(buffer, vertical ? HB_DIRECTION_TTB : HB_DIRECTION_LTR);
  hb_buffer_set_language(buffer, japanese());
  // A column is Japanese whatever its cell holds (a lone 「 or 、 has no
  // script of its own), so every cell takes the same lookups of the font.
  // Sideways runs are mostly Latin letters and digits: their script is guessed.
  if (vertical) hb_buffer_set_script(buffer, HB_SCRIPT_HIRAGANA);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font_, buffer, nullptr, 0);

  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
  out.glyphs.resize(count);
  out.offsets.resize(count);
  // HarfBuzz's y points up (a column's advances are negative); Qt's down.
  qint64 x = 0, y = 0;
  for (unsigned i = 0; i < count; ++i) {
    const hb_codepoint_t glyph = infos[i].codepoint;
    out.glyphs[i] = glyph;
    out.offsets[i] = QPointF(qreal(x + positions[i].x_offset), -qreal(y + positions[i].y_offset));
    x += positions[i].x_advance;
    y += positions[i].y_advance;
    if (vertical && verticalForms_ && hb_set_has(verticalForms_, glyph)) out.vertical = true;
  }
  out.advance = QPointF(qreal(x), -qreal(y));
}

QString fontFilePath(const QString& family, int* faceIndex) {
  if (faceIndex) *faceIndex = 0;
  if (family.isEmpty()) return {};
  const QByteArray name = family.toUtf8();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return {};

  QString path;
  // A face has a name per language (IPAMincho, IPA明朝): any of them counts.
  FcChar8* matchedFamily = nullptr;
  bool sameFamily = false;
  for (int i = 0; !sameFamily && FcPatternGetString(match, FC_FAMILY, i, &matchedFamily) == FcResultMatch; ++i)
    sameFamily =
        QString::fromUtf8(reinterpret_cast<const char*>(matchedFamily)).compare(family, Qt::CaseInsensitive) == 0;
  FcChar8* file = nullptr;
  if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    path = QFile::decodeName(reinterpret_cast<const char*>(file));
    int index = 0;
    if (faceIndex && FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
      // The upper bits number the named instances of a variable font.
      *faceIndex = index & 0xffff;
  }
  FcPatternDestroy(match);
  return path;
}
