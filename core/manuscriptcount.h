#pragma once

#include "documentfolder.h"
#include "filestatus.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

struct SectionRecord;

// Counts as Japanese publishers count them: characters, and the lines of
// manuscript paper (原稿用紙) a text fills, per section and for a whole
// document. Pure functions without shared state: any thread may call them.

// How the manuscript paper is filled.
struct ManuscriptOptions {
  // Strong also keeps small kana, long vowel marks, iteration marks and a few
  // marks (・！？：；‥…) from starting a grid line.
  enum class Kinsoku { Weak, Strong };
  // Pair: two half-width ASCII letters or digits in a row share one cell.
  enum class HalfWidth { One, Pair };

  static constexpr int kMinGrid = 1;
  static constexpr int kMaxGrid = 1000;
  static constexpr int kMaxHang = 2;

  int columns = 20;  // cells per grid line, 1 to kMaxGrid
  int rows = 20;     // grid lines per sheet, 1 to kMaxGrid
  Kinsoku kinsoku = Kinsoku::Weak;
  // How many closing marks may hang below a full grid line (ぶら下げ), 0 to kMaxHang.
  int hang = 1;
  HalfWidth halfwidth = HalfWidth::One;

  // These options, each brought into its range.
  ManuscriptOptions clamped() const;

  bool operator==(const ManuscriptOptions&) const = default;
};

// The figures of one text, or of texts laid out one after another.
//
// Page breaks make the line total depend on where a text starts, so beside
// the total of the text laid out alone it keeps what a layout that goes on
// needs: the lines before its first page break, whether it has one, the whole
// pages between its first and last page break, and the lines after the last.
struct ManuscriptCount {
  qint64 chars = 0;     // 文字数 without white space and line breaks
  qint64 charsAll = 0;  // 文字数 with everything but CR and LF
  qint64 lines = 0;     // grid lines, laid out alone from the top of a sheet

  qint64 linesBeforeBreak = 0;  // all the lines when there is no page break
  bool hasPageBreak = false;
  qint64 linesBetweenBreaks = 0;  // a whole number of sheets
  qint64 linesAfterBreak = 0;

  bool operator==(const ManuscriptCount&) const = default;
};

// Counts a section's text as the program holds it (line breaks CR LF, a lone
// CR or a lone LF). Ruby, emphasis and Aozora annotations (［＃…］) are
// notation, not text; ［＃改ページ］, ［＃改丁］ and ［＃改見開き］ break the page.
// A ※ with an annotation after it (※［＃「白＋樂」、…］) is one kanji (外字).
// A damaged byte kept in the text counts as one character. Options outside
// their ranges are clamped. One pass, no allocations.
ManuscriptCount CountManuscript(QStringView text, const ManuscriptOptions& options);

// The steps by which CountManuscript fills its grid lines, told to a sink
// that places what is counted (ManuscriptLayout, manuscriptlayout.h): what
// it places are exactly the lines and sheets counted. The count's own sink
// only counts. Positions are UTF-16 indexes into the text being filled.
// Characters are placed in the order of the text, but an opening bracket
// held back from the last cell is placed only when what follows it decides
// where: ruby and emphasis over it may be told before it is placed.
class ManuscriptSink {
public:
  // A character of the text as the filling places it.
  struct Char {
    enum Kind : unsigned char {
      Plain,
      HalfWidth,  // an ASCII letter or digit, the characters that pair up
      Gaiji,      // ※［＃…］, a kanji the character set lacks
      Damaged     // a damaged byte kept in the text (U+DC80 to U+DCFF)
    };
    qsizetype begin = 0;
    qsizetype end = 0;  // a surrogate pair or a ※［＃…］ is more than one unit
    Kind kind = Plain;
  };

  virtual ~ManuscriptSink() = default;

