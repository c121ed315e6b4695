#include "recoverykeeper.h"

#include "documentsession.h"
#include "editorbox.h"
#include "outlinelist.h"
#include "prompts.h"
#include "recoveryfile.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTextDocument>
#include <QTimer>

RecoveryKeeper::RecoveryKeeper(EditorBox& editor, DocumentSession& session, OutlineList& outline, Prompts& prompts,
                               QObject* parent)
    : QObject(parent),
      folder(RecoveryFolder()),
      editor_(editor),
      session_(session),
      outline_(outline),
      prompts_(prompts),
      timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  timer_->setInterval(3000);
  connect(timer_, &QTimer::timeout, this, &RecoveryKeeper::keep);
  connect(&editor_, &QPlainTextEdit::textChanged, this, [this] {
    if (editor_.document()->isModified()) timer_->start();
  });
  // The copy lives exactly as long as the editor holds text that is not on
  // disk: whatever put the text there (a switch, a save by any command, a
  // replacement, the writer's undo back to the loaded text) settles it.
  // The editor's own signal, which follows whichever section's document it
  // shows.
  connect(&editor_, &QPlainTextEdit::modificationChanged, this, [this](bool modified) {
    if (!modified) settle();
  });
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) keep();
  });
}

QString RecoveryKeeper::copyPath() const {
  const QString document = session_.CD.FileName;
  return document.isEmpty() ? QString() : RecoveryFilePath(folder, document);
}

bool RecoveryKeeper::holdsDocument() const {
  return !session_.CD.FileName.isEmpty() && session_.lock().held();
}

void RecoveryKeeper::keep() {
  timer_->stop();
  if (stopped_ || !editor_.document()->isModified() || editor_.isEmpty() || !holdsDocument()) return;
  if (WriteRecoveryFile(copyPath(), {session_.CD.FileName, session_.CurrentSection, editor_.text()}).ok())
    ownCopy_ = copyPath();
}

void RecoveryKeeper::settle() {
  if (editor_.document()->isModified()) return;
  timer_->stop();
  if (holdsDocument()) {
    RemoveRecoveryFile(copyPath());
    if (ownCopy_ == copyPath()) ownCopy_.clear();
  }
}

void RecoveryKeeper::offer() {
  // Over text typed since the last save, a copy would only be in the way.
  if (!holdsDocument() || editor_.document()->isModified()) return;
  const QString path = copyPath();
  const std::optional<RecoveryCopy> copy = ReadRecoveryFile(path);
  if (!copy || copy->text.isEmpty()) return;
  if (QFileInfo(copy->documentPath) != QFileInfo(session_.CD.FileName)) return;
  const int index = copy->section.isEmpty() ? -1 : outline_.indexOf(copy->section);
  if (!copy->section.isEmpty() && index < 0) return;
  const QString where = copy->section.isEmpty() ? QStringLiteral("どの項目にも保存されていない文章")
                                                : QStringLiteral("「%1」の文章").arg(copy->section);
  if (!prompts_.ask(QStringLiteral("前回カルネアが正しく終了しなかったため、%1が保存されずに残っています。\n"
                                   "編集欄に戻しますか？")
                        .arg(where),
                    Prompts::Preferred::Yes)) {
    RemoveRecoveryFile(path);
    return;
  }
  outline_.select(index);
  session_.CurrentSection = copy->section;
  editor_.setText(copy->text);
  // Still unsaved: it reaches its section at the next switch or at exit.
  // Loading it settled the copy for a moment (the editor was unmodified);
  // written again at once, it survives a second crash before any typing.
  editor_.document()->setModified(true);
  keep();
}

void RecoveryKeeper::documentCommandDone(const QString& previousPath, bool previousHeld) {
  if (session_.CD.FileName == previousPath) {
    settle();
    return;
  }
  if (previousHeld && !previousPath.isEmpty()) RemoveRecoveryFile(RecoveryFilePath(folder, previousPath));
  // The old document's copy is gone, or another copy of the program that
  // holds that document now keeps it: it is no longer this keeper's.
  ownCopy_.clear();
  if (editor_.document()->isModified())
    keep();
  else
    offer();
}

void RecoveryKeeper::stop() {
  stopped_ = true;
  timer_->stop();
  // A clean exit leaves no copy behind: the text is on disk or the writer
  // gave it up. The exit has let the document's lock go by now, so the copy
  // this keeper wrote is removed by its name.
  if (holdsDocument()) RemoveRecoveryFile(copyPath());
  if (!ownCopy_.isEmpty()) RemoveRecoveryFile(ownCopy_);
  ownCopy_.clear();
}
