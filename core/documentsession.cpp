/*
 * Carries out section switching and the document commands on the outline list, the editor and the
 * lock of the document folder, all reached through interfaces and Prompts. Each command first gets
 * the user's agreement (discardAgreed), then a path (chooseFile or a given one), then the folder's
 * lock (claim), and does its file work; only after all of that succeeds does it drop the old
 * outline (discardDocument) and call adoptDocument. The shared state is CD.FileName as the
 * document path, folder_, lock_, CurrentSection and the editor's modified flag. onPlaceChanged and
 * onOutlineReplaced are fired after the change they report.
 */
#include "documentsession.h"

#include "japanesenumber.h"

#include "editor.h"
#include "fileio.h"
#include "outlinefile.h"
#include "outlinelist.h"
#include "prompts.h"
#include "sectionfile.h"
#include "sectionname.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// Ends every message about a section that could not be saved, saying the text is still in the
// editor.
const QString kKeptInEditor = QStringLiteral("書いた文章は編集欄に残っています。");

// canonicalFilePath is empty for a path that does not exist, so a missing folder never counts as
// the same, not even as itself; links are resolved before comparing.
bool sameFolder(const QString& a, const QString& b) {
  const QString ca = QFileInfo(a).canonicalFilePath();
  return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

}  // namespace

DocumentFolder DocumentSession::documentFolder() const {
  if (!folder_.folder.isEmpty()) return folder_;
  // No document adopted yet: sections are looked up in the working directory;
  // the outline file there is the one name no section may take.
  return {QString(), CD.FileName.isEmpty() ? QString() : QFileInfo(CD.FileName).fileName()};
}

QString DocumentSession::folderPath() const {
  // An empty folder stands for the working directory, as documentFolder's empty folder does.
  return folder_.folder.isEmpty() ? QDir::currentPath() : folder_.folder;
}

bool DocumentSession::RewriteOutlineFile() {
  // With no document path yet there is no file to keep in step, so this counts as success.
  if (CD.FileName.isEmpty()) return true;
  const FileStatus status = WriteOutlineFile(CD.FileName, outline_);
  if (status.ok()) return true;
  prompts_.inform(
      QStringLiteral("目次ファイル「%1」を更新できませんでした。\n%2\n「保存」で別の場所に保存してください。")
          .arg(QFileInfo(CD.FileName).fileName(), status.message()));
  return false;
}

void DocumentSession::clearEditor() {
  editor_.clear();
  CurrentSection.clear();
  placeChanged();
}

void DocumentSession::placeChanged() {
  if (onPlaceChanged) onPlaceChanged();
}

void DocumentSession::selectCurrentAgain() {
  // Used after a refused switch, so the selection points back at the section the editor still
  // holds; no current section selects -1.
  outline_.select(CurrentSection.isEmpty() ? -1 : outline_.indexOf(CurrentSection));
}

FileStatus DocumentSession::SaveCurrentSection() {
  // Unchanged text needs no write, and an empty editor is never written, so clearing the editor
  // cannot blank a section file.
  if (!editor_.isModified() || editor_.isEmpty()) return FileStatus::success();
  const FileStatus written = WriteSectionFile(CurrentSection, editor_.text(), documentFolder());
  // Only a successful write marks the text saved; after a failure it stays modified, so the next
  // command tries again.
  if (written.ok()) editor_.setModified(false);
  return written;
}

bool DocumentSession::saveEditedSection(const QString& notDone) {
  // Text with no section is not saved here; callers ask about it themselves.
  if (CurrentSection.isEmpty()) return true;
  const FileStatus saved = SaveCurrentSection();
  if (saved.ok()) return true;
  prompts_.inform(QStringLiteral("「%1」の本文を保存できなかったため、%2。\n%3\n%4")
                      .arg(CurrentSection, notDone, saved.message(), kKeptInEditor));
  return false;
}

