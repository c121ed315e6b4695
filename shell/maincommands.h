#pragma once

#include <QKeyCombination>

// The commands of the main window's toolbar and menus, in toolbar order.
enum class MainCommand {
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
inline constexpr int kMainCommandCount = 11;

// One row of the command table: the menu item, the toolbar image and the
// hover label that run one command. Names are the controls' object names.
struct CommandRow {
  const char* menuItemName;
  const char16_t* menuCaption;
  QKeyCombination shortcut;  // kNoShortcut: none
  const char* imageName;
  const char* picture;  // a resource path
  int imageLeft;        // twips
  const char* labelName;
  const char16_t* labelCaption;
  int labelLeft;  // twips
};
inline constexpr QKeyCombination kNoShortcut = QKeyCombination(Qt::Key_unknown);

// The row of a command.
const CommandRow& commandRow(MainCommand command);

// The four menus of the main window, in menu-bar order.
enum class MainMenu { File, View, Edit, Help };
inline constexpr int kMainMenuCount = 4;

// A menu's name, caption and the commands of the table it lists, in order.
struct MenuRow {
  const char* name;
  const char16_t* caption;
  MainCommand first, last;  // inclusive
};
const MenuRow& menuRow(MainMenu menu);
