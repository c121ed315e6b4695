#include "documentsearch.h"

#include "entrytext.h"
#include "fileio.h"
#include "sectionfile.h"
#include "sectionname.h"
#include "typedtext.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Full-width forms of the half-width katakana U+FF61 to U+FF9F, in order.
constexpr char16_t kFullWidthKana[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};
static_assert(std::size(kFullWidthKana) == 0xFF9F - 0xFF61 + 1);

constexpr char16_t kVoicedMark = 0xFF9E;
constexpr char16_t kSemiVoicedMark = 0xFF9F;

// The kana that a full-width kana becomes with a voiced (or semi-voiced)
// mark after it, or 0 when it has no such form.
char16_t withMark(char16_t kana, char16_t mark) {
  if (mark == kVoicedMark) {
    if (kana == 0x30A6) return 0x30F4;                                                  // ウ → ヴ
    if (kana >= 0x30AB && kana <= 0x30C1 && (kana - 0x30AB) % 2 == 0) return kana + 1;  // カ行, サ行, タ チ
    if (kana == 0x30C4 || kana == 0x30C6 || kana == 0x30C8) return kana + 1;            // ツ テ ト
  }
  if (kana >= 0x30CF && kana <= 0x30DB && (kana - 0x30CF) % 3 == 0) return kana + (mark == kVoicedMark ? 1 : 2);
  return 0;
}

bool foldable(char16_t u) {
  return (u >= 0xFF01 && u <= 0xFF5E) || u == 0x3000 || (u >= 0xFF61 && u <= 0xFF9F);
}

// The folded unit at text[i] and how many units of the text it takes.
std::pair<char16_t, qsizetype> foldAt(QStringView text, qsizetype i) {
  const char16_t u = text[i].unicode();
  if (u >= 0xFF01 && u <= 0xFF5E) return {char16_t(u - 0xFEE0), 1};
  if (u == 0x3000) return {u' ', 1};
  if (u >= 0xFF61 && u <= 0xFF9F) {
    const char16_t kana = kFullWidthKana[u - 0xFF61];
    if (i + 1 < text.size()) {
      const char16_t next = text[i + 1].unicode();
      if (next == kVoicedMark || next == kSemiVoicedMark)
        if (const char16_t voiced = withMark(kana, next)) return {voiced, 2};
    }
    return {kana, 1};
  }
  return {u, 1};
}

bool needsFolding(QStringView text) {
  for (const QChar c : text)
    if (foldable(c.unicode())) return true;
  return false;
}

// A regular expression's pattern folded like the text, except that a
// full-width symbol stays a literal: ＊ matches * (and ＊), never repeats.
QString foldPattern(QStringView pattern) {
  QString out;
  out.reserve(pattern.size());
  for (qsizetype i = 0; i < pattern.size();) {
    const auto [u, taken] = foldAt(pattern, i);
    const char16_t original = pattern[i].unicode();
    if (original >= 0xFF01 && original <= 0xFF5E && !QChar::isLetterOrNumber(u)) out += u'\\';
    out += QChar(u);
    i += taken;
  }
  return out;
}

// A subject that a regular expression can read: every unit that is not part
// of a well-formed surrogate pair (the damaged bytes among them) as U+FFFD,
// each in its place. Empty when the text is well-formed already.
QString wellFormed(QStringView text) {
  const qsizetype n = text.size();
  QString out;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = text[i].unicode();
    if (!QChar::isSurrogate(u)) continue;
    if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
      ++i;
      continue;
    }
    if (out.isNull()) out = text.toString();
    out[i] = QChar(QChar::ReplacementCharacter);
  }
  return out;
}

// The place after the character at i, a surrogate pair taken whole.
qsizetype nextCharacter(QStringView text, qsizetype i) {
  if (i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) return i + 2;
  return i + 1;
}

}  // namespace

