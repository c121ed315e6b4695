// The process killed at random moments while it saves: sections through a
// switch, the outline and its backup through Save, the settings and the
// recovery copy. Afterwards every file must hold the bytes of a generation
// that was completely written, and never one older than the last write the
// process finished.

#include "campaigns.h"

#include "outlinefile.h"
#include "recoveryfile.h"
#include "sectionfile.h"
#include "settingsfile.h"
#include "workbench.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <csignal>
#include <cstdio>
#include <random>

namespace {

// Each index is also the byte the writer sends down the pipe for a finished write; kFileCount
// bounds the bytes that count as valid.
enum FileIndex { SectionA, SectionB, Outline, Backup, Settings, Recovery, kFileCount };
const char* const kFileNames[kFileCount] = {"section A", "section B", "outline", "backup", "settings", "recovery copy"};
constexpr int kSectionLength = 20000;  // about 40,000 bytes in code page 932
// Every generation adds this many headings after A and B, each carrying the generation number, so
// a mixed outline is detected.
constexpr int kHeadings = 300;

// For g = 7 the third entry is "見出し7-0". generationOf takes the characters from position 3 up to
// the '-', giving "7".
QStringList entriesFor(qint64 g) {
  QStringList entries{QStringLiteral("A"), QStringLiteral("B")};
  for (int i = 0; i < kHeadings; ++i) entries << QStringLiteral("見出し%1-%2").arg(g).arg(i);
  return entries;
}

// mainLeft carries g itself and is read back as the generation. The other fields vary with g: for
// g = 1000, mokujiTop is 3 and fontSize is 19.
DisplaySettings settingsFor(qint64 g) {
  DisplaySettings s;
  s.mainLeft = float(g);
  s.mokujiTop = float(g % 997);
  s.fontSize = 9 + float(g % 30);
  // Sizes a reader accepts, so that every line of a generation is read back.
  s.mokujiWidth = s.mainWidth = 3000;
  s.mokujiHeight = s.mainHeight = 4500;
  return s;
}

struct Paths {
  QString doc, outline, backup, settings, recovery;
  explicit Paths(const QString& root)
      : doc(root + QStringLiteral("/doc")),
        outline(doc + QStringLiteral("/doc.cne")),
        backup(doc + QStringLiteral("/CNE_BackUp_File.BUP")),
        settings(root + QStringLiteral("/user/cne.ini")),
        recovery(root + QStringLiteral("/user/recovery.json")) {}
};

// Writes generations from `first` on, as the program does, reporting each
// finished write by its file index on fd (never returns when endless).
void writeGenerations(const Paths& paths, qint64 first, qint64 last, int fd) {
  MemoryOutline outline;
  MemoryEditor editor;
  ScriptedPrompts prompts;
  CommonDialog cd{prompts};
  DocumentSession session{outline, editor, prompts, cd};
  // The session works in the document folder. The setup call in runKillWhileSaving restores the
  // previous current folder afterwards.
  QDir::setCurrent(paths.doc);
  cd.FileName = paths.outline;
  // With fd < 0 (the setup run) nothing is reported. A failed pipe write ends the child with
  // status 6.
  auto ack = [fd](FileIndex i) {
    if (fd < 0) return;
    const char byte = char(i);
    if (::write(fd, &byte, 1) != 1) _exit(6);
  };
  // In the child, this prints the prompt log and exits with status 5. The parent then sees an end
  // not caused by SIGKILL and counts a crash. With fd < 0 it does nothing, so the setup run
  // continues.
  auto fail = [fd, &prompts]() {
    if (fd < 0) return;
    std::fprintf(stderr, "writer: %s\n", qPrintable(prompts.log.join(u' ')));
    _exit(5);
  };
  // A negative last makes the loop endless; the only way out is the kill or an exit inside ack or
  // fail.
  for (qint64 g = first; last < 0 || g <= last; ++g) {
    prompts.log.clear();
    outline.removeAll();
    outline.appendAll(entriesFor(g));
    // With A current and index 1 selected, SwitchSection saves the editor into A. Selecting 0
    // afterwards saves the B text. The order in each generation is A, B, outline with backup,
    // settings, recovery.
    session.CurrentSection = QStringLiteral("A");
    editor.value = numberedText(QStringLiteral("A"), g, kSectionLength);
    outline.select(1);
    if (!session.SwitchSection()) fail();
    ack(SectionA);
    editor.value = numberedText(QStringLiteral("B"), g, kSectionLength);
    outline.select(0);
    if (!session.SwitchSection()) fail();
    ack(SectionB);
    prompts.file(paths.outline);
    session.SaveDocument();
    // A save counts as failed if any prompt logged "inform" or a prompt was left unanswered.
    if (!prompts.log.filter(QStringLiteral("inform")).isEmpty() || prompts.unanswered()) fail();
    ack(Outline);
    // The outline and backup are both written by the one SaveDocument call, so both are
    // acknowledged after it.
    ack(Backup);
    if (!StoreSettingsFile(paths.settings, settingsFor(g)).ok()) fail();
    ack(Settings);
    RecoveryCopy copy{paths.outline, QStringLiteral("A"), numberedText(QStringLiteral("R"), g, 2000)};
    if (!WriteRecoveryFile(paths.recovery, copy).ok()) fail();
    ack(Recovery);
  }
}

// The generation a file holds, or -1 when its bytes belong to none.
qint64 generationOf(const Paths& paths, FileIndex file) {
  switch (file) {
  case SectionA:
  case SectionB: {
    const QString entry = file == SectionA ? QStringLiteral("A") : QStringLiteral("B");
    SectionRecord record;
    if (!ReadSectionFile(entry, record, DocumentFolder{paths.doc, QString()}).ok()) return -1;
    // The number alone is not enough: the whole text must equal the text regenerated for g, so a
    // mixed or half-written section gives -1.
    const qint64 g = numberOf(record.text, entry);
    return g >= 0 && record.text == numberedText(entry, g, kSectionLength) ? g : -1;
  }
  case Outline:
  case Backup: {
    MemoryOutline outline;
    // Fewer than three entries means there is no heading to parse a number from.
    if (!ReadOutlineFile(file == Outline ? paths.outline : paths.backup, outline).ok() || outline.count() < 3)
      return -1;
    const QString third = outline.textAt(2);
    bool ok = false;
    const qint64 g = third.mid(3, third.indexOf(u'-') - 3).toLongLong(&ok);
    return ok && outline.texts() == entriesFor(g) ? g : -1;
  }
  case Settings: {
    DisplaySettings s;
    int lines = 0;
    // A file with any other number of lines, such as a cut-off one, is rejected before its values
    // are compared.
    if (!ReadSettingsFile(paths.settings, s, lines).ok() || lines != kSettingsLineCount) return -1;
    const qint64 g = qint64(s.mainLeft);
    return s == settingsFor(g) ? g : -1;
  }
  case Recovery: {
    const std::optional<RecoveryCopy> copy = ReadRecoveryFile(paths.recovery);
    // The copy must name this outline and section A, or it is taken as belonging to no generation.
    if (!copy || copy->documentPath != paths.outline || copy->section != QStringLiteral("A")) return -1;
    const qint64 g = numberOf(copy->text, QStringLiteral("R"));
    return g >= 0 && copy->text == numberedText(QStringLiteral("R"), g, 2000) ? g : -1;
  }
  // kFileCount is not a file, so it falls through to -1.
  case kFileCount:
    break;
  }
  return -1;
}

// Temporary files a killed write left behind; removed so that the next
// round starts clean.
int sweepTemporaries(const QStringList& folders) {
  int found = 0;
  for (const QString& folder : folders) {
    QDirIterator it(folder, {QStringLiteral(".carnea-*")}, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
      QFile::remove(it.next());
      ++found;
    }
  }
  return found;
}

}  // namespace

