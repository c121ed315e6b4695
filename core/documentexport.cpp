#include "documentexport.h"

#include "cp932.h"
#include "documentlock.h"
#include "fileio.h"
#include "japanesenumber.h"
#include "outlinelines.h"
#include "sectionfile.h"
#include "sectionname.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace {

// Bytes are gathered up to this size between two writes: one write per
// section would cost a system call each, while holding the whole export in
// memory would cost a page fault per page and a copy of it all.
constexpr qsizetype kWriteChunk = 1 << 20;

// Passes the export's bytes on to a device, in chunks. A device that is not
// open yet is opened at the first bytes put, which the export puts only
// once the first section could be read, so that an export that stops before
// it neither creates nor touches a file. Only the sections whose bytes were
// wholly passed on count as written.
class Sink {
public:
  explicit Sink(QIODevice& device, QIODevice::OpenMode openMode = QIODevice::NotOpen)
      : device_(device), openMode_(openMode) {
    pending_.reserve(kWriteChunk + kWriteChunk / 8);
  }

  // sections: how many sections the bytes end; 0 for what a writer puts
  // before or after them.
  FileStatus put(const QByteArray& bytes, int sections = 1) {
    if (!device_.isOpen() && !device_.open(openMode_)) return failed();
    pending_ += bytes;
    pendingSections_ += sections;
    return pending_.size() >= kWriteChunk ? flush() : FileStatus::success();
  }
  // Passes on what is still pending, also after a stop; after a failed write
  // nothing is.
  FileStatus finish() { return flush(); }
  int written = 0;

private:
  FileStatus failed() const {
    const auto* file = qobject_cast<const QFileDevice*>(&device_);
    return FileStatus::fail(FileFailure::WriteFailed, file ? file->fileName() : QString(), device_.errorString());
  }
  FileStatus flush() {
    if (pending_.isEmpty()) return FileStatus::success();
    const bool whole = device_.write(pending_) == pending_.size();
    // Bytes that failed are dropped, not tried again: a second try after a
    // part was written would write that part twice. The buffer itself is
    // kept: fresh memory for every chunk costs a page fault per page.
    pending_.resize(0);
    if (!whole) return failed();
    written += pendingSections_;
    pendingSections_ = 0;
    return FileStatus::success();
  }

  QIODevice& device_;
  const QIODevice::OpenMode openMode_;
  QByteArray pending_;
  int pendingSections_ = 0;
};

ExportResult started(const QStringList& entries, const DocumentFolder& folder, const ExportOptions& options) {
  ExportResult result;
  result.entryCount = static_cast<int>(entries.size());
  result.sectionFolder = folder.folder.isEmpty() ? QDir::currentPath() : folder.folder;
  result.options = options;
  return result;
}

ExportResult& stop(ExportResult& result, ExportResult::Stage stage, FileStatus status, int index,
                   const QStringList& entries) {
  result.stoppedAt = stage;
  result.status = std::move(status);
  result.entryIndex = index;
  result.entryText = index >= 0 ? entries.at(index) : QString();
  return result;
}

