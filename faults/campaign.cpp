/*
 * Runs a campaign's scenario in a forked child and brings its FaultTally back as text through a
 * pipe, so that a child dying by a signal or exiting badly counts as one crash with a finding
 * instead of ending the caller. serialise writes the five counters one per line, then each finding
 * prefixed '!' and each note prefixed '-', every line ended by a newline, and deserialise reads
 * that same layout back. formatTable sums the tallies with FaultTally::add into a total row and
 * lists the total's findings and notes beneath the table. folderDigest, openPathForOthers and
 * ignoresPermissions are helpers the campaigns use to compare folders and to run without root's
 * rights.
 */
#include "campaign.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

// Every counter is summed and the other's findings and notes are appended after this tally's own;
// the name is left as it is, so a total keeps its own.
void FaultTally::add(const FaultTally& other) {
  inputs += other.inputs;
  faults += other.faults;
  crashes += other.crashes;
  damaged += other.damaged;
  wordsLost += other.wordsLost;
  findings += other.findings;
  notes += other.notes;
}

namespace {

QByteArray serialise(const FaultTally& t) {
  QByteArray out;
  // The counters come first, one decimal per line, in the same order as deserialise's fields
  // array.
  for (qint64 v : {t.inputs, t.faults, t.crashes, t.damaged, t.wordsLost}) out += QByteArray::number(v) + '\n';
  // A newline inside a finding or note becomes a space, because a newline ends the line; the '!'
  // or '-' prefix is what tells findings from notes when read back.
  for (const QString& f : t.findings) out += "!" + QString(f).replace(u'\n', u' ').toUtf8() + '\n';
  for (const QString& n : t.notes) out += "-" + QString(n).replace(u'\n', u' ').toUtf8() + '\n';
  return out;
}

bool deserialise(const QByteArray& bytes, FaultTally& t) {
  const QList<QByteArray> lines = bytes.split('\n');
  // Five counter lines plus the empty piece after the final newline: a tally with no findings or
  // notes, "0\n0\n0\n0\n0\n", splits into six pieces. Output without a final newline was cut
  // short.
  if (lines.size() < 6 || !bytes.endsWith('\n')) return false;
  qint64* fields[] = {&t.inputs, &t.faults, &t.crashes, &t.damaged, &t.wordsLost};
  for (int i = 0; i < 5; ++i) {
    bool ok = false;
    *fields[i] = lines[i].toLongLong(&ok);
    if (!ok) return false;
  }
  // The last piece is the empty one after the final newline, which i + 1 < size skips; any line
  // not starting with '!' goes to notes, and mid(1) drops the prefix.
  for (qsizetype i = 5; i + 1 < lines.size(); ++i) {
    const QString line = QString::fromUtf8(lines[i].mid(1));
    (lines[i].startsWith('!') ? t.findings : t.notes) << line;
  }
  return true;
}

}  // namespace

FaultTally runIsolated(const QString& name, const std::function<FaultTally()>& scenario) {
  FaultTally result;
  result.name = name;
  int fds[2];
  // Without a pipe no child is started, and the run counts as one crash.
  if (pipe(fds) != 0) {
    result.crashes = 1;
    result.findings << name + QStringLiteral(": no pipe for the child");
    return result;
  }
  // Flushing stdio before fork leaves no buffered output that both processes would hold a copy of.
  std::fflush(nullptr);
  const pid_t pid = fork();
  // The child writes the whole serialised tally, retrying partial writes, and leaves through _exit
  // with 0; a failed write exits with 3, which the parent counts as a crash.
  if (pid == 0) {
    close(fds[0]);
    const QByteArray bytes = serialise(scenario());
    qsizetype done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fds[1], bytes.constData() + done, size_t(bytes.size() - done));
      if (n <= 0) _exit(3);
      done += n;
    }
    _exit(0);
  }
  close(fds[1]);
  QByteArray bytes;
  char buffer[4096];
  // Reading stops at end of file, which comes when the child's write end closes at its exit, the
  // parent having closed its own copy above; an interrupted read is retried, any other error ends
  // reading.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    bytes.append(buffer, n);
  }
  close(fds[0]);
  int status = 0;
  // A wait interrupted by a signal is retried.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  FaultTally child;
  // A failed fork, a death by signal, a nonzero exit status or output that does not parse each
  // count as one crash, and the finding says which, such as "by signal 11".
  if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !deserialise(bytes, child)) {
    result.crashes = 1;
    result.findings << QStringLiteral("%1: the run ended %2")
                           .arg(name, pid < 0 ? QStringLiteral("before it began (no fork)")
                                      : WIFSIGNALED(status)
                                          ? QStringLiteral("by signal %1").arg(WTERMSIG(status))
                                          : QStringLiteral("with status %1").arg(WEXITSTATUS(status)));
    return result;
  }
  // serialise does not carry the name, so it is set here.
  child.name = name;
  return child;
}

QString formatTable(const QList<FaultTally>& tallies) {
  FaultTally total;
  total.name = QStringLiteral("total");
  // A negative field width left-aligns the campaign name in 34 columns; the counts are
  // right-aligned.
  QString out = QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                    .arg(QStringLiteral("campaign"), -34)
                    .arg(QStringLiteral("inputs"), 9)
                    .arg(QStringLiteral("faults"), 9)
                    .arg(QStringLiteral("crashes"), 8)
                    .arg(QStringLiteral("damaged"), 8)
                    .arg(QStringLiteral("words lost"), 10);
  auto row = [](const FaultTally& t) {
    return QStringLiteral("%1 %2 %3 %4 %5 %6\n")
        .arg(t.name, -34)
        .arg(t.inputs, 9)
        .arg(t.faults, 9)
        .arg(t.crashes, 8)
        .arg(t.damaged, 8)
        .arg(t.wordsLost, 10);
  };
  for (const FaultTally& t : tallies) {
    out += row(t);
    total.add(t);
  }
  // Only the total's findings and notes are listed, and these hold every tally's, since add
  // appends them.
  out += row(total);
  for (const QString& f : total.findings) out += QStringLiteral("  ! ") + f + u'\n';
  for (const QString& n : total.notes) out += QStringLiteral("  - ") + n + u'\n';
  return out;
}

QString folderDigest(const QString& path) {
  QStringList lines;
  QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    // Paths are taken relative to path, so the same contents in two places digest alike.
    QString line = info.filePath().mid(path.size());
    // A link is described by its target and not followed, a file by the SHA-1 of its bytes, a
    // folder by a trailing slash.
    if (info.isSymLink()) {
      line += QStringLiteral(" -> ") + info.symLinkTarget();
    } else if (info.isFile()) {
      QFile file(info.filePath());
      line +=
          file.open(QIODevice::ReadOnly)
              ? u' ' + QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex())
              : QStringLiteral(" unreadable");
    } else if (info.isDir()) {
      line += u'/';
    }
    lines << line;
  }
  // Sorting makes the digest independent of the order in which the iterator meets entries.
  lines.sort();
  return lines.join(u'\n');
}

void openPathForOthers(const QString& path) {
  // Climbs from path to the root, adding read and search rights for others to each folder this
  // user owns; folders of other owners and / itself are left as they are.
  QString p = QFileInfo(path).absoluteFilePath();
  while (!p.isEmpty() && p != QStringLiteral("/")) {
    struct stat st;
    const QByteArray native = QFile::encodeName(p);
    if (::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid())
      ::chmod(native.constData(), st.st_mode | S_IXOTH | S_IROTH);
    p = QFileInfo(p).path();
  }
}

bool ignoresPermissions() {
  // Only user id 0 counts as ignoring permissions.
  return geteuid() == 0;
}