WidthFolded WidthFolded::fold(QStringView text) {
  WidthFolded folded;
  if (!needsFolding(text)) {
    folded.text = text.toString();
    return folded;
  }
  folded.text.resize(text.size());
  folded.origin.resize(static_cast<size_t>(text.size()) + 1);
  char16_t* out = reinterpret_cast<char16_t*>(folded.text.data());
  qsizetype n = 0;
  for (qsizetype i = 0; i < text.size();) {
    const auto [u, taken] = foldAt(text, i);
    out[n] = u;
    folded.origin[static_cast<size_t>(n)] = i;
    ++n;
    i += taken;
  }
  folded.origin[static_cast<size_t>(n)] = text.size();
  folded.origin.resize(static_cast<size_t>(n) + 1);
  folded.text.resize(n);
  return folded;
}

TextRange WidthFolded::toOriginal(TextRange folded) const {
  if (origin.empty()) return folded;
  const qsizetype start = origin[static_cast<size_t>(folded.start)];
  return {start, origin[static_cast<size_t>(folded.start + folded.length)] - start};
}

TextMatcher::TextMatcher(const QString& pattern, const SearchOptions& options) : options_(options) {
  if (pattern.isEmpty()) return;
  if (options.regularExpression) {
    QRegularExpression::PatternOptions flags = QRegularExpression::UseUnicodePropertiesOption;
    if (!options.caseSensitive) flags |= QRegularExpression::CaseInsensitiveOption;
    // The pattern as typed is checked first, so that the place of a fault is
    // the place the user sees.
    QRegularExpression typed(pattern, flags);
    if (!typed.isValid()) {
      error_ = QStringLiteral("正規表現が正しくありません（%1 文字目）：%2")
                   .arg(typed.patternErrorOffset() + 1)
                   .arg(typed.errorString());
      return;
    }
    // Sections break their lines with CR LF: "." and "$" must stop at a CR
    // as at a LF, or a replacement of ".*" would eat the CR of every line.
    const QString anyLineBreak = QStringLiteral("(*ANYCRLF)");
    regex_ = QRegularExpression(anyLineBreak + (options.widthInsensitive ? foldPattern(pattern) : pattern), flags);
    if (!regex_.isValid()) {
      error_ = QStringLiteral("正規表現が正しくありません：%1").arg(regex_.errorString());
      return;
    }
    regex_.optimize();
  } else {
    pattern_ = options.widthInsensitive ? WidthFolded::fold(pattern).text : pattern;
    // A pattern without a letter that has a case (a Japanese word) is
    // matched unit for unit, which is several times faster.
    const bool caseless = std::all_of(pattern_.cbegin(), pattern_.cend(), [](QChar c) {
      return c.toLower() == c && c.toUpper() == c && c.toCaseFolded() == c;
    });
    sensitivity_ = options.caseSensitive || caseless ? Qt::CaseSensitive : Qt::CaseInsensitive;
    matcher_ = QStringMatcher(pattern_, sensitivity_);
  }
  valid_ = true;
}

void TextMatcher::scan(QStringView subject, qsizetype from, const Found& found) const {
  if (!valid_) return;
  if (!options_.regularExpression) {
    const qsizetype n = pattern_.size();
    if (n == 1) {
      // One unit: the string's own search for a character is the fastest.
      const QChar c = pattern_[0];
      for (qsizetype at = subject.indexOf(c, from, sensitivity_); at >= 0;
           at = subject.indexOf(c, at + 1, sensitivity_))
        if (!found({at, 1}, nullptr)) return;
      return;
    }
    for (qsizetype at = matcher_.indexIn(subject, from); at >= 0; at = matcher_.indexIn(subject, at + n))
      if (!found({at, n}, nullptr)) return;
    return;
  }
  for (qsizetype at = from; at <= subject.size();) {
    const QRegularExpressionMatch m = regex_.match(subject, at);
    if (!m.hasMatch()) return;
    const qsizetype start = m.capturedStart();
    const qsizetype length = m.capturedLength();
    if (length == 0) {
      // An empty match is no find; the search goes on after it.
      if (start >= subject.size()) return;
      at = nextCharacter(subject, start);
      continue;
    }
    if (!found({start, length}, &m)) return;
    at = start + length;
  }
}

