#include "verticalpreview.h"

#include "editorbox.h"
#include "mainwindow.h"
#include "manuscriptpainter.h"
#include "modal.h"
#include "outlinewindow.h"
#include "scriptedprompts.h"
#include "sectionfile.h"
#include "statisticswindow.h"
#include "testsupport.h"
#include "verticalprint.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A long section in the manner of a novel: paragraphs of several lengths,
// ruby, emphasis, dialogue, a Latin word and a page break.
QString novel() {
  QString text;
  for (int i = 0; i < 60; ++i) {
    text += "　吾輩《わがはい》は猫である。名前はまだ無い。";
    for (int k = 0; k < i % 7; ++k) text += "どこで生れたかとんと見当《けんとう》がつかぬ。";
    text += "\r\n「《《何でも》》薄暗いじめじめした所で、ニャーニャー泣いていた事だけは記憶している」\r\n";
    if (i % 5 == 4) text += "Hello 2024年\r\n";
    if (i == 30) text += "［＃改ページ］\r\n";
  }
  return text;
}

class Preview : public ::testing::Test {
protected:
  ScriptedPrompts prompts;
  QTemporaryDir root;
  frmMain window{prompts, root.path()};

  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString doc = root.filePath("doc");
    QDir().mkpath(doc);
    writeFileBytes(doc + "/d.cne", "A\r\nB\r\n");
    ASSERT_TRUE(WriteSectionFile("A", novel(), {doc, {}}).ok());
    ASSERT_TRUE(WriteSectionFile("B", "短い本文", {doc, {}}).ok());
    prompts.file(doc + "/d.cne");
    window.runCommand(frmMain::Command::OpenDocument);
  }
  void TearDown() override {
    EXPECT_FALSE(prompts.unanswered()) << prompts.log.join('\n').toStdString();
    prompts.no();  // the window closes at the end of the test: refuse the exit
  }

  void open(int row) {
    window.mokuji->select(row);
    window.mokuji->onSwitch();
  }
  VerticalPreview* openPreview() {
    window.findChild<QAction*>("mnuVerticalPreview")->trigger();
    VerticalPreview* preview = window.verticalPreview();
    EXPECT_NE(preview, nullptr);
    if (preview) {
      EXPECT_TRUE(preview->isVisible());
    }
    return preview;
  }
  static QString pageText(VerticalPreview* preview) { return preview->lblPage->text(); }
};

TEST_F(Preview, ShowsTheSectionOnTheCountsSheets) {
  VerticalPreview* preview = openPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->windowTitle(), "縦書きプレビュー");
  EXPECT_FALSE(preview->isModal());
  // No section yet: nothing to show.
  EXPECT_TRUE(preview->layout().pages.isEmpty());
  EXPECT_FALSE(preview->cmdNext->isEnabled());

  open(0);
  ASSERT_EQ(window.session.CurrentSection, "A");
  ASSERT_TRUE(waitUntil([&] { return !preview->layout().pages.isEmpty(); }, 3000));
  const ManuscriptCount count = CountManuscript(window.txtMain->text(), preview->layout().options);
  const qint64 sheets = ManuscriptSheetsOf(count.lines, preview->layout().options).sheetsToSubmit;
  ASSERT_GT(sheets, 4);
  EXPECT_EQ(preview->layout().pages.size(), sheets);
  EXPECT_EQ(preview->lines(), count.lines);
  EXPECT_EQ(pageText(preview), QStringLiteral("1 / %1 ページ　%2 行").arg(sheets).arg(count.lines));

  // Two sheets a spread: 次のページ and PageDown turn by two, 前のページ back.
  preview->cmdNext->click();
  EXPECT_EQ(preview->currentPage(), 2);
  QTest::keyClick(preview, Qt::Key_PageDown);
  EXPECT_EQ(preview->currentPage(), 4);
  preview->cmdPrevious->click();
  EXPECT_EQ(preview->currentPage(), 2);
  EXPECT_TRUE(pageText(preview).startsWith("3 / "));
  preview->chkSpread->setChecked(false);
  preview->cmdNext->click();
  EXPECT_EQ(preview->currentPage(), 3);
  QTest::keyClick(preview, Qt::Key_End);
  EXPECT_EQ(preview->currentPage(), sheets - 1);
  EXPECT_FALSE(preview->cmdNext->isEnabled());
  preview->cmdNext->click();
  EXPECT_EQ(preview->currentPage(), sheets - 1);
}

