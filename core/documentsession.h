#pragma once

#include "commondialog.h"
#include "documentfolder.h"
#include "documentlock.h"
#include "filestatus.h"

#include <QString>

#include <functional>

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
inline const QString kTutorialOutline = QStringLiteral("tutorial.cne");
}  // namespace DocumentTexts

// The section being edited and the document commands: switching sections,
// New, Open, Save, Tutorial and Exit. It reaches the outline list and the
// editor through their interfaces and shows everything through Prompts, so
// that it runs the same behind the real windows and in tests.
//
// The document folder is the working directory; the document path is CD's
// FileName. A text the user typed is never dropped without a Yes: where a
// section cannot be saved, the text stays in the editor and a message says why.
class DocumentSession {
public:
  DocumentSession(OutlineList& outline, Editor& editor, Prompts& prompts, CommonDialog& cd)
      : outline_(outline), editor_(editor), prompts_(prompts), CD(cd) {}

  // Checks the outline window's always-in-front box (New and Tutorial).
  std::function<void()> checkFront;

  // The entry text of the section whose text the editor holds.
  QString CurrentSection;

  // Saves the editor's text into CurrentSection and loads the selected
  // entry's section. Returns whether the editor now holds the selected section.
  bool SwitchSection();
  // Writes the editor's text, when not empty, into CurrentSection's file.
  FileStatus SaveCurrentSection();

  void NewDocument();
  void OpenDocument();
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

  // Where the section files of the open document lie.
  DocumentFolder documentFolder() const;

  // The lock this copy holds on the open document's folder.
  const DocumentLock& lock() const { return lock_; }

private:
  bool exitProgram();
  bool discardIfAgreed();
  // Takes the lock of the chosen document's folder; when another copy holds
  // it, asks whether to open the document all the same. False: the user
  // cancelled, and the document path is empty again.
  bool lockDocument();
  // Reads the chosen outline file into the outline. A damaged file opens with
  // a warning; any other failure shows failureMessage (%1, where present, is the reason).
  void readChosenOutline(const QString& failureMessage);
  DocumentLock lock_;
  void selectCurrentAgain();
  // Writes the outline to path and the backup beside it when asked; carries
  // the section files along from fromFolder when path lies in another folder.
  bool writeOutlineTo(const QString& path, const QString& fromFolder, bool withBackup);
  void carrySections(const QString& fromFolder, const QString& toFolder);

  OutlineList& outline_;
  Editor& editor_;
  Prompts& prompts_;

public:
  CommonDialog& CD;
};
