/*
 * Carries out the outline edits a user asks for: adding, deleting, moving, renaming and
 * drag-moving entries, undoing and redoing recorded steps, and bringing deleted sections back.
 * Most edits follow one path: check the input and tell the user through prompts_ when it is
 * refused, save the editor's text, change outline_, then create, copy or remove section files in
 * the document folder, rewrite the outline file through finishEdit, and hand an OutlineStep to
 * onStep. When a file operation fails, the outline is put back as it was before the edit.
 * session_.moves carries the source entry from StartMove to ConfirmMove and from StartRename to
 * ExecuteRename, and sourceIsValid checks that the entry still stands at its recorded index.
 */
#include "outlineedits.h"

#include "cp932.h"
#include "deletedsections.h"
#include "documentsession.h"
#include "editor.h"
#include "entrytext.h"
#include "fileio.h"
#include "outlinefile.h"
#include "outlinelist.h"
#include "outlinesteps.h"
#include "prompts.h"
#include "recoveryfile.h"
#include "sectionfile.h"
#include "sectionname.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

namespace {

// No entry text longer than a file name can be; a level beyond that could only
// build a name that is refused, and would first take a lot of memory.
constexpr int kMaxLevel = 255;

// Builds the message of a name check that failed as TooLong, so a level above kMaxLevel is
// reported in the same words as an over-long name.
QString tooLongMessage() {
  SectionNameCheck check;
  check.problem = SectionNameCheck::TooLong;
  return check.message();
}

}  // namespace

// Takes only ASCII digits after trimming: " 12 " gives 12, while "+3", "1 2", "-1" and full-width
// digits give nothing.
std::optional<int> ParseLevel(const QString& levelBox) {
  const QString t = levelBox.trimmed();
  if (t.isEmpty()) return std::nullopt;
  for (const QChar c : t)
    if (c < u'0' || c > u'9') return std::nullopt;
  bool ok = false;
  const int level = t.toInt(&ok);
  // toInt fails on a value beyond int, so "99999999999" gives nothing rather than a wrapped
  // number.
  if (!ok) return std::nullopt;
  return level;
}

// Unparsable text, or int's maximum, is returned unchanged so the box never shows an overflowed
// value; "3" becomes "4".
QString LevelUp(const QString& levelBox) {
  const std::optional<int> level = ParseLevel(levelBox);
  if (!level || *level == std::numeric_limits<int>::max()) return levelBox;
  return QString::number(*level + 1);
}

// Stops at 0: "0" stays "0", "5" becomes "4", and text that does not parse is returned as it is.
QString LevelDown(const QString& levelBox) {
  const std::optional<int> level = ParseLevel(levelBox);
  if (!level || *level < 1) return levelBox;
  return QString::number(*level - 1);
}

// Returns whether the edit may go on. An empty editor has nothing to lose. Text that belongs to no
// section can only be discarded, so the user is asked, with No preferred.
bool OutlineEdits::saveEditorFirst() {
  if (editor_.isEmpty()) return true;
  if (session_.CurrentSection.isEmpty())
    return prompts_.ask(QStringLiteral("編集中の文章は、まだどの項目にも保存されていません。\n"
                                       "この文章を破棄して続けますか？"),
                        Prompts::Preferred::No);
  return session_.saveEditedSection(QStringLiteral("目次を変更しませんでした"));
}

// The checks every new entry text passes: not in use, not different from
// another entry's only in letter case, and fit to name a file. self: the entry
// being renamed or moved, which may change the case of its own name.
// usedChecked: the caller has just looked through the outline for it.
bool OutlineEdits::checkNewEntryText(const QString& entryText, const QString& usedMessage, int self, bool usedChecked) {
  // A caller that has just done this lookup passes usedChecked, which spares a second pass over up
  // to kMaxEntries entries.
  if (!usedChecked && IsEntryTextUsed(outline_, entryText)) {
    prompts_.inform(usedMessage);
    return false;
  }
  // self is skipped, so a rename or move may change only the letter case of its own entry's name.
  if (const int other = FindEntryTextIgnoringCase(outline_, entryText, self); other >= 0) {
    prompts_.inform(OutlineTexts::kOnlyCaseDiffers.arg(Cp932::withReplacementCharacters(outline_.textAt(other))));
    return false;
  }
  // The outline file's name is passed along with the entry text, so the check sees both names.
  const SectionNameCheck check = checkSectionName(entryText, session_.documentFolder().outlineFileName);
  if (!check.ok()) {
    prompts_.inform(check.message());
    return false;
  }
  return true;
}

