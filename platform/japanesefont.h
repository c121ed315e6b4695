#pragma once

#include <QStringList>

// The program's faces: MS P Gothic where installed, else the Japanese
// sans-serif faces of other systems (IPA on Debian, Noto elsewhere on Linux,
// Hiragino on macOS), so the text keeps a proportional Gothic look instead of
// a Latin face with borrowed glyphs, which is also slower to lay out.
inline QStringList japaneseFontFamilies() {
  return {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),       QStringLiteral("IPAPGothic"),
          QStringLiteral("IPAGothic"),      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Hiragino Kaku Gothic ProN"),
          QStringLiteral("Yu Gothic")};
}
