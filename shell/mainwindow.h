#pragma once

#include "commondialog.h"
#include "documentsession.h"
#include "maincommands.h"
#include "outlineedits.h"
#include "replaceundo.h"

#include <QMainWindow>

#include <functional>

class CommandToolbar;
class EditorBox;
class FindWindow;
class StatisticsWindow;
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
  // The two tool windows of the menus (文書の統計, 検索と置換), made when first
  // opened; null before.
  StatisticsWindow* statisticsWindow() const { return statistics_; }
  FindWindow* findWindow() const { return find_; }

  EditorBox* txtMain;
  frmMokuji* mokuji;
  CommonDialog CD;
  DocumentSession session;
  OutlineEdits edits;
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
  void showFindWindow();
  void applyColours();
  void chooseColour(qint32& colour);

  // The plain-text export's two file dialogs.
  CommonDialog CommonDialog1;
  CommonDialog CommonDialog2;
  Prompts& prompts_;
  CommandToolbar* toolbar_;
  StatisticsWindow* statistics_ = nullptr;
  FindWindow* find_ = nullptr;
  QMenu* menus_[kMainMenuCount] = {};
  bool exiting_ = false;
  qint32 backColor_;
  qint32 textColor_;
  QString settingsFolder_;  // empty: the program's folder
};
