// carnea_faults: the long fault campaigns, with a closing table.
//
//   carnea_faults [--kills N] [--full-fs DIR] [--root DIR]
//
// --full-fs names an empty, small file system of its own (a tmpfs) for the
// full-disk campaign; without it that campaign is left out. Exit status 0
// when no campaign crashed, damaged a file or lost a text.

#include "campaigns.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("carnea-faults"));
  int kills = 10000;
  QString fullFs, rootFolder;
  const QStringList args = QCoreApplication::arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QStringLiteral("--kills") && i + 1 < args.size())
      kills = args[++i].toInt();
    else if (args[i] == QStringLiteral("--full-fs") && i + 1 < args.size())
      fullFs = args[++i];
    else if (args[i] == QStringLiteral("--root") && i + 1 < args.size())
      rootFolder = args[++i];
    else {
      std::fprintf(stderr, "usage: carnea_faults [--kills N] [--full-fs DIR] [--root DIR]\n");
      return 2;
    }
  }
  QTemporaryDir temp(rootFolder.isEmpty() ? QDir::tempPath() + QStringLiteral("/carnea-faults-XXXXXX")
                                          : rootFolder + QStringLiteral("/carnea-faults-XXXXXX"));
  if (!temp.isValid()) {
    std::fprintf(stderr, "no temporary folder\n");
    return 2;
  }
  // Per-user files of the campaigns stay in the temporary folder.
  qputenv("XDG_DATA_HOME", QFile::encodeName(temp.filePath(QStringLiteral("xdg-data"))));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(temp.filePath(QStringLiteral("xdg-config"))));

  QList<FaultTally> tallies;
  auto run = [&](FaultTally t) {
    std::printf("%-34s done: %lld inputs, %lld faults\n", qPrintable(t.name), t.inputs, t.faults);
    std::fflush(stdout);
    tallies << t;
  };
  run(runCraftedOutlines(temp.filePath(QStringLiteral("outlines"))));
  run(runCraftedSections(temp.filePath(QStringLiteral("sections"))));
  run(runCraftedSettings(temp.filePath(QStringLiteral("settings"))));
  run(runReadOnlyFolder(temp.filePath(QStringLiteral("read-only"))));
  run(runReplacedUnderneath(temp.filePath(QStringLiteral("underneath"))));
  run(runTwoCopiesOnOneFolder(temp.filePath(QStringLiteral("copies"))));
  QList<qint64> limits;
  for (qint64 l : {0, 1, 2, 3, 100, 512, 4095, 4096, 4097, 8192, 20000, 39999, 40000, 40002, 40003, 65536, 100000})
    limits << l;
  run(runFileSizeLimits(temp.filePath(QStringLiteral("limits")), limits));
  if (!fullFs.isEmpty()) run(runFullFileSystem(fullFs, {0, 1, 4096, 8192, 16384, 32768, 40960, 49152, 65536}));
  run(runKillWhileSaving(temp.filePath(QStringLiteral("kills")), kills, 20261213));

  std::printf("\n%s", qPrintable(formatTable(tallies)));
  bool clean = true;
  for (const FaultTally& t : tallies) clean = clean && t.clean();
  return clean ? 0 : 1;
}
