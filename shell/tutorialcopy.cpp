#include "tutorialcopy.h"

#include "documentlock.h"
#include "documentsession.h"
#include "fileio.h"
#include "sectionname.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QString kCopyName = QStringLiteral("tutorial");
const QString kStampName = QStringLiteral("tutorial.stamp");

struct TutorialFile {
  QString name;
  QByteArray bytes;
};

// Every plain file of the installed tutorial, read whole. A lock file belongs
// to a copy of the program that has the folder open and is no part of the
// document; links are left out, as the document never follows them.
FileStatus readInstalled(const QString& folder, QList<TutorialFile>& files) {
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& entry : entries) {
    if (entry.fileName() == QStringView(kLockFileName)) continue;
    TutorialFile file{entry.fileName(), {}};
    // Copied whole, since the copy must be the installed file byte for byte.
    if (const FileStatus read = readPlainFile(entry.filePath(), -1, file.bytes, Links::Refuse); !read.ok()) return read;
    files.append(std::move(file));
  }
  return FileStatus::success();
}

// Names and bytes of the installed tutorial in one line: a copy made from the
// same files has the same stamp, and any change of a name or a byte (an update
// of the program) gives another. File times would also change when an
// unchanged tutorial is merely rebuilt, and the writer's copy would be moved
// aside for nothing.
QByteArray stampOf(const QList<TutorialFile>& files) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (const TutorialFile& file : files) {
    const QByteArray name = file.name.toUtf8();
    hash.addData(name);
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(QByteArray::number(file.bytes.size()));
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(file.bytes);
  }
  return "sha256 " + hash.result().toHex() + '\n';
}

// Whether the folder holds each of the files with exactly these bytes (other
// files, such as a backup of the outline, do not matter).
bool holdsFiles(const QString& folder, const QList<TutorialFile>& files) {
  for (const TutorialFile& file : files) {
    QByteArray bytes;
    // One byte more than expected tells a longer file.
    if (!readPlainFile(QDir(folder).filePath(file.name), file.bytes.size() + 1, bytes, Links::Refuse).ok() ||
        bytes != file.bytes)
      return false;
  }
  return true;
}

// "tutorial (2026-12-13 21-50-00)" beside the copy; a number follows when two
// copies are moved aside within one second.
QString asideName(const QString& dataFolder, const QDateTime& now) {
  const QString base = QStringLiteral("%1 (%2)").arg(kCopyName, now.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")));
  auto taken = [&](const QString& name) {
    const QFileInfo info(QDir(dataFolder).filePath(name));
    return info.exists() || info.isSymLink();
  };
  QString name = base;
  for (int n = 2; taken(name); ++n) name = QStringLiteral("%1 %2").arg(base).arg(n);
  return QDir(dataFolder).filePath(name);
}

}  // namespace

