#include "manuscriptlayout.h"

#include "cp932.h"
#include "testsupport.h"
#include "unxz.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

using Kinsoku = ManuscriptOptions::Kinsoku;
using HalfWidth = ManuscriptOptions::HalfWidth;

ManuscriptOptions options(int columns, int rows, int hang = 1, Kinsoku kinsoku = Kinsoku::Weak,
                          HalfWidth halfwidth = HalfWidth::One) {
  ManuscriptOptions o;
  o.columns = columns;
  o.rows = rows;
  o.hang = hang;
  o.kinsoku = kinsoku;
  o.halfwidth = halfwidth;
  return o;
}

// The layout as text: pages apart by " | ", a page that a page break ended
// marked "#", grid lines apart by "/", hanging marks after "_", "[12]" for
// tate-chu-yoko, "{abc:2}" for a rotated run over 2 cells, "◆" for a gaiji
// and "〓" for a damaged byte.
QString drawn(const ManuscriptLayout& layout) {
  QStringList pages;
  for (const ManuscriptPage& page : layout.pages) {
    QStringList lines;
    for (const ManuscriptLine& line : page.lines) {
      QString l;
      for (const ManuscriptCell& c : line.cells) {
        switch (c.kind) {
        case ManuscriptCell::Char:
          l += c.text;
          break;
        case ManuscriptCell::HangingMark:
          l += u'_' + c.text;
          break;
        case ManuscriptCell::TateChuYoko:
          l += u'[' + c.text + u']';
          break;
        case ManuscriptCell::RotatedRun:
          l += QStringLiteral("{%1:%2}").arg(c.text).arg(c.span);
          break;
        case ManuscriptCell::Gaiji:
          l += u'◆';
          break;
        case ManuscriptCell::Damaged:
          l += u'〓';
          break;
        }
      }
      lines << l;
    }
    pages << lines.join(u'/') + (page.pageBreak ? QStringLiteral("#") : QString());
  }
  return pages.join(QStringLiteral(" | "));
}

QString place(const ManuscriptPlace& p) {
  return QStringLiteral("%1.%2.%3").arg(p.page).arg(p.line).arg(p.cell);
}

// Ruby and emphasis as "かんじ 0.0.0-0.0.1" and "傍点 0.0.0-0.0.1".
QString marks(const ManuscriptLayout& layout) {
  QStringList all;
  for (const ManuscriptRuby& r : layout.ruby) all << r.reading + u' ' + place(r.first) + u'-' + place(r.last);
  for (const ManuscriptEmphasis& e : layout.emphasis)
    all << QStringLiteral("傍点 ") + place(e.first) + u'-' + place(e.last);
  return all.join(QStringLiteral("; "));
}

bool hasCellAt(const ManuscriptLayout& layout, const ManuscriptPlace& p) {
  if (p.page < 0 || p.page >= layout.pages.size() || p.line < 0 || p.line >= layout.pages[p.page].lines.size())
    return false;
  for (const ManuscriptCell& c : layout.pages[p.page].lines[p.line].cells)
    if (p.cell >= c.cell && p.cell < c.cell + std::max(c.span, 1)) return true;
  return false;
}

