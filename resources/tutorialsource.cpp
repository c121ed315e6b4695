#include "tutorialsource.h"

#include "documentfolder.h"
#include "fileio.h"
#include "outlinefile.h"
#include "outlinelist.h"
#include "sectionfile.h"
#include "sectionname.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

namespace {

// The source may have been saved on any system, so every usual line end
// counts; a stray CR must not reach a section as a lone 0x0D.
QList<QStringView> splitLines(QStringView text) {
  QList<QStringView> lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c != u'\n' && c != u'\r') continue;
    lines.append(text.mid(start, i - start));
    if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.append(text.mid(start));
  return lines;
}

const QString kEntryStart = QStringLiteral("@@ ");
const QString kLineBreak = QStringLiteral("\r\n");

}  // namespace

QList<TutorialEntry> parseTutorialSource(QStringView source) {
  QList<TutorialEntry> entries;
  QList<QStringView> body;
  int bodyStart = 0;
  auto finishEntry = [&] {
    if (entries.isEmpty()) {  // the comment lines before the first entry
      body.clear();
      return;
    }
    qsizetype first = 0;
    qsizetype end = body.size();
    while (first < end && body.at(first).isEmpty()) ++first;
    while (end > first && body.at(end - 1).isEmpty()) --end;
    QString joined;
    for (qsizetype i = first; i < end; ++i) {
      if (i > first) joined += kLineBreak;
      joined += body.at(i);
    }
    entries.last().body = joined;
    entries.last().bodyLine = bodyStart + static_cast<int>(first);
    body.clear();
  };

  const QList<QStringView> lines = splitLines(source);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QStringView line = lines.at(i);
    const int number = static_cast<int>(i) + 1;
    if (line.startsWith(kEntryStart)) {
      finishEntry();
      entries.append({line.mid(kEntryStart.size()).toString(), QString(), number, number + 1});
      bodyStart = number + 1;
    } else {
      body.append(line);
    }
  }
  finishEntry();
  return entries;
}

bool loadTutorialSource(const QString& path, QList<TutorialEntry>& entries, QString& error) {
  entries.clear();
  QByteArray bytes;
  if (const FileStatus read = readPlainFile(path, -1, bytes, Links::Follow); !read.ok()) {
    error = read.message();
    return false;
  }
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString text = decoder.decode(bytes);
  if (decoder.hasError()) {
    const qsizetype bad = text.indexOf(QChar::ReplacementCharacter);
    error = QStringLiteral("UTF-8 として読めないバイトがあります（%1 行目）。UTF-8 で保存し直してください。")
                .arg(text.left(bad).count(u'\n') + 1);
    return false;
  }
  entries = parseTutorialSource(text);
  return true;
}

QList<TutorialProblem> checkTutorialEntries(const QList<TutorialEntry>& entries) {
  QList<TutorialProblem> problems;
  if (entries.isEmpty()) {
    problems.append({0, QString(), QStringLiteral("項目がありません。「@@ 」で始まる行で項目を書いてください。")});
    return problems;
  }

  const QString outlineName = QString::fromUtf16(kTutorialOutlineName);
  // Folded case: the tutorial folder is copied to file systems that ignore
  // case, where two such names would be one file.
  QHash<QString, int> firstLineOf;
  for (const TutorialEntry& entry : entries) {
    if (const SectionNameCheck name = checkSectionName(entry.text, outlineName); !name.ok()) {
      problems.append({entry.line, entry.text, name.message()});
    } else if (const auto seen = firstLineOf.constFind(entry.text.toCaseFolded()); seen != firstLineOf.constEnd()) {
      problems.append({entry.line, entry.text,
                       QStringLiteral("%1 行目の項目と同じファイル名になります"
                                      "（大文字と小文字の違いだけでは別のファイルになりません）。")
                           .arg(*seen)});
    } else {
      firstLineOf.insert(entry.text.toCaseFolded(), entry.line);
    }

    QByteArray record;
    const FileStatus body = BuildSectionBytes(entry.text, entry.body, {}, record);
    if (body.ok()) continue;
    int line = entry.bodyLine;
    // The source line of the character, which is what the author looks for.
    if (body.failure == FileFailure::Unrepresentable)
      line += static_cast<int>(QStringView(entry.body).left(body.position).count(kLineBreak));
    problems.append({line, entry.text, body.message()});
  }
  return problems;
}

FileStatus writeTutorialFolder(const QList<TutorialEntry>& entries, const QString& folder) {
  if (!QDir().mkpath(folder))
    return FileStatus::fail(FileFailure::WriteFailed, folder, QStringLiteral("フォルダを作成できません。"));
  const DocumentFolder where{folder, QString::fromUtf16(kTutorialOutlineName)};
  const QString outlinePath = QDir(folder).filePath(where.outlineFileName);

  MemoryOutline outline;
  QSet<QString> listed;
  for (const TutorialEntry& entry : entries) {
    outline.insert(outline.count(), entry.text);
    listed.insert(entry.text);
  }

  // Only the previous outline says which files a previous run wrote; anything
  // else in the folder may belong to someone and stays. Stale files go first,
  // so that on a file system that ignores case a renamed entry's new file is
  // not the one removed.
  if (QFileInfo::exists(outlinePath)) {
    MemoryOutline previous;
    const FileStatus read = ReadOutlineFile(outlinePath, previous);
    // Lines of a damaged file are still worth removing; an unreadable file
    // would leave its sections behind unnoticed once it is replaced.
    if (!read.ok() && read.failure != FileFailure::Damaged) return read;
    for (const QString& old : previous.texts()) {
      if (listed.contains(old) || !isValidSectionName(old, where.outlineFileName)) continue;
      if (const FileStatus s = DeleteSectionFile(old, where); !s.ok() && s.failure != FileFailure::Missing) return s;
    }
  }

  for (const TutorialEntry& entry : entries) {
    // WriteSectionFile keeps the tail of a longer earlier record behind the
    // new one; a shipped section file should hold its record and nothing else.
    if (const FileStatus s = DeleteSectionFile(entry.text, where); !s.ok() && s.failure != FileFailure::Missing)
      return s;
    if (const FileStatus s = WriteSectionFile(entry.text, entry.body, where); !s.ok()) return s;
  }
  return WriteOutlineFile(outlinePath, outline);
}
