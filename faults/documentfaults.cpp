// Faults in the document folder itself: a folder the user may not write, a
// section the user may not read, and files changed by someone else while
// the document is open.

#include "campaigns.h"

#include "outlineedits.h"
#include "sectionfile.h"
#include "workbench.h"

#include <QDir>
#include <QFile>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Passes an empty third argument to BuildSectionBytes, so the record is built from the entry name
// and text alone, with no earlier bytes.
QByteArray recordOf(const QString& entry, const QString& text) {
  QByteArray bytes;
  BuildSectionBytes(entry, text, {}, bytes);
  return bytes;
}

// The result of chmod is ignored; if the change fails, the path keeps its old mode and the case
// runs under that mode.
void setMode(const QString& path, mode_t mode) {
  ::chmod(QFile::encodeName(path).constData(), mode);
}

// Gives up root's rights for good, so that permissions count. False when
// that was not possible.
bool becomeNobody() {
  constexpr uid_t kNobody = 65534;
  // The order matters: the supplementary groups and the group id can only be dropped while the
  // process is still root, so setuid comes last. The && stops at the first call that fails, and
  // the function then returns false.
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

}  // namespace

FaultTally runReadOnlyFolder(const QString& root) {
  const QString name = QStringLiteral("read-only folder, unreadable file");
  return runIsolated(name, [&] {
    FaultTally tally;
    tally.name = name;
    tally.inputs = 1;
    Workbench bench(root);
    bench.writeDocument("A\r\nB\r\nC\r\n", {{QStringLiteral("A"), recordOf("A", QStringLiteral("元の本文"))},
                                            {QStringLiteral("B"), recordOf("B", QStringLiteral("二つ目"))},
                                            {QStringLiteral("C"), recordOf("C", QStringLiteral("読めない"))}});
    // The modes are set first to values the owner may read, so both branches below start from the
    // same state.
    for (const char* entry : {"A", "B", "doc.cne"}) setMode(bench.doc + u'/' + QLatin1String(entry), 0644);
    setMode(bench.doc + QStringLiteral("/C"), 0600);
    // When permissions are ignored, the files keep these owner modes and the process itself drops
    // to another user. To that user, C (0600) cannot be read and the 0555 folder cannot be written
    // to. Otherwise, the modes themselves shut the current user out.
    if (ignoresPermissions()) {
      openPathForOthers(bench.doc);
      openPathForOthers(bench.sibling);
      setMode(bench.doc, 0555);
      if (!becomeNobody()) {
        tally.findings << name + QStringLiteral(": could not give up root's rights");
        ++tally.crashes;
        return tally;
      }
    } else {
      for (const char* entry : {"A", "B", "doc.cne"}) setMode(bench.doc + u'/' + QLatin1String(entry), 0444);
      setMode(bench.doc + QStringLiteral("/C"), 0);
      setMode(bench.doc, 0555);
    }
    // The digest is taken after every mode is set. Comparing it at the end shows any change the
    // program made to the folder.
    const QString before = folderDigest(bench.doc);
    if (!bench.open()) {
      tally.findings << name + QStringLiteral(": the document did not open");
      return tally;
    }
    // The unreadable section: a message, an empty editor that belongs to no section.
    qsizetype since = bench.prompts.log.size();
    // Index 2 is section C, the one that cannot be read.
    if (!bench.switchTo(2)) {
      ++tally.faults;
      if (!bench.informedSince(since)) tally.findings << name + QStringLiteral(": an unreadable section said nothing");
      if (!bench.session.CurrentSection.isEmpty())
        tally.findings << name + QStringLiteral(": the editor belongs to a section that was not read");
    }
    // The result is ignored. What matters is that the editor now belongs to A, so the typed text
    // below is A's.
    bench.switchTo(0);
    const QString typed = QStringLiteral("読み取り専用のフォルダーで書いた文章");
    bench.editor.value = typed;
    since = bench.prompts.log.size();
    // Leaving A tries to save it into the read-only folder. A failed switch is the second expected
    // fault.
    if (!bench.switchTo(1)) ++tally.faults;
    bench.prompts.file(bench.outlinePath);
    bench.session.SaveDocument();
    OutlineEdits edits(bench.outline, bench.editor, bench.prompts, bench.session);
    // Selects B and answers the confirmation ahead of time. If the outline still has three entries
    // and a message was shown, the deletion was refused, which is the third fault.
    bench.outline.select(1);
    bench.prompts.yes();
    const qsizetype beforeDelete = bench.prompts.log.size();
    edits.DeleteSelected();
    if (bench.outline.count() == 3 && bench.informedSince(beforeDelete)) ++tally.faults;
    bench.prompts.yes();
    if (!bench.session.ExitProgram()) ++tally.faults;
    // Faults are counted in exactly four places: the unreadable switch, leaving A, the refused
    // deletion and the refused end. Fewer than four means one of them did not fail. The message
    // check runs from the switch out of A onwards.
    if (tally.faults < 4 || !bench.informedSince(since))
      tally.findings << name + QStringLiteral(": a save into the read-only folder did not fail with a message");
    // The typed text for A must still be found, looking only in the document folder.
    bench.checkKept(tally, typed, QStringLiteral("A"), {bench.doc});
    if (folderDigest(bench.doc) != before) tally.damage(name + QStringLiteral(": the read-only folder changed"));
    bench.checkOutside(tally);
    // Keeps every prompt of the run, joined, so the messages the user saw can be read in the
    // notes.
    tally.notes << QStringLiteral("read-only folder: %1").arg(bench.prompts.log.join(QStringLiteral(" / ")));
    return tally;
  });
}