// What every layout holds to, whatever the text: the grid is filled from the
// top without gaps, marks hang only below full lines, every character
// counted stands in one place in the order of the text, and the lines and
// sheets are the count's.
void expectSound(const ManuscriptLayout& layout, const ManuscriptCount& count) {
  const ManuscriptOptions& o = layout.options;
  const bool pairs = o.halfwidth == HalfWidth::Pair;
  qint64 lines = 0;
  qint64 chars = 0;
  qsizetype source = -1;
  qsizetype section = 0;
  for (int p = 0; p < layout.pages.size(); ++p) {
    const ManuscriptPage& page = layout.pages[p];
    const std::string onPage = "page " + std::to_string(p);
    ASSERT_GE(page.lines.size(), 1) << onPage;
    ASSERT_LE(page.lines.size(), o.rows) << onPage;
    if (page.pageBreak) {
      ASSERT_LT(page.lines.size(), o.rows) << onPage;
    } else if (p + 1 < layout.pages.size()) {
      ASSERT_EQ(page.lines.size(), o.rows) << onPage;
    }
    lines += page.pageBreak ? o.rows : page.lines.size();
    for (int l = 0; l < page.lines.size(); ++l) {
      // Told only on a failure: a trace for each line would cost more than the layout.
      const auto where = [&] { return onPage + " line " + std::to_string(l); };
      // Source indexes start again with each section.
      while (section < layout.sections.size() && layout.sections[section] <= ManuscriptPlace{p, l, 0}) {
        ++section;
        source = -1;
      }
      const ManuscriptLine& line = page.lines[l];
      int cell = 0;
      int hung = 0;
      for (const ManuscriptCell& c : line.cells) {
        ASSERT_GT(c.source, source) << where();
        ASSERT_GE(c.sourceLength, c.text.size()) << where();
        source = c.source + c.sourceLength - 1;
        if (c.kind == ManuscriptCell::HangingMark) {
          ASSERT_EQ(line.filled, o.columns) << where();
          ASSERT_EQ(c.cell, o.columns + hung) << where();
          ASSERT_EQ(c.span, 0) << where();
          ASSERT_LT(hung++, o.hang) << where();
          ++chars;
          continue;
        }
        ASSERT_EQ(hung, 0) << where() << ": a cell after a hanging mark";
        ASSERT_EQ(c.cell, cell) << where();
        cell += c.span;
        switch (c.kind) {
        case ManuscriptCell::TateChuYoko:
          ASSERT_TRUE(pairs) << where();
          ASSERT_EQ(c.text.size(), 2) << where();
          ASSERT_EQ(c.span, 1) << where();
          chars += 2;
          break;
        case ManuscriptCell::RotatedRun:
          ASSERT_GT(c.span, 1) << where();
          ASSERT_EQ(c.span, pairs ? (c.text.size() + 1) / 2 : c.text.size()) << where();
          chars += c.text.size();
          break;
        default:
          ASSERT_EQ(c.span, 1) << where();
          ++chars;
        }
      }
      ASSERT_EQ(line.filled, cell) << where();
      ASSERT_LE(line.filled, o.columns) << where();
    }
  }
  EXPECT_EQ(lines, count.lines);
  EXPECT_EQ(layout.pages.size(), ManuscriptSheetsOf(count.lines, o).sheetsToSubmit);
  EXPECT_EQ(chars, count.charsAll);
  for (const ManuscriptRuby& r : layout.ruby) {
    EXPECT_LE(r.first, r.last);
    EXPECT_TRUE(hasCellAt(layout, r.first) && hasCellAt(layout, r.last)) << r.reading.toStdString();
  }
  for (const ManuscriptEmphasis& e : layout.emphasis) {
    EXPECT_LE(e.first, e.last);
    EXPECT_TRUE(hasCellAt(layout, e.first) && hasCellAt(layout, e.last));
  }
}

struct Case {
  const char* what;
  QString text;
  ManuscriptOptions options;
  QString drawn;
  QString marks = {};
};

