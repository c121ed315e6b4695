#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DeletedSections;
class DocumentSession;
class OutlineStep;
struct StepContext;
struct DocumentFolder;
class Editor;
class OutlineList;
class Prompts;

// The texts of outline editing, as the program shows them.
namespace OutlineTexts {
inline const QString kNameMissing = QStringLiteral("目次名を入力してください");
inline const QString kUsedOnAdd = QStringLiteral("すでに使われている項目名です。別の名前を設定してください。");
inline const QString kUsedOnRename =
    QStringLiteral("すでに使われている項目名です。別の名前か、別の階層を設定してください。");
inline const QString kUsedOnMove = QStringLiteral("すでに使われている項目名です。別の階層を設定してください。");
// %1: the heading's name.
inline const QString kDeleteQuestion = QStringLiteral("見出し「%1」を削除します。よろしいですか？");
// Added to the question when the section file goes to the deleted sections.
inline const QString kDeleteKeepsFile = QStringLiteral(
    "本文は「削除した見出し」（編集メニュー）に 30 日間残ります。"
    "すぐに戻すときは「目次の編集を元に戻す」を選んでください。");
inline const QString kNewNameMissing = QStringLiteral("新しい名前を入力してください");
inline const QString kBadLevel = QStringLiteral("階層には 0 以上の整数を入力してください。");
inline const QString kSelectFirst = QStringLiteral("先に目次ウィンドーで項目を選んでから、もう一度操作してください。");
inline const QString kNothingToDelete =
    QStringLiteral("削除する項目が選ばれていません。目次ウィンドーで項目を選んでください。");
// %1: the entry text already there.
inline const QString kOnlyCaseDiffers = QStringLiteral(
    "大文字と小文字の違いしかない項目名「%1」がすでにあります。"
    "Windows では同じファイルになるため、別の名前を設定してください。");
inline const QString kDamagedOnDelete = QStringLiteral(
    "この項目名には読み取れないバイトが含まれているため、本文ファイルを削除できません。"
    "先に「名前の変更」で項目名を付け直してください。");
inline const QString kDamagedOnMove = QStringLiteral(
    "この項目名には読み取れないバイトが含まれているため、本文ファイルを別の階層に移せません。"
    "先に「名前の変更」で項目名を付け直してください。");
}  // namespace OutlineTexts

// The level arrows of every level box: up adds 1; down subtracts 1 unless the
// level is below 1. A box that holds no whole number of 0 or more is left as it is.
QString LevelUp(const QString& levelBox);
QString LevelDown(const QString& levelBox);
// The level a level box holds: a whole number of 0 or more (spaces around it
// allowed), or nothing.
std::optional<int> ParseLevel(const QString& levelBox);

// Adding, deleting, moving and renaming entries, with their section files.
// The dialogs gather what the user chose and call these; each shows its own
// messages through Prompts and returns whether the dialog's work is done
// (the dialog then closes). Nothing the user typed is lost: before an edit
// empties the editor, its text is saved into the current section, and an
// edit whose save or file operation fails changes nothing. After every
// completed edit the outline file is rewritten, when the document has a path.
// A pending move and the entry of a rename are kept in the session's move
// values (DocumentSession::moves), which the outline window reads too.
class OutlineEdits {
public:
  OutlineEdits(OutlineList& outline, Editor& editor, Prompts& prompts, DocumentSession& session)
      : outline_(outline), editor_(editor), prompts_(prompts), session_(session) {}

  // Adds the name at the level right after the selected entry and the
  // entries under it (at the end when none is selected) and gives it its
  // section file. Returns false when a
  // message stopped it; with clearName set, the dialog empties its name box.
  bool AddEntry(const QString& levelBox, const QString& name, bool* clearName = nullptr);
  // The level a new entry starts with in the add dialog: the selected
  // entry's, 0 when none is selected.
  int newEntryLevel() const;
  // Asks, naming the heading, then deletes the selected entry; its section
  // file moves into the deleted sections unless another entry still names it. Returns true when the dialog should close
  // (after either answer); false when a message refused the delete before
  // asking: an entry text with damaged bytes names no file that could go.
  bool DeleteSelected();
  // Records the selected entry as the source of a move and makes the move
  // pending. False (with a message) when no entry is selected.
  bool StartMove();
  // Confirms the pending move onto the selected entry, within the level or to
  // the level in levelBox. False when a message stopped it (the move stays pending).
  // A move to another level carries the section to the new name; the old file
  // goes only when no entry names it any more. An entry text with damaged
  // bytes names no file, so it moves only within its level.
  bool ConfirmMove(bool toOtherLevel, const QString& levelBox);
  void CancelMove();
  // Records the selected entry as the one to rename; gives its name and level
  // for the rename dialog, or nothing (with a message) when none is selected.
  struct RenameStart {
    QString oldName;
    int level;
  };
  std::optional<RenameStart> StartRename();
  // Renames the recorded entry, carrying its section to the new name; the old
  // file goes only when no entry names it any more. An entry text with damaged
  // bytes names no file: the new name then gets its own (kept when it exists,
  // made empty when not), which is how such an entry gets a usable name.
  // False when a message stopped it.
  bool ExecuteRename(const QString& newName, const QString& levelBox);
  void CancelRename();

  // Moves the entry at from, with the entries of a deeper level that follow
  // it, to the place before the entry now at to (to == count(): the end),
  // keeping their levels. No section file changes and the editor keeps its
  // section, saved first. False when nothing moved: a drop onto the entry
  // itself or inside its own block, or a save that failed.
  bool DragMove(int from, int to);

  // Undoes or redoes a step these edits made, after saving the editor's
  // text; the outline file is written as after any edit. False when the
  // step refused (with a message) or the outline file could not be written,
  // and then nothing changed. An editor holding a section whose file the
  // step moves is emptied.
  bool UndoStep(OutlineStep& step);
  bool RedoStep(OutlineStep& step);

  // Puts a deleted heading back at the end of the outline with its file.
  // False, with a message, when its entry text is in use or the file cannot
  // come back.
  bool RestoreDeleted(const QString& id);

  // The open document's deleted sections.
  DeletedSections deletedSections() const;
  // Where every document's deleted sections lie; empty: the per-user data
  // folder (tests choose their own).
  QString deletedRoot;

  // Receives every completed edit, to be undone later. None: edits are not
  // remembered.
  std::function<void(std::unique_ptr<OutlineStep>)> onStep;

private:
  StepContext stepContext();
  bool runStep(OutlineStep& step, bool undoing);
  void record(std::unique_ptr<OutlineStep> step);
  // The last entry of the block that the entry at index heads: it and the
  // following entries of a deeper level.
  int blockEnd(int index) const;
  bool saveEditorFirst();
  // The level of a level box, or nothing after a message saying why not.
  std::optional<int> levelOf(const QString& levelBox);
  bool checkNewEntryText(const QString& entryText, const QString& usedMessage, int self = -1, bool usedChecked = false);
  bool sourceIsValid();
  bool fileStillNamed(const QString& entryText, const DocumentFolder& where, int exceptIndex = -1) const;
  void finishEdit();

  OutlineList& outline_;
  Editor& editor_;
  Prompts& prompts_;
  DocumentSession& session_;
};
