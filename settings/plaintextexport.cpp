#include "plaintextexport.h"

#include "commondialog.h"
#include "cp932.h"
#include "entrytext.h"
#include "fileio.h"
#include "outlinefile.h"
#include "outlinelist.h"
#include "prompts.h"
#include "sectionfile.h"
#include "sectionname.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

const QString kSaveFirst = QStringLiteral("テキスト出力する前に、現在までの編集を保存してください。");
const QString kSourceFilter = QStringLiteral("カルネアファイル(*.cne)|*.cne");
const QString kChooseSource = QStringLiteral("出力元のファイル（CNE）を指定してください。");
const QString kTargetFilter = QStringLiteral("テキストファイル(*.txt)|*.txt");
const QString kChooseTarget = QStringLiteral("新しく作られるテキストファイル（txt)のパスと名前を指定してください。");
const QString kFinished = QStringLiteral("テキスト出力がおわりました。");

// Bytes are gathered up to this size between two writes: one write per
// section would cost a system call each, while holding the whole export in
// memory would cost a page fault per page and a copy of it all.
constexpr qsizetype kWriteChunk = 1 << 20;

// Passes the export's bytes on to a device, in chunks. A device that is not
// open yet is opened at the first section that could be read, so that an
// export that stops before it neither creates nor touches a file. Only the
// sections whose bytes were wholly passed on count as written.
class Sink {
public:
  explicit Sink(QIODevice& device, QIODevice::OpenMode openMode = QIODevice::NotOpen)
      : device_(device), openMode_(openMode) {
    pending_.reserve(kWriteChunk + kWriteChunk / 8);
  }