ExportResult runExport(const QStringList& entries, const DocumentFolder& folder, const ExportOptions& options,
                       ExportWriter& writer, Sink& sink) {
  ExportResult result = started(entries, folder, options);
  auto stopAt = [&](ExportResult::Stage stage, FileStatus status, int index) -> ExportResult& {
    // What came before the stop is kept, as appending section by section would.
    sink.finish();
    result.sectionsWritten = sink.written;
    return stop(result, stage, std::move(status), index, entries);
  };
  const QByteArray head = writer.begin();
  SectionRecord record;
  QByteArray bytes;
  for (int i = 0; i < result.entryCount; ++i) {
    FileStatus status = ReadSectionFile(entries.at(i), record, folder);
    if (status.failure == FileFailure::Damaged) {
      // The text holds every byte that is there: a damaged byte is the
      // writer's own and never a reason to leave the rest of the text out.
      result.damagedSections.append({i, entries.at(i), status.position});
      status = FileStatus::success();
    }
    if (status.ok()) status = writer.section(entries.at(i), record.text, bytes);
    if (!status.ok()) return stopAt(ExportResult::Stage::Section, std::move(status), i);
    if (i == 0 && !head.isEmpty()) {
      if (FileStatus put = sink.put(head, 0); !put.ok()) return stopAt(ExportResult::Stage::Target, std::move(put), i);
    }
    if (FileStatus put = sink.put(bytes); !put.ok()) return stopAt(ExportResult::Stage::Target, std::move(put), i);
  }
  FileStatus done = FileStatus::success();
  if (const QByteArray tail = result.entryCount > 0 ? writer.end() : QByteArray(); !tail.isEmpty())
    done = sink.put(tail, 0);
  if (done.ok()) done = sink.finish();
  if (!done.ok()) return stopAt(ExportResult::Stage::Target, std::move(done), -1);
  result.sectionsWritten = sink.written;
  return result;
}

// What the file name would be in the document, if anything: the outline
// file, its backup, its lock file or the section file of an entry. Names are
// compared without regard to letter case, as Windows compares them: the
// folder may be opened there too.
QString documentFileNamed(const QString& fileName, const QStringList& entries, const DocumentFolder& folder) {
  if (fileName.compare(folder.outlineFileName, Qt::CaseInsensitive) == 0) return QStringLiteral("出力元の目次ファイル");
  if (fileName.compare(QString::fromUtf16(kBackupFileName), Qt::CaseInsensitive) == 0)
    return QStringLiteral("出力元の目次のバックアップファイル");
  if (fileName.compare(QString::fromUtf16(kLockFileName), Qt::CaseInsensitive) == 0)
    return QStringLiteral("出力元の文書のロックファイル");
  for (const QString& entry : entries)
    if (!entry.isEmpty() && fileName.compare(entry, Qt::CaseInsensitive) == 0)
      return QStringLiteral("項目「%1」の本文のファイル").arg(QuotedEntryText(entry));
  return {};
}

// Which file of the document the target is, by its name in the document
// folder (also for a target that does not exist yet, and for where a link
// leads) or as the same file under another name (a hard link, a folder
// mounted twice); empty when it is none. The export would write into the
// document it reads.
QString documentFileAt(const QString& targetPath, const QStringList& entries, const DocumentFolder& folder) {
  const QString documentFolder =
      QFileInfo(folder.folder.isEmpty() ? QDir::currentPath() : folder.folder).canonicalFilePath();
  if (documentFolder.isEmpty()) return {};
  const QFileInfo target(targetPath);
  QStringList names = {target.absoluteFilePath()};
  if (target.exists())
    names << target.canonicalFilePath();
  else if (target.isSymLink())
    names << target.symLinkTarget();
  for (const QString& name : names) {
    const QFileInfo info(name);
    if (QFileInfo(info.absolutePath()).canonicalFilePath() != documentFolder) continue;
    if (QString what = documentFileNamed(info.fileName(), entries, folder); !what.isEmpty()) return what;
  }
  const FileIdentity identity(targetPath);
  if (!identity.exists()) return {};
  const DocumentFolder inFolder{documentFolder, folder.outlineFileName};
  QStringList named = {folder.outlineFileName};
  for (const std::u16string_view reserved : kReservedFileNames) named << QStringView(reserved).toString();
  QSet<QString> seen;
  for (const QString& entry : entries)
    if (!seen.contains(entry) && isValidSectionName(entry, folder.outlineFileName)) {
      seen.insert(entry);
      named << entry;
    }
  for (const QString& name : named)
    if (!name.isEmpty() && FileIdentity(inFolder.filePath(name)) == identity)
      return documentFileNamed(name, entries, folder);
  return {};
}