TEST(ManuscriptLayout, PlacesWhatTheCountCounts) {
  const ManuscriptOptions five = options(5, 5);
  const ManuscriptOptions strong = options(5, 5, 1, Kinsoku::Strong);
  const ManuscriptOptions pairs = options(5, 5, 1, Kinsoku::Weak, HalfWidth::Pair);
  const Case cases[] = {
      // Hanging punctuation (ぶら下げ).
      {"、 hangs below a full line", "あいうえお、か", five, "あいうえお_、/か"},
      {"without hanging it starts the next line", "あいうえお、か", options(5, 5, 0), "あいうえお/、か"},
      {"two marks hang with hang 2", "あいうえお。」か", options(5, 5, 2), "あいうえお_。_」/か"},
      {"the second goes down with hang 1", "あいうえお。」か", five, "あいうえお_。/」か"},
      {"a mark inside the line does not hang", "あい、うえお", five, "あい、うえ/お"},
      // Opening brackets keep off the last cell.
      {"「 moves to the next line", "あいうえ「お」", five, "あいうえ/「お」"},
      {"「 ending its text line keeps the last cell", "あいうえ「\r\nお", five, "あいうえ「/お"},
      {"「 before a page break keeps the last cell", "あいうえ「［＃改ページ］お", five, "あいうえ「# | お"},
      // Kinsoku.
      {"weak lets ッ start a line", "あいうえおッか", five, "あいうえお/ッか"},
      {"strong pulls the last character down", "あいうえおッか", strong, "あいうえ/おッか"},
      {"strong pulls it onto the next sheet", "あいうえおッ", options(5, 1, 1, Kinsoku::Strong), "あいうえ | おッ"},
      {"strong pulls a pair of half-width letters", "あいうeg!", options(4, 5, 1, Kinsoku::Strong, HalfWidth::Pair),
       "あいう/[eg]!"},
      // Half-width letters and digits.
      {"one digit stands upright", "5月", pairs, "5月"},
      {"two share a cell", "12月", pairs, "[12]月"},
      {"three turn over two cells", "123年", pairs, "{123:2}年"},
      {"three take three cells one by one", "123年", five, "{123:3}年"},
      {"two take two cells one by one", "12月", five, "{12:2}月"},
      {"a run broken over a line", "あいうえ1234", pairs, "あいうえ[12]/[34]"},
      {"a run goes on over an annotation", "ab［＃注］cde", pairs, "{abcde:3}"},
      {"a pair never reaches over a page break", "1［＃改ページ］2", pairs, "1# | 2"},
      {"a space ends a run", "ab cd", five, "{ab:2} {cd:2}"},
      // Characters.
      {"gaiji is one cell", "的※［＃「白＋樂」、第3水準1-88-69］", five, "的◆"},
      {"damaged byte", QStringLiteral("あ") + QChar(0xDC81) + QChar(0xDCFD), five, "あ〓〓"},
      {"surrogate pair", QStringLiteral("\U00020BB7野家"), five, QStringLiteral("\U00020BB7野家")},
      {"duplicate-code selector is not drawn", fromCodePoints("U+8FBB U+FE00 U+8FBB"), five,
       fromCodePoints("U+8FBB U+8FBB")},
      {"full-width spaces fill cells", QStringLiteral("\u3000\u3000\u3000\u3000\u3000\u3000"), five,
       QStringLiteral("\u3000\u3000\u3000\u3000\u3000/\u3000")},
      // Lines and pages.
      {"blank line", "あ\r\n\r\nい", five, "あ//い"},
      {"annotation-only line takes no line", "あ\r\n［＃ここから２字下げ］\r\nい", five, "あ/い"},
      {"a full sheet goes on on the next", "あ\r\nい\r\nう", options(5, 2), "あ/い | う"},
      {"page break", "あ［＃改ページ］い", five, "あ# | い"},
      {"page break at the start", "［＃改ページ］あ", five, "あ"},
      {"two page breaks in a row", "あ［＃改ページ］［＃改ページ］い", five, "あ# | い"},
      {"page break on a full sheet", "あ\r\nい［＃改ページ］う", options(5, 2), "あ/い | う"},
      {"page break at the end", "あ［＃改ページ］", five, "あ#"},
      {"empty text", "", five, ""},
      // Ruby and emphasis take no cell.
      {"ruby over a kanji run", "あ漢字《かんじ》です", five, "あ漢字です", "かんじ 0.0.1-0.0.2"},
      {"ruby over a base broken over a line", "あいうえ漢字《かんじ》", five, "あいうえ漢/字", "かんじ 0.0.4-0.1.0"},
      {"ruby with a bar", "あ｜いう《よみ》え", five, "あいうえ", "よみ 0.0.1-0.0.2"},
      {"ruby over a bracket that moved down", "あいう｜「《かぎ》え", options(4, 5), "あいう/「え", "かぎ 0.1.0-0.1.0"},
      {"ruby over a character pulled down", "あいうえ｜漢ッ《かんっ》", options(5, 5, 1, Kinsoku::Strong),
       "あいうえ/漢ッ", "かんっ 0.1.0-0.1.1"},
      {"ruby over a gaiji", "※［＃「白＋樂」、第3水準1-88-69］《れき》", five, "◆", "れき 0.0.0-0.0.0"},
      {"two readings, two bases", "漢字《かんじ》字《じ》", five, "漢字字", "かんじ 0.0.0-0.0.1; じ 0.0.2-0.0.2"},
      {"emphasis", "《《強調》》です", five, "強調です", "傍点 0.0.0-0.0.1"},
      {"emphasis over a hanging mark", "あいうえ《《お、》》", five, "あいうえお_、", "傍点 0.0.4-0.0.5"},
      {"emphasis opened twice ends once", "《《あ《《い》》う》》", five, "あいう》》", "傍点 0.0.0-0.0.1"},
      {"an emphasis whose end stands in an annotation never began", "《《あ［＃》》］《《い》》", five, "あい",
       "傍点 0.0.1-0.0.1"},
      {"a reading without characters has no place", "｜《よみ》あ", five, "あ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ManuscriptLayout layout = LayOutManuscript(c.text, c.options);
    EXPECT_EQ(drawn(layout).toStdString(), c.drawn.toStdString());
    EXPECT_EQ(marks(layout).toStdString(), c.marks.toStdString());
    expectSound(layout, CountManuscript(c.text, c.options));
  }
}

// What the painter needs of a cell besides its text: where it stands and
// where it comes from.
TEST(ManuscriptLayout, CellsKnowTheirPlaceAndSource) {
  const QString text = QStringLiteral("ab［＃注］cd漢字《かんじ》。\r\n\r\nあいうえおか、");
  const ManuscriptLayout layout = LayOutManuscript(text, options(5, 5, 1, Kinsoku::Weak, HalfWidth::Pair));
  ASSERT_EQ(drawn(layout).toStdString(), "{abcd:2}漢字。//あいうえお/か、");
  const ManuscriptLine& first = layout.pages[0].lines[0];
  const ManuscriptCell& run = first.cells[0];
  EXPECT_EQ(run.cell, 0);
  EXPECT_EQ(run.source, 0);
  EXPECT_EQ(text.mid(run.source, run.sourceLength), "ab［＃注］cd");
  EXPECT_EQ(first.cells[1].cell, 2);
  EXPECT_EQ(first.cells[1].source, text.indexOf(u'漢'));
  EXPECT_EQ(first.cells[3].source, text.indexOf(u'。'));
  EXPECT_EQ(first.filled, 5);
  EXPECT_EQ(first.source, 0);
  const ManuscriptLine& blank = layout.pages[0].lines[1];
  EXPECT_EQ(blank.filled, 0);
  EXPECT_EQ(blank.source, text.indexOf(u'。') + 3);
  EXPECT_EQ(layout.pages[0].lines[2].source, text.indexOf(u'あ'));
  EXPECT_EQ(layout.pages[0].lines[3].source, text.lastIndexOf(u'か'));
}

// Sections one after another, as the document is counted: each starts on a
// new grid line, a page break rounds up to a new sheet, and the whole is
// CombineManuscriptCounts.
TEST(ManuscriptLayout, SectionsOneAfterAnother) {
  const QString texts[] = {"あ",
                           "い\r\n［＃改ページ］\r\nう",
                           "え\r\nお\r\nか",
                           "き［＃改ページ］く［＃改ページ］け",
                           "こ",
                           "［＃改ページ］",
                           "",
                           "さ漢字《かんじ》"};
  const ManuscriptOptions o = options(5, 5);
  ManuscriptLayout layout;
  layout.options = o;
  QList<ManuscriptCount> counts;
  for (const QString& t : texts) {
    AppendManuscriptLayout(layout, t);
    counts << CountManuscript(t, o);
  }
  EXPECT_EQ(drawn(layout).toStdString(), "あ/い# | う/え/お/か/き | く# | け/こ# | さ漢字");
  QStringList starts;
  for (const ManuscriptPlace& p : layout.sections) starts << place(p);
  // The page break alone and the empty section start where the next line stands.
  EXPECT_EQ(starts.join(u' '), "0.0.0 0.1.0 1.1.0 1.4.0 3.1.0 4.0.0 4.0.0 4.0.0");
  // Source indexes are the section's own.
  EXPECT_EQ(marks(layout).toStdString(), "かんじ 4.0.1-4.0.2");
  EXPECT_EQ(layout.pages[4].lines[0].cells[1].source, 1);
  expectSound(layout, CombineManuscriptCounts(counts, o.rows));
}

// A document's sections read from their files, as the count reads them: a
// missing one and a name that is no file are empty, damaged bytes stand as
// their own cells and are listed, a link is laid out empty and listed, and
// the editor's text stands for its entry.
TEST(ManuscriptLayout, SectionFilesOneAfterAnother) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  writeFileBytes(dir.filePath("a"), QByteArray("\x04\x00\x82\xa0\x82\xa2", 6));    // あい
  writeFileBytes(dir.filePath("damaged"), QByteArray("\x03\x00\x82\xa4\x82", 5));  // う, a lead byte alone
  writeFileBytes(dir.filePath("open"), QByteArray("\x02\x00\x82\xa6", 4));         // え: the file, not shown
  ASSERT_TRUE(QFile::link(dir.filePath("a"), dir.filePath("link")));
  const QStringList entries = {"a", "missing", "a:b", "damaged", "link", "open"};
  ManuscriptLayout layout;
  layout.options = options(5, 5);
  QList<SectionReadFailure> failures;
  ASSERT_TRUE(LayOutSectionFiles(entries, {dir.path(), {}}, layout, &failures, 5, u"お"));
  EXPECT_EQ(drawn(layout).toStdString(), "あい/う〓/お");
  ASSERT_EQ(layout.sections.size(), entries.size());
  EXPECT_EQ(place(layout.sections[3]), "0.1.0");
  ASSERT_EQ(failures.size(), 2);
  EXPECT_EQ(failures[0].entry, 3);
  EXPECT_EQ(failures[0].status.failure, FileFailure::Damaged);
  EXPECT_EQ(failures[1].entry, 4);
  EXPECT_NE(failures[1].status.failure, FileFailure::Damaged);

  // Asked to stop, it ends between two sections.
  ManuscriptLayout stopped;
  EXPECT_FALSE(LayOutSectionFiles(entries, {dir.path(), {}}, stopped, nullptr, -1, {}, [] { return true; }));
  EXPECT_TRUE(stopped.pages.isEmpty());
}

