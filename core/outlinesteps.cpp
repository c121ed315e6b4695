/*
 * Builds the undoable steps of outline edits. Each step records positions and entry texts and, for
 * renames and moves to another level, the section file bytes before and after. On undo or redo a
 * step first checks that the outline and files still match what it left, and otherwise refuses
 * with a message. Files change before the outline, so a refused file change leaves the outline as
 * it was. Deleted files go into the context's store and come back by the id the step keeps;
 * ReadFileBytes is the shared reader, where a name that names no file reads as absent.
 */
#include "outlinesteps.h"

#include "cp932.h"
#include "deletedsections.h"
#include "entrytext.h"
#include "outlinelist.h"
#include "prompts.h"
#include "sectionfile.h"

#include <utility>

namespace {

// The heading as the writer knows it: its name without the level marks.
QString headingName(const QString& entryText) {
  // The parsed name when it is not empty, otherwise the whole entry text, so a message never
  // quotes an empty heading.
  const QString name = ParseEntryText(entryText).name;
  return Cp932::withReplacementCharacters(name.isEmpty() ? entryText : name);
}

QString quoted(const QString& entryText) {
  return QStringLiteral("「%1」").arg(headingName(entryText));
}

// Always returns false, so callers return its result directly; the message is the caption, then
// "cannot undo" or "cannot redo" chosen by undoing, then the reason on its own line.
bool refuse(const StepContext& context, const QString& caption, bool undoing, const QString& reason) {
  context.prompts.inform(
      QStringLiteral("%1を%2。\n%3")
          .arg(caption, undoing ? QStringLiteral("元に戻せません") : QStringLiteral("やり直せません"), reason));
  return false;
}

QString outlineChanged() {
  return QStringLiteral("目次がその後変わり、見出しが元の位置にありません。");
}

QString outlineFull() {
  return QStringLiteral("目次の項目はこれ以上増やせません（32,767 項目まで）。");
}

QString textInUse(const QString& entryText) {
  return QStringLiteral("目次にはすでに%1があります。").arg(quoted(entryText));
}

QString otherBytes(const QString& entryText) {
  return QStringLiteral("%1という名前の本文ファイルが、別の内容で作られています。").arg(quoted(entryText));
}

// True only when the texts lie in order at consecutive positions from start. Example: in an
// outline of 3 entries, start 2 with two texts gives 2 + 2 > 3, so false without reading any
// entry.
bool entriesAt(const OutlineList& outline, int start, const QStringList& texts) {
  if (start < 0 || start + texts.size() > outline.count()) return false;
  for (int i = 0; i < texts.size(); ++i)
    if (outline.textAt(start + i) != texts[i]) return false;
  return true;
}

bool entryAt(const OutlineList& outline, int index, const QString& text) {
  return index >= 0 && index < outline.count() && outline.textAt(index) == text;
}

// Makes the file of an entry text hold exactly bytes, or be gone.
FileStatus putFile(const QString& entryText, const FileBytes& bytes, const DocumentFolder& folder) {
  // With bytes the file is written; without, it is deleted, and a file already missing counts as
  // success, so both cases end as wanted.
  if (bytes) return WriteSectionFileBytes(entryText, *bytes, folder);
  const FileStatus deleted = DeleteSectionFile(entryText, folder);
  return deleted.failure == FileFailure::Missing ? FileStatus::success() : deleted;
}

// now is what the step saw on disk, wanted what it must leave there; an empty optional means no
// file.
struct FilePut {
  QString entryText;
  FileBytes now;
  FileBytes wanted;
};

// Writes the files in order; when one fails, those already written get
// their bytes back, so that a refused step leaves every file as it found it.
FileStatus putFiles(const QList<FilePut>& puts, const DocumentFolder& folder) {
  // Puts whose now equals wanted are skipped, both here and in the rollback below. Rollback
  // failures are not reported; the status returned is that of the first put that failed.
  for (qsizetype i = 0; i < puts.size(); ++i) {
    if (puts[i].now == puts[i].wanted) continue;
    const FileStatus status = putFile(puts[i].entryText, puts[i].wanted, folder);
    if (status.ok()) continue;
    for (qsizetype j = i - 1; j >= 0; --j)
      if (puts[j].now != puts[j].wanted) putFile(puts[j].entryText, puts[j].now, folder);
    return status;
  }
  return FileStatus::success();
}

class BlockMoveStep final : public OutlineStep {
public:
  // texts holds the whole block, its first text naming the step; from and to are positions as
  // moveBlock takes them.
  BlockMoveStep(int from, QStringList texts, int to) : from_(from), to_(to), texts_(std::move(texts)) {}

