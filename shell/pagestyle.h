#pragma once

#include <QString>
#include <QStringList>

// How the editor sets the text on its page: the face, the line spacing, the
// side margins and the width of the column, for the main window and for
// 集中モード (full-screen writing). Kept per user in QSettings.
struct PageStyle {
  static constexpr double kMinLineSpacing = 1.0;
  static constexpr double kMaxLineSpacing = 2.5;
  static constexpr double kMaxMarginChars = 10.0;
  // A column of charsPerLine characters is this narrow at the least; 0
  // stands for the editor's width.
  static constexpr int kMinCharsPerLine = 10;
  static constexpr int kMaxCharsPerLine = 200;

  // The editor's face; empty for the default one (defaultJapaneseFace()).
  QString family;
  // Line height as a multiple of the font's, 1.0–2.5 in steps of 0.1.
  double lineSpacing = 1.5;
  // The margin on each side of the text, in full-width characters, 0–10 in
  // steps of 0.5.
  double marginChars = 1.0;
  // 0: the text runs the editor's width; else a column of that many
  // full-width characters (10–200), centred in the editor.
  int charsPerLine = 0;
  // The same in 集中モード, where the editor's width is the screen's.
  int focusCharsPerLine = 40;
  // In 集中モード the caret's line is kept at the middle of the editor.
  bool typewriter = true;

  bool operator==(const PageStyle&) const = default;
};

// The page style kept in QSettings (group "page"). settingsFile: an INI file;
// empty for QSettings with the application's names. A value out of range is
// brought into it, a value that is no number (or no true/false) is the
// default, and a face that is not installed is defaultJapaneseFace().
PageStyle loadPageStyle(const QString& settingsFile = {});
void storePageStyle(const PageStyle& style, const QString& settingsFile = {});

// The installed faces that can write Japanese, by name, without the '@'
// faces that Windows keeps for vertical writing.
QStringList japaneseFaces();

// Whether the face's name marks it as proportional: IPAPGothic, MS PGothic,
// ＭＳ Ｐ明朝, TakaoPGothic and the like.
bool isProportionalFaceName(const QString& family);

// Whether family is installed and draws full-width digits and punctuation
// (３（：？―) each with the advance of あ, within 1 %.
bool drawsFullWidthFull(const QString& family);

// The editor's default face: one that draws full-width characters a full
// cell wide, so that the writer sees at a glance which are full width and
// which half. The faces of a preference list come first, then any other
// Japanese face that is not proportional, then the application's face.
QString defaultJapaneseFace();
