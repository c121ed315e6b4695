#pragma once

#include "backgroundjob.h"
#include "manuscriptlayout.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class DocumentSession;
class EditorBox;
class ManuscriptPainter;
class Prompts;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTimer;
class PreviewPages;
class frmMokuji;

// 縦書きプレビュー: the section being edited, or the whole document, as it
// stands on 原稿用紙, laid out with the count's options, so its sheets are
// those that 文書の統計 counts. A modeless tool window of the main window.
// The editor's text is laid out again a moment after typing pauses, unsaved
// typing included; one sheet or two side by side, the right one first as a
// Japanese book opens, fitted to the window or enlarged. It opens at the
// caret's sheet, prints its sheets and writes them as a PDF. The whole
// document is read and laid out on a worker thread; a section alone, at
// most 64 KiB, here at once.
class VerticalPreview : public QDialog {
  Q_OBJECT

public:
  // The text is laid out again this long after the last edit.
  static constexpr int kPauseMs = 300;
  // The sheets of a longer document would take too much memory to hold (a
  // cell of paper for every character): such a document is shown a section
  // at a time.
  static constexpr int kMaxDocumentEntries = 2000;
  // The enlargements offered, against the sheets fitted to the window.
  static constexpr double kZooms[] = {1, 1.5, 2, 3};

  // editor, session and outline must outlive the window; options gives the
  // count's options each time the text is laid out. The face chosen is kept
  // in settingsFile (the user's INI file; empty for the program's settings).
  VerticalPreview(EditorBox& editor, DocumentSession& session, frmMokuji& outline, Prompts& prompts,
                  std::function<ManuscriptOptions()> options, const QString& settingsFile = {},
                  QWidget* parent = nullptr);
  ~VerticalPreview() override;

  // Lays the editor's text out now, or starts laying the document out; the
  // sheet shown stays.
  void relayOut();
  // Waits for the document's layout, if one is running, and shows it.
  void finishLayout();
  bool layingOut() const { return job_.running(); }
  const ManuscriptLayout& layout() const { return layout_; }
  // The first sheet shown (the right one of two), from 0.
  int currentPage() const { return page_; }
  // Turns to the sheet that holds page, or the spread that does.
  void showPage(int page);
  void nextPage();
  void previousPage();
  // Turns to the sheet that holds the editor's caret.
  void showCaretPage();
  // Grid lines of the laid-out text, as the count counts them.
  qint64 lines() const { return lines_; }
  // Whether the whole document is laid out (文書全体 chosen, and not too long).
  bool wholeDocument() const { return wholeDocument_; }
  // Entry texts whose section could not be read, laid out as empty.
  const QStringList& unreadable() const { return unreadable_; }
  // Cells drawn as 〓 for bytes of a section file that are not code page 932.
  int damagedCells() const { return damagedCells_; }
  // The face the sheets are drawn in.
  QString family() const;

  // The families whose characters all take a full cell and that have Japanese
  // (no proportional P face: its kana would stand off the grid).
  static QStringList fullWidthFamilies();

  // Starts writing the sheets shown (the section or the document) as a PDF
  // at path on a worker, as carnea-export writes it: a long document takes
  // a second or more. The document's own files are refused at once. Reports
  // a failure through the prompts when it ends; true when started.
  bool writePdf(const QString& path);
  // Waits for a PDF being written, and reports how it ended.
  void finishPdf();

  // The sheet of layout that holds position, a UTF-16 index into the text of
  // its section-th section: the sheet of the last grid line of that section
  // starting at or before it; where the section starts when it has none.
  static int pageOfPosition(const ManuscriptLayout& layout, int section, qsizetype position);

  QLabel* const lblPage;
  QPushButton* const cmdPrevious;
  QPushButton* const cmdNext;
  QPushButton* const cmdCaret;
  QPushButton* const cmdPrint;
  QPushButton* const cmdPdf;
  QComboBox* const cboFont;
  QComboBox* const cboZoom;  // kZooms
  QLabel* const lblNotice;   // damaged bytes and unreadable sections
  QCheckBox* const chkRules;
  QCheckBox* const chkSpread;  // two sheets side by side
  QRadioButton* const optSection;
  QRadioButton* const optDocument;
  QComboBox* const cboHeadings;  // the document's headings: a choice turns to where it starts

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  int step() const;
  void showState();
  struct DocumentResult;
  void startDocument(const ManuscriptOptions& options);
  void takeDocument(quint64 generation, const std::shared_ptr<DocumentResult>& result);
  void setLayout(ManuscriptLayout layout);
  void fillHeadings();
  void print();
  void exportPdf();
  void chooseFamily(const QString& family);
  void applyZoom();
  void showSheetStart();

  EditorBox& editor_;
  DocumentSession& session_;
  frmMokuji& outline_;
  Prompts& prompts_;
  std::function<ManuscriptOptions()> options_;
  QString settingsFile_;
  std::unique_ptr<ManuscriptPainter> painter_;
  PreviewPages* pages_;
  QScrollArea* scroll_;
  QTimer* pause_;
  BackgroundJob<> job_;
  BackgroundJob<> pdfJob_;
  quint64 generation_ = 0;    // of the document layout last started
  bool caretWanted_ = false;  // the caret's sheet is to be shown once the layout is there
  ManuscriptLayout layout_;
  QStringList entries_;  // the document's entries as laid out
  QStringList unreadable_;
  QStringList damagedSections_;  // entry texts of damaged sections in the document laid out
  int damagedCells_ = 0;
  qint64 lines_ = 0;
  int page_ = 0;
  int currentEntry_ = -1;  // the open section's place among entries_
  bool open_ = false;      // there is something to show
  bool wholeDocument_ = false;
  bool tooLong_ = false;  // 文書全体 chosen, but the document has too many entries
};
