#include "manuscriptcount.h"

#include "backgroundjob.h"
#include "cp932.h"
#include "sectionfile.h"

#include <QChar>
#include <QFuture>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <string_view>
#include <vector>

namespace {

constexpr char16_t kRubyBar = u'｜';
constexpr char16_t kAsciiBar = u'|';
constexpr char16_t kRubyOpen = u'《';
constexpr char16_t kRubyClose = u'》';
constexpr char16_t kAnnotationOpen = u'［';
constexpr char16_t kAnnotationMark = u'＃';
constexpr char16_t kAnnotationClose = u'］';
constexpr char16_t kGaijiMark = u'※';

// What the layout needs to know of a cell's content.
enum class Kind : unsigned char { Plain, Closing, Opening, NoLineStart };

// What a character of the Basic Multilingual Plane is, as bits of one table
// built at compile time, so that a character costs one look-up.
enum Trait : unsigned char {
  kClosing = 1,         // may hang below a full grid line
  kOpening = 2,         // never takes the last cell unless its line ends there
  kNoLineStart = 4,     // kept from starting a grid line by the strong kinsoku
  kKanji = 8,           // may carry a reading without a ｜
  kWhiteSpace = 16,     // Unicode's White_Space
  kHalfWidthPair = 32,  // an ASCII letter or digit
  kNotation = 64        // may start or end notation, or belong to the character before
};

constexpr std::array<unsigned char, 0x10000> buildTraits() {
  std::array<unsigned char, 0x10000> t{};
  for (char16_t c : std::u16string_view(u"、。，．,.）)」』】〕〉》］｝")) t[c] |= kClosing;
  for (char16_t c : std::u16string_view(u"（(「『【〔〈《［｛")) t[c] |= kOpening;
  for (char16_t c : std::u16string_view(u"ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶーゝゞヽヾ々・！？!?：；‥…"))
    t[c] |= kNoLineStart;
  for (unsigned c = 0x3400; c <= 0x9FFF; ++c) t[c] |= kKanji;
  for (unsigned c = 0xF900; c <= 0xFAFF; ++c) t[c] |= kKanji;
  for (char16_t c : std::u16string_view(u"々〆〇ヶ")) t[c] |= kKanji;
  for (unsigned c = 0x09; c <= 0x0D; ++c) t[c] |= kWhiteSpace;
  for (unsigned c = 0x2000; c <= 0x200A; ++c) t[c] |= kWhiteSpace;
  for (char16_t c : std::u16string_view(u"\u0020\u0085\u00A0\u1680\u2028\u2029\u202F\u205F\u3000")) t[c] |= kWhiteSpace;
  for (unsigned c = u'0'; c <= u'9'; ++c) t[c] |= kHalfWidthPair;
  for (unsigned c = u'A'; c <= u'Z'; ++c) t[c] |= kHalfWidthPair;
  for (unsigned c = u'a'; c <= u'z'; ++c) t[c] |= kHalfWidthPair;
  for (char16_t c : std::u16string_view(u"｜|《》［※\uFE00\uFE01")) t[c] |= kNotation;
  return t;
}

constexpr std::array<unsigned char, 0x10000> kTraits = buildTraits();

// Outside the Basic Multilingual Plane none of the traits applies.
unsigned traitsOf(char32_t c) {
  return c <= 0xFFFF ? kTraits[c] : 0u;
}

Kind kindOf(unsigned traits, bool strong) {
  if (traits & kClosing) return Kind::Closing;
  if (traits & kOpening) return Kind::Opening;
  if (strong && (traits & kNoLineStart)) return Kind::NoLineStart;
  return Kind::Plain;
}

qint64 roundUpToSheet(qint64 lines, int rows) {
  return (lines + rows - 1) / rows * rows;
}

// Fills the grid lines of one run of text (a line of the text, or the part
// of it before or after a page break) cell by cell.
class GridLines {
public:
  explicit GridLines(const ManuscriptOptions& options)
      : columns_(options.columns),
        hang_(options.hang),
        strong_(options.kinsoku == ManuscriptOptions::Kinsoku::Strong) {}

  void add(Kind kind) {
    if (lines_ == 0) lines_ = 1;
    if (openingHeld_) {
      // Something follows the opening bracket held back from the last cell:
      // the bracket starts the next grid line, and this comes after it.
      openingHeld_ = false;
      newLine();
      pos_ = 1;
      pullable_ = true;
    }
    if (pos_ >= columns_) {
      if (kind == Kind::Closing && hung_ < hang_) {
        ++hung_;
        pullable_ = false;  // a hanging mark sits outside the grid
        return;
      }
      // The line above keeps at least one character.
      const bool pull = kind == Kind::NoLineStart && pullable_ && pos_ >= 2;
      newLine();
      if (pull) {
        pos_ = 2;
        return;
      }
    }
    if (kind == Kind::Opening && pos_ == columns_ - 1 && pos_ > 0) {
      // Whether it takes the last cell depends on whether its line ends here.
      openingHeld_ = true;
      return;
    }
    ++pos_;
    pullable_ = true;
  }

