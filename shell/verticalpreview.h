#pragma once

#include "manuscriptlayout.h"

#include <QDialog>

#include <functional>
#include <memory>

class DocumentSession;
class EditorBox;
class ManuscriptPainter;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class PreviewPages;

// 縦書きプレビュー: the section being edited as it stands on 原稿用紙, laid out
// with the count's options, so its sheets are those that 文書の統計 counts.
// A modeless tool window of the main window. The editor's text is laid out
// again a moment after typing pauses, unsaved typing included; one sheet or
// two side by side, the right one first as a Japanese book opens.
class VerticalPreview : public QDialog {
  Q_OBJECT

public:
  // The text is laid out again this long after the last edit.
  static constexpr int kPauseMs = 300;

  // editor and session must outlive the window; options gives the count's
  // options each time the text is laid out.
  VerticalPreview(EditorBox& editor, DocumentSession& session, std::function<ManuscriptOptions()> options,
                  QWidget* parent = nullptr);
  ~VerticalPreview() override;

  // Lays the editor's text out now.
  void relayOut();
  const ManuscriptLayout& layout() const { return layout_; }
  // The first sheet shown (the right one of two), from 0.
  int currentPage() const { return page_; }
  // Turns to the sheet that holds page, or the spread that does.
  void showPage(int page);
  void nextPage();
  void previousPage();
  // Grid lines of the laid-out text, as the count counts them.
  qint64 lines() const { return lines_; }

  QLabel* const lblPage;
  QPushButton* const cmdPrevious;
  QPushButton* const cmdNext;
  QCheckBox* const chkRules;
  QCheckBox* const chkSpread;  // two sheets side by side

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  int step() const;
  void showState();

  EditorBox& editor_;
  DocumentSession& session_;
  std::function<ManuscriptOptions()> options_;
  std::unique_ptr<ManuscriptPainter> painter_;
  PreviewPages* pages_;
  QTimer* pause_;
  ManuscriptLayout layout_;
  qint64 lines_ = 0;
  int page_ = 0;
  bool open_ = false;  // a section is open
};