QList<TextRange> TextMatcher::findAll(QStringView text) const {
  QList<TextRange> matches;
  if (!valid_) return matches;
  const bool fold = options_.widthInsensitive && needsFolding(text);
  const WidthFolded folded = fold ? WidthFolded::fold(text) : WidthFolded{};
  QStringView subject = fold ? QStringView(folded.text) : text;
  const QString safe = options_.regularExpression ? wellFormed(subject) : QString();
  if (!safe.isNull()) subject = safe;
  scan(subject, 0, [&](TextRange r, const QRegularExpressionMatch*) {
    matches.append(folded.toOriginal(r));
    return true;
  });
  return matches;
}

std::optional<TextRange> TextMatcher::findNext(QStringView text, qsizetype from) const {
  // A match is a whole match of the whole text: one that would overlap the
  // place from is not cut short there.
  for (const TextRange& r : findAll(text))
    if (r.start >= from) return r;
  return std::nullopt;
}

std::optional<TextRange> TextMatcher::findPrevious(QStringView text, qsizetype end) const {
  std::optional<TextRange> last;
  for (const TextRange& r : findAll(text)) {
    if (r.start + r.length > end) break;
    last = r;
  }
  return last;
}

namespace {

// The replacement of one match: \1 to \99 stand for the captures of a
// regular expression, \\ for a backslash; anything else is taken as it is.
QString expand(const QString& replacement, const QRegularExpressionMatch& m, const WidthFolded& folded,
               const QString& original) {
  QString out;
  for (qsizetype i = 0; i < replacement.size(); ++i) {
    const QChar c = replacement[i];
    if (c != u'\\' || i + 1 == replacement.size()) {
      out += c;
      continue;
    }
    const QChar next = replacement[i + 1];
    if (next == u'\\') {
      out += next;
      ++i;
    } else if (next.isDigit() && next.unicode() < 0x80) {
      int group = next.digitValue();
      qsizetype used = 1;
      if (i + 2 < replacement.size() && replacement[i + 2].unicode() < 0x80 && replacement[i + 2].isDigit() &&
          group * 10 + replacement[i + 2].digitValue() <= m.lastCapturedIndex()) {
        group = group * 10 + replacement[i + 2].digitValue();
        used = 2;
      }
      if (m.capturedStart(group) >= 0) {
        const TextRange r = folded.toOriginal({m.capturedStart(group), m.capturedLength(group)});
        out += QStringView(original).sliced(r.start, r.length);
      }
      i += used;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

QString TextMatcher::replaceAll(const QString& text, const QString& replacement, int* count) const {
  if (count) *count = 0;
  if (!valid_) return text;
  const bool fold = options_.widthInsensitive && needsFolding(text);
  const WidthFolded folded = fold ? WidthFolded::fold(text) : WidthFolded{};
  QStringView subject = fold ? QStringView(folded.text) : QStringView(text);
  const QString safe = options_.regularExpression ? wellFormed(subject) : QString();
  if (!safe.isNull()) subject = safe;
  QString out;
  qsizetype done = 0;
  int n = 0;
  scan(subject, 0, [&](TextRange r, const QRegularExpressionMatch* m) {
    const TextRange o = folded.toOriginal(r);
    out += QStringView(text).sliced(done, o.start - done);
    out += m ? expand(replacement, *m, folded, text) : replacement;
    done = o.start + o.length;
    ++n;
    return true;
  });
  if (count) *count = n;
  if (n == 0) return text;
  out += QStringView(text).sliced(done);
  return out;
}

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
    LineMatch lm;
    lm.line = line;
    lm.lineText = text.sliced(lineStart, end - lineStart).toString();
    lm.inText = m;
    const qsizetype inLineStart = qMin(m.start - lineStart, end - lineStart);
    lm.inLine = {inLineStart, qMax<qsizetype>(0, qMin(m.length, end - lineStart - inLineStart))};
    lines.append(lm);
  }
  return lines;
}

QString HeadingOf(const QString& entryText) {
  const EntryTextParts parts = ParseEntryText(entryText);
  return parts.name.isEmpty() ? entryText : parts.name;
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
    const QList<TextRange> ranges = matcher.findAll(text);
    if (!ranges.isEmpty()) section.matches = matchLines(text, ranges);
  }
  if (section.matches.isEmpty() && section.status.ok()) return std::nullopt;
  return section;
}

}  // namespace

