// No room left while the program saves: every save that does not fit must
// fail with a message, keep the typed text in the editor and leave the old
// file as it was; once there is room again, nothing typed is missing.

#include "campaigns.h"

#include "outlinefile.h"
#include "sectionfile.h"
#include "settingsfile.h"
#include "workbench.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <csignal>

namespace {

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts damage when the file holds neither the old bytes nor the new.
void checkOldOrNew(FaultTally& tally, const QString& path, const QByteArray& before, const QByteArray& after) {
  const QByteArray now = bytesOf(path);
  if (now != before && now != after)
    tally.damage(QStringLiteral("%1: %2 holds neither its old bytes nor the new ones").arg(tally.name, path));
}

void checkNoTemporaries(FaultTally& tally, const QStringList& folders) {
  for (const QString& folder : folders) {
    QDirIterator it(folder, {QStringLiteral(".carnea-*")}, QDir::Files | QDir::Hidden);
    if (it.hasNext()) tally.damage(QStringLiteral("%1: a failed write left %2 behind").arg(tally.name, it.next()));
  }
}

// The scenario under a fault that `squeeze` sets up and `release` lifts.
FaultTally noRoomScenario(const QString& name, const QString& root, const std::function<void()>& squeeze,
                          const std::function<void()>& release) {
  FaultTally tally;
  tally.name = name;
  tally.inputs = 1;
  Workbench bench(root);
  QDir().mkpath(root + QStringLiteral("/user"));
  const QString settingsPath = root + QStringLiteral("/user/cne.ini");
  StoreSettingsFile(settingsPath, DisplaySettings{});
  QByteArray oldA;
  BuildSectionBytes(QStringLiteral("A"), numberedText(QStringLiteral("旧"), 1, 300), {}, oldA);
  bench.writeDocument("A\r\nB\r\n", {{QStringLiteral("A"), oldA}, {QStringLiteral("B"), QByteArray()}});
  if (!bench.open() || !bench.switchTo(0)) {
    tally.findings << name + QStringLiteral(": the document did not open");
    ++tally.crashes;
    return tally;
  }
  const QString typed = numberedText(QStringLiteral("新"), 2, 20000);
  bench.editor.value = typed;
  const QString sectionA = bench.doc + QStringLiteral("/A");
  const QString backup = bench.doc + QStringLiteral("/CNE_BackUp_File.BUP");
  QByteArray newA;
  BuildSectionBytes(QStringLiteral("A"), typed, oldA, newA);
  const QByteArray oldOutline = bytesOf(bench.outlinePath), oldBackup = bytesOf(backup),
                   oldSettings = bytesOf(settingsPath);
  DisplaySettings changed;
  changed.fontSize = 14;
  changed.mainWidth = 12000;

  squeeze();
  qsizetype since = bench.prompts.log.size();
  // Leaving the section saves it.
  if (!bench.switchTo(1)) {
    ++tally.faults;
    if (!bench.informedSince(since)) tally.findings << name + QStringLiteral(": a failed save said nothing");
    if (bench.session.CurrentSection != QStringLiteral("A"))
      tally.lose(name + QStringLiteral(": after a failed save the editor no longer belongs to 「A」"));
  }
  checkOldOrNew(tally, sectionA, oldA, newA);
  // Save into the same place: the outline and its backup.
  since = bench.prompts.log.size();
  bench.prompts.file(bench.outlinePath);
  bench.session.SaveDocument();
  if (bench.informedSince(since)) ++tally.faults;
  checkOldOrNew(tally, bench.outlinePath, oldOutline, "A\r\nB\r\n");
  if (!oldBackup.isEmpty() || QFileInfo::exists(backup)) checkOldOrNew(tally, backup, oldBackup, "A\r\nB\r\n");
  // The settings, as stored when the program ends.
  if (!StoreSettingsFile(settingsPath, changed).ok()) ++tally.faults;
  checkOldOrNew(tally, settingsPath, oldSettings, FormatSettings(changed));
  // Ending the program saves what the editor holds, or refuses to end.
  since = bench.prompts.log.size();
  bench.prompts.yes();
  if (!bench.session.ExitProgram()) {
    ++tally.faults;
    if (!bench.informedSince(since)) tally.findings << name + QStringLiteral(": a refused end said nothing");
  }
  bench.checkKept(tally, typed, QStringLiteral("A"), {bench.doc});
  checkOldOrNew(tally, sectionA, oldA, newA);
  checkNoTemporaries(tally, {bench.doc, root + QStringLiteral("/user")});

  // Room again: the user ends the program once more and everything is kept.
  release();
  if (bench.editor.value == typed && bench.session.CurrentSection == QStringLiteral("A")) {
    bench.prompts.yes();
    if (!bench.session.ExitProgram()) tally.findings << name + QStringLiteral(": with room again, the end was refused");
  }
  if (bytesOf(sectionA) != newA)
    tally.lose(name + QStringLiteral(": with room again, the typed text never reached its section"));
  bench.checkOutside(tally);
  return tally;
}

}  // namespace

FaultTally runFileSizeLimits(const QString& root, const QList<qint64>& limits) {
  FaultTally total;
  total.name = QStringLiteral("file size limit (disk full)");
  for (qint64 limit : limits) {
    const QString folder = root + QStringLiteral("/limit-%1").arg(limit);
    const QString name = QStringLiteral("file size limit %1 bytes").arg(limit);
    FaultTally one = runIsolated(name, [&] {
      // Past the limit a write fails with EFBIG instead of ending the process.
      std::signal(SIGXFSZ, SIG_IGN);
      return noRoomScenario(
          name, folder,
          [limit] {
            rlimit r{};
            getrlimit(RLIMIT_FSIZE, &r);
            r.rlim_cur = rlim_t(limit);
            setrlimit(RLIMIT_FSIZE, &r);
          },
          [] {
            rlimit r{};
            getrlimit(RLIMIT_FSIZE, &r);
            r.rlim_cur = r.rlim_max;
            setrlimit(RLIMIT_FSIZE, &r);
          });
    });
    total.add(one);
  }
  return total;
}

FaultTally runFullFileSystem(const QString& root, const QList<qint64>& rooms) {
  FaultTally total;
  total.name = QStringLiteral("full file system (tmpfs)");
  for (qint64 room : rooms) {
    const QString folder = root + QStringLiteral("/room-%1").arg(room);
    const QString filler = root + QStringLiteral("/filler");
    const QString name = QStringLiteral("full file system, %1 bytes free").arg(room);
    FaultTally one = runIsolated(name, [&] {
      return noRoomScenario(
          name, folder,
          [&] {
            // Fill the file system, then give back `room` bytes.
            QFile file(filler);
            if (!file.open(QIODevice::WriteOnly)) return;
            const QByteArray block(4096, 'f');
            while (file.write(block) == block.size() && file.flush()) {
            }
            file.close();
            const qint64 size = QFileInfo(filler).size();
            QFile::resize(filler, std::max<qint64>(0, size - room));
          },
          [&] { QFile::remove(filler); });
    });
    QFile::remove(filler);
    QDir(folder).removeRecursively();
    total.add(one);
  }
  return total;
}
