#pragma once

#include "documentfolder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class DeletedSections;
class OutlineList;
class Prompts;

// What an outline step works on when it is undone or redone.
struct StepContext {
  OutlineList& outline;
  Prompts& prompts;
  DocumentFolder folder;
  // The open document's store of deleted sections.
  std::function<DeletedSections()> store;
};

// One completed outline edit, as it can be undone and redone. Undo puts the
// outline and the section files back as they were before the edit, byte for
// byte; redo makes the edit again. A section the writer changed after the
// edit travels with its heading instead of being put back. Either refuses,
// with a message naming the heading, when it cannot be done safely (the
// outline no longer holds the entries where the step left them, a file of a
// name it needs came back with other bytes, a file cannot be written), and
// then changes nothing. Neither writes the outline file: the caller does.
class OutlineStep {
public:
  virtual ~OutlineStep() = default;
  // What the step did, for the menu and the status line: 「第1章」の削除.
  virtual QString caption() const = 0;
  // Whether undo or redo moves the section file of this entry text, so that
  // an editor holding that section must let it go.
  virtual bool movesFileOf(const QString& entryText) const = 0;
  virtual bool undo(StepContext& context) = 0;
  virtual bool redo(StepContext& context) = 0;
};

// A file's whole bytes, or nothing when there is no file of that name.
using FileBytes = std::optional<QByteArray>;

// The entries [from, from + texts.size()) moved so that they start at to
// (a position in the outline without them): a move within the level, a drag.
std::unique_ptr<OutlineStep> MakeBlockMoveStep(int from, const QStringList& texts, int to);

// An entry whose text changed, and which may have changed its place too: a
// rename, a move to another level. The files are as they were before and
// after the edit; oldStays: the old name's file was left where it was,
// because another entry still names it or no file can bear that name.
struct RetextFiles {
  FileBytes oldBefore;
  FileBytes newBefore;
  FileBytes newAfter;
  bool oldStays = false;
};
std::unique_ptr<OutlineStep> MakeRetextStep(int from, const QString& oldText, int to, const QString& newText,
                                            RetextFiles files);

// A deleted entry. keptId: the id of its file in the store, empty when the
// file stayed in the document folder (another entry names it, or it was
// missing or could not be moved). shared: another entry still had its text.
std::unique_ptr<OutlineStep> MakeDeleteStep(int index, const QString& entryText, const QString& keptId, bool shared);

// An added entry. createdFile: the add made its empty file (an existing file
// of that name was taken over as it was otherwise). fromStore: the entry
// came back from the deleted sections with its file.
std::unique_ptr<OutlineStep> MakeInsertStep(int index, const QString& entryText, bool createdFile, bool fromStore);

// The section file of an entry text, whole: nothing when it is missing.
// False, with a message naming the heading, when it exists but cannot be read.
bool ReadFileBytes(const QString& entryText, const StepContext& context, FileBytes& bytes);