SearchSummary SearchSections(const SearchedDocument& document, const TextMatcher& matcher,
                             const std::function<void(SectionMatches&&)>& found, const std::atomic_bool* cancel) {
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
    // Each file once, at the first entry that names it.
    const QString& entry = document.entries[index];
    if (seen.contains(entry)) continue;
    seen.insert(entry);
    std::optional<SectionMatches> section = searchSection(document, index, matcher);
    if (!section) continue;
    summary.sections += section->matches.isEmpty() ? 0 : 1;
    summary.matches += static_cast<int>(section->matches.size());
    summary.problems += section->status.ok() ? 0 : 1;
    found(std::move(*section));
  }
  return summary;
}

namespace {

// Far beyond any section file (a record and what an older, longer one left
// behind), and small enough to hold in memory.
constexpr qint64 kMaxSectionFileBytes = 64 << 20;

// Why the file cannot be replaced, or empty when it can: the file itself
// must allow writing, and its folder must take the new file beside it.
QString unwritableReason(const QString& entryText, const QString& path, bool exists) {
  if (exists) {
    const QFileInfo info(path);
    const auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (!info.isWritable() || !(info.permissions() & anyWrite))
      return FileStatus::fail(FileFailure::ReadOnly, entryText).message();
  }
  const QFileInfo folder(QFileInfo(path).absolutePath());
  if (!folder.isWritable()) return QStringLiteral("「%1」のあるフォルダに書き込めません。").arg(entryText);
  return {};
}

bool isUnsavedSection(const FileStatus& status) {
  return status.failure == FileFailure::Missing || status.failure == FileFailure::InvalidName;
}

}  // namespace

