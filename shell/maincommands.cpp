/*
 * Holds the main window's command and menu tables as constants and hands out their rows. Each
 * command's row sits at its enum value's index, and each menu lists an inclusive range of that
 * table. The menu bar and toolbar are built by walking these rows.
 */
#include "maincommands.h"

namespace {

// One row per command, in toolbar order; the menus take them in the same order.
constexpr CommandRow kCommands[kMainCommandCount] = {
    {"mnuNew", u"新規作成(&N)", Qt::CTRL | Qt::Key_N, "imgNew", ":/icons/new.svg", 60, "lblNew", u"新規作成", 0},
    {"mnuOpen", u"開く(&O)", Qt::CTRL | Qt::Key_O, "imgOpen", ":/icons/open.svg", 480, "lblOpen", u"開く", 500},
    {"mnuSave", u"保存(&S)", Qt::CTRL | Qt::Key_S, "imgSave", ":/icons/save.svg", 900, "lblSave", u"保存", 900},
    {"mnuText", u"テキスト出力", kNoShortcut, "imgText", ":/icons/export-text.svg", 1320, "lblText", u"テキスト出力",
     1100},
    {"mnuSystem", u"システムに登録", kNoShortcut, "imgReg", ":/icons/register.svg", 1740, "lblReg", u"登録", 1750},
    {"mnuBackColor", u"背景色", kNoShortcut, "imgBackColor", ":/icons/back-color.svg", 2280, "lblBackColor", u"背景色",
     2200},
    {"mnuFontColor", u"文字色", kNoShortcut, "imgMojiColor", ":/icons/text-color.svg", 2700, "lblMojiColor", u"文字色",
     2600},
    {"mnuFont", u"文字の大きさ", kNoShortcut, "imgMojiSize", ":/icons/font-size.svg", 3120, "lblMojiSize",
     u"文字の大きさ", 2900},
    {"mnuMView", u"目次の表示(&L)", Qt::CTRL | Qt::Key_L, "imgMokuji", ":/icons/outline.svg", 3660, "lblMokuji",
     u"目次", 3650},
    {"mnuCCount", u"文字カウント(&A)", Qt::CTRL | Qt::Key_A, "imgMojiCount", ":/icons/char-count.svg", 4080,
     "lblMojiCount", u"文字カウント", 3800},
    {"mnuVersion", u"ﾊﾞｰｼﾞｮﾝ情報", kNoShortcut, "imgVersion", ":/icons/version.svg", 4620, "lblVersion", u"バージョン",
     4500},
};

// Each menu takes a contiguous, inclusive stretch of the command table. File runs from NewDocument
// to StoreDisplaySettings, the five rows from mnuNew to mnuSystem. Help's first and last are the
// same command, so it lists one item.
constexpr MenuRow kMenus[kMainMenuCount] = {
    {"mnuFile", u"ファイル", MainCommand::NewDocument, MainCommand::StoreDisplaySettings},
    {"mnuView", u"表示", MainCommand::ChooseBackColor, MainCommand::AskFontSize},
    {"mnuEdit", u"編集", MainCommand::ShowOutlineWindow, MainCommand::ShowCharacterCount},
    {"mnuHelp", u"ヘルプ", MainCommand::VersionDialog, MainCommand::VersionDialog},
};

}  // namespace

const CommandRow& commandRow(MainCommand command) {
  // The row is found by the enum's numeric value, so the table's order must match MainCommand's.
  // SaveDocument is 2, giving the third row, mnuSave.
  return kCommands[static_cast<int>(command)];
}

const MenuRow& menuRow(MainMenu menu) {
  // Indexed the same way, by MainMenu's value in menu-bar order.
  return kMenus[static_cast<int>(menu)];
}
