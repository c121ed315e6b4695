// Two copies of the program on one folder. Copy A has its document open and
// text typed; copy B, on a document of its own, points New, Open, Save or
// Tutorial at A's folder and declines the lock question or cancels the
// dialog. Nothing of A's may change, B must go on writing into its own
// document, and neither may lose what it typed. The recovery copies of the
// two documents live side by side.

#include "campaigns.h"

#include "recoveryfile.h"
#include "sectionfile.h"
#include "workbench.h"

#include <QDir>
#include <QFile>

namespace {

void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

QByteArray recordOf(const QString& entry, const QString& text) {
  QByteArray bytes;
  BuildSectionBytes(entry, text, {}, bytes);
  return bytes;
}

enum class Command { New, Open, Save, Tutorial };
const char* const kCommandNames[] = {"New", "Open", "Save", "Tutorial"};

void runOne(FaultTally& tally, const QString& root, Command command, bool cancel) {
  const QString a = root + QStringLiteral("/a"), b = root + QStringLiteral("/b");
  const QString what = QStringLiteral("%1, %2").arg(QLatin1String(kCommandNames[int(command)]),
                                                    cancel ? QStringLiteral("cancelled") : QStringLiteral("declined"));
  QDir(root).removeRecursively();
  for (const QString& folder : {a, b}) {
    QDir().mkpath(folder);
    writeBytes(folder + QStringLiteral("/doc.cne"), "A\r\nB\r\n");
    writeBytes(folder + QStringLiteral("/A"), recordOf("A", QStringLiteral("元の A")));
    writeBytes(folder + QStringLiteral("/B"), recordOf("B", QStringLiteral("元の B")));
  }
  writeBytes(a + QStringLiteral("/tutorial.cne"), "A\r\nB\r\n");

  Workbench copyA(root + QStringLiteral("/benchA")), copyB(root + QStringLiteral("/benchB"));
  copyA.prompts.file(a + QStringLiteral("/doc.cne"));
  copyA.session.OpenDocument();
  copyB.prompts.file(b + QStringLiteral("/doc.cne"));
  copyB.session.OpenDocument();
  if (!copyA.switchTo(0) || !copyB.switchTo(0)) {
    tally.findings << what + QStringLiteral(": a document did not open");
    ++tally.crashes;
    return;
  }
  const QString typedA = QStringLiteral("A が書いた文章"), typedB = QStringLiteral("B が書いた文章");
  copyA.editor.value = typedA;
  copyB.editor.value = typedB;
  const QString aBefore = folderDigest(a);

  if (command == Command::New || command == Command::Open) copyB.prompts.yes();  // discard
  if (cancel && command != Command::Tutorial) {
    copyB.prompts.cancel();
  } else {
    if (command != Command::Tutorial)
      copyB.prompts.file(a + (command == Command::Open ? QStringLiteral("/doc.cne") : QStringLiteral("/other.cne")));
    copyB.prompts.no();  // the lock question
  }
  const qsizetype before = copyB.prompts.log.size();
  switch (command) {
  case Command::New:
    copyB.session.NewDocument();
    break;
  case Command::Open:
    copyB.session.OpenDocument();
    break;
  case Command::Save:
    copyB.session.SaveDocument();
    break;
  case Command::Tutorial:
    copyB.session.OpenTutorial(cancel ? root + QStringLiteral("/none") : a);
    break;
  }
  // The fault met: the lock question declined, or the dialog cancelled (the
  // tutorial folder missing).
  bool met = cancel;
  for (qsizetype i = before; i < copyB.prompts.log.size(); ++i)
    if (copyB.prompts.log[i].contains(QStringLiteral("ほかのカルネアで開かれています"))) met = true;
  if (met) ++tally.faults;

  // B goes on: it switches, then ends; A does the same.
  copyB.switchTo(1);
  copyB.prompts.yes();
  copyB.session.ExitProgram();
  if (folderDigest(a) != aBefore) tally.damage(QStringLiteral("%1: copy A's folder changed").arg(what));
  copyB.checkKept(tally, typedB, QStringLiteral("A"), {b});
  copyA.switchTo(1);
  copyA.prompts.yes();
  copyA.session.ExitProgram();
  copyA.checkKept(tally, typedA, QStringLiteral("A"), {a});
  if (copyB.prompts.unanswered() || copyA.prompts.unanswered())
    tally.findings << what + QStringLiteral(": a question came that was not expected");
}

}  // namespace

FaultTally runTwoCopiesOnOneFolder(const QString& root) {
  const QString name = QStringLiteral("two copies, lock declined");
  return runIsolated(name, [&] {
    FaultTally tally;
    tally.name = name;
    for (Command command : {Command::New, Command::Open, Command::Save, Command::Tutorial}) {
      for (bool cancel : {false, true}) {
        ++tally.inputs;
        runOne(tally, root + QStringLiteral("/run"), command, cancel);
      }
    }

    // Each document keeps its own recovery copy: one copy that is written,
    // settled or kept again never touches the other document's.
    const QString copies = root + QStringLiteral("/copies");
    QDir().mkpath(copies);
    const QString x = root + QStringLiteral("/x/x.cne"), y = root + QStringLiteral("/y/y.cne");
    const RecoveryCopy left{x, QStringLiteral("A"), QStringLiteral("X の書きかけ")};
    ++tally.inputs;
    if (RecoveryFilePath(copies, x) == RecoveryFilePath(copies, y))
      tally.damage(name + QStringLiteral(": two documents share one recovery copy"));
    WriteRecoveryFile(RecoveryFilePath(copies, x), left);
    for (int i = 0; i < 20; ++i) {
      ++tally.faults;
      WriteRecoveryFile(RecoveryFilePath(copies, y), {y, QStringLiteral("A"), QStringLiteral("Y %1").arg(i)});
      if (i % 2) RemoveRecoveryFile(RecoveryFilePath(copies, y));
    }
    const std::optional<RecoveryCopy> kept = ReadRecoveryFile(RecoveryFilePath(copies, x));
    if (!kept || kept->text != left.text || kept->documentPath != x)
      tally.lose(name + QStringLiteral(": the recovery copy of another document is gone"));
    return tally;
  });
}