FaultTally runKillWhileSaving(const QString& root, int kills, quint32 seed) {
  FaultTally tally;
  tally.name = QStringLiteral("killed while saving");
  Workbench bench(root);  // the folders and the sibling to watch
  const Paths paths(root);
  QDir().mkpath(root + QStringLiteral("/user"));
  // Empty sections and an empty outline are written first. Generation 0 is then written
  // in-process, so every file starts at 0, which matches the zeroed floor.
  bench.writeDocument({}, {{QStringLiteral("A"), {}}, {QStringLiteral("B"), {}}});
  const QString previous = QDir::currentPath();
  writeGenerations(paths, 0, 0, -1);
  QDir::setCurrent(previous);

  std::array<qint64, kFileCount> floor{};  // what each file held after the last round
  // The first generation the next child writes; it never repeats a generation seen before.
  qint64 next = 1;
  std::mt19937 random(seed);
  int temporaries = 0;
  for (int round = 0; round < kills; ++round) {
    int fds[2];
    if (pipe(fds) != 0) break;
    // Flushes the stdio buffers before fork, so that output buffered in the parent is not written
    // a second time by the child.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      // With last = -1 this never returns. _exit skips the parent's exit handlers. An exit with
      // status 0 would be reported as a writer that stopped by itself.
      writeGenerations(paths, next, -1, fds[1]);
      _exit(0);
    }
    close(fds[1]);
    ::usleep(random() % 12000);
    ::kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::array<qint64, kFileCount> acks{};
    char bytes[256];
    // The child is dead and the parent closed its write end, so read returns 0 once the pipe is
    // empty. Each byte adds one finished write for its file.
    for (ssize_t n; (n = read(fds[0], bytes, sizeof bytes)) > 0;)
      for (ssize_t i = 0; i < n; ++i)
        if (bytes[i] >= 0 && bytes[i] < kFileCount) ++acks[size_t(bytes[i])];
    close(fds[0]);
    ++tally.faults;
    ++tally.inputs;
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
      ++tally.crashes;
      tally.findings << QStringLiteral("killed while saving, round %1: the writer stopped by itself (status %2)")
                            .arg(round)
                            .arg(status);
    }
    qint64 highest = 0;
    for (int f = 0; f < kFileCount; ++f) {
      // Example: next = 5 and two acks for a file give finished 6 and in flight 7. With no acks,
      // finished is last round's floor and in flight is 5. A file holding less than finished has
      // lost data; any value other than these two was never written.
      const qint64 finished = acks[f] > 0 ? next + acks[f] - 1 : floor[f];
      const qint64 inFlight = acks[f] > 0 ? finished + 1 : next;
      const qint64 g = generationOf(paths, FileIndex(f));
      if (g < 0) {
        tally.damage(QStringLiteral("killed while saving, round %1: the %2 holds bytes of no generation")
                         .arg(round)
                         .arg(QString::fromLatin1(kFileNames[f])));
      } else if (g < finished) {
        tally.lose(QStringLiteral("killed while saving, round %1: the %2 went back from generation %3 to %4")
                       .arg(round)
                       .arg(QString::fromLatin1(kFileNames[f]))
                       .arg(finished)
                       .arg(g));
      } else if (g != finished && g != inFlight) {
        tally.damage(QStringLiteral("killed while saving, round %1: the %2 holds generation %3, never written")
                         .arg(round)
                         .arg(QString::fromLatin1(kFileNames[f]))
                         .arg(g));
      }
      // The floor becomes whatever the file now holds, which may be the generation that was in
      // flight.
      if (g >= 0) floor[f] = g;
      // -1 never raises highest. Starting next above every held or finished generation keeps the
      // new child's numbers distinct from all of them.
      highest = std::max({highest, g, finished});
    }
    next = highest + 1;
    // Leftover temporary files are counted and removed after every round, so each round starts
    // from a folder with none.
    temporaries += sweepTemporaries({paths.doc, root + QStringLiteral("/user")});
  }
  bench.checkOutside(tally);
  tally.notes << QStringLiteral(
                     "%1 kills, %2 of them in the middle of a write (a temporary file was left behind, "
                     "and removed)")
                     .arg(tally.faults)
                     .arg(temporaries);
  return tally;
}
