#include "manuscriptlayout.h"

#include "sectionfile.h"

#include <algorithm>
#include <vector>

namespace {

// Records the count's filling of one section into the layout, below what it
// already holds.
class Placement final : public ManuscriptSink {
public:
  Placement(ManuscriptLayout& layout, QStringView text)
      : layout_(layout), text_(text), firstPage_(std::max<int>(0, int(layout.pages.size()) - 1)) {
    firstLine_ = layout.pages.isEmpty() ? 0 : int(layout.pages.last().lines.size());
  }

  void newLine() override {
    QList<ManuscriptPage>& pages = layout_.pages;
    if (pages.isEmpty() || pages.last().pageBreak || pages.last().lines.size() >= layout_.options.rows)
      pages.append(ManuscriptPage{});
    QList<ManuscriptLine>& lines = pages.last().lines;
    lines.append(ManuscriptLine{});
    line_ = {int(pages.size()) - 1, int(lines.size()) - 1, 0};
    current_ = &lines.last();
    // Enough for a full line and its hanging marks on the usual grids.
    current_->cells.reserve(std::min(layout_.options.columns + layout_.options.hang, 64));
    ++lines_;
  }

  void blankLine(qsizetype at) override {
    newLine();
    current_->source = at;
  }

  void place(const Char& c, int cell) override { add(c, cell, 1); }

  void share(const Char& c) override {
    // Nothing was added to the layout since that one.
    ManuscriptCell& shared = *last_;
    shared.text += text_.sliced(c.begin, c.end - c.begin);
    shared.sourceLength = c.end - shared.source;
    placed_.push_back({c.begin, placed_.back().place});
  }

  void hang(const Char& c, int below) override { add(c, layout_.options.columns + below, 0); }

  void pullDown() override {
    // The line before is the last of its page, or of the page before.
    const ManuscriptPlace before =
        line_.line > 0 ? ManuscriptPlace{line_.page, line_.line - 1, 0}
                       : ManuscriptPlace{line_.page - 1, int(layout_.pages[line_.page - 1].lines.size()) - 1, 0};
    ManuscriptLine& from = lineAt(before);
    ManuscriptCell moved = from.cells.takeLast();
    const ManuscriptPlace was{before.page, before.line, moved.cell};
    const ManuscriptPlace now{line_.page, line_.line, 0};
    moved.cell = 0;
    current_->cells.append(std::move(moved));
    last_ = &current_->cells.last();
    for (auto it = placed_.rbegin(); it != placed_.rend() && it->place == was; ++it) it->place = now;
  }

  void pageBreak() override {
    // An empty or full sheet is left as it is: the count rounds up to whole
    // sheets, and a whole number stays what it is.
    if (layout_.pages.isEmpty()) return;
    ManuscriptPage& page = layout_.pages.last();
    if (page.lines.size() < layout_.options.rows) page.pageBreak = true;
  }

  void ruby(qsizetype baseBegin, qsizetype open, qsizetype close) override {
    rubies_.push_back({baseBegin, open, text_.sliced(open + 1, close - open - 1).toString()});
  }

  void emphasis(qsizetype begin, qsizetype end) override { emphases_.push_back({begin, end, {}}); }

  // The section is laid out: places of its ruby and emphasis, its runs of
  // half-width letters, and where it starts.
  void finish() {
    for (const Span& r : rubies_)
      if (ManuscriptPlace first, last; spanOf(r, first, last)) layout_.ruby.append({first, last, r.reading});
    for (const Span& e : emphases_)
      if (ManuscriptPlace first, last; spanOf(e, first, last)) layout_.emphasis.append({first, last});
    ManuscriptPlace start{firstPage_, firstLine_, 0};
    if (lines_ == 0) {
      start = nextLine();
    } else if (start.page >= layout_.pages.size() || start.line >= layout_.pages[start.page].lines.size()) {
      start = {start.page + 1, 0, 0};
    }
    layout_.sections.append(start);
    for (int p = start.page; p < layout_.pages.size(); ++p) {
      QList<ManuscriptLine>& lines = layout_.pages[p].lines;
      for (int l = p == start.page ? start.line : 0; l < lines.size(); ++l) finishLine(lines[l]);
    }
  }

private:
  // A character placed, and where. Kept in the order of the text.
  struct Placed {
    qsizetype begin;
    ManuscriptPlace place;
  };
  // Ruby or emphasis over the characters placed from begin up to end.
  struct Span {
    qsizetype begin;
    qsizetype end;
    QString reading;
  };

  // Half-width letters and digits wait in cells of this kind until the
  // section is done; then the runs are classed (see finishLine).
  static constexpr ManuscriptCell::Kind kHalfWidth = ManuscriptCell::RotatedRun;

  ManuscriptLine& lineAt(const ManuscriptPlace& at) { return layout_.pages[at.page].lines[at.line]; }