ReplacePlan PlanReplaceAll(const SearchedDocument& document, const TextMatcher& matcher, const QString& replacement) {
  ReplacePlan plan;
  if (!matcher.isValid()) return plan;
  // The replacement is typed text: it enters the document as typing does.
  const QString typed = TypedText::mappedToCp932(replacement);
  QSet<QString> seen;
  for (const QString& entry : document.entries) {
    if (seen.contains(entry)) continue;
    seen.insert(entry);
    const bool edited = !document.editedSection.isEmpty() && entry == document.editedSection;
    // Each file is read once, whole: its record gives the text, and the whole
    // is what the new record is built on and what the writing checks against.
    const QString path = document.folder.filePath(entry);
    const SectionNameCheck name = checkSectionName(entry, document.folder.outlineFileName);
    SectionChange change;
    change.entryText = entry;
    FileStatus read = FileStatus::fail(FileFailure::InvalidName, entry, name.message());
    if (name.ok()) read = readPlainFile(path, kMaxSectionFileBytes, change.oldBytes, Links::Refuse);
    QString text;
    if (edited) {
      text = document.editedText;
    } else {
      // An entry without a file, or whose text can name none, has no text to
      // replace in.
      if (isUnsavedSection(read)) continue;
      if (!read.ok()) {
        read.name = entry;  // named as the writer knows it, as a section read names it
        plan.failures.append({HeadingOf(entry), read.message()});
        continue;
      }
      SectionRecord record;
      DecodeSectionBytes(entry, change.oldBytes, record);  // damaged bytes are kept in the text
      text = std::move(record.text);
    }
    change.newText = matcher.replaceAll(text, typed, &change.replaced);
    if (change.replaced == 0) continue;
    plan.matches += change.replaced;

    if (!name.ok()) {
      plan.failures.append({HeadingOf(entry), name.message()});
      continue;
    }
    if (read.failure == FileFailure::Missing && edited) {
      change.existed = false;
    } else if (!read.ok()) {
      plan.failures.append({HeadingOf(entry), read.message()});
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
    if (const QString reason = unwritableReason(entry, path, change.existed); !reason.isEmpty()) {
      plan.failures.append({HeadingOf(entry), reason});
      continue;
    }
    plan.changes.append(std::move(change));
  }
  return plan;
}

namespace {

// Puts a file back as it was: its bytes, or no file at all.
FileStatus putBack(const QString& entryText, bool existed, const QByteArray& bytes, const DocumentFolder& folder) {
  if (!existed) return DeleteSectionFile(entryText, folder);
  return replaceFileAtomically(folder.filePath(entryText), bytes);
}

// The whole file, or nothing (existed false) when there is none.
FileStatus currentBytes(const QString& path, QByteArray& bytes, bool& existed) {
  const FileStatus read = readPlainFile(path, kMaxSectionFileBytes, bytes, Links::Refuse);
  existed = read.failure != FileFailure::Missing;
  return existed ? read : FileStatus::success();
}

}  // namespace

ReplaceOutcome ApplyReplacePlan(const ReplacePlan& plan, const DocumentFolder& folder, ReplaceUndo& undo) {
  ReplaceOutcome outcome;
  if (!plan.ok()) {
    outcome.failures = plan.failures;
    return outcome;
  }
  for (const SectionChange& change : plan.changes) {
    QByteArray now;
    bool exists = false;
    const FileStatus read = currentBytes(folder.filePath(change.entryText), now, exists);
    if (!read.ok())
      outcome.failures.append({HeadingOf(change.entryText), read.message()});
    else if (exists != change.existed || now != change.oldBytes)
      outcome.failures.append(
          {HeadingOf(change.entryText),
           QStringLiteral("置換の準備をした後に、ファイルが変更されました。もう一度置換してください。")});
  }
  if (!outcome.failures.isEmpty()) return outcome;
  if (const FileStatus kept = undo.keep(plan.changes); !kept.ok()) {
    outcome.failures.append(
        {QString(),
         QStringLiteral("元に戻すための控えを保存できないため、置換しませんでした。\n%1").arg(kept.message())});
    return outcome;
  }
  for (const SectionChange& change : plan.changes) {
    const FileStatus written = WriteSectionFile(change.entryText, change.newText, folder);
    if (written.ok()) {
      outcome.changedSections << change.entryText;
      continue;
    }
    // All or nothing: what was written already goes back.
    outcome.failures.append({HeadingOf(change.entryText), written.message()});
    for (const SectionChange& done : plan.changes) {
      if (!outcome.changedSections.contains(done.entryText)) continue;
      if (const FileStatus back = putBack(done.entryText, done.existed, done.oldBytes, folder); !back.ok())
        outcome.failures.append({HeadingOf(done.entryText), back.message()});
    }
    outcome.changedSections.clear();
    undo.discard();
    return outcome;
  }
  outcome.done = true;
  return outcome;
}

namespace {

const QString kIndexName = QStringLiteral("index.json");

}  // namespace

QString ReplaceUndo::defaultBase() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

ReplaceUndo::ReplaceUndo(const QString& base, const QString& documentFolder) {
  const QString folder = QFileInfo(documentFolder.isEmpty() ? QDir::currentPath() : documentFolder).absoluteFilePath();
  const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256);
  store_ = QDir(base).filePath(QStringLiteral("replace-undo-%1").arg(QString::fromLatin1(hash.toHex().left(32))));
}

bool ReplaceUndo::available() const {
  return QFileInfo(QDir(store_).filePath(kIndexName)).isFile();
}