bool DocumentSession::SwitchSection() {
  const QString selected = outline_.selectedText();
  if (selected.isEmpty()) return false;

  // An empty editor has nothing to save or to lose, so it goes straight to loading.
  if (!editor_.isEmpty()) {
    if (CurrentSection.isEmpty()) {
      // Text typed before any section was opened belongs to no section.
      if (!prompts_.ask(QStringLiteral("編集中の文章は、まだどの項目にも保存されていません。\n"
                                       "この文章を破棄して、選んだ項目を開きますか？"),
                        Prompts::Preferred::No)) {
        // The user kept the unsaved text: the selection returns to what the editor shows.
        selectCurrentAgain();
        return false;
      }
    } else if (!saveEditedSection(QStringLiteral("項目を切り替えませんでした"))) {
      selectCurrentAgain();
      return false;
    }
  }

  // The editor is cleared once its text is saved; when the new section loads,
  // setting its text does that in the same step, so a long section is not
  // taken apart twice.
  SectionRecord record;
  const FileStatus read = ReadSectionFile(selected, record, documentFolder());
  // A damaged file still loads whatever text was read, and the message follows at the end; any
  // other failure empties the editor, whose old text is by now saved or given up with a Yes.
  if (!read.ok() && read.failure != FileFailure::Damaged) {
    clearEditor();
    prompts_.inform(QStringLiteral("「%1」の本文を読み込めませんでした。\n%2").arg(selected, read.message()));
    return false;
  }
  // The full file path lets an editor that keeps caret, view and undo per section match this
  // section.
  editor_.openSection(documentFolder().filePath(selected), record.text);
  CurrentSection = selected;
  placeChanged();
  if (!read.ok()) prompts_.inform(read.message());
  return true;
}

std::optional<DocumentSession::Claim> DocumentSession::claim(const QString& path) {
  Claim claimed;
  claimed.path = QFileInfo(path).absoluteFilePath();
  // The folder's lock is already ours, so no second lock is taken and sameFolder makes
  // adoptDocument keep lock_.
  if (lock_.held() && lock_.lockPath() == DocumentLock::pathFor(claimed.path)) {
    claimed.sameFolder = true;
    return claimed;
  }
  // Only HeldElsewhere leads to the question; every other outcome returns the claim as it stands.
  if (claimed.lock.take(claimed.path) != DocumentLock::Outcome::HeldElsewhere) return claimed;
  const bool anyway =
      prompts_.ask(QStringLiteral("この文書は、ほかのカルネアで開かれています。\n"
                                  "ロックファイル：%1（%2）\n"
                                  "両方で編集すると、互いの文章を上書きするおそれがあります。このまま開きますか？")
                       .arg(QDir::toNativeSeparators(claimed.lock.lockPath()), claimed.lock.holder()),
                   Prompts::Preferred::No);
  if (!anyway) return std::nullopt;
  return claimed;
}

void DocumentSession::adoptDocument(Claim&& claimed) {
  // The old folder's lock goes only now, when the new document is this copy's.
  if (!claimed.sameFolder) lock_ = std::move(claimed.lock);
  CD.FileName = claimed.path;
  folder_ = DocumentFolder::ofOutlineFile(claimed.path);
  // Relative names still mean the document folder, as the file dialogs and
  // anything else that resolves a bare name expect.
  QDir::setCurrent(folder_.folder);
  placeChanged();
}

std::optional<QString> DocumentSession::chooseFile(bool save) {
  const QString documentPath = CD.FileName;
  // Emptied so the dialog starts with no name; restored below, so a cancelled dialog leaves the
  // document path as it was.
  CD.FileName.clear();
  CD.Filter = DocumentTexts::kOutlineFilter;
  const bool chosen = save ? CD.ShowSave() : CD.ShowOpen();
  const QString path = CD.FileName;
  CD.FileName = documentPath;
  if (!chosen || path.isEmpty()) return std::nullopt;
  return path;
}

void DocumentSession::outlineReplaced() {
  if (onOutlineReplaced) onOutlineReplaced();
}

void DocumentSession::showReadOutline(const QStringList& entries, const FileStatus& read) {
  // Fired before the entries go in, so what belonged to the old outline ends before the new one
  // appears.
  outlineReplaced();
  if (!entries.isEmpty()) outline_.appendAll(entries);
  if (read.failure == FileFailure::Damaged)
    prompts_.inform(read.message());
  else if (read.failure == FileFailure::TooManyEntries)
    prompts_.inform(
        read.message() +
        QStringLiteral("\n最初の %1 項目を開きました。保存または終了すると、それより後の項目は目次ファイルから外れます"
                       "（本文ファイルは残ります）。")
            .arg(JapaneseNumber(read.amount)));
}

bool DocumentSession::discardAgreed(bool& asked) {
  // asked tells the caller whether there was an outline to give up; an empty outline counts as
  // agreement without a question.
  asked = outline_.count() > 0;
  return !asked || prompts_.ask(DocumentTexts::kDiscardQuestion, Prompts::Preferred::No);
}