TEST(ManuscriptLayout, OptionsOutOfRangeAreClamped) {
  ManuscriptOptions o;
  o.columns = 0;
  o.rows = -3;
  o.hang = 9;
  const ManuscriptLayout layout = LayOutManuscript(u"あ。」い", o);
  EXPECT_EQ(layout.options, options(1, 1, 2));
  EXPECT_EQ(drawn(layout).toStdString(), "あ_。_」 | い");
  expectSound(layout, CountManuscript(u"あ。」い", o));
}

// The corpus of real texts (tests/data/corpus, read as corpus_test.cpp reads
// it), cut into sections and laid out on a spread of options: the layout is
// sound and its lines and sheets are the count's.

// Each text cut into sections of a few thousand characters, each ending with
// a line break, as a writer's sections do.
QList<QStringList> corpusSections() {
  const QString folder = QStringLiteral(CARNEA_TEST_DATA "/corpus");
  QList<QStringList> texts;
  for (const QString& name : QDir(folder).entryList({QStringLiteral("*.xz")}, QDir::Files)) {
    const QString text = Cp932::decode(unxz(readFileBytes(folder + u'/' + name))).text;
    EXPECT_FALSE(text.isEmpty()) << name.toStdString();
    QStringList sections;
    for (qsizetype start = 0; start < text.size();) {
      qsizetype cut = std::min(start + 4000, text.size());
      while (cut < text.size() && text[cut - 1] != u'\n' && (text[cut - 1] != u'\r' || text[cut] == u'\n')) ++cut;
      sections << text.sliced(start, cut - start);
      start = cut;
    }
    texts << sections;
  }
  return texts;
}

