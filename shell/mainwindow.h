#pragma once

#include "commondialog.h"
#include "documentsession.h"
#include "maincommands.h"
#include "manuscriptcount.h"
#include "outlineedits.h"
#include "pagestyle.h"
#include "replaceundo.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

class CommandToolbar;
class EditorBox;
class OutlineHistory;
class RecentDocuments;
class SectionPlaces;
class StatusLine;
class QShortcut;
class QTimer;
class FindWindow;
class StatisticsWindow;
class VerticalPreview;
class QKeySequence;
class RecoveryKeeper;
class frmMokuji;

// The window in which the user writes: the editor, the toolbar
// (commandtoolbar.h) and four menus. It owns the outline window, the three
// dialog component instances and the document session, routes every command
// of its menus, shortcuts and toolbar, and couples the outline window to its
// own size and state.
class frmMain : public QMainWindow {
  Q_OBJECT
public:
  // The commands of the toolbar and the menus, in toolbar order.
  using Command = MainCommand;

  // Places and sizes of the resize rule, in twips.
  struct Arrangement {
    int editorWidth;
    int editorHeight;
    bool ok;  // false: a size came out below zero; the outline window is minimised
  };
  // Editor size for an outer window size: width − 150, height − 1200. A width
  // below zero stops at once (the editor keeps its size); a height below zero
  // keeps the new width and the old height.
  static Arrangement arrange(int outerWidth, int outerHeight, int editorWidth, int editorHeight);

  // Outer places of the two windows at the first start, when no settings
  // file says otherwise: the main window two thirds of the available height
  // at 4:3, centred, and the outline window (of the given width) beside it to
  // the right with their tops aligned. Where the pair does not fit, the main
  // window moves left, then narrows; the two never overlap.
  struct FirstPlaces {
    QRect main;
    QRect outline;
  };
  static FirstPlaces firstStartPlaces(const QRect& available, int outlineWidth);

  // Builds the window and the outline window, both hidden, and restores the
  // display settings. settingsFolder: where the settings file is looked for
  // (empty: beside the program).
  explicit frmMain(Prompts& prompts, const QString& settingsFolder = {}, QWidget* parent = nullptr);
  ~frmMain() override;

  // Runs a command as its menu item, shortcut, image and hover label do.
  void runCommand(Command command);
  // Adds a command that only a menu offers, at the end of menu: an item with
  // caption and, unless empty, a shortcut that works anywhere in the window.
  // action runs after any word still being composed is committed.
  QAction* addMenuCommand(MainMenu menu, const QString& caption, const QKeySequence& shortcut,
                          std::function<void()> action);

  // The appearance and count commands.
  void ChooseBackColor();
  void ChooseTextColor();
  void AskFontSize();
  void ShowCharacterCount();
  // Stores colours, font size and both windows' places in the settings file.
  void StoreDisplaySettings();
  // The current colour values (0x00BBGGRR, or 0x80000000 + n for system colour n).
  qint32 backColorValue() const { return backColor_; }
  qint32 textColorValue() const { return textColor_; }
  // Where the settings file is read and written.
  QString settingsPath() const;

  // Runs a document command (New, Open, Save, Tutorial): the recovery copy
  // follows the document it opened or saved, and a copy that the new
  // document has waiting is offered.
  void documentCommand(const std::function<void()>& command);

  const CommandToolbar& toolbar() const { return *toolbar_; }
  StatusLine* statusLine() const { return status_; }

