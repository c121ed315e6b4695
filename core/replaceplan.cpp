#include "replaceplan.h"

#include "fileio.h"
#include "replaceundo.h"
#include "typedtext.h"

#include <QFileInfo>
#include <QSet>

namespace {

// Why the file cannot be replaced, or empty when it can: the file itself
// must allow writing, and its folder must take the new file beside it.
QString unwritableReason(const QString& entryText, const QString& path) {
  if (FileStatus file = checkWritable(path); !file.ok()) {
    file.name = entryText;  // named as the writer knows it
    return file.message();
  }
  const QFileInfo folder(QFileInfo(path).absolutePath());
  if (!folder.isWritable()) return QStringLiteral("「%1」のあるフォルダに書き込めません。").arg(entryText);
  return {};
}

bool isUnsavedSection(const FileStatus& status) {
  return status.failure == FileFailure::Missing || status.failure == FileFailure::InvalidName;
}

}  // namespace

ReplacePlan PlanReplaceAll(const SearchedDocument& document, const TextMatcher& matcher, const QString& replacement,
                           const std::atomic_bool* cancel, std::atomic_int* progress) {
  ReplacePlan plan;
  if (!matcher.isValid()) return plan;
  // The replacement is typed text: it enters the document as typing does.
  const QString typed = TypedText::mappedToCp932(replacement);
  QSet<QString> seen;
  for (const QString& entry : document.entries) {
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      plan = {};
      plan.cancelled = true;
      return plan;
    }
    if (progress) progress->fetch_add(1, std::memory_order_relaxed);
    if (seen.contains(entry)) continue;
    seen.insert(entry);
    const bool edited = !document.editedSection.isEmpty() && entry == document.editedSection;
    // Each file is read once, whole: its record gives the text, and the whole
    // is what the new record is built on and what the writing checks against.
    SectionChange change;
    change.entryText = entry;
    const FileStatus read = ReadSectionFileBytes(entry, change.oldBytes, document.folder);
    QString text;
    if (edited) {
      text = document.editedText;
    } else {
      // An entry without a file, or whose text can name none, has no text to
      // replace in.
      if (isUnsavedSection(read)) continue;
      if (!read.ok()) {
        plan.failures.append({HeadingOf(entry), read.message()});
        continue;
      }
      SectionRecord record;
      DecodeSectionBytes(entry, change.oldBytes, record);  // damaged bytes are kept in the text
      text = std::move(record.text);
    }
    MatchOutcome outcome;
    change.newText = matcher.replaceAll(text, typed, &change.replaced, &outcome);
    if (outcome.gaveUp) {
      // The plan fails as a whole: the sections after it need not be tried.
      plan.failures.append({HeadingOf(entry), TooComplexMessage(entry)});
      return plan;
    }
    if (change.replaced == 0) continue;
    plan.matches += change.replaced;

    if (read.failure == FileFailure::Missing && edited) {
      change.existed = false;
    } else if (!read.ok()) {
      plan.failures.append({HeadingOf(entry), read.message()});  // an invalid name among them
      continue;
    } else if (change.oldBytes.size() >= kMaxSectionFileBytes) {
      plan.failures.append({HeadingOf(entry), QStringLiteral("ファイル「%1」が大きすぎます。").arg(entry)});
      continue;
    }
    if (const FileStatus built = BuildSectionBytes(entry, change.newText, change.oldBytes, change.newBytes);
        !built.ok()) {
      plan.failures.append({HeadingOf(entry), built.message()});
      continue;
    }
    if (const QString reason = unwritableReason(entry, document.folder.filePath(entry)); !reason.isEmpty()) {
      plan.failures.append({HeadingOf(entry), reason});
      continue;
    }
    plan.changes.append(std::move(change));
  }
  return plan;
}

ReplaceOutcome ApplyReplacePlan(const ReplacePlan& plan, const DocumentFolder& folder, ReplaceUndo& undo,
                                const WholeFileWriter& write) {
  ReplaceOutcome outcome;
  if (!plan.ok()) {
    outcome.failures = plan.failures;
    return outcome;
  }
  for (const SectionChange& change : plan.changes) {
    QByteArray now;
    const FileStatus read = ReadSectionFileBytes(change.entryText, now, folder);
    const bool exists = read.failure != FileFailure::Missing;
    if (!read.ok() && exists)
      outcome.failures.append({HeadingOf(change.entryText), read.message()});
    else if (exists != change.existed || now != change.oldBytes)
      outcome.failures.append(
          {HeadingOf(change.entryText),
           QStringLiteral("置換の準備をした後に、ファイルが変更されました。もう一度置換してください。")});
  }
  if (!outcome.failures.isEmpty()) return outcome;
  if (const FileStatus kept = undo.keep(plan.changes, folder.outlineFileName); !kept.ok()) {
    outcome.failures.append(
        {QString(),
         QStringLiteral("元に戻すための控えを保存できないため、置換しませんでした。\n%1").arg(kept.message())});
    return outcome;
  }
  for (qsizetype i = 0; i < plan.changes.size(); ++i) {
    const SectionChange& change = plan.changes[i];
    // The very bytes that were checked and kept, so that an undo finds them.
    const FileStatus written = WriteSectionFileBytes(change.entryText, change.newBytes, folder, write);
    if (written.ok()) continue;
    // All or nothing: what was written already goes back, as it was.
    outcome.failures.append({HeadingOf(change.entryText), written.message()});
    for (qsizetype j = 0; j < i; ++j) {
      const SectionChange& done = plan.changes[j];
      const FileStatus back = done.existed ? WriteSectionFileBytes(done.entryText, done.oldBytes, folder, write)
                                           : DeleteSectionFile(done.entryText, folder);
      if (!back.ok()) {
        outcome.failures.append({HeadingOf(done.entryText), back.message()});
        outcome.changedSections << done.entryText;
      }
    }
    // The store is the only other copy of what a file that could not be put
    // back held: it goes only when every one was.
    outcome.undoKept = !outcome.changedSections.isEmpty();
    if (!outcome.undoKept) undo.discard();
    return outcome;
  }
  for (const SectionChange& change : plan.changes) outcome.changedSections << change.entryText;
  outcome.done = true;
  outcome.undoKept = !plan.changes.isEmpty();
  return outcome;
}

QString ReplaceOutcomeMessage(const ReplaceOutcome& outcome) {
  QStringList lines;
  if (outcome.changedSections.isEmpty()) {
    lines << QStringLiteral("置換できませんでした。ファイルは元のままです。");
  } else {
    lines << QStringLiteral("置換の途中で失敗しました。次の見出しは置換後の文のままです。");
    for (const QString& entry : outcome.changedSections) lines << QStringLiteral("・%1").arg(HeadingOf(entry));
    if (outcome.undoKept) lines << QStringLiteral("「置換を元に戻す」で元に戻せます。");
    lines << QString();
  }
  for (const ReplaceFailure& f : outcome.failures)
    lines << (f.heading.isEmpty() ? f.reason : QStringLiteral("・%1：%2").arg(f.heading, f.reason));
  return lines.join(u'\n');
}
