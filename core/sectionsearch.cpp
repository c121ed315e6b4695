#include "sectionsearch.h"

#include "cp932.h"
#include "entrytext.h"
#include "sectionfile.h"

#include <QSet>

#include <optional>

namespace {

constexpr char16_t kCut = u'…';  // where a line goes on beyond its excerpt

// Whether text[i] ends a character that begins before it: the second half of
// a surrogate pair, or the selector of a kept code.
bool insideCharacter(QStringView text, qsizetype i) {
  if (i <= 0 || i >= text.size()) return false;
  return Cp932::isDuplicateSelectorAt(text, i) || (text[i].isLowSurrogate() && text[i - 1].isHighSurrogate());
}

}  // namespace

QList<LineMatch> matchLines(QStringView text, const QList<TextRange>& matches) {
  QList<LineMatch> lines;
  lines.reserve(matches.size());
  int line = 1;
  qsizetype lineStart = 0;
  // The end of the line that starts at lineStart, before its break, and where
  // the next line starts.
  auto lineEnd = [text](qsizetype from) {
    qsizetype i = from;
    while (i < text.size() && text[i] != u'\r' && text[i] != u'\n') ++i;
    return i;
  };
  auto breakEnd = [text](qsizetype end) {
    if (end >= text.size()) return end;
    return text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? end + 2 : end + 1;
  };
  qsizetype end = lineEnd(0);
  for (const TextRange& m : matches) {
    while (end < text.size() && breakEnd(end) <= m.start) {
      lineStart = breakEnd(end);
      end = lineEnd(lineStart);
      ++line;
    }
    // The match as far as its line goes, and the piece of the line around it.
    const qsizetype matchStart = qMin(m.start, end);
    const qsizetype matchEnd = qMax(matchStart, qMin(m.start + m.length, end));
    qsizetype from = qMax(lineStart, matchStart - kLineMatchContext);
    qsizetype to = qMin(end, matchEnd + kLineMatchContext);
    if (from > lineStart && insideCharacter(text, from)) ++from;
    if (to < end && insideCharacter(text, to)) --to;
    const bool cutBefore = from > lineStart;
    const bool cutAfter = to < end;
    LineMatch lm;
    lm.line = line;
    lm.lineText = QString(to - from + cutBefore + cutAfter, Qt::Uninitialized);
    QChar* out = lm.lineText.data();
    if (cutBefore) *out++ = kCut;
    out = std::copy(text.begin() + from, text.begin() + to, out);
    if (cutAfter) *out = kCut;
    lm.inText = m;
    lm.inLine = {cutBefore + matchStart - from, matchEnd - matchStart};
    lm.column = matchStart - lineStart;
    lines.append(std::move(lm));
  }
  return lines;
}

QString HeadingOf(const QString& entryText) {
  const EntryTextParts parts = ParseEntryText(entryText);
  return parts.name.isEmpty() ? entryText : parts.name;
}

QString TooComplexMessage(const QString& entryText) {
  return QStringLiteral("正規表現が複雑すぎて「%1」を検索できませんでした。").arg(HeadingOf(entryText));
}

namespace {

// Reads and searches one section; nothing when it has neither a match nor a problem.
std::optional<SectionMatches> searchSection(const SearchedDocument& document, int index, const TextMatcher& matcher) {
  SectionMatches section;
  section.entryIndex = index;
  section.entryText = document.entries[index];
  QString text;
  if (!document.editedSection.isEmpty() && section.entryText == document.editedSection) {
    text = document.editedText;
  } else {
    SectionRecord record;
    section.status = ReadSectionFile(section.entryText, record, document.folder);
    text = std::move(record.text);
  }
  if (!section.unreadable()) {
    MatchOutcome outcome;
    const QList<TextRange> ranges = matcher.findAll(text, &outcome);
    if (outcome.gaveUp) section.searchFailure = TooComplexMessage(section.entryText);
    if (!ranges.isEmpty()) section.matches = matchLines(text, ranges);
  }
  if (section.matches.isEmpty() && section.status.ok() && !section.searchFailed()) return std::nullopt;
  return section;
}

}  // namespace

SearchSummary SearchSections(const SearchedDocument& document, const TextMatcher& matcher,
                             const std::function<void(SectionMatches&&)>& found, const std::atomic_bool* cancel,
                             std::atomic_int* progress) {
  SearchSummary summary;
  if (!matcher.isValid()) return summary;
  // One thread reads the files one after another: on a busy machine, threads
  // reading side by side were measured slower than one.
  QSet<QString> seen;
  seen.reserve(document.entries.size());
  for (int index = 0; index < document.entries.size(); ++index) {
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      summary.cancelled = true;
      break;
    }
    if (progress) progress->fetch_add(1, std::memory_order_relaxed);
    // Each file once, at the first entry that names it.
    const QString& entry = document.entries[index];
    if (seen.contains(entry)) continue;
    seen.insert(entry);
    std::optional<SectionMatches> section = searchSection(document, index, matcher);
    if (!section) continue;
    summary.sections += section->matches.isEmpty() ? 0 : 1;
    summary.matches += static_cast<int>(section->matches.size());
    summary.problems += section->status.ok() && !section->searchFailed() ? 0 : 1;
    if (section->searchFailed() && summary.gaveUpIn.isEmpty()) summary.gaveUpIn = entry;
    found(std::move(*section));
  }
  return summary;
}