bool OutlineEdits::sourceIsValid() {
  const MoveValues& mv = session_.moves;
  // Both conditions are needed: the index alone could point at a different entry once the outline
  // has changed after Start.
  return mv.SourceIndex >= 0 && mv.SourceIndex < outline_.count() && outline_.textAt(mv.SourceIndex) == mv.SourceEntry;
}

// An outline read from elsewhere may hold one entry text twice, or two that
// differ only in case and name one file where the file system ignores case.
// Such a file still belongs to the other entry and must stay.
bool OutlineEdits::fileStillNamed(const QString& entryText, const DocumentFolder& where, int exceptIndex) const {
  const int n = outline_.count();
  // exceptIndex drops the entry being removed or renamed from the search; an exact duplicate keeps
  // the file, and so does a case-only variant when the two paths resolve to one file.
  for (int i = 0; i < n; ++i) {
    if (i == exceptIndex) continue;
    const QString other = outline_.textAt(i);
    if (other == entryText) return true;
    if (other.compare(entryText, Qt::CaseInsensitive) == 0 &&
        isSameFile(where.filePath(entryText), where.filePath(other)))
      return true;
  }
  return false;
}

// A box that does not parse is reported here, and the empty level falls through to the return. A
// level above kMaxLevel, such as 256, is reported as too long.
std::optional<int> OutlineEdits::levelOf(const QString& levelBox) {
  const std::optional<int> level = ParseLevel(levelBox);
  if (!level) {
    prompts_.inform(OutlineTexts::kBadLevel);
  } else if (*level > kMaxLevel) {
    prompts_.inform(tooLongMessage());
    return std::nullopt;
  }
  return level;
}

void OutlineEdits::finishEdit() {
  // Called after the outline has changed and before the step is recorded, so the file on disk
  // matches the list that the step describes.
  session_.RewriteOutlineFile();
}

bool OutlineEdits::AddEntry(const QString& levelBox, const QString& name, bool* clearName) {
  // Set to true only when the text is already in use, which tells the caller to empty the name
  // box.
  if (clearName) *clearName = false;
  if (name.isEmpty()) {
    prompts_.inform(OutlineTexts::kNameMissing);
    return false;
  }
  const std::optional<int> level = levelOf(levelBox);
  if (!level) return false;
  const QString entryText = BuildEntryText(*level, name);
  // One look through the outline: up to 32,767 entries.
  if (IsEntryTextUsed(outline_, entryText)) {
    prompts_.inform(OutlineTexts::kUsedOnAdd);
    if (clearName) *clearName = true;
    return false;
  }
  // usedChecked is true because the lookup just above already ran.
  if (!checkNewEntryText(entryText, OutlineTexts::kUsedOnAdd, -1, true)) return false;
  if (outline_.count() >= OutlineList::kMaxEntries) {
    prompts_.inform(QStringLiteral("目次の項目はこれ以上増やせません（32,767 項目まで）。"));
    return false;
  }
  const int selected = outline_.selectedIndex();
  // The new entry goes after the selected entry's whole block. With entries at index 2 and its
  // deeper children at 3 and 4 selected, it lands at 5; with nothing selected, it goes at the end.
  const int position = selected < 0 ? outline_.count() : blockEnd(selected) + 1;
  const DocumentFolder where = session_.documentFolder();
  // Looked at before the file is created, so the step knows whether this add made the file
  // (!existed) and undoing may take it away.
  const bool existed = QFileInfo::exists(where.filePath(entryText));
  // The entry is inserted before its file is made and removed again if creating the file fails.
  outline_.insert(position, entryText);
  if (const FileStatus created = CreateSectionFile(entryText, where); !created.ok()) {
    outline_.remove(position);
    prompts_.inform(QStringLiteral("「%1」の本文ファイルを作成できなかったため、項目を追加しませんでした。\n%2")
                        .arg(entryText, created.message()));
    return false;
  }
  finishEdit();
  record(MakeInsertStep(position, entryText, !existed, false));
  return true;
}