  // Full screen with only the text: menus, toolbar, status line and outline
  // window hidden; the same command returns to the window as it was.
  void setFocusMode(bool on);
  bool focusMode() const { return focusMode_; }
  // The writer's page (書式の設定): applied at once and kept per user.
  void setPageStyle(const PageStyle& style);
  const PageStyle& pageStyle() const { return page_; }
  // 表示 → 書式の設定: the dialog, and its answer applied.
  void ChoosePageStyle();
  // Opens the next (step 1) or previous (step -1) heading of the outline, as
  // a click on it would, with the same saving and questions.
  void moveHeading(int step);
  // Where the per-user settings are kept (the page, the recent documents,
  // the places in sections, the statistics options): an INI file in the
  // per-user configuration folder, or in the settings folder given (tests).
  // Never the settings file itself.
  QString userSettingsFile() const;
  // The two tool windows of the menus (文書の統計, 検索と置換), made when first
  // opened; null before.
  StatisticsWindow* statisticsWindow() const { return statistics_; }
  FindWindow* findWindow() const { return find_; }
  // 表示 → 縦書きプレビュー, made when first opened; null before.
  VerticalPreview* verticalPreview() const { return preview_; }

  EditorBox* txtMain;
  frmMokuji* mokuji;
  CommonDialog CD;
  DocumentSession session;
  OutlineEdits edits;
  // The undo stack of outline edits, cleared when the document closes.
  OutlineHistory* history;
  RecoveryKeeper* recovery;
  // Where the kept bytes of the last replacement lie (the per-user data
  // folder; tests choose their own before the find window first opens).
  QString undoBase = ReplaceUndo::defaultBase();

signals:
  // Every routed command, as it is routed and before its action runs; tests watch it.
  void commandRouted(frmMain::Command command);

protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Fits the editor and the toolbar lines to the window and brings the
  // outline window along (restored and in front or not). Returns false when
  // a step failed, after minimising the outline window.
  bool ArrangeMainWindow();
  // Restores colours, font size and both windows' places, once, before the
  // window is first shown.
  void ReadSettings();
  void buildMenus();
  void showStatisticsWindow();
  void showVerticalPreview();
  void buildEditMenu();
  // 編集 → 目次の編集を元に戻す / やり直す and 削除した見出し…; the outline
  // list's Ctrl+Z and Ctrl+Y come to undoOutlineEdit through the event filter.
  void buildOutlineHistory();
  void undoOutlineEdit(bool undo);
  // The outline window's caption and the Escape key follow a move waiting
  // for its target (or its end).
  void followMoveState();
  // 編集 → 削除した見出し…: the dialog that brings a deleted heading back.
  void showDeletedSections();
  // Where the deleted sections of every document lie.
  QString deletedRoot() const;
  // ファイル → 最近使った文書, filled each time it opens.
  void buildRecentMenu();
  // The title, the outline window's selection and the status line follow
  // the open document and section.
  void showPlace();
  // The status line's figures from the editor's text.
  void countSection();
  ManuscriptOptions countOptions() const;
  // Places the windows for a first start without a settings file.
  void placeForFirstStart();
  // The page style as the editor shows it now: the column and typewriter of
  // 集中モード while it is on.
  void applyPageStyle();
  void showFindWindow();
  void applyColours();
  void chooseColour(qint32& colour);

  // The plain-text export's two file dialogs.
  CommonDialog CommonDialog1;
  CommonDialog CommonDialog2;
  Prompts& prompts_;
  CommandToolbar* toolbar_;
  StatusLine* status_;
  std::unique_ptr<RecentDocuments> recent_;
  std::unique_ptr<SectionPlaces> places_;
  PageStyle page_;
  mutable std::optional<ManuscriptOptions> storedCountOptions_;
  QTimer* countPause_;
  QAction* focusAction_ = nullptr;
  QShortcut* leaveFocus_ = nullptr;
  int lastMoved_ = -1;  // the heading a keyboard move last went to
  bool focusMode_ = false;
  Qt::WindowStates stateBeforeFocus_;
  bool outlineShownBeforeFocus_ = false;
  StatisticsWindow* statistics_ = nullptr;
  FindWindow* find_ = nullptr;
  VerticalPreview* preview_ = nullptr;
  QMenu* menus_[kMainMenuCount] = {};
  bool exiting_ = false;
  qint32 backColor_;
  qint32 textColor_;
  QString settingsFolder_;  // empty: the program's folder
};
