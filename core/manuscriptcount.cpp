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
// of it before or after a page break) cell by cell, and tells the sink where
// each character goes. Sink::Unit is what the sink needs of a character: for
// the count nothing at all.
template <class Sink>
class GridLines {
public:
  using Unit = typename Sink::Unit;

  GridLines(const ManuscriptOptions& options, Sink& sink)
      : sink_(sink), columns_(options.columns), hang_(options.hang) {}

  void add(Kind kind, const Unit& unit) {
    if (!open_) {
      open_ = true;
      sink_.newLine();
    }
    if (openingHeld_) {
      // Something follows the opening bracket held back from the last cell:
      // the bracket starts the next grid line, and this comes after it.
      openingHeld_ = false;
      newLine();
      sink_.place(held_, 0);
      pos_ = 1;
      pullable_ = true;
    }
    if (pos_ >= columns_) {
      if (kind == Kind::Closing && hung_ < hang_) {
        sink_.hang(unit, hung_);
        ++hung_;
        pullable_ = false;  // a hanging mark sits outside the grid
        return;
      }
      // The line above keeps at least one character.
      const bool pull = kind == Kind::NoLineStart && pullable_ && pos_ >= 2;
      newLine();
      if (pull) {
        sink_.pullDown();
        sink_.place(unit, 1);
        pos_ = 2;
        return;
      }
    }
    if (kind == Kind::Opening && pos_ == columns_ - 1 && pos_ > 0) {
      // Whether it takes the last cell depends on whether its line ends here.
      openingHeld_ = true;
      held_ = unit;
      return;
    }
    sink_.place(unit, pos_);
    ++pos_;
    pullable_ = true;
  }

  // The run is over.
  void finish() {
    // An opening bracket that ends its line keeps the last cell.
    if (openingHeld_) sink_.place(held_, pos_);
    open_ = false;
    pos_ = 0;
    hung_ = 0;
    openingHeld_ = false;
    pullable_ = false;
  }

private:
  void newLine() {
    sink_.newLine();
    pos_ = 0;
    hung_ = 0;
  }

  Sink& sink_;
  const int columns_;
  const int hang_;
  bool open_ = false;         // the run has a grid line
  int pos_ = 0;               // cells filled on the current grid line
  int hung_ = 0;              // marks hanging below it
  bool openingHeld_ = false;  // an opening bracket waits for the last cell
  bool pullable_ = false;     // the character before may move down with the next
  Unit held_{};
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

// Reads a text's lines: notation is skipped, characters go to the grid lines,
// and the sink hears of each step (see ManuscriptSink). Sink::kPlaces says
// whether the sink places what is counted; the count's own sink does not, and
// what only placing needs then costs nothing.
template <class Sink>
class Filler {
public:
  Filler(const ManuscriptOptions& options, Sink& sink)
      : sink_(sink),
        grid_(options, sink),
        strong_(options.kinsoku == ManuscriptOptions::Kinsoku::Strong),
        pairs_(options.halfwidth == ManuscriptOptions::HalfWidth::Pair) {}

