#include "documentsession.h"

#include "editor.h"
#include "fileio.h"
#include "movevalues.h"
#include "outlinefile.h"
#include "outlinelist.h"
#include "prompts.h"
#include "sectionfile.h"
#include "sectionname.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

namespace {

const QString kKeptInEditor = QStringLiteral("書いた文章は編集欄に残っています。");

bool sameFolder(const QString& a, const QString& b) {
  const QString ca = QFileInfo(a).canonicalFilePath();
  return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

}  // namespace

DocumentFolder DocumentSession::documentFolder() const {
  // Section files are looked up in the working directory, which is the document
  // folder; the outline file there is the one name no section may take.
  return {QString(), CD.FileName.isEmpty() ? QString() : QFileInfo(CD.FileName).fileName()};
}

bool DocumentSession::RewriteOutlineFile() {
  if (CD.FileName.isEmpty()) return true;
  QByteArray bytes;
  FileStatus status = EncodeOutline(outline_, bytes);
  if (status.ok()) status = replaceFileAtomically(CD.FileName, bytes);
  if (status.ok()) return true;
  prompts_.inform(QStringLiteral("目次ファイル「%1」を更新できませんでした。\n%2\n「保存」で別の場所に保存してください。")
                      .arg(QFileInfo(CD.FileName).fileName(), status.message()));
  return false;
}

void DocumentSession::clearEditor() {
  editor_.clear();
  CurrentSection.clear();
}

void DocumentSession::selectCurrentAgain() {
  outline_.select(CurrentSection.isEmpty() ? -1 : outline_.indexOf(CurrentSection));
}

FileStatus DocumentSession::SaveCurrentSection() {
  if (editor_.isEmpty()) return FileStatus::success();
  return WriteSectionFile(CurrentSection, editor_.text(), documentFolder());
}

bool DocumentSession::SwitchSection() {
  const QString selected = outline_.selectedText();
  if (selected.isEmpty()) return false;

  if (!editor_.isEmpty()) {
    if (CurrentSection.isEmpty()) {
      // Text typed before any section was opened belongs to no section.
      if (!prompts_.ask(QStringLiteral("編集中の文章は、まだどの項目にも保存されていません。\n"
                                       "この文章を破棄して、選んだ項目を開きますか？"))) {
        selectCurrentAgain();
        return false;
      }
    } else if (const FileStatus saved = SaveCurrentSection(); !saved.ok()) {
      prompts_.inform(QStringLiteral("「%1」の本文を保存できなかったため、項目を切り替えませんでした。\n%2\n%3")
                          .arg(CurrentSection, saved.message(), kKeptInEditor));
      selectCurrentAgain();
      return false;
    }
  }

  // The editor is cleared once its text is saved; when the new section loads,
  // setting its text does that in the same step, so a long section is not
  // taken apart twice.
  SectionRecord record;
  const FileStatus read = ReadSectionFile(selected, record, documentFolder());
  if (!read.ok() && read.failure != FileFailure::Damaged) {
    clearEditor();
    prompts_.inform(QStringLiteral("「%1」の本文を読み込めませんでした。\n%2").arg(selected, read.message()));
    return false;
  }
  editor_.setText(record.text);
  CurrentSection = selected;
  if (!read.ok()) prompts_.inform(read.message());
  return true;
}

bool DocumentSession::lockDocument() {
  if (lock_.take(CD.FileName) != DocumentLock::Outcome::HeldElsewhere) return true;
  const bool anyway = prompts_.ask(QStringLiteral("この文書は、ほかのカルネアで開かれています。\n"
                                     "ロックファイル：%1（%2）\n"
                                     "両方で編集すると、互いの文章を上書きするおそれがあります。このまま開きますか？")
                          .arg(QDir::toNativeSeparators(lock_.lockPath()), lock_.holder()));
  if (!anyway) CD.FileName.clear();
  return anyway;
}

void DocumentSession::readChosenOutline(const QString& failureMessage) {
  const FileStatus read = ReadOutlineFile(CD.FileName, outline_);
  if (read.failure == FileFailure::Damaged)
    prompts_.inform(read.message());
  else if (read.failure == FileFailure::TooManyEntries)
    prompts_.inform(read.message() +
                    QStringLiteral("\n最初の %1 項目を開きました。保存または終了すると、それより後の項目は目次ファイルから外れます"
                                   "（本文ファイルは残ります）。")
                        .arg(QLocale(QLocale::Japanese).toString(read.amount)));
  else if (!read.ok())
    prompts_.inform(failureMessage.contains(u"%1") ? failureMessage.arg(read.message()) : failureMessage);
}

bool DocumentSession::discardIfAgreed() {
  if (outline_.count() == 0) return true;
  if (!prompts_.ask(DocumentTexts::kDiscardQuestion)) return false;
  outline_.removeAll();
  clearEditor();
  return true;
}

void DocumentSession::NewDocument() {
  if (!discardIfAgreed()) return;
  moveValues().reset();
  CD.FileName.clear();
  prompts_.inform(DocumentTexts::kNewDocument);
  CD.FileName.clear();
  CD.Filter = DocumentTexts::kOutlineFilter;
  if (!CD.ShowSave()) return;
  if (!lockDocument()) return;
  if (const FileStatus created = replaceFileAtomically(CD.FileName, {}); !created.ok()) {
    prompts_.inform(QStringLiteral("目次ファイルを作成できませんでした。\n%1").arg(created.message()));
    return;
  }
  if (checkFront) checkFront();
}

void DocumentSession::OpenDocument() {
  if (!discardIfAgreed()) return;
  moveValues().reset();
  CD.FileName.clear();
  CD.Filter = DocumentTexts::kOutlineFilter;
  if (!CD.ShowOpen()) return;
  if (!lockDocument()) return;
  readChosenOutline(QStringLiteral("目次ファイルを開けませんでした。\n%1"));
}

void DocumentSession::carrySections(const QString& fromFolder, const QString& toFolder) {
  const DocumentFolder from{fromFolder, QString()};
  const DocumentFolder to{toFolder, QFileInfo(CD.FileName).fileName()};
  QStringList failed;
  QSet<QString> done;
  const int n = outline_.count();
  for (int i = 0; i < n; ++i) {
    const QString entry = outline_.textAt(i);
    if (done.contains(entry) || !isValidSectionName(entry, to.outlineFileName)) continue;
    done.insert(entry);
    QByteArray bytes;
    if (!readWholeFile(from.filePath(entry), bytes).ok()) continue;  // a section never written has nothing to carry
    const QString target = to.filePath(entry);
    if (QFileInfo::exists(target)) {
      QByteArray existing;
      if (readWholeFile(target, existing).ok() && existing == bytes) continue;
      if (!prompts_.ask(QStringLiteral("保存先のフォルダには「%1」の本文ファイルがすでにあります。"
                                       "元のフォルダの本文で上書きしますか？")
                            .arg(entry)))
        continue;
    }
    if (const FileStatus s = replaceFileAtomically(target, bytes); !s.ok()) failed << s.message();
  }
  if (!failed.isEmpty())
    prompts_.inform(QStringLiteral("次の本文ファイルを保存先のフォルダにコピーできませんでした。\n%1")
                        .arg(failed.join(u'\n')));
}

bool DocumentSession::writeOutlineTo(const QString& path, const QString& fromFolder, bool withBackup) {
  const QString toFolder = QFileInfo(path).absolutePath();
  if (!fromFolder.isEmpty() && !sameFolder(fromFolder, toFolder)) carrySections(fromFolder, toFolder);
  QByteArray bytes;
  FileStatus status = EncodeOutline(outline_, bytes);
  if (status.ok()) status = replaceFileAtomically(path, bytes);
  // The backup is byte for byte what was just written.
  if (status.ok() && withBackup) status = replaceFileAtomically(QDir(toFolder).filePath(QString::fromUtf16(kBackupFileName)), bytes);
  if (!status.ok()) {
    prompts_.inform(QStringLiteral("目次を保存できませんでした。\n%1").arg(status.message()));
    return false;
  }
  return true;
}

void DocumentSession::SaveDocument() {
  const QString fromFolder = QDir::currentPath();
  CD.FileName.clear();
  CD.Filter = DocumentTexts::kOutlineFilter;
  if (!CD.ShowSave()) return;
  if (!lockDocument()) return;
  writeOutlineTo(CD.FileName, fromFolder, true);
}

void DocumentSession::OpenTutorial(const QString& tutorialFolder) {
  if (checkFront) checkFront();
  if (!QDir::setCurrent(tutorialFolder)) {
    prompts_.inform(DocumentTexts::kTutorialMissing);
    return;
  }
  CD.FileName = QDir(tutorialFolder).absoluteFilePath(DocumentTexts::kTutorialOutline);
  if (!lockDocument()) return;
  readChosenOutline(DocumentTexts::kTutorialMissing);
}

bool DocumentSession::ExitProgram() {
  if (!exitProgram()) return false;
  // The program ends: the document folder is free for the next copy.
  lock_.release();
  return true;
}

bool DocumentSession::exitProgram() {
  if (!prompts_.ask(DocumentTexts::kExitQuestion)) return false;

  if (!editor_.isEmpty()) {
    if (CurrentSection.isEmpty()) {
      if (!prompts_.ask(QStringLiteral("編集中の文章は、どの項目にも保存されていません。\n"
                                       "この文章を破棄して終了しますか？")))
        return false;
    } else if (const FileStatus saved = SaveCurrentSection(); !saved.ok()) {
      prompts_.inform(QStringLiteral("「%1」の本文を保存できなかったため、終了を取り消しました。\n%2\n%3")
                          .arg(CurrentSection, saved.message(), kKeptInEditor));
      return false;
    }
  }

  if (CD.FileName.isEmpty()) {
    if (outline_.count() == 0) return true;  // nothing to keep, nowhere needed
    const QString fromFolder = QDir::currentPath();
    prompts_.inform(QStringLiteral("目次の保存先がまだ決まっていません。保存するファイルの名前を設定してください。"));
    CD.Filter = DocumentTexts::kOutlineFilter;
    if (!CD.ShowSave()) {
      prompts_.inform(QStringLiteral("保存先が選ばれなかったため、終了を取り消しました。"));
      return false;
    }
    if (!writeOutlineTo(CD.FileName, fromFolder, false)) return false;
    return true;
  }

  QByteArray bytes;
  FileStatus status = EncodeOutline(outline_, bytes);
  if (status.ok()) status = replaceFileAtomically(CD.FileName, bytes);
  if (!status.ok()) {
    prompts_.inform(QStringLiteral("目次を保存できなかったため、終了を取り消しました。\n%1\n"
                                   "「保存」で別の場所に保存してから終了してください。")
                        .arg(status.message()));
    return false;
  }
  return true;
}