  QString caption() const override { return QStringLiteral("%1の移動").arg(quoted(texts_.value(0))); }
  bool movesFileOf(const QString&) const override { return false; }
  // Symmetric because moveBlock's target counts positions without the block. Example: A B C D with
  // block [B] from 1 to 2 gives A C B D; undo moves from 2 to 1 and gives A B C D again.
  bool undo(StepContext& context) override { return move(context, to_, from_, true); }
  bool redo(StepContext& context) override { return move(context, from_, to_, false); }

private:
  bool move(StepContext& context, int from, int to, bool undoing) {
    // Every text of the block must still be at from; otherwise the move would carry other entries.
    if (!entriesAt(context.outline, from, texts_)) return refuse(context, caption(), undoing, outlineChanged());
    context.outline.moveBlock(from, static_cast<int>(texts_.size()), to);
    return true;
  }

  int from_;
  int to_;
  QStringList texts_;
};

class RetextStep final : public OutlineStep {
public:
  RetextStep(QString caption, int from, QString oldText, int to, QString newText, RetextFiles files)
      : caption_(std::move(caption)),
        from_(from),
        to_(to),
        oldText_(std::move(oldText)),
        newText_(std::move(newText)),
        files_(std::move(files)) {}

  QString caption() const override { return caption_; }
  // Both names count, since undo and redo write or delete the files of both.
  bool movesFileOf(const QString& entryText) const override { return entryText == oldText_ || entryText == newText_; }

  bool undo(StepContext& context) override {
    // The renamed entry must still sit at its new place with its new text before any file is read.
    if (!entryAt(context.outline, to_, newText_)) return refuse(context, caption_, true, outlineChanged());
    if (!files_.oldStays && IsEntryTextUsed(context.outline, oldText_))
      return refuse(context, caption_, true, textInUse(oldText_));
    FileBytes newNow;
    if (!ReadFileBytes(newText_, context, newNow)) return false;
    // As the step left it, the old bytes come back, tail and all; text
    // written into the section since then goes back with its heading.
    const bool untouched = newNow == files_.newAfter;
    QList<FilePut> puts;
    if (files_.oldStays) {
      // The old name's file belongs to another entry, or can be none: the
      // section's own later text would have nowhere to go.
      if (!untouched)
        return refuse(context, caption_, true,
                      QStringLiteral("%1の本文がその後書き換えられています。").arg(quoted(newText_)));
    } else {
      FileBytes oldNow;
      if (!ReadFileBytes(oldText_, context, oldNow)) return false;
      // Untouched, the old name gets its bytes from before the step; otherwise it gets the current
      // bytes, so text written since is carried back.
      const FileBytes oldWanted = untouched ? files_.oldBefore : newNow;
      // A file at the old name with other bytes was made by something else and is not overwritten.
      if (oldNow && oldNow != oldWanted) return refuse(context, caption_, true, otherBytes(oldText_));
      puts.append({oldText_, oldNow, oldWanted});
    }
    // The new name's file returns to its state before the step; an empty newBefore deletes it.
    puts.append({newText_, newNow, files_.newBefore});
    if (const FileStatus status = putFiles(puts, context.folder); !status.ok())
      return refuse(context, caption_, true, status.message());
    // The outline changes only after every file was put.
    context.outline.remove(to_);
    context.outline.insert(from_, oldText_);
    return true;
  }