namespace {

// One change made to the document's files from outside while it is open: a label for the findings
// and the action on the workbench.
struct Mutation {
  const char* name;
  std::function<void(Workbench&)> apply;
};

// Both results are ignored; mkdir puts a folder at the path where the file was.
void replaceByFolder(const QString& path) {
  QFile::remove(path);
  QDir().mkdir(path);
}

// Puts a symbolic link at path that points to target. Removing the file first is needed because
// the link cannot be made over an existing file.
void replaceByLink(const QString& path, const QString& target) {
  QFile::remove(path);
  QFile::link(target, path);
}

// The old file is removed first, so the bytes go into a new file rather than over the one the
// program had open.
void replaceByBytes(const QString& path, const QByteArray& bytes) {
  QFile::remove(path);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

}  // namespace

FaultTally runReplacedUnderneath(const QString& root) {
  // Builds the path of one entry inside the workbench's document folder.
  const auto at = [](const Workbench& b, const char* name) { return b.doc + u'/' + QString::fromUtf8(name); };
  const QList<Mutation> mutations = {
      {"edited section deleted", [&](Workbench& b) { QFile::remove(at(b, "A")); }},
      {"edited section became a folder", [&](Workbench& b) { replaceByFolder(at(b, "A")); }},
      {"edited section became a link outside", [&](Workbench& b) { replaceByLink(at(b, "A"), b.sibling + "/x"); }},
      {"edited section made read-only", [&](Workbench& b) { setMode(at(b, "A"), 0444); }},
      {"edited section grew to 10 MB",
       [&](Workbench& b) {
         // 10 << 20 is 10,485,760 bytes of 'z', appended after a valid record for A.
         replaceByBytes(at(b, "A"), recordOf("A", QStringLiteral("他人")) + QByteArray(10 << 20, 'z'));
       }},
      {"next section deleted", [&](Workbench& b) { QFile::remove(at(b, "B")); }},
      {"next section became a folder", [&](Workbench& b) { replaceByFolder(at(b, "B")); }},
      {"next section became a link outside", [&](Workbench& b) { replaceByLink(at(b, "B"), b.sibling + "/x"); }},
      {"next section became a named pipe",
       [&](Workbench& b) {
         // mkfifo fails on a path that exists, so the file is removed first.
         QFile::remove(at(b, "B"));
         ::mkfifo(QFile::encodeName(at(b, "B")).constData(), 0644);
       }},
      {"next section became a link to /dev/zero", [&](Workbench& b) { replaceByLink(at(b, "B"), "/dev/zero"); }},
      {"next section damaged", [&](Workbench& b) { replaceByBytes(at(b, "B"), QByteArray::fromHex("ff00418142")); }},
      {"outline file deleted", [&](Workbench& b) { QFile::remove(b.outlinePath); }},
      {"outline file became a folder", [&](Workbench& b) { replaceByFolder(b.outlinePath); }},
      {"outline file became a link outside", [&](Workbench& b) { replaceByLink(b.outlinePath, b.sibling + "/x"); }},
      {"backup became a folder", [&](Workbench& b) { replaceByFolder(at(b, "CNE_BackUp_File.BUP")); }},
      {"lock file deleted", [&](Workbench& b) { QFile::remove(at(b, "CNE_Lock_File.LCK")); }},
      {"document folder moved", [&](Workbench& b) { QDir().rename(b.doc, b.root + "/moved"); }},
      {"document folder deleted", [&](Workbench& b) { QDir(b.doc).removeRecursively(); }},
  };
  FaultTally total;
  total.name = QStringLiteral("files changed underneath");
  int round = 0;
  for (const Mutation& m : mutations) {
    const QString name = QStringLiteral("changed underneath: ") + QLatin1String(m.name);
    // The pre-increment numbers the case folders from case-1, so each case gets a fresh folder of
    // its own.
    const QString folder = root + QStringLiteral("/case-%1").arg(++round);
    total.add(runIsolated(name, [&] {
      FaultTally tally;
      tally.name = name;
      tally.inputs = 1;
      // Every case counts as exactly one fault, whether or not the program notices it.
      tally.faults = 1;
      Workbench bench(folder);
      bench.writeDocument("A\r\nB\r\n", {{QStringLiteral("A"), recordOf("A", QStringLiteral("元の本文"))},
                                         {QStringLiteral("B"), recordOf("B", QStringLiteral("次の節"))}});
      if (!bench.open() || !bench.switchTo(0)) {
        tally.findings << name + QStringLiteral(": the document did not open");
        return tally;
      }
      const QString typed = QStringLiteral("開いている間に書いた文章\r\n二行目");
      bench.editor.value = typed;
      // The change comes after typing and before any save, so the switch below is the first write
      // that meets it.
      m.apply(bench);
      qsizetype since = bench.prompts.log.size();
      // A switch that succeeds is allowed here; only a failure without a message is a finding.
      const bool switched = bench.switchTo(1);
      if (!switched && !bench.informedSince(since))
        tally.findings << name + QStringLiteral(": the switch failed without a message");
      // The moved folder is searched too, because the case that moves the document folder renames
      // it to root/moved.
      const QStringList folders{bench.doc, bench.root + QStringLiteral("/moved")};
      // The typed text is checked twice: after the switch, and again after Save and the end of the
      // program.
      bench.checkKept(tally, typed, QStringLiteral("A"), folders);
      bench.prompts.file(bench.outlinePath);
      bench.session.SaveDocument();
      bench.prompts.yes();
      // The result is ignored; here an end that is refused is as acceptable as one that goes
      // through.
      bench.session.ExitProgram();
      bench.checkKept(tally, typed, QStringLiteral("A"), folders);
      bench.checkOutside(tally);
      // Each note is cut to 300 characters of the prompt log.
      tally.notes << name + QStringLiteral(": ") + bench.prompts.log.join(QStringLiteral(" / ")).left(300);
      return tally;
    }));
  }
  return total;
}