  // The grid lines the run took; the run is over.
  qint64 finish() {
    const qint64 lines = lines_;
    lines_ = 0;
    pos_ = 0;
    hung_ = 0;
    openingHeld_ = false;
    pullable_ = false;
    return lines;
  }

private:
  void newLine() {
    ++lines_;
    pos_ = 0;
    hung_ = 0;
  }

  const int columns_;
  const int hang_;
  const bool strong_;
  qint64 lines_ = 0;
  int pos_ = 0;               // cells filled on the current grid line
  int hung_ = 0;              // marks hanging below it
  bool openingHeld_ = false;  // an opening bracket waits for the last cell
  bool pullable_ = false;     // the character before may move down with the next
};

// The next place at or after from where a character (or a pair of them)
// stands on the line, or the line's end. Queries on one line only move
// forward, so the answer is kept and a line is searched through once per
// finder, however many marks on it ask.
class NextOnLine {
public:
  NextOnLine(const char16_t* text, qsizetype lineEnd, char16_t c, bool doubled)
      : text_(text), end_(lineEnd), c_(c), doubled_(doubled) {}

  qsizetype from(qsizetype from) {
    if (found_ >= from && (found_ >= 0)) return found_;
    qsizetype i = std::max(from, found_ + 1);
    const qsizetype last = doubled_ ? end_ - 1 : end_;
    while (i < last && !(text_[i] == c_ && (!doubled_ || text_[i + 1] == c_))) ++i;
    found_ = i < last ? i : end_;
    return found_;
  }

private:
  const char16_t* const text_;
  const qsizetype end_;
  const char16_t c_;
  const bool doubled_;
  qsizetype found_ = -1;
};

bool isPageBreak(QStringView annotation) {
  return annotation == u"改ページ" || annotation == u"改丁" || annotation == u"改見開き";
}

class Counter {
public:
  explicit Counter(const ManuscriptOptions& options)
      : options_(options),
        grid_(options),
        strong_(options.kinsoku == ManuscriptOptions::Kinsoku::Strong),
        pairs_(options.halfwidth == ManuscriptOptions::HalfWidth::Pair) {}

