#pragma once

#include "commondialog.h"
#include "documentfolder.h"
#include "documentlock.h"
#include "filestatus.h"
#include "movevalues.h"

#include <QString>

#include <functional>
#include <optional>

class Editor;
class OutlineList;
class Prompts;

// The texts of the document commands, as the program shows them.
namespace DocumentTexts {
inline const QString kDiscardQuestion = QStringLiteral("編集中の文章は破棄されます。よろしいですか？");
inline const QString kNewDocument =
    QStringLiteral("新しい文書用のフォルダを作成し、新規ファイルの名前を設定していください。");
inline const QString kTutorialMissing = QStringLiteral(
    "チュートリアルファイル(tutorial.cne)がありません。\r\n"
    "tutorialフォルダを、カルネアの実行ファイルと同じフォルダに移動してください。");
inline const QString kExitQuestion = QStringLiteral("終了します。よろしいですか？編集結果は自動保存されます。");
inline const QString kOutlineFilter = QStringLiteral("カルネアファイル(*.CNE)|*.CNE|");
}  // namespace DocumentTexts

// The outline window's always-in-front box, as the New and Tutorial commands
// reach it: checking it brings the outline window up in front of all other
// windows, exactly as the user's check does.
class OutlineFront {
public:
  virtual void checkAlwaysInFront() = 0;

protected:
  ~OutlineFront() = default;
};

// The section being edited and the document commands: switching sections,
// New, Open, Save, Tutorial and Exit. It reaches the outline list and the
// editor through their interfaces and shows everything through Prompts, so
// that it runs the same behind the real windows and in tests.
//
// The document path is CD's FileName; the document folder is the folder of
// that file, held here and also made the working directory. Both change in
// one place only (adoptDocument), once a command has the new document's lock
// and has done its work: a command that is cancelled, declined or fails
// leaves document, folder, lock, working directory, outline and editor as
// they were. A text the user typed is never dropped without a Yes: where a
// section cannot be saved, the text stays in the editor and a message says why.
class DocumentSession {
public:
  DocumentSession(OutlineList& outline, Editor& editor, Prompts& prompts, CommonDialog& cd)
      : outline_(outline), editor_(editor), prompts_(prompts), CD(cd) {}

  // The outline window's always-in-front box, which New and Tutorial check;
  // must outlive the session. Without one they leave the front as it is.
  void setOutlineFront(OutlineFront* front) { outlineFront_ = front; }

  // The pending move and the entry of a rename (movevalues.h). New and Open
  // drop a pending move: its entries belong to the outline they replace.
  MoveValues moves;

  // The entry text of the section whose text the editor holds.
  QString CurrentSection;

  // Saves the editor's text into CurrentSection and loads the selected
  // entry's section. Returns whether the editor now holds the selected section.
  bool SwitchSection();
  // The one way the editor's text reaches its section file: every command
  // that needs it on disk (switch, exit, outline edits, save, export, replace
  // and its undo) comes here. Writes the text into CurrentSection's file only
  // when it is not empty and changed since it was loaded or last saved, so
  // that a section only looked at keeps its file byte for byte. Once written,
  // the editor's text counts as saved.
  FileStatus SaveCurrentSection();
  // SaveCurrentSection for a command that needs the text on disk before it
  // goes on. True when nothing waits to be saved any more; otherwise a
  // message names the section, says that notDone ("項目を切り替えませんでした")
  // and why, and that the text is still in the editor. Text that belongs to
  // no section is not looked at here.
  bool saveEditedSection(const QString& notDone);

  void NewDocument();
  void OpenDocument();
  // Open without the file dialog: the document at path (given on the command
  // line or picked from the recent documents), with the same question,
  // lock, reading and messages. Returns whether it is now the open document.
  bool OpenDocumentAt(const QString& path);
  void SaveDocument();
  void OpenTutorial(const QString& tutorialFolder);
  // Returns whether the program may end; false refuses the close.
  bool ExitProgram();

  // Clears the editor without a switch; CurrentSection is emptied with it, so
  // that text typed afterwards is never written over a section the user did
  // not edit.
  void clearEditor();

  // Rewrites the outline file at the document path, when there is one, so that
  // it lists exactly the entries of the outline. Says so when it cannot.
  bool RewriteOutlineFile();

  // Where the section files of the open document lie. Before any document is
  // open, the folder is empty: the working directory the program started in.
  DocumentFolder documentFolder() const;

  // Called whenever the document or the section being edited changes (a
  // switch, an opened or saved document, an emptied editor), after the change.
  std::function<void()> onPlaceChanged;
  // Called when New, Open or Tutorial has put another outline in place of
  // the open one (also the same file read again): what belonged to the old
  // outline, such as its undo steps, ends there.
  std::function<void()> onOutlineReplaced;

  // The lock this copy holds on the open document's folder.
  const DocumentLock& lock() const { return lock_; }

private:
  // ExitProgram up to the end of the program: asks the exit question, saves
  // the current section and the outline; false leaves everything open. The
  // lock is given up after it.
  bool confirmAndSaveForExit();
  // A chosen outline file and the lock of its folder, taken while the open
  // document still holds its own.
  struct Claim {
    QString path;
    DocumentLock lock;
    bool sameFolder = false;  // the lock held now serves it
  };
  // Claims the chosen file; when another copy holds its folder, asks whether
  // to go on all the same. Nothing when the user declined.
  std::optional<Claim> claim(const QString& path);
  // Makes the claimed file the open document: its lock replaces the old one,
  // and the document path, the document folder and the working directory
  // follow it. The one place where any of them changes.
  void adoptDocument(Claim&& claimed);
  // Shows a file dialog of CD and gives the path chosen, or nothing. CD's
  // FileName is the document path again afterwards either way.
  std::optional<QString> chooseFile(bool save);
  // Asks the discard question when the outline has entries. No: false.
  bool discardAgreed(bool& asked);
  void discardDocument();
  // OpenDocument and OpenDocumentAt once the path is known.
  bool openChosen(const QString& path, bool asked);
  void placeChanged();
  void outlineReplaced();
  // Puts the read entries into the outline, telling of damaged lines or of
  // an outline longer than the list.
  void showReadOutline(const QStringList& entries, const FileStatus& read);
  void selectCurrentAgain();
  // Writes the outline to path and the backup beside it when asked; carries
  // the section files along from fromFolder when path lies in another folder.
  bool writeOutlineTo(const QString& path, const QString& fromFolder, bool withBackup);
  void carrySections(const QString& fromFolder, const QString& toFolder, const QString& outlineFileName);
  // The folder that documentFolder() stands for, as a path.
  QString folderPath() const;

  OutlineList& outline_;
  Editor& editor_;
  Prompts& prompts_;
  DocumentFolder folder_;
  DocumentLock lock_;
  OutlineFront* outlineFront_ = nullptr;

public:
  CommonDialog& CD;
};
