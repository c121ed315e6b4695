#pragma once

#include "campaign.h"
#include "commondialog.h"
#include "documentsession.h"
#include "editor.h"
#include "outlinelist.h"
#include "scriptedprompts.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A document folder with a sibling folder beside it, and the program's
// document commands working on it through scripted prompts. The sibling
// holds a valid section record, so that reading it by mistake would show.
//
//   root/doc/doc.cne   the document (the working directory once opened)
//   root/sibling/x     must never change
class Workbench {
public:
  explicit Workbench(const QString& root);

  // Writes the outline file (entries as code page 932 lines) and the given
  // section files (entry text, file bytes).
  void writeDocument(const QByteArray& outlineBytes, const QList<QPair<QString, QByteArray>>& sections = {});
  // Opens the document as the user would; true when entries were read.
  bool open();
  // Selects the entry and switches to it; true when the editor now holds it.
  bool switchTo(int index);

  // Counts a change below the sibling folder as damage.
  void checkOutside(FaultTally& tally) const;
  // Counts typed as lost unless the editor or the section file of entry in
  // one of the folders holds it.
  void checkKept(FaultTally& tally, const QString& typed, const QString& entry, const QStringList& folders) const;
  // Whether a message was shown since the log had `since` lines.
  bool informedSince(qsizetype since) const;

  const QString root, doc, sibling, outlinePath;
  MemoryOutline outline;
  MemoryEditor editor;
  ScriptedPrompts prompts;
  CommonDialog cd{prompts};
  DocumentSession session{outline, editor, prompts, cd};

private:
  QString siblingBefore_;
};

// A section text of a fixed length that carries a number, so that the bytes
// of every generation are known and each can be told apart.
QString numberedText(const QString& prefix, qint64 generation, int length);
// The number a numberedText carries, or -1.
qint64 numberOf(const QString& text, const QString& prefix);