int OutlineEdits::newEntryLevel() const {
  return ParseEntryText(outline_.selectedText()).level;
}

bool OutlineEdits::DeleteSelected() {
  const int selected = outline_.selectedIndex();
  if (selected < 0) {
    prompts_.inform(OutlineTexts::kNothingToDelete);
    return true;
  }
  const QString entryText = outline_.textAt(selected);
  const DocumentFolder where = session_.documentFolder();
  // When another entry still names this file, the file stays where it is and is not kept among the
  // deleted sections.
  const bool fileGoes = !fileStillNamed(entryText, where, selected);
  // Told before the question: a delete that cannot happen is not worth a Yes.
  if (fileGoes && Cp932::hasDamagedBytes(entryText)) {
    prompts_.inform(OutlineTexts::kDamagedOnDelete);
    return false;
  }
  const QString name = ParseEntryText(entryText).name;
  QString question =
      OutlineTexts::kDeleteQuestion.arg(Cp932::withReplacementCharacters(name.isEmpty() ? entryText : name));
  // The extra line is added only when a file exists and would leave the folder.
  if (fileGoes && QFileInfo::exists(where.filePath(entryText)))
    question += QLatin1Char('\n') + OutlineTexts::kDeleteKeepsFile;
  if (!prompts_.ask(question, Prompts::Preferred::Yes)) return true;
  // The section's text is saved first: it goes with the file into the
  // deleted sections, from where it can come back.
  if (!saveEditorFirst()) return true;
  // A missing file, or one that cannot be moved, still lets the entry leave
  // the list; a file that could not be moved stays where it is.
  QString keptId;
  // An empty keptId tells the delete step that there is no kept file to bring back.
  if (fileGoes && !deletedSections().keep(entryText, where, &keptId).ok()) keptId.clear();
  outline_.remove(selected);
  // The entry, and possibly its file, are gone, so the editor can no longer belong to them.
  session_.clearEditor();
  finishEdit();
  record(MakeDeleteStep(selected, entryText, keptId, !fileGoes));
  return true;
}

bool OutlineEdits::StartMove() {
  const int selected = outline_.selectedIndex();
  if (selected < 0) {
    prompts_.inform(OutlineTexts::kSelectFirst);
    return false;
  }
  MoveValues& mv = session_.moves;
  // Only the source is recorded; the target is whatever the outline selects when ConfirmMove runs.
  mv.PendingMove = 1;
  mv.SourceEntry = outline_.textAt(selected);
  mv.SourceIndex = selected;
  return true;
}

void OutlineEdits::CancelMove() {
  session_.moves.reset();
}