QString outlineReason(const ExportResult& r) {
  const FileStatus& s = r.status;
  switch (s.failure) {
  case FileFailure::TooLong:
    if (r.entryIndex < 0)
      return QStringLiteral(
                 "目次ファイル「%1」が大きすぎます。テキスト出力で読み込める目次ファイルは %2 バイト（64 "
                 "MiB）までです。")
          .arg(s.name, JapaneseNumber(OutlineLines::kMaxFileBytes));
    return QStringLiteral("目次ファイル「%1」の %2 行目が長すぎます（%3 バイト）。目次の 1 行は %4 バイトまでです。")
        .arg(s.name, JapaneseNumber(r.entryIndex + 1), JapaneseNumber(s.amount),
             JapaneseNumber(OutlineLines::kMaxLineBytes));
  case FileFailure::Damaged:
    return QStringLiteral(
               "目次ファイル「%1」の %2 行目に、シフトJIS（コードページ 932）として読めないバイトがあります"
               "（ファイルの %3 バイト目）。壊れた項目名は本文のファイルを指せません。")
        .arg(s.name, JapaneseNumber(r.entryIndex + 1), JapaneseNumber(s.position + 1));
  default:
    return s.message();
  }
}

QString reason(const ExportResult& r) {
  if (r.stoppedAt == ExportResult::Stage::Outline) return outlineReason(r);
  FileStatus s = r.status;
  const bool section = r.stoppedAt == ExportResult::Stage::Section;
  if (section) s.name = QuotedEntryText(s.name);
  switch (s.failure) {
  case FileFailure::Missing:
    if (section)
      return QStringLiteral("項目「%1」の本文のファイルが、目次ファイルのあるフォルダ「%2」にありません。")
          .arg(s.name, QDir::toNativeSeparators(r.sectionFolder));
    break;
  case FileFailure::InvalidName:
    if (section && s.name.isEmpty()) return QStringLiteral("空の行には項目名がないため、本文を読み込めません。");
    return s.detail;
  case FileFailure::Unrepresentable:
    return QStringLiteral("%1 は%2で書き出せない文字です（項目「%3」の本文の %4 文字目）。")
        .arg(Cp932::describeCharacter(s.character),
             r.options.encoding == ExportOptions::Encoding::Cp932 ? QStringLiteral("シフトJIS（コードページ 932）")
                                                                  : QStringLiteral("UTF-8"),
             s.name, QString::number(s.position + 1));
  default:
    break;
  }
  return s.message();
}

}  // namespace

// Writing into its own document would break it: refused before any section
// is read.
FileStatus CheckExportTarget(const QString& targetPath, const QStringList& entries, const DocumentFolder& folder) {
  if (const QString what = documentFileAt(targetPath, entries, folder); !what.isEmpty())
    return FileStatus::fail(FileFailure::InvalidName, targetPath,
                            QStringLiteral("出力先「%1」は%2です。文書の外のファイルを指定してください。")
                                .arg(QDir::toNativeSeparators(targetPath), what));
  return checkWritable(targetPath);
}

QString ExportResult::message() const {
  QStringList lines;
  switch (stoppedAt) {
  case Stage::None:
    return {};
  case Stage::Outline:
    lines << QStringLiteral("出力元の目次ファイルを読み込めないため、テキスト出力を中止しました。");
    break;
  case Stage::Section:
    lines << (entryText.isEmpty()
                  ? QStringLiteral("テキスト出力を目次の %1 行目（空の行）で中止しました。").arg(entryIndex + 1)
                  : QStringLiteral("テキスト出力を目次の %1 行目の項目「%2」で中止しました。")
                        .arg(QString::number(entryIndex + 1), QuotedEntryText(entryText)));
    break;
  case Stage::Target:
    lines << QStringLiteral("出力先のファイルに書き込めないため、テキスト出力を中止しました。");
    break;
  }
  lines << reason(*this);
  if (stoppedAt != Stage::Outline) {
    lines << (sectionsWritten > 0
                  ? QStringLiteral("それまでの %1 項目は出力先に書き出してあります。").arg(sectionsWritten)
                  : QStringLiteral("出力先には何も書き出していません。"));
  }
  return lines.join(u'\n');
}