// Laying the whole corpus out once takes seconds in a debug build, so each
// section is laid out on one set of options, the next section on the next:
// every set meets a good share of every long text, and every text is laid
// out. The sections of a text on one set are laid out one after another.
TEST(ManuscriptLayout, CorpusLinesAndSheetsAreTheCount) {
  const QList<QStringList> texts = corpusSections();
  ASSERT_EQ(texts.size(), 38);
  // Every grid with every hang and half-width rule, the kinsoku taking turns.
  // The 2 x 3 grid puts brackets, pulls and hanging marks on every line.
  const int grids[][2] = {{20, 20}, {40, 30}, {42, 34}, {10, 10}, {2, 3}};
  QList<ManuscriptOptions> spread;
  for (int g = 0; g < 5; ++g)
    for (int h = 0; h <= 2; ++h)
      for (int w = 0; w < 2; ++w)
        spread << options(grids[g][0], grids[g][1], h, (g + h) % 2 ? Kinsoku::Strong : Kinsoku::Weak,
                          w ? HalfWidth::Pair : HalfWidth::One);
  for (qsizetype t = 0; t < texts.size(); ++t) {
    const QStringList& sections = texts[t];
    for (qsizetype n = 0; n < spread.size() && n < sections.size(); ++n) {
      const ManuscriptOptions& o = spread[(t + n) % spread.size()];
      SCOPED_TRACE(QStringLiteral("text %1, %2x%3 hang %4 %5 %6")
                       .arg(t)
                       .arg(o.columns)
                       .arg(o.rows)
                       .arg(o.hang)
                       .arg(o.kinsoku == Kinsoku::Strong ? "strong" : "weak")
                       .arg(o.halfwidth == HalfWidth::Pair ? "pair" : "one")
                       .toStdString());
      ManuscriptLayout layout;
      layout.options = o;
      QList<ManuscriptCount> counts;
      for (qsizetype k = n; k < sections.size(); k += spread.size()) {
        AppendManuscriptLayout(layout, sections[k]);
        counts << CountManuscript(sections[k], o);
      }
      expectSound(layout, CombineManuscriptCounts(counts, o.rows));
      ASSERT_EQ(layout.sections.size(), counts.size());
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