bool OutlineEdits::ConfirmMove(bool toOtherLevel, const QString& levelBox) {
  MoveValues& mv = session_.moves;
  if (!sourceIsValid()) {
    prompts_.inform(QStringLiteral("移動する項目が目次に見つからないため、移動を取り消しました。"));
    CancelMove();
    return true;
  }
  // With no selection, the target is the source's own index.
  const int target = outline_.selectedIndex() >= 0 ? outline_.selectedIndex() : mv.SourceIndex;
  mv.TargetIndex = target;

  QString newText = mv.SourceEntry;
  if (toOtherLevel) {
    // The new text would hold the same bytes, and neither names a file.
    if (Cp932::hasDamagedBytes(mv.SourceEntry)) {
      prompts_.inform(OutlineTexts::kDamagedOnMove);
      return false;
    }
    const std::optional<int> level = levelOf(levelBox);
    if (!level) return false;
    // An empty result means no entry text could be built from this level and name, and it is
    // reported in the same way as a name already in use.
    newText = BuildEntryText(*level, ParseEntryText(mv.SourceEntry).name);
    if (newText.isEmpty()) {
      prompts_.inform(OutlineTexts::kUsedOnMove);
      return false;
    }
    if (!checkNewEntryText(newText, OutlineTexts::kUsedOnMove, mv.SourceIndex)) return false;
  }
  // Saved only after every check has passed, so a refused move leaves the editor's text unsaved.
  if (!saveEditorFirst()) return false;

  const QString source = mv.SourceEntry;
  const int sourceIndex = mv.SourceIndex;
  if (!toOtherLevel) {
    // A move at the same level moves this one entry alone, with a count of 1, and not its block of
    // deeper entries.
    outline_.moveBlock(sourceIndex, 1, target);
    CancelMove();
    session_.clearEditor();
    finishEdit();
    record(MakeBlockMoveStep(sourceIndex, {source}, target));
    return true;
  }
  RetextFiles files;
  // The bytes of both files are read before anything changes, so the step can later restore either
  // side. If a read fails, the edit stops with the outline untouched.
  if (!ReadFileBytes(source, stepContext(), files.oldBefore) || !ReadFileBytes(newText, stepContext(), files.newBefore))
    return false;
  // The entry is removed first, so target is taken as an index into the outline without it.
  outline_.remove(sourceIndex);
  outline_.insert(target, newText);
  {
    const DocumentFolder where = session_.documentFolder();
    // Worked out before the copy. A case-only change on a file system that ignores case gives one
    // file under both names, and that file must not be deleted.
    const bool sameFile = isSameFile(where.filePath(source), where.filePath(newText));
    if (const FileStatus copied = CopySectionFile(source, newText, false, where); !copied.ok()) {
      // This puts the entry back at its old index. The return is true because the move is over,
      // even though it was cancelled.
      outline_.remove(target);
      outline_.insert(sourceIndex, source);
      prompts_.inform(QStringLiteral("「%1」の本文を「%2」に移せなかったため、移動を取り消しました。\n%3")
                          .arg(source, newText, copied.message()));
      CancelMove();
      return true;
    }
    // Never delete the file the copy has just landed on.
    files.oldStays = sameFile || fileStillNamed(source, where);
    if (!files.oldStays) DeleteSectionFile(source, where);
  }
  // The new file's bytes after the copy are kept for redoing the step.
  ReadFileBytes(newText, stepContext(), files.newAfter);
  CancelMove();
  session_.clearEditor();
  finishEdit();
  record(MakeRetextStep(sourceIndex, source, target, newText, std::move(files)));
  return true;
}

std::optional<OutlineEdits::RenameStart> OutlineEdits::StartRename() {
  const int selected = outline_.selectedIndex();
  if (selected < 0) {
    prompts_.inform(OutlineTexts::kSelectFirst);
    return std::nullopt;
  }
  // PendingMove is left alone; a rename records only the source, and the name and level it returns
  // fill the dialog.
  MoveValues& mv = session_.moves;
  mv.SourceEntry = outline_.textAt(selected);
  mv.SourceIndex = selected;
  const EntryTextParts parts = ParseEntryText(mv.SourceEntry);
  return RenameStart{parts.name, parts.level};
}

void OutlineEdits::CancelRename() {
  MoveValues& mv = session_.moves;
  // Only the rename's fields are cleared; a pending move's flag is not touched.
  mv.SourceEntry.clear();
  mv.SourceIndex = 0;
}