  void add(const Char& c, int cell, int span) {
    ManuscriptCell::Kind kind = span == 0 ? ManuscriptCell::HangingMark : ManuscriptCell::Char;
    if (c.kind == Char::HalfWidth) kind = kHalfWidth;
    if (c.kind == Char::Gaiji) kind = ManuscriptCell::Gaiji;
    if (c.kind == Char::Damaged) kind = ManuscriptCell::Damaged;
    current_->cells.append(
        {kind, text_.sliced(c.begin, c.end - c.begin).toString(), cell, span, c.begin, c.end - c.begin});
    last_ = &current_->cells.last();
    placed_.push_back({c.begin, {line_.page, line_.line, cell}});
  }

  bool spanOf(const Span& s, ManuscriptPlace& first, ManuscriptPlace& last) const {
    auto before = [](const Placed& p, qsizetype at) { return p.begin < at; };
    const auto from = std::lower_bound(placed_.begin(), placed_.end(), s.begin, before);
    const auto to = std::lower_bound(from, placed_.end(), s.end, before);
    if (from == to) return false;
    first = from->place;
    last = (to - 1)->place;
    return true;
  }

  ManuscriptPlace nextLine() const {
    const QList<ManuscriptPage>& pages = layout_.pages;
    if (pages.isEmpty()) return {};
    const ManuscriptPage& page = pages.last();
    if (page.pageBreak || page.lines.size() >= layout_.options.rows) return {int(pages.size()), 0, 0};
    return {int(pages.size()) - 1, int(page.lines.size()), 0};
  }

  // Classes the runs of half-width letters and digits, and counts the cells.
  static void finishLine(ManuscriptLine& line) {
    QList<ManuscriptCell>& cells = line.cells;
    if (!cells.isEmpty()) line.source = cells.first().source;
    const auto halfWidth = [](const ManuscriptCell& c) { return c.kind == kHalfWidth; };
    if (std::none_of(cells.cbegin(), cells.cend(), halfWidth)) {
      line.filled = 0;
      for (const ManuscriptCell& c : std::as_const(cells)) line.filled += c.span;
      return;
    }
    qsizetype out = 0;
    for (qsizetype i = 0; i < cells.size();) {
      qsizetype end = i + 1;
      if (cells[i].kind == kHalfWidth) {
        while (end < cells.size() && cells[end].kind == kHalfWidth) ++end;
        ManuscriptCell& run = cells[i];
        for (qsizetype j = i + 1; j < end; ++j) run.text += cells[j].text;
        run.span = int(end - i);
        run.sourceLength = cells[end - 1].source + cells[end - 1].sourceLength - run.source;
        run.kind = run.span > 1           ? ManuscriptCell::RotatedRun
                   : run.text.size() == 2 ? ManuscriptCell::TateChuYoko
                                          : ManuscriptCell::Char;
      }
      if (out != i) cells[out] = std::move(cells[i]);
      ++out;
      i = end;
    }
    cells.resize(out);
    line.filled = 0;
    for (const ManuscriptCell& c : std::as_const(cells)) line.filled += c.span;
  }

  ManuscriptLayout& layout_;
  const QStringView text_;
  const int firstPage_;  // where the layout ended before this section
  int firstLine_ = 0;
  ManuscriptPlace line_;               // the current grid line (cell 0)
  ManuscriptLine* current_ = nullptr;  // and the line itself, until the next one is added
  ManuscriptCell* last_ = nullptr;     // the cell placed last
  qint64 lines_ = 0;                   // grid lines this section took
  std::vector<Placed> placed_;
  std::vector<Span> rubies_;
  std::vector<Span> emphases_;
};

}  // namespace

ManuscriptLayout LayOutManuscript(QStringView text, const ManuscriptOptions& options) {
  ManuscriptLayout layout;
  layout.options = options;
  AppendManuscriptLayout(layout, text);
  return layout;
}

void AppendManuscriptLayout(ManuscriptLayout& layout, QStringView text) {
  layout.options = layout.options.clamped();
  Placement placement(layout, text);
  FillManuscript(text, layout.options, placement);
  placement.finish();
}

bool LayOutSectionFiles(const QStringList& entries, const DocumentFolder& folder, ManuscriptLayout& layout,
                        QList<SectionReadFailure>* failures, int given, QStringView givenText,
                        const std::function<bool()>& stop) {
  SectionRecord record;
  for (int i = 0; i < entries.size(); ++i) {
    if (stop && stop()) return false;
    if (i == given) {
      AppendManuscriptLayout(layout, givenText);
      continue;
    }
    FileStatus status = ReadCountedSection(entries[i], folder, record);
    if (!status.ok() && failures) failures->append({i, std::move(status)});
    AppendManuscriptLayout(layout, record.text);
  }
  return true;
}