  // A grid line starts below the last one (or at the top of the text);
  // what follows is placed on it.
  virtual void newLine() = 0;
  // A blank line of the text, starting at at: a grid line with nothing on it.
  virtual void blankLine(qsizetype at) = 0;
  // The character takes this cell (0 at the top) of the current grid line.
  virtual void place(const Char& c, int cell) = 0;
  // The character shares the cell of the one placed just before it (two
  // half-width letters or digits in one cell).
  virtual void share(const Char& c) = 0;
  // The character hangs below the current grid line, which is full: the
  // below-th mark there (0 or 1). It takes no cell.
  virtual void hang(const Char& c, int below) = 0;
  // The last cell of the grid line before moves down to the first cell of
  // the current one, which has just started: the strong kinsoku keeps the
  // character placed next (in cell 1) from starting the line.
  virtual void pullDown() = 0;
  // A page break: the next grid line starts a new sheet, unless the current
  // sheet is empty or full.
  virtual void pageBreak() = 0;
  // The reading text[open + 1, close) in 《》 belongs to the characters
  // counted from baseBegin up to open (possibly none).
  virtual void ruby(qsizetype baseBegin, qsizetype open, qsizetype close) = 0;
  // 《《…》》: the characters counted from begin up to end are emphasised.
  virtual void emphasis(qsizetype begin, qsizetype end) = 0;
};

// Fills the grid lines of a text as CountManuscript does and tells sink each
// step. Options outside their ranges are clamped.
void FillManuscript(QStringView text, const ManuscriptOptions& options, ManuscriptSink& sink);

// Lays the next text out below what total holds, starting on a new grid line:
// a page break of next rounds the running line total up to a whole sheet of
// rows lines. Appending is associative, so partial totals combine too.
void AppendManuscriptCount(ManuscriptCount& total, const ManuscriptCount& next, int rows);

// The document: its sections laid out one after another in outline order.
ManuscriptCount CombineManuscriptCounts(const QList<ManuscriptCount>& sections, int rows);

// What a number of grid lines comes to in sheets.
struct ManuscriptSheets {
  qint64 sheets = 0;          // whole sheets filled (⌊L/R⌋枚)
  qint64 restLines = 0;       // and lines on the sheet after them (L mod R 行)
  qint64 sheetsToSubmit = 0;  // ⌈L/R⌉
  // The same text on 20 × 20 paper, ⌈C·L/400⌉ sheets; equal to sheetsToSubmit
  // for that grid.
  qint64 sheets400 = 0;
};

ManuscriptSheets ManuscriptSheetsOf(qint64 lines, const ManuscriptOptions& options);

// Reads an entry's section from the folder as the count reads it: an entry
// text that names no section file, and a section file that is missing, give
// the empty section, which is what the editor shows for them (success); a
// damaged section gives the text as read, each damaged byte one character,
// and its Damaged status. Any other failure (a file that cannot be read, a
// link, a folder) is returned, the text then empty.
FileStatus ReadCountedSection(const QString& entryText, const DocumentFolder& folder, SectionRecord& record);

// Reads an entry's section from the folder and counts it. An entry text that
// names no section file, and a section file that is missing, count as the
// empty section, which is what the editor shows for them; a damaged section
// is counted as read, each damaged byte one character. Any other failure (a
// file that cannot be read, a link, a folder) is returned, count then empty.
FileStatus CountSectionFile(const QString& entryText, const DocumentFolder& folder, const ManuscriptOptions& options,
                            ManuscriptCount& count);

// Reads and counts the sections of all these entries as CountSectionFile
// does, on several threads at once (at most threads; 0 for one a core, up to
// four), into counts in the entries' order. Entries whose section could not
// be read count as empty and are listed in
// unreadable, in order. stop, when given, is asked now and then from those
// threads; once it says true the count ends early and returns false.
bool CountSectionFiles(const QStringList& entries, const DocumentFolder& folder, const ManuscriptOptions& options,
                       QList<ManuscriptCount>& counts, QList<int>* unreadable = nullptr,
                       const std::function<bool()>& stop = {}, int threads = 0);