  void countLine(const char16_t* text, qsizetype begin, qsizetype end) {
    if (begin == end) {
      // A blank line takes a grid line of its own.
      runLines_ += 1;
      return;
    }
    NextOnLine nextRubyOpen(text, end, kRubyOpen, false);
    NextOnLine nextRubyClose(text, end, kRubyClose, false);
    NextOnLine nextEmphasisClose(text, end, kRubyClose, true);
    NextOnLine nextAnnotationClose(text, end, kAnnotationClose, false);
    qsizetype claimedRuby = -1;    // the 《 that a ｜ before it opens
    qsizetype emphasisClose = -1;  // the 》》 that ends the emphasis being read
    bool afterKanji = false;       // the character just counted is a kanji
    bool halfHeld = false;         // a half-width letter or digit waits for its pair
    qsizetype i = begin;
    while (i < end) {
      const char16_t u = text[i];
      unsigned traits = kTraits[u];  // of the character of the text read here
      if (!(traits & kNotation)) {
        // The common case: a character of the text.
      } else if (u == kRubyBar || u == kAsciiBar) {
        const qsizetype open = nextRubyOpen.from(i + 1);
        if (open < end && nextRubyClose.from(open + 1) < end) {
          claimedRuby = open;
          afterKanji = false;
          ++i;
          continue;
        }
      } else if (u == kRubyOpen) {
        if (i != claimedRuby && i + 1 < end && text[i + 1] == kRubyOpen) {
          if (const qsizetype close = nextEmphasisClose.from(i + 2); close < end) {
            emphasisClose = close;
            i += 2;
            continue;
          }
        }
        if (i == claimedRuby || afterKanji) {
          if (const qsizetype close = nextRubyClose.from(i + 1); close < end) {
            afterKanji = false;
            i = close + 1;
            continue;
          }
        }
      } else if (u == kRubyClose && i == emphasisClose) {
        emphasisClose = -1;
        i += 2;
        continue;
      } else if (u == kAnnotationOpen && i + 1 < end && text[i + 1] == kAnnotationMark) {
        if (const qsizetype close = nextAnnotationClose.from(i + 2); close < end) {
          if (isPageBreak(QStringView(text + i + 2, close - i - 2))) pageBreak();
          i = close + 1;
          continue;
        }
      } else if (u == kGaijiMark && i + 2 < end && text[i + 1] == kAnnotationOpen && text[i + 2] == kAnnotationMark) {
        // ※［＃「白＋樂」、…］ stands for one kanji the character set lacks (外字),
        // and a reading after it is its ruby. A page break names no character:
        // the ※ before one is a mark of its own.
        if (const qsizetype close = nextAnnotationClose.from(i + 3);
            close < end && !isPageBreak(QStringView(text + i + 3, close - i - 3))) {
          traits = kKanji;  // like any kanji, without the marks' kinsoku
          i = close;        // the ］ is the last of it
        }
      } else if (u == Cp932::kFirstDuplicateSelector || u == Cp932::kSecondDuplicateSelector) {
        // The selector that keeps a duplicate code belongs to the character
        // before it and shows as that one character: it is not counted.
        ++i;
        continue;
      }

      // A character of the text. A surrogate pair is one; a lone surrogate
      // (among them the damaged bytes kept as U+DC80 to U+DCFF) is one too.
      if (QChar::isHighSurrogate(u) && i + 1 < end && QChar::isLowSurrogate(text[i + 1])) {
        traits = traitsOf(QChar::surrogateToUcs4(u, text[i + 1]));
        i += 2;
      } else {
        ++i;
      }
      ++count_.charsAll;
      if (!(traits & kWhiteSpace)) ++count_.chars;
      afterKanji = traits & kKanji;
      if (pairs_ && (traits & kHalfWidthPair)) {
        halfHeld = !halfHeld;
        if (!halfHeld) continue;  // shares the cell of the one before
      } else {
        halfHeld = false;
      }
      grid_.add(kindOf(traits, strong_));
    }
    runLines_ += grid_.finish();
  }

  void pageBreak() {
    runLines_ += grid_.finish();
    ManuscriptCount run;
    run.linesBeforeBreak = runLines_;
    run.hasPageBreak = true;
    AppendManuscriptCount(count_, run, options_.rows);
    runLines_ = 0;
  }

  ManuscriptCount finish() {
    ManuscriptCount run;
    run.linesBeforeBreak = runLines_;
    run.lines = runLines_;
    AppendManuscriptCount(count_, run, options_.rows);
    return count_;
  }

private:
  const ManuscriptOptions& options_;
  GridLines grid_;
  const bool strong_;
  const bool pairs_;
  ManuscriptCount count_;
  qint64 runLines_ = 0;  // grid lines since the last page break
};

ManuscriptOptions clamped(ManuscriptOptions options) {
  options.columns = std::clamp(options.columns, ManuscriptOptions::kMinGrid, ManuscriptOptions::kMaxGrid);
  options.rows = std::clamp(options.rows, ManuscriptOptions::kMinGrid, ManuscriptOptions::kMaxGrid);
  options.hang = std::clamp(options.hang, 0, ManuscriptOptions::kMaxHang);
  return options;
}

}  // namespace

ManuscriptCount CountManuscript(QStringView text, const ManuscriptOptions& requested) {
  const ManuscriptOptions options = clamped(requested);
  Counter counter(options);
  const char16_t* data = text.utf16();
  const qsizetype size = text.size();
  qsizetype begin = 0;
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t u = data[i];
    if (u != u'\r' && u != u'\n') continue;
    counter.countLine(data, begin, i);
    if (u == u'\r' && i + 1 < size && data[i + 1] == u'\n') ++i;
    begin = i + 1;
  }
  // A line break at the very end ends the last line and starts none.
  if (begin < size) counter.countLine(data, begin, size);
  return counter.finish();
}

void AppendManuscriptCount(ManuscriptCount& total, const ManuscriptCount& next, int rows) {
  rows = std::clamp(rows, ManuscriptOptions::kMinGrid, ManuscriptOptions::kMaxGrid);
  total.chars += next.chars;
  total.charsAll += next.charsAll;
  if (!total.hasPageBreak) {
    total.linesBeforeBreak += next.linesBeforeBreak;
    if (next.hasPageBreak) {
      total.hasPageBreak = true;
      total.linesBetweenBreaks = next.linesBetweenBreaks;
      total.linesAfterBreak = next.linesAfterBreak;
    }
  } else if (!next.hasPageBreak) {
    total.linesAfterBreak += next.linesBeforeBreak;
  } else {
    total.linesBetweenBreaks +=
        roundUpToSheet(total.linesAfterBreak + next.linesBeforeBreak, rows) + next.linesBetweenBreaks;
    total.linesAfterBreak = next.linesAfterBreak;
  }
  total.lines = total.hasPageBreak
                    ? roundUpToSheet(total.linesBeforeBreak, rows) + total.linesBetweenBreaks + total.linesAfterBreak
                    : total.linesBeforeBreak;
}