QStringList ExportResult::damageWarnings() const {
  const QString written =
      options.encoding == ExportOptions::Encoding::Cp932
          ? QStringLiteral("読み取れたバイトをそのまま書き出しました。")
          : QStringLiteral("読み取れたところを書き出し、シフトJIS として読めないバイトは「\uFFFD」にしました。");
  QStringList lines;
  for (const DamagedSection& d : damagedSections)
    lines << QStringLiteral("目次の %1 行目の項目「%2」の本文のファイルは一部が壊れています（%3 バイト目から）。%4")
                 .arg(QString::number(d.entryIndex + 1), QuotedEntryText(d.entryText), JapaneseNumber(d.position + 1),
                      written);
  return lines;
}

QString QuotedEntryText(const QString& entryText) {
  if (entryText.size() <= kQuotedEntryCharacters) return entryText;
  qsizetype cut = kQuotedEntryCharacters;
  if (entryText.at(cut - 1).isHighSurrogate()) --cut;  // a character is never cut in two
  return entryText.left(cut) + u'…';
}

ExportResult ReadExportOutline(const QString& outlinePath, QStringList& entries) {
  OutlineLines read = ReadAllOutlineLines(outlinePath);
  entries = std::move(read.entries);
  ExportResult result;
  if (!read.ok()) {
    result.stoppedAt = ExportResult::Stage::Outline;
    result.status = std::move(read.status);
    result.entryIndex = read.failedLine;
    return result;
  }
  result.entryCount = static_cast<int>(entries.size());
  return result;
}

ExportResult WriteExport(const QStringList& entries, const DocumentFolder& folder, QIODevice& out,
                         const ExportOptions& options) {
  return WriteExport(entries, folder, out, options, *MakeExportWriter(options));
}

ExportResult WriteExport(const QStringList& entries, const DocumentFolder& folder, QIODevice& out,
                         const ExportOptions& options, ExportWriter& writer) {
  Sink sink(out);
  return runExport(entries, folder, options, writer, sink);
}

ExportResult ExportEntries(const QStringList& entries, const DocumentFolder& folder, const QString& targetPath,
                           const ExportOptions& options) {
  if (entries.isEmpty()) return started(entries, folder, options);
  if (FileStatus status = CheckExportTarget(targetPath, entries, folder); !status.ok()) {
    ExportResult result = started(entries, folder, options);
    return stop(result, ExportResult::Stage::Target, std::move(status), -1, entries);
  }
  if (options.append) {
    QFile file(targetPath);
    Sink sink(file, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    return runExport(entries, folder, options, *MakeExportWriter(options), sink);
  }
  // The export goes into a temporary file beside the target, which takes the
  // target's place only when every section was written and the bytes are on
  // the disk.
  QSaveFile file(targetPath);
  file.setDirectWriteFallback(false);
  Sink sink(file, QIODevice::WriteOnly);
  ExportResult result = runExport(entries, folder, options, *MakeExportWriter(options), sink);
  if (result.ok() && !file.commit()) {
    stop(result, ExportResult::Stage::Target,
         FileStatus::fail(FileFailure::WriteFailed, targetPath, file.errorString()), -1, entries);
  }
  if (!result.ok()) {
    file.cancelWriting();
    result.sectionsWritten = 0;
  }
  return result;
}

ExportResult ExportSections(const QString& outlinePath, const QString& targetPath, const ExportOptions& options) {
  QStringList entries;
  ExportResult read = ReadExportOutline(outlinePath, entries);
  if (!read.ok()) return read;
  return ExportEntries(entries, DocumentFolder::ofOutlineFile(outlinePath), targetPath, options);
}
