// gen_tutorial SOURCE.txt OUTPUT_FOLDER
//
// Turns the tutorial's UTF-8 source into the tutorial document: section files
// and tutorial.cne in code page 932. It runs as a build step, so every problem
// of the source fails the build with the source line, the entry and the reason,
// instead of shipping a tutorial that the program cannot open.

#include "tutorialsource.h"

#include <QString>

#include <cstdio>

namespace {

void printError(const QString& text) {
  std::fputs(text.toUtf8().constData(), stderr);
  std::fputc('\n', stderr);
}

// The reasons are message box texts; one line per problem keeps the build log
// readable and each line tied to its place.
QString oneLine(QString text) {
  return text.replace(u'\n', u' ');
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: gen_tutorial SOURCE.txt OUTPUT_FOLDER\n", stderr);
    return 2;
  }
  const QString source = QString::fromLocal8Bit(argv[1]);
  const QString folder = QString::fromLocal8Bit(argv[2]);

  QList<TutorialEntry> entries;
  QString error;
  if (!loadTutorialSource(source, entries, error)) {
    printError(QStringLiteral("%1: %2").arg(source, error));
    return 1;
  }

  const QList<TutorialProblem> problems = checkTutorialEntries(entries);
  for (const TutorialProblem& p : problems) {
    // file:line: lets editors and IDEs jump to the place.
    if (p.line > 0)
      printError(QStringLiteral("%1:%2: 「%3」: %4").arg(source).arg(p.line).arg(p.entry, oneLine(p.reason)));
    else
      printError(QStringLiteral("%1: %2").arg(source, oneLine(p.reason)));
  }
  // Nothing is written for a faulty source, so the last good tutorial stays.
  if (!problems.isEmpty()) return 1;

  if (const FileStatus written = writeTutorialFolder(entries, folder); !written.ok()) {
    printError(QStringLiteral("%1: %2").arg(folder, written.message()));
    return 1;
  }
  return 0;
}