  void fillLine(const char16_t* text, qsizetype begin, qsizetype end) {
    if (begin == end) {
      // A blank line takes a grid line of its own.
      sink_.blankLine(begin);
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
    // Where the reading's base starts: after the ｜, or at the first kanji of
    // the run before the 《. Only kept when placing.
    qsizetype barredBase = -1;
    qsizetype kanjiBase = -1;
    qsizetype emphasisBegin = -1;
    qsizetype i = begin;
    while (i < end) {
      const qsizetype from = i;
      const char16_t u = text[i];
      unsigned traits = kTraits[u];  // of the character of the text read here
      if (!(traits & kNotation)) {
        // The common case: a character of the text.
      } else if (u == kRubyBar || u == kAsciiBar) {
        const qsizetype open = nextRubyOpen.from(i + 1);
        if (open < end && nextRubyClose.from(open + 1) < end) {
          claimedRuby = open;
          if constexpr (Sink::kPlaces) barredBase = i + 1;
          afterKanji = false;
          ++i;
          continue;
        }
      } else if (u == kRubyOpen) {
        if (i != claimedRuby && i + 1 < end && text[i + 1] == kRubyOpen) {
          if (const qsizetype close = nextEmphasisClose.from(i + 2); close < end) {
            // An emphasis opened inside another one ends with it; one whose
            // 》》 was passed inside an annotation never began.
            if constexpr (Sink::kPlaces)
              if (emphasisClose < i) emphasisBegin = i + 2;
            emphasisClose = close;
            i += 2;
            continue;
          }
        }
        if (i == claimedRuby || afterKanji) {
          if (const qsizetype close = nextRubyClose.from(i + 1); close < end) {
            sink_.ruby(i == claimedRuby ? barredBase : kanjiBase, i, close);
            afterKanji = false;
            i = close + 1;
            continue;
          }
        }
      } else if (u == kRubyClose && i == emphasisClose) {
        sink_.emphasis(emphasisBegin, i);
        emphasisClose = -1;
        i += 2;
        continue;
      } else if (u == kAnnotationOpen && i + 1 < end && text[i + 1] == kAnnotationMark) {
        if (const qsizetype close = nextAnnotationClose.from(i + 2); close < end) {
          if (isPageBreak(QStringView(text + i + 2, close - i - 2))) {
            pageBreak();
            // A letter on the next sheet never shares a cell with one on this.
            halfHeld = false;
          }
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
      const typename Sink::Unit unit = sink_.unit(from, i, traits);
      if constexpr (Sink::kPlaces)
        if ((traits & kKanji) && !afterKanji) kanjiBase = from;
      afterKanji = traits & kKanji;
      if (pairs_ && (traits & kHalfWidthPair)) {
        halfHeld = !halfHeld;
        if (!halfHeld) {
          sink_.share(unit);  // the cell of the one before
          continue;
        }
      } else {
        halfHeld = false;
      }
      grid_.add(kindOf(traits, strong_), unit);
    }
    grid_.finish();
  }

  void pageBreak() {
    grid_.finish();
    sink_.pageBreak();
  }

private:
  Sink& sink_;
  GridLines<Sink> grid_;
  const bool strong_;
  const bool pairs_;
};

// The count's sink: characters, grid lines and page breaks, nothing placed.
class CountSink {
public:
  struct Unit {};
  static constexpr bool kPlaces = false;

  explicit CountSink(int rows) : rows_(rows) {}

  Unit unit(qsizetype, qsizetype, unsigned traits) {
    ++count_.charsAll;
    if (!(traits & kWhiteSpace)) ++count_.chars;
    return {};
  }
  void newLine() { ++runLines_; }
  void blankLine(qsizetype) { ++runLines_; }
  void place(Unit, int) {}
  void share(Unit) {}
  void hang(Unit, int) {}
  void pullDown() {}
  void ruby(qsizetype, qsizetype, qsizetype) {}
  void emphasis(qsizetype, qsizetype) {}

  void pageBreak() {
    ManuscriptCount run;
    run.linesBeforeBreak = runLines_;
    run.hasPageBreak = true;
    AppendManuscriptCount(count_, run, rows_);
    runLines_ = 0;
  }

  ManuscriptCount finish() {
    ManuscriptCount run;
    run.linesBeforeBreak = runLines_;
    run.lines = runLines_;
    AppendManuscriptCount(count_, run, rows_);
    return count_;
  }

private:
  const int rows_;
  ManuscriptCount count_;
  qint64 runLines_ = 0;  // grid lines since the last page break
};

// Hands the steps on to a ManuscriptSink, with what a character is.
class PlacingSink {
public:
  using Unit = ManuscriptSink::Char;
  static constexpr bool kPlaces = true;

  PlacingSink(const char16_t* text, qsizetype size, ManuscriptSink& sink) : text_(text), size_(size), sink_(sink) {}

  Unit unit(qsizetype begin, qsizetype end, unsigned traits) const {
    Unit c{begin, end, Unit::Plain};
    if (traits & kHalfWidthPair)
      c.kind = Unit::HalfWidth;
    else if (end - begin > 1 && text_[begin] == kGaijiMark)
      c.kind = Unit::Gaiji;
    else if (end - begin == 1 && Cp932::isDamagedByteAt(QStringView(text_, size_), begin))
      c.kind = Unit::Damaged;
    return c;
  }
  void newLine() { sink_.newLine(); }
  void blankLine(qsizetype at) { sink_.blankLine(at); }
  void place(const Unit& c, int cell) { sink_.place(c, cell); }
  void share(const Unit& c) { sink_.share(c); }
  void hang(const Unit& c, int below) { sink_.hang(c, below); }
  void pullDown() { sink_.pullDown(); }
  void ruby(qsizetype baseBegin, qsizetype open, qsizetype close) { sink_.ruby(baseBegin, open, close); }
  void emphasis(qsizetype begin, qsizetype end) { sink_.emphasis(begin, end); }
  void pageBreak() { sink_.pageBreak(); }

private:
  const char16_t* const text_;
  const qsizetype size_;
  ManuscriptSink& sink_;
};

// The text cut into its lines (line breaks CR LF, a lone CR or a lone LF).
template <class Sink>
void fill(QStringView text, const ManuscriptOptions& options, Sink& sink) {
  Filler<Sink> filler(options, sink);
  const char16_t* data = text.utf16();
  const qsizetype size = text.size();
  qsizetype begin = 0;
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t u = data[i];
    if (u != u'\r' && u != u'\n') continue;
    filler.fillLine(data, begin, i);
    if (u == u'\r' && i + 1 < size && data[i + 1] == u'\n') ++i;
    begin = i + 1;
  }
  // A line break at the very end ends the last line and starts none.
  if (begin < size) filler.fillLine(data, begin, size);
}

}  // namespace

ManuscriptOptions ManuscriptOptions::clamped() const {
  ManuscriptOptions options = *this;
  options.columns = std::clamp(options.columns, kMinGrid, kMaxGrid);
  options.rows = std::clamp(options.rows, kMinGrid, kMaxGrid);
  options.hang = std::clamp(options.hang, 0, kMaxHang);
  return options;
}

ManuscriptCount CountManuscript(QStringView text, const ManuscriptOptions& requested) {
  const ManuscriptOptions options = requested.clamped();
  CountSink sink(options.rows);
  fill(text, options, sink);
  return sink.finish();
}

void FillManuscript(QStringView text, const ManuscriptOptions& requested, ManuscriptSink& sink) {
  const ManuscriptOptions options = requested.clamped();
  PlacingSink placing(text.utf16(), text.size(), sink);
  fill(text, options, placing);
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
  const ManuscriptOptions options = requested.clamped();
  ManuscriptSheets sheets;
  sheets.sheets = lines / options.rows;
  sheets.restLines = lines % options.rows;
  sheets.sheetsToSubmit = (lines + options.rows - 1) / options.rows;
  sheets.sheets400 = (static_cast<qint64>(options.columns) * lines + 399) / 400;
  return sheets;
}

FileStatus ReadCountedSection(const QString& entryText, const DocumentFolder& folder, SectionRecord& record) {
  FileStatus status = ReadSectionFile(entryText, record, folder);
  switch (status.failure) {
  case FileFailure::None:
  case FileFailure::Damaged:
    return status;
  case FileFailure::Missing:
  case FileFailure::InvalidName:
    record.text.clear();
    return FileStatus::success();
  default:
    record.text.clear();
    return status;
  }
}

FileStatus CountSectionFile(const QString& entryText, const DocumentFolder& folder, const ManuscriptOptions& options,
                            ManuscriptCount& count) {
  SectionRecord record;
  FileStatus status = ReadCountedSection(entryText, folder, record);
  count = CountManuscript(record.text, options);
  return status.failure == FileFailure::Damaged ? FileStatus::success() : status;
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