  FileStatus put(const QByteArray& bytes) {
    if (!device_.isOpen() && !device_.open(openMode_)) return failed();
    pending_ += bytes;
    ++pendingSections_;
    return pending_.size() >= kWriteChunk ? flush() : FileStatus::success();
  }
  // Passes on what is still pending; called once, also after a stop.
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

// Reads sections as ReadSectionFile does. A section file that holds a clean
// record costs one open, one read and one close, relative to the folder
// opened once: ReadSectionFile's own checks cost three times as many system
// calls, which for the largest document is more than the export may take.
// Everything else (a refused name, a missing, damaged or unreadable file) is
// left to ReadSectionFile, so that failures are told exactly as elsewhere.
class SectionReader {
public:
  explicit SectionReader(const DocumentFolder& folder) : folder_(folder) {
#ifdef Q_OS_UNIX
    folderFd_ = folder.folder.isEmpty()
                    ? AT_FDCWD
                    : ::open(QFile::encodeName(folder.folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    buffer_.resize(2 + kMaxSectionBytes);
#endif
  }
  ~SectionReader() {
#ifdef Q_OS_UNIX
    if (folderFd_ >= 0) ::close(folderFd_);
#endif
  }
  SectionReader(const SectionReader&) = delete;
  SectionReader& operator=(const SectionReader&) = delete;

  FileStatus read(const QString& entryText, QString& text) {
    if (readClean(entryText, text)) return FileStatus::success();
    SectionRecord record;
    const FileStatus status = ReadSectionFile(entryText, record, folder_);
    text = std::move(record.text);
    return status;
  }

private:
  bool readClean(const QString& entryText, QString& text) {
#ifdef Q_OS_UNIX
    if ((folderFd_ < 0 && folderFd_ != AT_FDCWD) || !isValidSectionName(entryText, folder_.outlineFileName))
      return false;
    // A link, a pipe or a device is left to ReadSectionFile, which refuses
    // it: a link could lead out of the folder and a pipe could wait forever.
    const int fd = ::openat(folderFd_, QFile::encodeName(entryText).constData(),
                            O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return false;
    }
    char* const data = buffer_.data();
    qsizetype got = 0;
    bool failed = false;
    for (;;) {
      const ssize_t n = ::read(fd, data + got, static_cast<size_t>(buffer_.size() - got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed = n < 0;
        break;
      }
      got += n;
      // Bytes behind the record are never read.
      if (got >= 2 && got >= 2 + count(data)) break;
    }
    ::close(fd);
    if (failed || got == 1) return false;
    if (got == 0) {
      text.clear();
      return true;
    }
    const qsizetype n = count(data);
    if (got < 2 + n) return false;
    Cp932Decoded decoded = Cp932::decode(QByteArrayView(data + 2, n));
    if (decoded.damaged()) return false;
    text = std::move(decoded.text);
    return true;
#else
    Q_UNUSED(entryText);
    Q_UNUSED(text);
    return false;
#endif
  }
  static qsizetype count(const char* data) {
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    return b[0] | (b[1] << 8);
  }

  DocumentFolder folder_;
  int folderFd_ = -1;
  QByteArray buffer_;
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

// The bytes of one entry: its heading for markdown, its text, CR LF.
FileStatus encodeSection(const QString& entryText, const QString& text, const ExportOptions& options, QByteArray& out) {
  QString chunk;
  qsizetype headingLength = 0;
  if (options.markdown) {
    const EntryTextParts parts = ParseEntryText(entryText);
    chunk.reserve(parts.level + 1 + parts.name.size() + 5 + text.size() + 2);
    chunk.append(QString(parts.level + 1, u'#')).append(u' ').append(parts.name).append(u"\r\n\r\n");
    headingLength = chunk.size();
  } else {
    chunk.reserve(text.size() + 2);
  }
  chunk.append(text).append(u"\r\n");
  if (options.encoding == ExportOptions::Encoding::Utf8) {
    out = chunk.toUtf8();
    return FileStatus::success();
  }
  Cp932Encoded encoded = Cp932::encode(chunk);
  if (!encoded.ok()) {
    // Only the text can hold such a character: the section name check has
    // refused every entry text that code page 932 cannot hold.
    FileStatus status = FileStatus::fail(FileFailure::Unrepresentable, entryText);
    status.position = encoded.badIndex - headingLength;
    status.character = encoded.badCharacter;
    return status;
  }
  out = std::move(encoded.bytes);
  return FileStatus::success();
}

ExportResult runExport(const QStringList& entries, const DocumentFolder& folder, const ExportOptions& options,
                       Sink& sink) {
  ExportResult result = started(entries, folder, options);
  SectionReader reader(folder);
  QString text;
  QByteArray bytes;
  for (int i = 0; i < result.entryCount; ++i) {
    FileStatus status = reader.read(entries.at(i), text);
    if (status.ok()) status = encodeSection(entries.at(i), text, options, bytes);
    if (!status.ok()) {
      // What came before the stop is kept, as appending section by section would.
      sink.finish();
      result.sectionsWritten = sink.written;
      return stop(result, ExportResult::Stage::Section, std::move(status), i, entries);
    }
    if (FileStatus put = sink.put(bytes); !put.ok()) {
      sink.finish();
      result.sectionsWritten = sink.written;
      return stop(result, ExportResult::Stage::Target, std::move(put), i, entries);
    }
  }
  if (FileStatus done = sink.finish(); !done.ok()) {
    result.sectionsWritten = sink.written;
    return stop(result, ExportResult::Stage::Target, std::move(done), -1, entries);
  }
  result.sectionsWritten = sink.written;
  return result;
}

// Refuses a target that the export would spoil or cannot write, before any
// section is read: appending to the outline file would break the document.
FileStatus checkTarget(const QString& targetPath, const DocumentFolder& folder) {
  const QFileInfo info(targetPath);
  if (!info.exists()) return FileStatus::success();
  if (!folder.outlineFileName.isEmpty() && isSameFile(targetPath, folder.filePath(folder.outlineFileName)))
    return FileStatus::fail(FileFailure::WriteFailed, targetPath,
                            QStringLiteral("出力元の目次ファイルと同じファイルです"));
  if (!info.isFile()) return FileStatus::fail(FileFailure::NotAFile, targetPath);
  // The permission bits are asked as well, since the administrator may write
  // any file, but a file made read-only should stay untouched.
  const auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
  if (!info.isWritable() || !(info.permissions() & anyWrite))
    return FileStatus::fail(FileFailure::ReadOnly, targetPath);
  return FileStatus::success();
}

QString reason(const ExportResult& r) {
  const FileStatus& s = r.status;
  const bool section = r.stoppedAt == ExportResult::Stage::Section;
  switch (s.failure) {
  case FileFailure::Missing:
    if (section)
      return QStringLiteral("項目「%1」の本文のファイルが、目次ファイルのあるフォルダ「%2」にありません。")
          .arg(s.name, QDir::toNativeSeparators(r.sectionFolder));
    break;
  case FileFailure::InvalidName:
    if (s.name.isEmpty()) return QStringLiteral("空の行には項目名がないため、本文を読み込めません。");
    return s.detail;
  case FileFailure::Damaged:
    return QStringLiteral("%1「%2」の一部が壊れています（%3 バイト目から）。")
        .arg(section ? QStringLiteral("項目の本文のファイル") : QStringLiteral("目次ファイル"), s.name,
             QString::number(s.position + 1));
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
                        .arg(QString::number(entryIndex + 1), entryText));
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

ExportResult ReadExportOutline(const QString& outlinePath, QStringList& entries) {
  entries.clear();
  ExportResult result;
  QByteArray bytes;
  FileStatus status = readWholeFile(outlinePath, bytes);
  if (status.ok()) status = ParseOutlineBytes(bytes, entries);
  if (!status.ok()) {
    entries.clear();
    status.name = outlinePath;
    result.stoppedAt = ExportResult::Stage::Outline;
    result.status = std::move(status);
    return result;
  }
  result.entryCount = static_cast<int>(entries.size());
  return result;
}

ExportResult WriteExport(const QStringList& entries, const DocumentFolder& folder, QIODevice& out,
                         const ExportOptions& options) {
  Sink sink(out);
  return runExport(entries, folder, options, sink);
}

ExportResult ExportEntries(const QStringList& entries, const DocumentFolder& folder, const QString& targetPath,
                           const ExportOptions& options) {
  if (entries.isEmpty()) return started(entries, folder, options);
  if (FileStatus status = checkTarget(targetPath, folder); !status.ok()) {
    ExportResult result = started(entries, folder, options);
    return stop(result, ExportResult::Stage::Target, std::move(status), -1, entries);
  }
  if (options.append) {
    QFile file(targetPath);
    Sink sink(file, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    return runExport(entries, folder, options, sink);
  }
  // The export goes into a temporary file beside the target, which takes the
  // target's place only when every section was written and the bytes are on
  // the disk.
  QSaveFile file(targetPath);
  file.setDirectWriteFallback(false);
  Sink sink(file, QIODevice::WriteOnly);
  ExportResult result = runExport(entries, folder, options, sink);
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

void ExportPlainText(Prompts& prompts, CommonDialog& CommonDialog1, CommonDialog& CommonDialog2) {
  // A confirmed dialog moves the working directory, which is the document
  // folder of the document being edited: it is put back after each dialog.
  const QString documentFolder = QDir::currentPath();
  auto keepDocumentFolder = [&documentFolder] { QDir::setCurrent(documentFolder); };
  auto forgetNames = [&] {
    CommonDialog1.FileName.clear();
    CommonDialog2.FileName.clear();
  };

  forgetNames();
  prompts.inform(kSaveFirst);
  CommonDialog1.Filter = kSourceFilter;
  prompts.inform(kChooseSource);
  const bool sourceChosen = CommonDialog1.ShowOpen();
  keepDocumentFolder();
  if (!sourceChosen) {
    forgetNames();
    return;
  }
  // The source is read before the target is asked for, so that a source that
  // cannot be read is told at once.
  QStringList entries;
  const ExportResult read = ReadExportOutline(CommonDialog1.FileName, entries);
  if (!read.ok()) {
    forgetNames();
    prompts.inform(read.message());
    return;
  }

  CommonDialog2.Filter = kTargetFilter;
  prompts.inform(kChooseTarget);
  const bool targetChosen = CommonDialog2.ShowSave();
  keepDocumentFolder();
  if (!targetChosen) {
    // With no lines there is nothing to write, so the export is complete
    // whether or not a target was named.
    if (entries.isEmpty())
      prompts.inform(kFinished);
    else
      forgetNames();
    return;
  }

  const ExportResult result =
      ExportEntries(entries, DocumentFolder::ofOutlineFile(CommonDialog1.FileName), CommonDialog2.FileName, {});
  if (!result.ok()) {
    forgetNames();
    prompts.inform(result.message());
    return;
  }
  prompts.inform(kFinished);
}