ManuscriptCount CombineManuscriptCounts(const QList<ManuscriptCount>& sections, int rows) {
  ManuscriptCount total;
  for (const ManuscriptCount& section : sections) AppendManuscriptCount(total, section, rows);
  return total;
}

ManuscriptSheets ManuscriptSheetsOf(qint64 lines, const ManuscriptOptions& requested) {
  const ManuscriptOptions options = clamped(requested);
  ManuscriptSheets sheets;
  sheets.sheets = lines / options.rows;
  sheets.restLines = lines % options.rows;
  sheets.sheetsToSubmit = (lines + options.rows - 1) / options.rows;
  sheets.sheets400 = (static_cast<qint64>(options.columns) * lines + 399) / 400;
  return sheets;
}

FileStatus CountSectionFile(const QString& entryText, const DocumentFolder& folder, const ManuscriptOptions& options,
                            ManuscriptCount& count) {
  SectionRecord record;
  FileStatus status = ReadSectionFile(entryText, record, folder);
  switch (status.failure) {
  case FileFailure::None:
  case FileFailure::Damaged:
    count = CountManuscript(record.text, options);
    return FileStatus::success();
  case FileFailure::Missing:
  case FileFailure::InvalidName:
    count = CountManuscript(QStringView(), options);
    return FileStatus::success();
  default:
    count = CountManuscript(QStringView(), options);
    return status;
  }
}

bool CountSectionFiles(const QStringList& entries, const DocumentFolder& folder, const ManuscriptOptions& options,
                       QList<ManuscriptCount>& counts, QList<int>* unreadable, const std::function<bool()>& stop,
                       int threads) {
  const qsizetype n = entries.size();
  counts = QList<ManuscriptCount>(n);
  ManuscriptCount* const out = counts.data();  // detached once, here, before the threads write into it
  std::vector<char> failed(static_cast<size_t>(n), 0);
  // Small blocks handed out in turn keep the threads equally busy, whatever
  // the sizes of the sections.
  constexpr qsizetype kBlock = 64;
  std::atomic<qsizetype> next{0};
  std::atomic<bool> stopped{false};
  auto work = [&] {
    for (;;) {
      if (stopped.load(std::memory_order_relaxed)) return;
      if (stop && stop()) {
        stopped.store(true, std::memory_order_relaxed);
        return;
      }
      const qsizetype begin = next.fetch_add(kBlock, std::memory_order_relaxed);
      if (begin >= n) return;
      const qsizetype end = std::min(n, begin + kBlock);
      for (qsizetype i = begin; i < end; ++i)
        failed[static_cast<size_t>(i)] = !CountSectionFile(entries[i], folder, options, out[i]).ok();
    }
  };
  // Reading the files is most of the work, and it waits on the system as much
  // as it computes: a thread per core (up to four) halves the time on two
  // cores, and the system still gives the user interface's thread its turns
  // (typing while a document is counted stays within a few milliseconds).
  if (threads <= 0) threads = std::clamp(QThread::idealThreadCount(), 1, 4);
  const qsizetype helpers = std::min<qsizetype>(threads - 1, n / kBlock);
  // The helpers come from Qt's pool, beside this thread. One that has not
  // started when the blocks are all taken (a busy pool, or this count itself
  // on a pool thread) is run here by the wait and finds nothing left to do:
  // a busy pool costs speed, never the count.
  std::atomic<int> helpersDone{0};
  QList<QFuture<void>> pool;
  pool.reserve(std::max<qsizetype>(helpers, 0));
  for (qsizetype t = 0; t < helpers; ++t)
    pool << StartOnPool([&] {
      work();
      helpersDone.fetch_add(1, std::memory_order_release);
    });
  work();
  for (QFuture<void>& helper : pool) helper.waitForFinished();
  // What the helpers wrote is seen from here on, also by ThreadSanitizer,
  // which does not see the pool's hand-over in a Qt built without it.
  (void)helpersDone.load(std::memory_order_acquire);
  if (stopped.load()) return false;
  if (unreadable)
    for (qsizetype i = 0; i < n; ++i)
      if (failed[static_cast<size_t>(i)]) *unreadable << int(i);
  return true;
}
