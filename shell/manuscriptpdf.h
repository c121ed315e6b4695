#pragma once

#include "filestatus.h"
#include "manuscriptlayout.h"

#include <QList>
#include <QString>
#include <QStringList>

// The sheets of a ManuscriptLayout as a PDF, each page the sheet that
// ManuscriptPainter paints on the screen (both draw what ManuscriptSheet
// computes): the grid, the characters upright with the font's vertical
// forms, 縦中横 and turned runs, hanging marks, ruby and emphasis beside
// their cells, the page number at the foot.
//
// The PDF's text is the text of the cells in reading order (column by column
// from the right, each from the top), the text of a column one span that
// carries the characters its cells stand for: a search or a copy finds whole
// columns, with 、。「」っ and 一 as typed, not the vertical forms drawn, and
// a selection takes a column at a time. Ruby, emphasis marks and page
// numbers are drawn only, so that the text is the document's text without
// its notation. A 外字 cell (※［＃…］) is drawn as 〓 and reads as its
// annotation; a damaged byte reads as U+FFFD.
//
// Drawn with cairo from the font file itself, the glyphs shaped by
// VerticalShaper on that file; the font is embedded as a subset. Qt Core
// only: carnea-export links it without Qt Gui.

// A bookmark: the heading of a section laid out.
struct PdfHeading {
  QString name;
  int level = 0;  // 0 at the top; a deeper heading goes under the one before it
};

struct PdfOptions {
  // The font family; empty for DefaultPdfFamily().
  QString family;
  bool rules = true;  // the grid; off leaves the characters on white paper
  QString title;      // the document information's title
  // One for each of layout.sections, in order: the bookmarks, each pointing
  // to the sheet where its section starts. A heading without a name gets no
  // bookmark.
  QList<PdfHeading> headings;
};

// The bookmarks of a document's entries, in order: each entry's heading
// name and level.
QList<PdfHeading> PdfHeadingsOf(const QStringList& entries);

// The installed 明朝 family that the screen prefers: IPAMincho, IPAexMincho or
// Noto Serif CJK JP, the first found. Empty when none is installed.
QString DefaultPdfFamily();

// Writes every sheet of layout into a PDF at path, one page each; a layout
// without a sheet gives one blank sheet. The PDF goes into a temporary file
// beside path, which takes path's place only once it is whole: on any
// failure path is as it was. Fails as NotAFile or ReadOnly for such a path
// (checkWritable), as WriteFailed (named by path) when the file cannot be
// written, and as InvalidName, the detail saying why, when the family is
// not installed (or no font file of it can be read).
FileStatus WriteManuscriptPdf(const QString& path, const ManuscriptLayout& layout, const PdfOptions& options);