// Typing shows in the preview once it pauses; unsaved text included. A
// section switch shows the other section.
TEST_F(Preview, FollowsTheEditor) {
  open(1);
  VerticalPreview* preview = openPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(pageText(preview), "1 / 1 ページ　1 行");

  window.txtMain->moveCursor(QTextCursor::End);
  window.txtMain->insertPlainText("\n二行目\n三行目");
  EXPECT_EQ(preview->lines(), 1);  // not at once
  EXPECT_TRUE(waitUntil([&] { return preview->lines() == 3; }, 3000));
  EXPECT_EQ(pageText(preview), "1 / 1 ページ　3 行");

  // A page break in the typing, then a switch to the long section.
  window.txtMain->insertPlainText("［＃改ページ］\n四行目");
  EXPECT_TRUE(waitUntil([&] { return preview->layout().pages.size() == 2; }, 3000));
  EXPECT_EQ(pageText(preview), "1 / 2 ページ　21 行");
  open(0);
  EXPECT_TRUE(waitUntil([&] { return preview->layout().pages.size() > 4; }, 3000));
}

TEST_F(Preview, ClosesAndOpensAgain) {
  open(1);
  VerticalPreview* preview = openPreview();
  ASSERT_NE(preview, nullptr);
  preview->chkRules->setChecked(false);
  preview->close();
  EXPECT_FALSE(preview->isVisible());
  window.txtMain->insertPlainText("あ\nい");
  // Shown again, the same window lays the text out at once.
  QTest::keyClick(window.txtMain, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(window.verticalPreview(), preview);
  EXPECT_TRUE(preview->isVisible());
  EXPECT_EQ(preview->lines(), 2);
  EXPECT_FALSE(preview->chkRules->isChecked());
  preview->close();
}

// 文書の統計's options are the preview's: a change there lays the text out
// again at once, whichever window was opened first.
TEST_F(Preview, FollowsTheStatisticsOptions) {
  open(1);
  VerticalPreview* preview = openPreview();
  ASSERT_NE(preview, nullptr);
  window.findChild<QAction*>("mnuStatistics")->trigger();
  StatisticsWindow* statistics = window.statisticsWindow();
  ASSERT_NE(statistics, nullptr);
  statistics->cboGrid->setCurrentIndex(1);  // 40 × 30
  EXPECT_EQ(preview->layout().options.columns, 40);
  EXPECT_EQ(preview->layout().options.rows, 30);
  statistics->chkPair->setChecked(!statistics->chkPair->isChecked());
  EXPECT_EQ(preview->layout().options, statistics->options());
}

// The sheet of a position: the sheet of the last grid line of its section
// that starts at or before it. 5 × 2 paper, three sections, one empty.
TEST(PreviewPlaces, PageOfPosition) {
  ManuscriptOptions options;
  options.columns = 5;
  options.rows = 2;
  ManuscriptLayout layout;
  layout.options = options;
  // Sheet 0: あいうえお, かきくけこ; sheet 1: さ, the blank line; sheet 2: し.
  AppendManuscriptLayout(layout, u"あいうえおかきくけこ\nさ\n\nし");
  AppendManuscriptLayout(layout, u"");
  AppendManuscriptLayout(layout, u"たちつてとなにぬねの");  // the second line of sheet 2, then sheet 3
  ASSERT_EQ(layout.pages.size(), 4);
  ASSERT_EQ(layout.sections.size(), 3);

  const struct {
    int section;
    qsizetype position;
    int page;
  } cases[] = {
      {0, 0, 0},  {0, 4, 0},  {0, 5, 0},  {0, 10, 0},  // the line break after こ stays with it
      {0, 11, 1}, {0, 13, 1}, {0, 14, 2}, {0, 99, 2},  // not on into the next section's lines
      {1, 0, 2},                                       // empty: where the next line would stand
      {2, 0, 2},  {2, 4, 2},  {2, 5, 3},  {2, 9, 3},  {-1, 0, 0}, {3, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VerticalPreview::pageOfPosition(layout, c.section, c.position), c.page)
        << "section " << c.section << " position " << c.position;
  EXPECT_EQ(VerticalPreview::pageOfPosition(ManuscriptLayout{}, 0, 0), 0);
}

// The window opens at the caret's sheet; カーソルのページ turns back to it;
// typing never turns the sheets.
TEST_F(Preview, ShowsTheCaretsPage) {
  open(0);
  const QString text = window.txtMain->toPlainText();
  const qsizetype afterBreak = text.indexOf(QStringLiteral("［＃改ページ］\n")) + 8;
  ASSERT_GT(afterBreak, 8);
  QTextCursor cursor = window.txtMain->textCursor();
  cursor.setPosition(int(afterBreak));
  window.txtMain->setTextCursor(cursor);

  VerticalPreview* preview = openPreview();
  ASSERT_NE(preview, nullptr);
  const QList<ManuscriptPage>& pages = preview->layout().pages;
  const auto broken = std::find_if(pages.cbegin(), pages.cend(), [](const ManuscriptPage& p) { return p.pageBreak; });
  ASSERT_NE(broken, pages.cend());
  const int breakPage = int(broken - pages.cbegin()) + 1;  // the text after the break starts a sheet
  ASSERT_GT(breakPage, 2);
  EXPECT_EQ(preview->currentPage(), breakPage - breakPage % 2);  // in its spread
  preview->chkSpread->setChecked(false);
  preview->cmdCaret->click();
  EXPECT_EQ(preview->currentPage(), breakPage);

  // Typing at the caret while another sheet is shown leaves that sheet.
  preview->showPage(1);
  const qint64 before = preview->lines();
  window.txtMain->insertPlainText("\nあ");
  ASSERT_TRUE(waitUntil([&] { return preview->lines() == before + 1; }, 3000));
  EXPECT_EQ(preview->currentPage(), 1);
  preview->cmdCaret->click();
  EXPECT_EQ(preview->currentPage(), breakPage);

  // The end of the text: the last sheet; two side by side show it in a spread.
  window.txtMain->moveCursor(QTextCursor::End);
  preview->chkSpread->setChecked(true);
  preview->cmdCaret->click();
  const int last = int(preview->layout().pages.size()) - 1;
  EXPECT_EQ(preview->currentPage(), last - last % 2);
}

// 文書全体: every section one after another, the open one from the editor;
// its sheets and lines are the document's figures in 文書の統計.
TEST_F(Preview, ShowsTheWholeDocument) {
  const QString doc = root.filePath("doc");
  writeFileBytes(doc + "/d.cne",
                 "A\r\nB\r\n\x81\x63"
                 "C\r\nD\r\n");  // C at level 1 (…C)
  ASSERT_TRUE(WriteSectionFile("D", "終わり［＃改ページ］\r\n後書き", {doc, {}}).ok());
  ASSERT_TRUE(QDir(doc).mkdir(QStringLiteral("…C")));  // a folder where the section's file should be: unreadable
  prompts.yes();                                       // the document open since SetUp gives way
  prompts.file(doc + "/d.cne");
  window.runCommand(frmMain::Command::OpenDocument);
  ASSERT_EQ(window.mokuji->count(), 4);
  open(1);
  window.txtMain->moveCursor(QTextCursor::End);
  window.txtMain->insertPlainText("\n打ったばかり");  // unsaved

  VerticalPreview* preview = openPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_FALSE(preview->cboHeadings->isEnabled());
  preview->optDocument->setChecked(true);
  // Laid out on a worker: the sheets shown meanwhile are the section's.
  EXPECT_TRUE(preview->layingOut());
  preview->finishLayout();
  ASSERT_TRUE(preview->wholeDocument());
  EXPECT_EQ(preview->unreadable(), QStringList{QStringLiteral("…C")});
  EXPECT_TRUE(preview->lblNotice->text().contains("C")) << preview->lblNotice->text().toStdString();

  window.findChild<QAction*>("mnuStatistics")->trigger();
  StatisticsWindow* statistics = window.statisticsWindow();
  ASSERT_TRUE(waitUntil([&] { return !statistics->documentPending(); }, 5000));
  const ManuscriptCount total = statistics->documentFigures();
  const qint64 sheets = ManuscriptSheetsOf(total.lines, preview->layout().options).sheetsToSubmit;
  EXPECT_EQ(preview->lines(), total.lines);
  EXPECT_EQ(preview->layout().pages.size(), sheets);
  EXPECT_TRUE(preview->lblPage->text().contains(QStringLiteral(" / %1 ページ　%2 行").arg(sheets).arg(total.lines)));

  // The headings, and the caret's sheet within the document: B's end.
  ASSERT_EQ(preview->cboHeadings->count(), 4);
  EXPECT_EQ(preview->cboHeadings->itemText(2), QStringLiteral("\u3000C"));
  const QList<ManuscriptPlace>& starts = preview->layout().sections;
  ASSERT_EQ(starts.size(), 4);
  const int bPage = preview->currentPage();
  EXPECT_GE(bPage + 1, starts[1].page);
  EXPECT_LE(bPage, starts[2].page);
  EXPECT_EQ(preview->cboHeadings->currentIndex(), 1);
  preview->chkSpread->setChecked(false);
  emit preview->cboHeadings->activated(3);
  EXPECT_EQ(preview->currentPage(), starts[3].page);
  EXPECT_EQ(preview->cboHeadings->currentIndex(), 3);
  emit preview->cboHeadings->activated(0);
  EXPECT_EQ(preview->currentPage(), 0);

  // Back to the section alone.
  preview->optSection->setChecked(true);
  EXPECT_FALSE(preview->wholeDocument());
  EXPECT_EQ(preview->layout().sections.size(), 1);
  EXPECT_TRUE(preview->unreadable().isEmpty());
}

// Typing in the whole document's view: laid out again on the worker after
// the pause, the caret's sheet not jumped to.
TEST_F(Preview, LaysTheDocumentOutAgainAfterTyping) {
  open(1);
  VerticalPreview* preview = openPreview();
  ASSERT_NE(preview, nullptr);
  preview->optDocument->setChecked(true);
  preview->finishLayout();
  const qint64 before = preview->lines();
  preview->chkSpread->setChecked(false);
  preview->showPage(0);
  window.txtMain->moveCursor(QTextCursor::End);
  window.txtMain->insertPlainText("\n足した行");
  EXPECT_TRUE(waitUntil([&] { return preview->lines() == before + 1 && !preview->layingOut(); }, 5000));
  EXPECT_EQ(preview->currentPage(), 0);
  EXPECT_EQ(preview->layout().sections.size(), 2);
}

// PDF に書き出す: the sheets shown go into the file chosen (.pdf added to a
// name without one). A file there is replaced only when the writer says so,
// and a file of the document is never the target.
TEST_F(Preview, WritesThePdf) {
  open(0);
  VerticalPreview* preview = openPreview();
  ASSERT_NE(preview, nullptr);
  preview->optDocument->setChecked(true);
  preview->finishLayout();
  const auto pageCount = [](const QByteArray& pdf) { return pdf.count("/Type /Page") - pdf.count("/Type /Pages"); };

  const QString out = root.filePath("提出");
  prompts.file(out);
  preview->cmdPdf->click();
  preview->finishPdf();
  const QByteArray written = readFileBytes(out + ".pdf");
  ASSERT_TRUE(written.startsWith("%PDF"));
  // The dialog offers the document's name.
  EXPECT_TRUE(prompts.log.join('\n').contains(QStringLiteral("(suggested: d.pdf)")))
      << prompts.log.join('\n').toStdString();
  EXPECT_EQ(pageCount(written), preview->layout().pages.size());

  // Asked again, and refused: the file stays as it was.
  writeFileBytes(out + ".pdf", "old");
  prompts.file(out + ".pdf").no();
  preview->cmdPdf->click();
  preview->finishPdf();
  EXPECT_EQ(readFileBytes(out + ".pdf"), "old");
  ASSERT_EQ(prompts.questions.size(), 1u);
  EXPECT_TRUE(prompts.questions.back().first.contains(QStringLiteral("置き換えますか")));
  EXPECT_EQ(prompts.questions.back().second, Prompts::Preferred::No);

  // The outline file: refused, untouched.
  const QString outlineFile = root.filePath("doc/d.cne");
  const QByteArray outline = readFileBytes(outlineFile);
  prompts.file(outlineFile).yes();
  preview->cmdPdf->click();
  preview->finishPdf();
  EXPECT_EQ(readFileBytes(outlineFile), outline);
  EXPECT_TRUE(prompts.log.join('\n').contains(QStringLiteral("出力元の目次ファイル")))
      << prompts.log.join('\n').toStdString();
}

// The face is the writer's choice, kept for the next time; only faces whose
// every character fills its cell are offered.
TEST_F(Preview, KeepsTheChosenFace) {
  const QStringList families = VerticalPreview::fullWidthFamilies();
  for (const QString& family : families) EXPECT_FALSE(family.contains(QStringLiteral("IPAP"))) << family.toStdString();
  if (families.size() < 2) GTEST_SKIP() << "needs two full-width Japanese faces (IPAMincho and IPAGothic)";
  open(1);
  VerticalPreview* preview = openPreview();
  ASSERT_NE(preview, nullptr);
  const QString other = families.at(families.indexOf(preview->family()) == 0 ? 1 : 0);
  preview->cboFont->setCurrentText(other);
  emit preview->cboFont->textActivated(other);
  EXPECT_EQ(preview->family(), other);

  ScriptedPrompts again;
  frmMain next{again, root.path()};
  next.findChild<QAction*>("mnuVerticalPreview")->trigger();
  ASSERT_NE(next.verticalPreview(), nullptr);
  EXPECT_EQ(next.verticalPreview()->family(), other);
  next.verticalPreview()->close();
}

// A byte that is not code page 932 stands as 〓 in its cell, and the window
// names the section it is in.
TEST_F(Preview, NamesDamagedBytes) {
  writeFileBytes(root.filePath("doc/B"), QByteArray("\x05\x00\x82\xa0\x82\xa2\x82", 7));  // あい, a lead byte alone
  open(0);
  VerticalPreview* preview = openPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_FALSE(preview->lblNotice->isVisible());
  preview->optDocument->setChecked(true);
  preview->finishLayout();
  EXPECT_EQ(preview->damagedCells(), 1);
  EXPECT_TRUE(preview->lblNotice->isVisible());
  EXPECT_TRUE(preview->lblNotice->text().contains(QStringLiteral("1 個を〓で表示しています（B）")))
      << preview->lblNotice->text().toStdString();
}

// A document too long to read at every pause shows its open section alone,
// and says so.
TEST_F(Preview, ShowsOnlyTheSectionOfAVeryLongDocument) {
  const QString doc = root.filePath("doc");
  QByteArray outline;
  for (int i = 0; i <= VerticalPreview::kMaxDocumentEntries; ++i) outline += "E" + QByteArray::number(i) + "\r\n";
  writeFileBytes(doc + "/d.cne", outline);
  ASSERT_TRUE(WriteSectionFile("E1", "本文", {doc, {}}).ok());
  prompts.yes();  // the document open since SetUp gives way
  prompts.file(doc + "/d.cne");
  window.runCommand(frmMain::Command::OpenDocument);
  open(1);
  VerticalPreview* preview = openPreview();
  ASSERT_NE(preview, nullptr);
  preview->optDocument->setChecked(true);
  EXPECT_FALSE(preview->wholeDocument());
  EXPECT_EQ(preview->lines(), 1);
  EXPECT_TRUE(preview->lblPage->text().contains(QString::number(VerticalPreview::kMaxDocumentEntries)));
}

// The paper: A4 across for the grids printed on it, else the sheet's own
// proportions, upright or across as the sheet is.
TEST(PreviewPrinting, PaperFitsTheGrid) {
  const struct { int columns, rows; } grids[] = {{20, 20}, {40, 30}, {40, 40}, {42, 34}, {10, 40}, {40, 5}};
  for (const auto& g : grids) {
    ManuscriptOptions options;
    options.columns = g.columns;
    options.rows = g.rows;
    QPrinter printer;
    SetUpManuscriptPrinter(printer, options);
    const QSizeF paper = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    const QSizeF sheet = ManuscriptPainter::pageSize(options);
    EXPECT_NEAR(paper.width(), sheet.width(), 0.5) << g.columns << "x" << g.rows;
    EXPECT_NEAR(paper.height(), sheet.height(), 0.5) << g.columns << "x" << g.rows;
    EXPECT_EQ(printer.pageLayout().margins(), QMarginsF()) << g.columns << "x" << g.rows;
    if ((g.columns == 20 && g.rows == 20) || (g.columns == 40 && g.rows == 30)) {
      EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
    }
  }
}

// Printed to PDF: a page of paper for every sheet, in order, or the range
// asked for.
TEST(PreviewPrinting, PrintsEverySheet) {
  QString text;
  for (int i = 0; i < 30; ++i) text += QStringLiteral("吾輩は猫である。名前はまだ無い。\r\n");
  text += QStringLiteral("［＃改ページ］\r\n終わり");
  const ManuscriptLayout layout = LayOutManuscript(text, ManuscriptOptions{});
  ASSERT_EQ(layout.pages.size(), 3);

  QTemporaryDir dir;
  const auto print = [&](const QString& name, int from, int to) {
    QPrinter printer(QPrinter::HighResolution);
    SetUpManuscriptPrinter(printer, layout.options);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(name));
    if (from > 0) {
      printer.setPrintRange(QPrinter::PageRange);
      printer.setFromTo(from, to);
    }
    ManuscriptPainter painter;
    EXPECT_TRUE(PrintManuscriptPages(printer, layout, painter));
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
  };
  const auto pageCount = [](const QByteArray& pdf) { return pdf.count("/Type /Page") - pdf.count("/Type /Pages"); };

  const QByteArray all = print("all.pdf", 0, 0);
  EXPECT_TRUE(all.startsWith("%PDF"));
  EXPECT_EQ(pageCount(all), 3);
  EXPECT_EQ(pageCount(print("range.pdf", 2, 3)), 2);
  EXPECT_EQ(pageCount(print("past.pdf", 3, 9)), 1);

  // Nothing to print: no file.
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("none.pdf"));
  ManuscriptPainter painter;
  EXPECT_FALSE(PrintManuscriptPages(printer, ManuscriptLayout{}, painter));
  EXPECT_FALSE(QFile::exists(dir.filePath("none.pdf")));
}

}  // namespace
