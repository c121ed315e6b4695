#pragma once

#include "backgroundjob.h"
#include "manuscriptcount.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

class DocumentSession;
class EditorBox;
class frmMokuji;
class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QTableView;
class QTimer;
class StatisticsModel;

// 文書の統計: 文字数 and 原稿用紙 sheets of the section being edited (or of
// the selected text) and of the whole document, per heading. A modeless tool
// window that stands above the outline window.
//
// The current section is counted from the editor's text, not from its file,
// within 300 ms after typing pauses. The whole document is read and counted
// off the interface thread (a BackgroundJob) while the window is shown; a
// newer request supersedes an older one, and the result comes back through
// the event loop.
// The figures of each section are kept, so typing recounts only the current
// one. A click on a heading selects it in the outline window as a click
// there does, which switches sections. The options are kept per user in
// QSettings.
class StatisticsWindow : public QDialog {
  Q_OBJECT

public:
  // Figures of the current section are taken this long after the last edit.
  static constexpr int kPauseMs = 300;
  // The grids offered besides a custom one, as columns × rows.
  static constexpr int kGrids[][2] = {{20, 20}, {40, 30}, {40, 40}, {42, 34}};

  // All three must outlive the window. settingsFile: where the options are
  // kept, an INI file; empty for the program's own settings (QSettings with
  // the application's names).
  StatisticsWindow(frmMokuji& outline, EditorBox& editor, DocumentSession& session, QWidget* parent = nullptr,
                   const QString& settingsFile = {});
  ~StatisticsWindow() override;

  ManuscriptOptions options() const { return options_; }
  // The options as kept for the user, before the window is ever opened.
  // customGrid: whether その他 was chosen.
  static ManuscriptOptions storedOptions(const QString& settingsFile = {}, bool* customGrid = nullptr);
  // A number of grid lines in sheets, as the window shows it: 「3枚12行」.
  static QString sheetsText(qint64 lines, const ManuscriptOptions& options);
  // Shows the options in the controls, keeps them, and counts again. A grid
  // of the list is shown as that entry, unless その他 was chosen.
  void setOptions(const ManuscriptOptions& options);

  // The figures shown for the current section, or for the selection.
  ManuscriptCount sectionFigures() const { return section_; }
  bool selectionShown() const { return selectionShown_; }
  // The whole document as last counted; pending while a count runs.
  ManuscriptCount documentFigures() const { return total_; }
  bool documentPending() const { return pending_; }
  // The section figures of the heading in row (as the table lists them).
  ManuscriptCount headingFigures(int row) const;

  // Counts the whole document again (the outline, the files, the editor).
  void recountDocument();

  QLabel* const lblSection;
  QLabel* const lblTotal;
  QTableView* const grdHeadings;
  QComboBox* const cboGrid;  // the grids of kGrids, then その他
  QSpinBox* const updColumns;
  QSpinBox* const updRows;
  QCheckBox* const chkStrong;
  QComboBox* const cboHang;  // 0, 1, 2
  QCheckBox* const chkPair;

signals:
  // A count of the whole document has been shown.
  void documentCounted();
  // The writer changed an option in the window.
  void optionsChanged();

protected:
  void showEvent(QShowEvent* event) override;

private:
  struct Result;
  void readOptions();
  void storeOptions() const;
  void optionsEdited();
  void updateSection();
  // The document total again from the rows' figures.
  void recombine();
  void takeResult(quint64 generation, const std::shared_ptr<Result>& result);
  void showTotal();
  int currentRow() const;
  void headingClicked(int row);

  frmMokuji& outline_;
  EditorBox& editor_;
  DocumentSession& session_;
  QString settingsFile_;
  ManuscriptOptions options_;
  StatisticsModel* model_;
  QTimer* pause_;
  QTimer* outlineChanged_;

  ManuscriptCount section_;
  ManuscriptCount total_;
  bool selectionShown_ = false;
  bool pending_ = false;
  bool customGrid_ = false;      // その他 is chosen
  bool showingOptions_ = false;  // the controls are being set from options_
  QString countedSection_;       // CurrentSection when the document was counted
  quint64 generation_ = 0;
  // Last: it goes first, and with it any count still running.
  BackgroundJob<> recount_;
};
