#include "textmatcher.h"

#include "cp932.h"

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

bool isSelector(char16_t u) {
  return u == Cp932::kFirstDuplicateSelector || u == Cp932::kSecondDuplicateSelector;
}

// Whether SearchView changes the text: a pass that nearly every text ends
// without a find. Without folding it is the string's own search for a unit,
// which takes several at a time: every search of every section pays it.
bool needsView(QStringView text, bool foldWidths) {
  if (foldWidths) {
    for (const QChar c : text)
      if (foldable(c.unicode()) || isSelector(c.unicode())) return true;
    return false;
  }
  return text.contains(QChar(Cp932::kFirstDuplicateSelector)) || text.contains(QChar(Cp932::kSecondDuplicateSelector));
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

SearchView SearchView::of(QStringView text, bool foldWidths) {
  SearchView view;
  if (!needsView(text, foldWidths)) return view;
  view.text.resize(text.size());
  view.origin.resize(static_cast<size_t>(text.size()) + 1);
  char16_t* out = reinterpret_cast<char16_t*>(view.text.data());
  qsizetype n = 0;
  for (qsizetype i = 0; i < text.size();) {
    // A kept code's selector goes with the character before it.
    if (isSelector(text[i].unicode()) && Cp932::isDuplicateSelectorAt(text, i)) {
      ++i;
      continue;
    }
    const auto [u, taken] = foldWidths ? foldAt(text, i) : std::pair{text[i].unicode(), qsizetype(1)};
    out[n] = u;
    view.origin[static_cast<size_t>(n)] = i;
    ++n;
    i += taken;
  }
  view.origin[static_cast<size_t>(n)] = text.size();
  view.origin.resize(static_cast<size_t>(n) + 1);
  view.text.resize(n);
  return view;
}

TextRange SearchView::toOriginal(TextRange r) const {
  if (origin.empty()) return r;
  // The end is where the unit after the range begins: past the selector of
  // the range's last character.
  const qsizetype start = origin[static_cast<size_t>(r.start)];
  return {start, origin[static_cast<size_t>(r.start + r.length)] - start};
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
    // A pattern taken from the editor may hold kept codes' selectors, which
    // the text is matched without.
    const SearchView view = SearchView::of(pattern, false);
    const QStringView bare = view.in(pattern);
    regex_ = QRegularExpression(anyLineBreak + (options.widthInsensitive ? foldPattern(bare) : bare.toString()), flags);
    if (!regex_.isValid()) {
      error_ = QStringLiteral("正規表現が正しくありません：%1").arg(regex_.errorString());
      return;
    }
    regex_.optimize();
  } else {
    const SearchView view = SearchView::of(pattern, options.widthInsensitive);
    pattern_ = view.in(pattern).toString();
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

bool TextMatcher::scan(QStringView text, const Found& found) const {
  if (!valid_) return true;
  const SearchView view = SearchView::of(text, options_.widthInsensitive);
  QStringView subject = view.in(text);
  if (!options_.regularExpression) {
    const qsizetype n = pattern_.size();
    if (n == 1) {
      // One unit: the string's own search for a character is the fastest.
      const QChar c = pattern_[0];
      for (qsizetype at = subject.indexOf(c, 0, sensitivity_); at >= 0; at = subject.indexOf(c, at + 1, sensitivity_))
        if (!found(view.toOriginal({at, 1}), nullptr, view)) return true;
      return true;
    }
    for (qsizetype at = matcher_.indexIn(subject, 0); at >= 0; at = matcher_.indexIn(subject, at + n))
      if (!found(view.toOriginal({at, n}), nullptr, view)) return true;
    return true;
  }
  const QString safe = wellFormed(subject);
  if (!safe.isNull()) subject = safe;
  for (qsizetype at = 0; at <= subject.size();) {
    const QRegularExpressionMatch m = regex_.match(subject, at);
    // An invalid match is the engine giving up (its match or depth limit),
    // not the end of the matches.
    if (!m.isValid()) return false;
    if (!m.hasMatch()) return true;
    const qsizetype start = m.capturedStart();
    const qsizetype length = m.capturedLength();
    if (length == 0) {
      // An empty match is no find; the search goes on after it.
      if (start >= subject.size()) return true;
      at = nextCharacter(subject, start);
      continue;
    }
    if (!found(view.toOriginal({start, length}), &m, view)) return true;
    at = start + length;
  }
  return true;
}

namespace {

void report(MatchOutcome* outcome, bool completed) {
  if (outcome) outcome->gaveUp = !completed;
}

}  // namespace

QList<TextRange> TextMatcher::findAll(QStringView text, MatchOutcome* outcome) const {
  QList<TextRange> matches;
  const bool completed = scan(text, [&](TextRange r, const QRegularExpressionMatch*, const SearchView&) {
    matches.append(r);
    return true;
  });
  report(outcome, completed);
  if (!completed) matches.clear();
  return matches;
}

std::optional<TextRange> TextMatcher::findNext(QStringView text, qsizetype from, MatchOutcome* outcome) const {
  // A match is a whole match of the whole text: one that would overlap the
  // place from is not cut short there.
  std::optional<TextRange> next;
  const bool completed = scan(text, [&](TextRange r, const QRegularExpressionMatch*, const SearchView&) {
    if (r.start < from) return true;
    next = r;
    return false;
  });
  report(outcome, completed);
  return completed ? next : std::nullopt;
}

std::optional<TextRange> TextMatcher::findPrevious(QStringView text, qsizetype end, MatchOutcome* outcome) const {
  std::optional<TextRange> last;
  const bool completed = scan(text, [&](TextRange r, const QRegularExpressionMatch*, const SearchView&) {
    if (r.start + r.length > end) return false;
    last = r;
    // Any later match starts at or after this one's end: none can end by end
    // if this one reaches it, and the engine need not look further.
    return r.start + r.length < end;
  });
  report(outcome, completed);
  return completed ? last : std::nullopt;
}

namespace {

// The replacement of one match: \1 to \99 stand for the captures of a
// regular expression, \\ for a backslash; anything else is taken as it is.
QString expand(const QString& replacement, const QRegularExpressionMatch& m, const SearchView& view,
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
        const TextRange r = view.toOriginal({m.capturedStart(group), m.capturedLength(group)});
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

QString TextMatcher::replaceAll(const QString& text, const QString& replacement, int* count,
                                MatchOutcome* outcome) const {
  if (count) *count = 0;
  QString out;
  qsizetype done = 0;
  int n = 0;
  // A match's range takes the selectors of the characters it covers: they go
  // with them, and the replacement is written as its own characters are.
  const bool completed = scan(text, [&](TextRange r, const QRegularExpressionMatch* m, const SearchView& view) {
    out += QStringView(text).sliced(done, r.start - done);
    out += m ? expand(replacement, *m, view, text) : replacement;
    done = r.start + r.length;
    ++n;
    return true;
  });
  report(outcome, completed);
  if (!completed || n == 0) return text;
  if (count) *count = n;
  out += QStringView(text).sliced(done);
  return out;
}
