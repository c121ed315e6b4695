#pragma once

#include "commondialog.h"
#include "documentsession.h"
#include "outlineedits.h"

#include <QMainWindow>

#include <array>
#include <functional>

class EditorBox;
class QFrame;
class QLabel;
class RecoveryKeeper;
class frmMokuji;

// The window in which the user writes: the editor, a toolbar of eleven
// command images with yellow hover labels, and four menus. It owns the
// outline window, the three dialog component instances and the document
// session, and couples the outline window to its own size and state.
class frmMain : public QMainWindow {
  Q_OBJECT
public:
  // The commands of the toolbar and the menus, in toolbar order.
  enum class Command {
    NewDocument,
    OpenDocument,
    SaveDocument,
    ExportPlainText,
    StoreDisplaySettings,
    ChooseBackColor,
    ChooseTextColor,
    AskFontSize,
    ShowOutlineWindow,
    ShowCharacterCount,
    VersionDialog,
  };
  static constexpr int CommandCount = 11;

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

  // settingsFolder: where the settings file is looked for (empty: beside the program).
  explicit frmMain(Prompts& prompts, const QString& settingsFolder = {}, QWidget* parent = nullptr);
  ~frmMain() override;

  // Runs a command as its menu item, shortcut, image and hover label do.
  void runCommand(Command command);
  // The appearance and count commands.
  void ChooseBackColor();
  void ChooseTextColor();
  void AskFontSize();
  void ShowCharacterCount();
  // Stores colours, font size and both windows' places in the settings file,
  // and restores them (once, before the window is first shown).
  void StoreDisplaySettings();
  void ReadSettings();
  // The current colour values (0x00BBGGRR, or 0x80000000 + n for system colour n).
  qint32 backColorValue() const { return backColor_; }
  qint32 textColorValue() const { return textColor_; }
  // Where the settings file is read and written.
  QString settingsPath() const;

  // Runs a document command (New, Open, Save, Tutorial): the recovery copy
  // follows the document it opened or saved.
  void documentCommand(const std::function<void()>& command);

  // The folder of the tutorial document.
  QString tutorialFolder() const;

  // Fits the editor and the toolbar lines to the window and brings the
  // outline window along (restored and in front or not). Returns false when
  // a step failed, after minimising the outline window.
  bool ArrangeMainWindow();
  void ShowHoverLabel(int command);
  void HideHoverLabels();
  // The label shown, or -1.
  int visibleHoverLabel() const;
  // The place of a shown hover label, in twips.
  QPoint hoverLabelPlace(int command) const;

  EditorBox* txtMain;
  frmMokuji* mokuji;
  CommonDialog CD;
  CommonDialog CommonDialog1;
  CommonDialog CommonDialog2;
  DocumentSession session;
  OutlineEdits edits;
  RecoveryKeeper* recovery;
  std::array<QLabel*, CommandCount> images{};
  std::array<QLabel*, CommandCount> hoverLabels{};
  QFrame* Line1;
  QFrame* Line2;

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
  void buildToolbar(QWidget* area);
  void buildMenus();
  Prompts& prompts_;
  QWidget* area_;
  std::array<QPoint, CommandCount> labelPlaces_{};
  bool exiting_ = false;
  void applyColours();
  void chooseColour(qint32& colour);
  qint32 backColor_;
  qint32 textColor_;
  QString settingsFolder_;  // empty: the program's folder
};