bool OutlineEdits::ExecuteRename(const QString& newName, const QString& levelBox) {
  if (newName.isEmpty()) {
    prompts_.inform(OutlineTexts::kNewNameMissing);
    return false;
  }
  const std::optional<int> level = levelOf(levelBox);
  if (!level) return false;
  const QString newText = BuildEntryText(*level, newName);
  MoveValues& mv = session_.moves;
  // The entry's own index is excluded only while the source is still valid; otherwise every entry
  // counts as another one.
  if (!checkNewEntryText(newText, OutlineTexts::kUsedOnRename, sourceIsValid() ? mv.SourceIndex : -1)) return false;
  if (!sourceIsValid()) {
    prompts_.inform(QStringLiteral("名前を変更する項目が目次に見つからないため、変更を取り消しました。"));
    CancelRename();
    return true;
  }
  if (!saveEditorFirst()) return false;

  const QString source = mv.SourceEntry;
  const int index = mv.SourceIndex;
  RetextFiles files;
  if (!ReadFileBytes(source, stepContext(), files.oldBefore) || !ReadFileBytes(newText, stepContext(), files.newBefore))
    return false;
  // The new text replaces the old one at the same index, so the rename step's source and target
  // indexes are equal.
  outline_.remove(index);
  outline_.insert(index, newText);
  const DocumentFolder where = session_.documentFolder();
  // No file can bear a name with damaged bytes, so there is nothing to carry
  // over or delete: the new name gets its file as an added entry does.
  const bool fromDamaged = Cp932::hasDamagedBytes(source);
  const bool sameFile = !fromDamaged && isSameFile(where.filePath(source), where.filePath(newText));
  const FileStatus carried =
      fromDamaged ? CreateSectionFile(newText, where) : CopySectionFile(source, newText, true, where);
  if (!carried.ok()) {
    outline_.remove(index);
    outline_.insert(index, source);
    prompts_.inform(fromDamaged
                        ? QStringLiteral("「%1」の本文ファイルを作成できなかったため、名前を変更しませんでした。\n%2")
                              .arg(newText, carried.message())
                        : QStringLiteral("「%1」の本文を「%2」に移せなかったため、名前を変更しませんでした。\n%3")
                              .arg(source, newText, carried.message()));
    return false;
  }
  session_.clearEditor();
  // The old file stays when it never existed under a damaged name, when it is the new file itself,
  // or when another entry still names it.
  files.oldStays = fromDamaged || sameFile || fileStillNamed(source, where);
  if (!files.oldStays) DeleteSectionFile(source, where);
  ReadFileBytes(newText, stepContext(), files.newAfter);
  CancelRename();
  finishEdit();
  record(MakeRetextStep(index, source, index, newText, std::move(files)));
  return true;
}

int OutlineEdits::blockEnd(int index) const {
  // The block is the entry together with every entry after it whose level is deeper. With levels
  // 1, 2, 3, 2, 1 and index 0, end is 3.
  const int level = ParseEntryText(outline_.textAt(index)).level;
  const int n = outline_.count();
  int end = index;
  while (end + 1 < n && ParseEntryText(outline_.textAt(end + 1)).level > level) ++end;
  return end;
}

bool OutlineEdits::DragMove(int from, int to) {
  const int n = outline_.count();
  // to is a gap between entries, from 0 to n, so n means after the last entry. No drag is taken
  // while a move is pending.
  if (session_.moves.PendingMove || from < 0 || from >= n || to < 0 || to > n) return false;
  const int end = blockEnd(from);
  // Onto itself or anywhere inside its own block: it stays where it is.
  if (to >= from && to <= end + 1) return false;
  if (!saveEditorFirst()) return false;
  const int size = end - from + 1;
  QStringList texts;
  texts.reserve(size);
  for (int i = from; i <= end; ++i) texts.append(outline_.textAt(i));
  // Dropping past the block counts the gap after the block is taken out. A block at 1 and 2
  // dropped at gap 6 starts at 4.
  const int start = to > from ? to - size : to;
  outline_.moveBlock(from, size, start);
  finishEdit();
  record(MakeBlockMoveStep(from, texts, start));
  return true;
}

void OutlineEdits::record(std::unique_ptr<OutlineStep> step) {
  // Without a handler the step is dropped, and the edit stays done with nothing to undo it.
  if (onStep) onStep(std::move(step));
}