void DocumentSession::discardDocument() {
  outline_.removeAll();
  clearEditor();
}

void DocumentSession::NewDocument() {
  // The outline and the editor are given up only once the new document is
  // there: a cancelled dialog, a declined lock or a failed step keep them.
  bool asked = false;
  if (!discardAgreed(asked)) return;
  prompts_.inform(DocumentTexts::kNewDocument);
  const std::optional<QString> path = chooseFile(true);
  if (!path) return;
  std::optional<Claim> claimed = claim(*path);
  if (!claimed) return;
  // The empty outline file is created before anything is dropped, so a failure here keeps the old
  // document open.
  if (const FileStatus created = replaceFileAtomically(claimed->path, {}); !created.ok()) {
    prompts_.inform(QStringLiteral("目次ファイルを作成できませんでした。\n%1").arg(created.message()));
    return;
  }
  if (asked) discardDocument();
  // A pending move refers to entries of the outline being replaced.
  moves.reset();
  adoptDocument(std::move(*claimed));
  outlineReplaced();
  if (outlineFront_) outlineFront_->checkAlwaysInFront();
}

void DocumentSession::OpenDocument() {
  bool asked = false;
  if (!discardAgreed(asked)) return;
  const std::optional<QString> path = chooseFile(false);
  if (!path) return;
  openChosen(*path, asked);
}

bool DocumentSession::OpenDocumentAt(const QString& path) {
  bool asked = false;
  if (!discardAgreed(asked)) return false;
  return openChosen(path, asked);
}

bool DocumentSession::openChosen(const QString& path, bool asked) {
  std::optional<Claim> claimed = claim(path);
  if (!claimed) return false;
  QStringList entries;
  const FileStatus read = ReadOutlineEntries(claimed->path, entries);
  // Damaged lines and an outline longer than the list still open with what was read;
  // showReadOutline tells about both.
  if (!read.ok() && read.failure != FileFailure::Damaged && read.failure != FileFailure::TooManyEntries) {
    prompts_.inform(QStringLiteral("目次ファイルを開けませんでした。\n%1").arg(read.message()));
    return false;
  }
  if (asked) discardDocument();
  moves.reset();
  adoptDocument(std::move(*claimed));
  showReadOutline(entries, read);
  return true;
}

void DocumentSession::carrySections(const QString& fromFolder, const QString& toFolder,
                                    const QString& outlineFileName) {
  const DocumentFolder from{fromFolder, QString()};
  const DocumentFolder to{toFolder, outlineFileName};
  QStringList failed;
  QSet<QString> done;
  const int n = outline_.count();
  for (int i = 0; i < n; ++i) {
    const QString entry = outline_.textAt(i);
    // An entry listed twice is carried once; names that are not valid section names, the target's
    // outline file name included, are skipped.
    if (done.contains(entry) || !isValidSectionName(entry, to.outlineFileName)) continue;
    done.insert(entry);
    // A section is carried as the plain file it is; a link could lead
    // anywhere on the machine and is left behind, with a word about it.
    QByteArray bytes;
    // Refusing links means a section file that is a link is reported as failed instead of copied.
    const FileStatus read = readPlainFile(from.filePath(entry), kMaxSectionFileBytes, bytes, Links::Refuse);
    if (read.failure == FileFailure::Missing) continue;  // a section never written has nothing to carry
    if (!read.ok()) {
      failed << read.message();
      continue;
    }
    const QString target = to.filePath(entry);
    if (QFileInfo::exists(target)) {
      QByteArray existing;
      // A target with the same bytes is left alone without a question; a different one is
      // overwritten only after a Yes.
      if (readPlainFile(target, kMaxSectionFileBytes, existing, Links::Refuse).ok() && existing == bytes) continue;
      if (!prompts_.ask(QStringLiteral("保存先のフォルダには「%1」の本文ファイルがすでにあります。"
                                       "元のフォルダの本文で上書きしますか？")
                            .arg(entry),
                        Prompts::Preferred::No))
        continue;
    }
    // Failures are gathered and reported together in one message after the loop.
    if (const FileStatus s = replaceFileAtomically(target, bytes); !s.ok()) failed << s.message();
  }
  if (!failed.isEmpty())
    prompts_.inform(
        QStringLiteral("次の本文ファイルを保存先のフォルダにコピーできませんでした。\n%1").arg(failed.join(u'\n')));
}

