#pragma once

#include "manuscriptlayout.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class DocumentSession;
class EditorBox;
class ManuscriptPainter;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class PreviewPages;
class frmMokuji;

// 縦書きプレビュー: the section being edited, or the whole document, as it
// stands on 原稿用紙, laid out with the count's options, so its sheets are
// those that 文書の統計 counts. A modeless tool window of the main window.
// The editor's text is laid out again a moment after typing pauses, unsaved
// typing included; one sheet or two side by side, the right one first as a
// Japanese book opens. It opens at the caret's sheet, and prints its sheets.
class VerticalPreview : public QDialog {
  Q_OBJECT

public:
  // The text is laid out again this long after the last edit.
  static constexpr int kPauseMs = 300;
  // Reading more sections than this at every pause would stall typing: such
  // a document is shown a section at a time.
  static constexpr int kMaxDocumentEntries = 2000;

  // editor, session and outline must outlive the window; options gives the
  // count's options each time the text is laid out.
  VerticalPreview(EditorBox& editor, DocumentSession& session, frmMokuji& outline,
                  std::function<ManuscriptOptions()> options, QWidget* parent = nullptr);
  ~VerticalPreview() override;

  // Lays the editor's text, or the document, out now; the sheet shown stays.
  void relayOut();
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

  // The sheet of layout that holds position, a UTF-16 index into the text of
  // its section-th section: the sheet of the last grid line of that section
  // starting at or before it; where the section starts when it has none.
  static int pageOfPosition(const ManuscriptLayout& layout, int section, qsizetype position);

  QLabel* const lblPage;
  QPushButton* const cmdPrevious;
  QPushButton* const cmdNext;
  QPushButton* const cmdCaret;
  QPushButton* const cmdPrint;
  QCheckBox* const chkRules;
  QCheckBox* const chkSpread;  // two sheets side by side
  QRadioButton* const optSection;
  QRadioButton* const optDocument;
  QComboBox* const cboHeadings;  // the document's headings: a choice turns to where it starts

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  int step() const;
  void showState();
  void layOutDocument(const ManuscriptOptions& options);
  void fillHeadings();
  void print();

  EditorBox& editor_;
  DocumentSession& session_;
  frmMokuji& outline_;
  std::function<ManuscriptOptions()> options_;
  std::unique_ptr<ManuscriptPainter> painter_;
  PreviewPages* pages_;
  QTimer* pause_;
  ManuscriptLayout layout_;
  QStringList entries_;  // the document's entries as laid out
  QStringList unreadable_;
  qint64 lines_ = 0;
  int page_ = 0;
  int currentEntry_ = -1;  // the open section's place among entries_
  bool open_ = false;      // there is something to show
  bool wholeDocument_ = false;
  bool tooLong_ = false;  // 文書全体 chosen, but the document has too many entries
};