DeletedSections OutlineEdits::deletedSections() const {
  // Deleted sections are filed under the document's file name. An unsaved document uses the
  // absolute path of its folder, or of the current folder; deletedRoot, when set, replaces
  // RecoveryFolder.
  QString document = session_.CD.FileName;
  if (document.isEmpty()) {
    const QString folder = session_.documentFolder().folder;
    document = QDir(folder.isEmpty() ? QDir::currentPath() : folder).absolutePath();
  }
  return DeletedSections(deletedRoot.isEmpty() ? RecoveryFolder() : deletedRoot, document);
}

StepContext OutlineEdits::stepContext() {
  // The store is built only when a step asks for it, from the session's state at that moment.
  return StepContext{outline_, prompts_, session_.documentFolder(), [this] { return deletedSections(); }};
}

bool OutlineEdits::UndoStep(OutlineStep& step) {
  return runStep(step, true);
}

bool OutlineEdits::RedoStep(OutlineStep& step) {
  return runStep(step, false);
}

bool OutlineEdits::runStep(OutlineStep& step, bool undoing) {
  // A pending move is cancelled because the step may shift the indexes it recorded.
  if (session_.moves.PendingMove) CancelMove();
  if (!saveEditorFirst()) return false;
  StepContext context = stepContext();
  if (!(undoing ? step.undo(context) : step.redo(context))) return false;
  // A document without a file name has no outline file to write, so the step stands as it ran.
  if (!session_.CD.FileName.isEmpty()) {
    if (const FileStatus written = WriteOutlineFile(session_.CD.FileName, outline_); !written.ok()) {
      // The outline file still lists the entries as before: so must the
      // outline and the files.
      undoing ? step.redo(context) : step.undo(context);
      prompts_.inform(QStringLiteral("%1を%2。\n目次ファイル「%3」を更新できません。\n%4")
                          .arg(step.caption(),
                               undoing ? QStringLiteral("元に戻せません") : QStringLiteral("やり直せません"),
                               QFileInfo(session_.CD.FileName).fileName(), written.message()));
      return false;
    }
  }
  // The editor is cleared when the step moves the open section's file, since its text would
  // otherwise be saved under a name that no longer holds it.
  if (!session_.CurrentSection.isEmpty() && step.movesFileOf(session_.CurrentSection)) session_.clearEditor();
  return true;
}

bool OutlineEdits::RestoreDeleted(const QString& id) {
  DeletedSections store = deletedSections();
  QString entryText;
  for (const DeletedSection& kept : store.list())
    if (kept.id == id) entryText = kept.entryText;
  if (entryText.isEmpty()) {
    prompts_.inform(QStringLiteral("この見出しの本文は、もう保管されていません。"));
    return false;
  }
  const QString shown = Cp932::withReplacementCharacters(entryText);
  if (IsEntryTextUsed(outline_, entryText)) {
    prompts_.inform(QStringLiteral("目次にはすでに「%1」があるため、戻せません。\n"
                                   "先に目次の「%1」の名前を変えてから、もう一度戻してください。")
                        .arg(shown));
    return false;
  }
  if (!checkNewEntryText(entryText, OutlineTexts::kUsedOnAdd, -1, true)) return false;
  if (outline_.count() >= OutlineList::kMaxEntries) {
    prompts_.inform(QStringLiteral("目次の項目はこれ以上増やせません（32,767 項目まで）。"));
    return false;
  }
  // The file comes back before the entry is inserted, so a failure leaves the outline as it was.
  if (const FileStatus back = store.bringBack(id, entryText, session_.documentFolder()); !back.ok()) {
    prompts_.inform(QStringLiteral("「%1」を戻せませんでした。\n%2").arg(shown, back.message()));
    return false;
  }
  // A restored entry is added at the end of the outline, whatever is selected.
  const int position = outline_.count();
  outline_.insert(position, entryText);
  finishEdit();
  record(MakeInsertStep(position, entryText, false, true));
  return true;
}