  bool redo(StepContext& context) override {
    if (!entryAt(context.outline, from_, oldText_)) return refuse(context, caption_, false, outlineChanged());
    if (IsEntryTextUsed(context.outline, newText_)) return refuse(context, caption_, false, textInUse(newText_));
    FileBytes oldNow;
    FileBytes newNow;
    if (!ReadFileBytes(oldText_, context, oldNow) || !ReadFileBytes(newText_, context, newNow)) return false;
    // A file at the new name is accepted only when it holds what lay there before the step.
    if (newNow && newNow != files_.newBefore) return refuse(context, caption_, false, otherBytes(newText_));
    // The old file existed before the step but is gone now, so there is no section to carry.
    if (!oldNow && files_.oldBefore)
      return refuse(context, caption_, false,
                    QStringLiteral("%1の本文ファイルが見つかりません。").arg(quoted(oldText_)));
    // When the old file is as before, the new name gets the bytes the step wrote; otherwise the
    // current old bytes, keeping text written after the undo.
    const FileBytes newWanted = oldNow == files_.oldBefore ? files_.newAfter : oldNow;
    QList<FilePut> puts{{newText_, newNow, newWanted}};
    // The new file is written first, so a failed delete of the old one rolls it back.
    if (!files_.oldStays) puts.append({oldText_, oldNow, std::nullopt});
    if (const FileStatus status = putFiles(puts, context.folder); !status.ok())
      return refuse(context, caption_, false, status.message());
    context.outline.remove(from_);
    context.outline.insert(to_, newText_);
    return true;
  }

private:
  QString caption_;
  int from_;
  int to_;
  QString oldText_;
  QString newText_;
  RetextFiles files_;
};

// Moves an entry's file into the store; an entry without a file keeps nothing.
bool keepFile(StepContext& context, const QString& entryText, QString& keptId, const QString& caption, bool undoing) {
  FileBytes now;
  // A failed read has already shown its message.
  if (!ReadFileBytes(entryText, context, now)) return false;
  // No file: keptId stays as it was, so a later bringBackFile has nothing to do.
  if (!now) return true;
  const FileStatus kept = context.store().keep(entryText, context.folder, &keptId);
  if (!kept.ok()) return refuse(context, caption, undoing, kept.message());
  return true;
}

bool bringBackFile(StepContext& context, const QString& entryText, QString& keptId, const QString& caption,
                   bool undoing) {
  // An empty id means nothing was kept for this entry.
  if (keptId.isEmpty()) return true;
  const FileStatus back = context.store().bringBack(keptId, entryText, context.folder);
  if (!back.ok()) return refuse(context, caption, undoing, back.message());
  // Cleared so the same id is never brought back twice; a later keepFile fills it anew.
  keptId.clear();
  return true;
}

class DeleteStep final : public OutlineStep {
public:
  DeleteStep(int index, QString text, QString keptId, bool shared)
      : index_(index), text_(std::move(text)), keptId_(std::move(keptId)), shared_(shared) {}

  QString caption() const override { return QStringLiteral("%1の削除").arg(quoted(text_)); }
  bool movesFileOf(const QString& entryText) const override { return entryText == text_; }

  bool undo(StepContext& context) override {
    // index equal to count is allowed and inserts at the end.
    if (index_ > context.outline.count()) return refuse(context, caption(), true, outlineChanged());
    if (context.outline.count() >= OutlineList::kMaxEntries) return refuse(context, caption(), true, outlineFull());
    // With shared set the file was never moved and another entry names it, so the text being in
    // use does not refuse the undo.
    if (!shared_ && IsEntryTextUsed(context.outline, text_)) return refuse(context, caption(), true, textInUse(text_));
    if (!bringBackFile(context, text_, keptId_, caption(), true)) return false;
    context.outline.insert(index_, text_);
    return true;
  }

  bool redo(StepContext& context) override {
    if (!entryAt(context.outline, index_, text_)) return refuse(context, caption(), false, outlineChanged());
    // A shared file stays where it is; only the entry goes.
    if (!shared_ && !keepFile(context, text_, keptId_, caption(), false)) return false;
    context.outline.remove(index_);
    return true;
  }

private:
  int index_;
  QString text_;
  QString keptId_;
  bool shared_;
};

class InsertStep final : public OutlineStep {
public:
  InsertStep(int index, QString text, bool createdFile, bool fromStore)
      : index_(index), text_(std::move(text)), createdFile_(createdFile), fromStore_(fromStore) {}

