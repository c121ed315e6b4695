#pragma once

#include <QFontDatabase>
#include <QStringList>

// The program's faces: MS P Gothic where installed, else the Japanese
// sans-serif faces of other systems (IPA on Debian, Noto elsewhere on Linux,
// Hiragino on macOS), so the text keeps a proportional Gothic look instead of
// a Latin face with borrowed glyphs, which is also slower to lay out.
inline QStringList japaneseFontFamilies() {
  return {QStringLiteral("ＭＳ Ｐゴシック"),  QStringLiteral("MS PGothic"),
          QStringLiteral("IPAPGothic"),       QStringLiteral("IPAGothic"),
          QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Hiragino Kaku Gothic ProN"),
          QStringLiteral("Yu Gothic")};
}

// The same faces with those installed here ahead of the missing ones, each
// group in the order above; for the program's own text, once a
// QGuiApplication runs. Qt looks a face up by the first name of the list:
// when that face is missing, as MS P Gothic is on Linux, every new size and
// style of text first has fontconfig sort all fonts for a stand-in of the
// missing one, about an eighth of the work of showing the start wizard. The
// face found is the same either way, the first installed one of the list.
inline QStringList installedJapaneseFontFamilies() {
  static const QStringList families = [] {
    const QStringList installed = QFontDatabase::families();
    QStringList present, missing;
    for (const QString& family : japaneseFontFamilies())
      (installed.contains(family, Qt::CaseInsensitive) ? present : missing) << family;
    return present + missing;
  }();
  return families;
}