TutorialFolderChoice chooseTutorialFolder(const QString& installedFolder, bool programFolderWritable,
                                          const QString& dataFolder, const QDateTime& now) {
  TutorialFolderChoice choice;
  // Missing: passed on as it is, and opening it says what to do.
  if (programFolderWritable ||
      !QFileInfo(QDir(installedFolder).filePath(QString::fromUtf16(kTutorialOutlineName))).isFile()) {
    choice.folder = installedFolder;
    return choice;
  }

  const QString copy = dataFolder.isEmpty() ? QString() : QDir(dataFolder).filePath(kCopyName);
  const QString stampPath = dataFolder.isEmpty() ? QString() : QDir(dataFolder).filePath(kStampName);
  const bool haveCopy = !copy.isEmpty() && QFileInfo(copy).isDir() &&
                        QFileInfo(QDir(copy).filePath(QString::fromUtf16(kTutorialOutlineName))).isFile();
  auto failed = [&](const QString& reason) {
    const QString where =
        QDir::toNativeSeparators(copy.isEmpty() ? QStringLiteral("（個人用のデータフォルダが見つかりません）") : copy);
    if (haveCopy) {
      choice.folder = copy;
      choice.error = QStringLiteral(
                         "新しいチュートリアルを個人用のフォルダにコピーできなかったため、"
                         "以前にコピーしたチュートリアルを開きます。\n%1\nコピー先: %2")
                         .arg(reason, where);
    } else {
      choice.folder.clear();
      choice.error =
          QStringLiteral(
              "チュートリアルを個人用のフォルダにコピーできなかったため、開けませんでした。\n%1\n"
              "コピー先: %2\n"
              "ディスクの空き容量とフォルダの書き込み権限を確かめてから、もう一度チュートリアルを選んでください。")
              .arg(reason, where);
    }
    return choice;
  };
  if (copy.isEmpty())
    return failed(QStringLiteral("個人用のデータフォルダが決まりません（ホームフォルダが設定されていません）。"));

  QList<TutorialFile> files;
  if (const FileStatus read = readInstalled(installedFolder, files); !read.ok()) return failed(read.message());
  const QByteArray stamp = stampOf(files);

  if (haveCopy) {
    QByteArray recorded;
    readPlainFile(stampPath, stamp.size() + 1, recorded, Links::Refuse);
    if (recorded == stamp) {
      choice.folder = copy;
      return choice;
    }
    // No stamp, but the copy is still exactly the installed tutorial: only
    // the stamp was lost, and nothing needs to move.
    if (recorded.isEmpty() && holdsFiles(copy, files)) {
      replaceFileAtomically(stampPath, stamp);
      choice.folder = copy;
      return choice;
    }
  }

  // The new copy is made complete in a folder of its own first, so that a
  // full disk leaves the previous copy as it was and no half copy behind.
  if (!QDir().mkpath(dataFolder))
    return failed(QStringLiteral("フォルダ「%1」を作成できません。").arg(QDir::toNativeSeparators(dataFolder)));
  QTemporaryDir fresh(QDir(dataFolder).filePath(kCopyName + QStringLiteral("-XXXXXX")));
  if (!fresh.isValid())
    return failed(QStringLiteral("作業用のフォルダを作成できません。（%1）").arg(fresh.errorString()));
  for (const TutorialFile& file : files) {
    if (const FileStatus written = replaceFileAtomically(fresh.filePath(file.name), file.bytes); !written.ok())
      return failed(written.message());
  }

  // Whatever stands under the copy's name may hold the writer's edits: it is
  // moved aside, never removed.
  QString aside;
  if (QFileInfo::exists(copy) || QFileInfo(copy).isSymLink()) {
    aside = asideName(dataFolder, now);
    if (!QDir().rename(copy, aside))
      return failed(
          QStringLiteral("以前のコピー「%1」を別の名前に移せませんでした。").arg(QDir::toNativeSeparators(copy)));
  }
  if (!QDir().rename(fresh.path(), copy)) {
    if (!aside.isEmpty()) QDir().rename(aside, copy);
    return failed(
        QStringLiteral("コピーしたチュートリアルを「%1」に置けませんでした。").arg(QDir::toNativeSeparators(copy)));
  }
  fresh.setAutoRemove(false);
  // Without the stamp the next start compares the files themselves.
  replaceFileAtomically(stampPath, stamp);

  choice.folder = copy;
  if (!aside.isEmpty()) {
    choice.movedAside = aside;
    choice.notice = QStringLiteral(
                        "チュートリアルが新しくなったため、新しいチュートリアルを開きます。\n"
                        "以前のチュートリアル（書き加えた内容もそのまま）は、次のフォルダに残してあります。\n%1")
                        .arg(QDir::toNativeSeparators(aside));
  }
  return choice;
}

bool isProgramFolderWritable(const QString& folder) {
  const QFileInfo info(folder);
  if (!info.isDir() || !info.isWritable() || isInstalledProgramFolder(info.absolutePath())) return false;
#ifdef Q_OS_UNIX
  // The permission bits alone miss a read-only mount and access control lists.
  if (::access(QFile::encodeName(folder).constData(), W_OK) != 0) return false;
#endif
  return true;
}