  QString caption() const override {
    return (fromStore_ ? QStringLiteral("%1の復元") : QStringLiteral("%1の追加")).arg(quoted(text_));
  }
  bool movesFileOf(const QString& entryText) const override { return entryText == text_; }

  bool undo(StepContext& context) override {
    if (!entryAt(context.outline, index_, text_)) return refuse(context, caption(), true, outlineChanged());
    FileBytes now;
    if (!ReadFileBytes(text_, context, now)) return false;
    // The file goes to the store when it came from the store, or when the add made it and it now
    // holds text; a file the add made that is still empty is deleted.
    if (now && (fromStore_ || (createdFile_ && !now->isEmpty()))) {
      // Text written into the new section is kept, as a delete keeps it.
      if (!keepFile(context, text_, keptId_, caption(), true)) return false;
    } else if (now && createdFile_) {
      if (const FileStatus gone = putFile(text_, std::nullopt, context.folder); !gone.ok())
        return refuse(context, caption(), true, gone.message());
    }
    // A file that lay there before the add stays, as it was.
    context.outline.remove(index_);
    return true;
  }

  bool redo(StepContext& context) override {
    if (index_ > context.outline.count()) return refuse(context, caption(), false, outlineChanged());
    if (context.outline.count() >= OutlineList::kMaxEntries) return refuse(context, caption(), false, outlineFull());
    if (IsEntryTextUsed(context.outline, text_)) return refuse(context, caption(), false, textInUse(text_));
    // A kept id wins over creating, so a section that got text before the undo comes back with it.
    if (!keptId_.isEmpty()) {
      if (!bringBackFile(context, text_, keptId_, caption(), false)) return false;
    } else if (createdFile_) {
      if (const FileStatus created = CreateSectionFile(text_, context.folder); !created.ok())
        return refuse(context, caption(), false, created.message());
    }
    context.outline.insert(index_, text_);
    return true;
  }

private:
  int index_;
  QString text_;
  bool createdFile_;
  bool fromStore_;
  QString keptId_;
};

}  // namespace

bool ReadFileBytes(const QString& entryText, const StepContext& context, FileBytes& bytes) {
  // Reset first, so every path that returns true without reading leaves bytes empty.
  bytes.reset();
  // A name with damaged bytes, or one no file may bear, names no file.
  if (Cp932::hasDamagedBytes(entryText)) return true;
  QByteArray read;
  const FileStatus status = ReadSectionFileBytes(entryText, read, context.folder);
  if (status.ok()) {
    bytes = std::move(read);
    return true;
  }
  // A missing file or a name no file may bear reads as no file; any other failure informs here,
  // and callers return false without a second message.
  if (status.failure == FileFailure::Missing || status.failure == FileFailure::InvalidName) return true;
  context.prompts.inform(
      QStringLiteral("%1の本文ファイルを読めませんでした。\n%2").arg(quoted(entryText), status.message()));
  return false;
}

std::unique_ptr<OutlineStep> MakeBlockMoveStep(int from, const QStringList& texts, int to) {
  return std::make_unique<BlockMoveStep>(from, texts, to);
}

std::unique_ptr<OutlineStep> MakeRetextStep(int from, const QString& oldText, int to, const QString& newText,
                                            RetextFiles files) {
  // A rename keeps the entry's place; a move to another level changes it.
  const QString caption = from == to ? QStringLiteral("%1の名前の変更").arg(quoted(oldText))
                                     : QStringLiteral("%1の移動").arg(quoted(oldText));
  return std::make_unique<RetextStep>(caption, from, oldText, to, newText, std::move(files));
}

std::unique_ptr<OutlineStep> MakeDeleteStep(int index, const QString& entryText, const QString& keptId, bool shared) {
  return std::make_unique<DeleteStep>(index, entryText, keptId, shared);
}

std::unique_ptr<OutlineStep> MakeInsertStep(int index, const QString& entryText, bool createdFile, bool fromStore) {
  return std::make_unique<InsertStep>(index, entryText, createdFile, fromStore);
}