bool DocumentSession::writeOutlineTo(const QString& path, const QString& fromFolder, bool withBackup) {
  const QString toFolder = QFileInfo(path).absolutePath();
  // For example, saving from folder A to B/new.cne copies each section file of the outline from A
  // to B; an empty fromFolder or the same folder copies nothing.
  if (!fromFolder.isEmpty() && !sameFolder(fromFolder, toFolder))
    carrySections(fromFolder, toFolder, QFileInfo(path).fileName());
  // The backup is byte for byte what was just written.
  const QString backup = withBackup ? QDir(toFolder).filePath(QString::fromUtf16(kBackupFileName)) : QString();
  if (const FileStatus status = WriteOutlineFile(path, outline_, backup); !status.ok()) {
    prompts_.inform(QStringLiteral("目次を保存できませんでした。\n%1").arg(status.message()));
    return false;
  }
  return true;
}

void DocumentSession::SaveDocument() {
  const std::optional<QString> path = chooseFile(true);
  if (!path) return;
  std::optional<Claim> claimed = claim(*path);
  if (!claimed) return;
  // The text being edited is part of the document: on disk before the
  // outline, and carried with the other sections to a new folder.
  if (!saveEditedSection(QStringLiteral("目次を保存しませんでした"))) return;
  // folderPath is taken while the old document is still open, so sections are carried from where
  // they lie now.
  if (!writeOutlineTo(claimed->path, folderPath(), true)) return;
  adoptDocument(std::move(*claimed));
}

void DocumentSession::OpenTutorial(const QString& tutorialFolder) {
  if (outlineFront_) outlineFront_->checkAlwaysInFront();
  const QString path = QDir(tutorialFolder).absoluteFilePath(QString::fromUtf16(kTutorialOutlineName));
  // The folder and the outline file inside it must both exist.
  if (!QFileInfo(tutorialFolder).isDir() || !QFileInfo(path).isFile()) {
    prompts_.inform(DocumentTexts::kTutorialMissing);
    return;
  }
  std::optional<Claim> claimed = claim(path);
  if (!claimed) return;
  QStringList entries;
  const FileStatus read = ReadOutlineEntries(claimed->path, entries);
  if (!read.ok() && read.failure != FileFailure::Damaged && read.failure != FileFailure::TooManyEntries) {
    prompts_.inform(DocumentTexts::kTutorialMissing);
    return;
  }
  adoptDocument(std::move(*claimed));
  showReadOutline(entries, read);
}

bool DocumentSession::ExitProgram() {
  if (!confirmAndSaveForExit()) return false;
  // The program ends: the document folder is free for the next copy.
  lock_.release();
  return true;
}

bool DocumentSession::confirmAndSaveForExit() {
  if (!prompts_.ask(DocumentTexts::kExitQuestion, Prompts::Preferred::Yes)) return false;

  if (!editor_.isEmpty()) {
    if (CurrentSection.isEmpty()) {
      if (!prompts_.ask(QStringLiteral("編集中の文章は、どの項目にも保存されていません。\n"
                                       "この文章を破棄して終了しますか？"),
                        Prompts::Preferred::No))
        return false;
    } else if (!saveEditedSection(QStringLiteral("終了を取り消しました"))) {
      return false;
    }
  }

  if (CD.FileName.isEmpty()) {
    // With no path and no entries there is nothing to keep, so the program may end without a
    // dialog.
    if (outline_.count() == 0) return true;  // nothing to keep, nowhere needed
    const QString fromFolder = folderPath();
    prompts_.inform(QStringLiteral("目次の保存先がまだ決まっていません。保存するファイルの名前を設定してください。"));
    CD.Filter = DocumentTexts::kOutlineFilter;
    if (!CD.ShowSave()) {
      prompts_.inform(QStringLiteral("保存先が選ばれなかったため、終了を取り消しました。"));
      return false;
    }
    // The chosen path is written without a backup and is not adopted, since the program is ending.
    if (!writeOutlineTo(CD.FileName, fromFolder, false)) return false;
    return true;
  }

  // A document that already has a path gets its outline rewritten in place, without a backup.
  if (const FileStatus status = WriteOutlineFile(CD.FileName, outline_); !status.ok()) {
    prompts_.inform(QStringLiteral("目次を保存できなかったため、終了を取り消しました。\n%1\n"
                                   "「保存」で別の場所に保存してから終了してください。")
                        .arg(status.message()));
    return false;
  }
  return true;
}
