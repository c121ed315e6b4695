#pragma once

#include "filestatus.h"
#include "manuscriptcount.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <compare>
#include <functional>

// Where the count puts every character: the sheets of manuscript paper
// (原稿用紙) a text fills, each a list of grid lines (the columns of a
// vertical page, the first on the right) and each grid line a list of what
// stands in its cells from the top. It is the count's own filling
// (FillManuscript), recorded: the lines and sheets here are always the ones
// CountManuscript and CombineManuscriptCounts count, for the same options.
//
// Notation takes no cell: ruby and emphasis come as spans over the cells of
// the characters they belong to, annotations are gone, a page break ends its
// sheet. Pure functions without shared state: any thread may call them.

// A place on the paper: a cell of a grid line of a sheet, all from 0.
// Places compare in reading order.
struct ManuscriptPlace {
  int page = 0;
  int line = 0;  // within its page
  int cell = 0;  // from the top; a hanging mark below a full line: columns or columns + 1

  auto operator<=>(const ManuscriptPlace&) const = default;
};

// What stands in one cell of a grid line, or in a few neighbouring ones.
struct ManuscriptCell {
  enum Kind {
    Char,         // one character, upright
    HangingMark,  // a closing mark hanging below a full grid line (ぶら下げ): takes no cell
    TateChuYoko,  // two half-width letters or digits sharing one cell, set side by side (縦中横)
    RotatedRun,   // a run of half-width letters or digits over span cells, set turned a quarter right
    Gaiji,        // ※［＃…］, a kanji the character set lacks; text is the annotation as written
    Damaged       // a damaged byte of the section file, drawn as 〓; text is the byte kept as U+DC80 to U+DCFF
  };

  Kind kind = Char;
  // The characters of the text drawn here: one (a surrogate pair is two
  // units), two for TateChuYoko, the run for RotatedRun.
  QString text;
  // The first cell it takes on its line, from the top. A hanging mark stands
  // below the last cell: columns for the first, columns + 1 for a second.
  int cell = 0;
  int span = 1;  // cells it takes: 0 for a hanging mark
  // Where its characters stand in the section's text (UTF-16 indexes): from
  // the first up to the end of the last, with any notation between them.
  qsizetype source = 0;
  qsizetype sourceLength = 0;
};

// Half-width letters and digits (A-Z, a-z, 0-9) are laid out as the count
// lays them: one cell each (ManuscriptOptions::HalfWidth::One) or two to a
// cell (Pair). A run of them on one grid line, notation between them
// included, then becomes
//   one character in one cell               Char            ("5")
//   two characters in one cell (Pair only)  TateChuYoko     ("12")
//   more than one cell                      RotatedRun      ("123": 2 cells with Pair, 3 with One;
//                                                            "12" with One: 2 cells)
// A run broken over a grid line is a run on each line, each classed by itself.

// A grid line: one column of the vertical page.
struct ManuscriptLine {
  // The cells it takes from the top (hanging marks not counted): at most
  // columns; fewer at the end of a paragraph, or where the strong kinsoku
  // moved the last character down to the next line.
  int filled = 0;
  // In reading order: the cells from the top, then the hanging marks. A blank
  // line of the text is a grid line without cells.
  QList<ManuscriptCell> cells;
  // Where it starts in its section's text: its first cell's source, or where
  // the blank line stands.
  qsizetype source = 0;
};

// One sheet of manuscript paper.
struct ManuscriptPage {
  QList<ManuscriptLine> lines;  // 1 to rows; fewer than rows on the last page or before a page break
  // A page break (［＃改ページ］, ［＃改丁］, ［＃改見開き］) ended it: the rest of its
  // rows lines stay empty, and are counted as lines like the others.
  bool pageBreak = false;
};

// Ruby: the reading, set beside the base (to its right on a vertical page).
// A base broken over grid lines keeps its whole reading with its first part,
// which runs from first to the end of first's line.
struct ManuscriptRuby {
  ManuscriptPlace first;  // the base's first and last cell
  ManuscriptPlace last;
  QString reading;  // as written between 《 and 》
};

// Emphasis (傍点, 《《…》》): marks beside every cell from first to last in
// reading order, hanging marks included.
struct ManuscriptEmphasis {
  ManuscriptPlace first;
  ManuscriptPlace last;
};

struct ManuscriptLayout {
  ManuscriptOptions options;  // clamped to their ranges once a text is laid out
  QList<ManuscriptPage> pages;
  QList<ManuscriptRuby> ruby;  // in the order of the text; a base without characters has none
  QList<ManuscriptEmphasis> emphasis;
  // Where each section laid out starts (cell 0): its first grid line, or,
  // for a section that takes no line, where the next grid line would stand
  // (which may be a page not yet there).
  QList<ManuscriptPlace> sections;
};

// Lays a text out from the top of a sheet, as CountManuscript counts it.
// The section's grid lines total (a page that a page break ended counted as
// rows lines) is the count's lines, and pages.size() is
// ManuscriptSheetsOf(lines).sheetsToSubmit.
ManuscriptLayout LayOutManuscript(QStringView text, const ManuscriptOptions& options);

// Lays the next section out below what layout holds, on layout.options, as
// AppendManuscriptCount adds its count: it starts on a new grid line, a page
// break in it starts a new sheet, a heading takes no line. Source indexes of
// its cells are into text; layout.sections gets where it starts.
void AppendManuscriptLayout(ManuscriptLayout& layout, QStringView text);

// A section that LayOutSectionFiles could not take as it is: its entry (from
// 0) and why.
struct SectionReadFailure {
  int entry = 0;
  FileStatus status;
};

// Lays the sections of these entries out one after another on layout (its
// options set, usually empty), each read from folder as the count reads it
// (ReadCountedSection): a missing section is empty, a damaged one is laid
// out as read, its damaged bytes drawn as 〓, and one that cannot be read is
// laid out as empty. Those last two are listed in failures, in order. The
// entry at given, when not -1, is laid out from givenText instead of its
// file: the text open in the editor. stop, when given, is asked between two
// sections; once it says true the layout ends there and false is returned.
bool LayOutSectionFiles(const QStringList& entries, const DocumentFolder& folder, ManuscriptLayout& layout,
                        QList<SectionReadFailure>* failures = nullptr, int given = -1, QStringView givenText = {},
                        const std::function<bool()>& stop = {});
