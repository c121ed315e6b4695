// VerticalShaper::fromRawFont, apart from the rest of the shaper because it
// needs Qt Gui and the shaper itself only Qt Core.
#include "verticalshaper.h"

#include <QByteArray>
#include <QHash>
#include <QRawFont>

#include <hb.h>

namespace {

// The tables HarfBuzz reads to shape and place glyphs: metrics across and down
// (with the outlines, where a vertical origin comes from a glyph's top),
// OpenType and AAT layout, and variations. Colour and bitmap tables are left
// out: they only size emoji.
constexpr const char* kShapingTables[] = {"head", "maxp", "cmap", "hhea", "hmtx", "vhea", "vmtx", "VORG",
                                          "OS/2", "post", "glyf", "loca", "CFF ", "CFF2", "GDEF", "GSUB",
                                          "GPOS", "BASE", "kern", "fvar", "avar", "gvar", "HVAR", "VVAR",
                                          "MVAR", "morx", "mort", "kerx", "ankr", "trak", "feat", "ltag"};

using Tables = QHash<hb_tag_t, QByteArray>;

hb_blob_t* referenceTable(hb_face_t*, hb_tag_t tag, void* userData) {
  const Tables* tables = static_cast<const Tables*>(userData);
  const auto found = tables->constFind(tag);
  if (found == tables->cend()) return nullptr;
  // Each blob holds its own reference to the bytes, whichever of the blob and
  // the face goes first.
  auto* bytes = new QByteArray(*found);
  return hb_blob_create(bytes->constData(), static_cast<unsigned>(bytes->size()), HB_MEMORY_MODE_READONLY, bytes,
                        [](void* owner) { delete static_cast<QByteArray*>(owner); });
}

}  // namespace

std::optional<VerticalShaper> VerticalShaper::fromRawFont(const QRawFont& font) {
  if (!font.isValid()) return std::nullopt;
  // All tables now, in this thread: HarfBuzz loads each on first use, which may
  // be in another thread, and a QRawFont belongs to the thread that made it.
  auto* tables = new Tables;
  for (const char* name : kShapingTables) {
    const QByteArray table = font.fontTable(name);
    if (!table.isEmpty()) tables->insert(HB_TAG(name[0], name[1], name[2], name[3]), table);
  }
  hb_face_t* face =
      hb_face_create_for_tables(referenceTable, tables, [](void* userData) { delete static_cast<Tables*>(userData); });
  return fromFace(face);
}