void ReplaceUndo::discard() {
  // The index goes first: a store without one is no store, even if a file
  // of it could not be removed.
  QFile::remove(QDir(store_).filePath(kIndexName));
  QDir(store_).removeRecursively();
}

FileStatus ReplaceUndo::keep(const QList<SectionChange>& changes) {
  discard();
  if (!QDir().mkpath(store_)) return FileStatus::fail(FileFailure::WriteFailed, store_);
  const QDir dir(store_);
  QJsonArray sections;
  for (qsizetype i = 0; i < changes.size(); ++i) {
    const SectionChange& c = changes[i];
    const QString before = QStringLiteral("%1.old").arg(i);
    const QString after = QStringLiteral("%1.new").arg(i);
    FileStatus s = replaceFileAtomically(dir.filePath(before), c.oldBytes);
    if (s.ok()) s = replaceFileAtomically(dir.filePath(after), c.newBytes);
    if (!s.ok()) {
      discard();
      return s;
    }
    QJsonObject o;
    o[QStringLiteral("entry")] = c.entryText;
    o[QStringLiteral("existed")] = c.existed;
    o[QStringLiteral("before")] = before;
    o[QStringLiteral("after")] = after;
    sections.append(o);
  }
  // Written last: only a complete store has an index.
  const FileStatus s =
      replaceFileAtomically(dir.filePath(kIndexName), QJsonDocument(sections).toJson(QJsonDocument::Compact));
  if (!s.ok()) discard();
  return s;
}

ReplaceUndo::Result ReplaceUndo::undo(const DocumentFolder& folder) {
  Result result;
  const QDir dir(store_);
  QByteArray index;
  if (!readPlainFile(dir.filePath(kIndexName), kMaxSectionFileBytes, index, Links::Refuse).ok()) {
    result.failure = QStringLiteral("元に戻せる置換がありません。");
    return result;
  }
  struct Kept {
    QString entry;
    bool existed;
    QByteArray before, after;
  };
  QList<Kept> kept;
  const QJsonArray sections = QJsonDocument::fromJson(index).array();
  for (const QJsonValue& v : sections) {
    const QJsonObject o = v.toObject();
    Kept k{o[QStringLiteral("entry")].toString(), o[QStringLiteral("existed")].toBool(), {}, {}};
    // The kept names come from a file: they must still name files of the
    // document folder, and the kept bytes must be the store's own files.
    const QString before = o[QStringLiteral("before")].toString();
    const QString after = o[QStringLiteral("after")].toString();
    const bool own = !before.contains(u'/') && !after.contains(u'/') && before.endsWith(QStringLiteral(".old")) &&
                     after.endsWith(QStringLiteral(".new"));
    if (!own || !isValidSectionName(k.entry, folder.outlineFileName) ||
        !readPlainFile(dir.filePath(before), kMaxSectionFileBytes, k.before, Links::Refuse).ok() ||
        !readPlainFile(dir.filePath(after), kMaxSectionFileBytes, k.after, Links::Refuse).ok()) {
      result.failure = QStringLiteral("元に戻すための控えを読み込めませんでした。");
      return result;
    }
    kept.append(std::move(k));
  }
  for (const Kept& k : kept) {
    QByteArray now;
    bool exists = false;
    const FileStatus read = currentBytes(folder.filePath(k.entry), now, exists);
    if (!read.ok() || !exists || now != k.after) result.changedHeadings << HeadingOf(k.entry);
  }
  if (!result.changedHeadings.isEmpty()) return result;
  QStringList failed;
  for (const Kept& k : kept) {
    if (const FileStatus s = putBack(k.entry, k.existed, k.before, folder); !s.ok())
      failed << s.message();
    else
      result.restoredSections << k.entry;
  }
  if (!failed.isEmpty()) {
    result.failure = failed.join(u'\n');
    return result;
  }
  discard();
  result.done = true;
  return result;
}
