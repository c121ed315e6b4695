/*
 * Shows the open section, or the whole document, as vertical manuscript sheets in a non-modal
 * dialog beside the editor, and prints them or writes them to PDF. Editor and outline changes
 * restart the single-shot pause_ timer, whose timeout calls relayOut. relayOut either lays out the
 * editor's text at once, or has startDocument lay out every section file on job_; takeDocument
 * accepts that result only while its generation still equals generation_. setLayout then refills
 * the heading list, and showPage and showState update the page label, notices, buttons and
 * PreviewPages, which paints through the painter_ the dialog owns. Printing and PDF export first
 * settle any pending layout.
 */
#include "verticalpreview.h"

#include "documentexport.h"
#include "documentsession.h"
#include "editorbox.h"
#include "entrytext.h"
#include "frontwindow.h"
#include "japanesenumber.h"
#include "manuscriptpainter.h"
#include "manuscriptpdf.h"
#include "outlinewindow.h"
#include "prompts.h"
#include "usersettings.h"
#include "verticalprint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Settings group of the preview: chooseFamily stores the chosen face under its "font" key, and the
// constructor reads it back.
const QString kGroup = QStringLiteral("preview");

// What a layout holds that a sheet cannot show as written: cells drawn as 〓
// for damaged bytes.
int damagedCellsOf(const ManuscriptLayout& layout) {
  // Each Damaged cell adds one, as the comparison's bool counts 0 or 1; a layout without pages
  // gives 0.
  int damaged = 0;
  for (const ManuscriptPage& page : layout.pages)
    for (const ManuscriptLine& line : page.lines)
      for (const ManuscriptCell& cell : line.cells) damaged += cell.kind == ManuscriptCell::Damaged;
  return damaged;
}

qint64 linesOf(const ManuscriptLayout& layout) {
  qint64 lines = 0;
  // A page that ends in a page break counts as full, layout.options.rows lines, whatever it holds:
  // with 20 rows, a break after 5 lines counts 20. Other pages count their own lines. The total is
  // the line figure in the page label.
  for (const ManuscriptPage& page : layout.pages) lines += page.pageBreak ? layout.options.rows : page.lines.size();
  return lines;
}

}  // namespace

// The document laid out on the worker, and what it met on the way.
struct VerticalPreview::DocumentResult {
  ManuscriptLayout layout;
  QStringList entries;
  QList<SectionReadFailure> failures;
  // Index of the open section among entries, or -1 when none is open or its entry was not found.
  int currentEntry = -1;
  int damagedCells = 0;
  // Set only when LayOutSectionFiles returned true; the finish callback passes only such results
  // to takeDocument.
  bool complete = false;
};

// The sheets shown, fitted to the widget: one, or two with the first on
// the right.
class PreviewPages : public QWidget {
public:
  // Filled grey, so the sheets stand out against the area around and between them.
  PreviewPages(ManuscriptPainter* painter, QWidget* parent) : QWidget(parent), painter_(painter) {
    setMinimumSize(240, 180);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(p);
  }

  void setPainter(ManuscriptPainter* painter) {
    // Not owned: the dialog's painter_ owns it, and chooseFamily passes each new painter here
    // right after making it, before any repaint.
    painter_ = painter;
    update();
  }

  void show(const ManuscriptLayout* layout, int first, int count) {
    // Not owned either: layout points at the dialog's layout_, or is null to show the hint text
    // instead of sheets.
    layout_ = layout;
    first_ = first;
    count_ = count;
    update();
  }

  // Where sheet i of those shown (0 the first, on the right) stands.
  QRectF sheetRect(int i) const {
    // The scale fits count_ sheets side by side, 8 apart, into the widget less an 8-pixel margin,
    // and one sheet into its height. For an area of 800 × 600, a paper of 210 × 297 and two
    // sheets, the width gives (800 − 8) / 420 ≈ 1.89 and the height 600 / 297 ≈ 2.02. The smaller,
    // 1.89, wins, each sheet is about 396 × 560, and the pair is centred in the area.
    const QSizeF paper = ManuscriptPainter::pageSize(layout_ ? layout_->options : ManuscriptOptions{});
    const QRectF area = QRectF(rect()).adjusted(8, 8, -8, -8);
    const double spacing = count_ > 1 ? 8 : 0;
    const double scale = std::min((area.width() - spacing) / (paper.width() * count_), area.height() / paper.height());
    const QSizeF size = paper * scale;
    const double left = area.center().x() - (size.width() * count_ + spacing) / 2;
    // Of two sheets, sheet 0 starts one sheet width plus the spacing right of left, and sheet 1
    // starts at left itself.
    const double top = area.center().y() - size.height() / 2;
    // The first sheet on the right, as a book read from right to left.
    return {left + (count_ - 1 - i) * (size.width() + spacing), top, size.width(), size.height()};
  }

protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    // No layout is what showState passes while no section is open, so the hint text stands in
    // place of sheets.
    if (!layout_) {
      painter.setPen(Qt::white);
      painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                       QStringLiteral("見出しを選ぶと、その本文を縦書きで表示します"));
      return;
    }
    // Sheet first_ + i of the layout goes to the i-th place counted from the right.
    for (int i = 0; i < count_; ++i) {
      const QRectF target = sheetRect(i);
      // Only the sheets in view: zoomed in, most of the widget lies outside it.
      if (event->region().boundingRect().intersects(target.toAlignedRect()))
        painter_->paint(painter, target, *layout_, first_ + i);
    }
  }

private:
  ManuscriptPainter* painter_;
  const ManuscriptLayout* layout_ = nullptr;
  int first_ = 0;
  int count_ = 1;
};

VerticalPreview::VerticalPreview(EditorBox& editor, DocumentSession& session, frmMokuji& outline, Prompts& prompts,
                                 std::function<ManuscriptOptions()> options, const QString& settingsFile,
                                 QWidget* parent)
    : QDialog(parent),
      lblPage(new QLabel(this)),
      cmdPrevious(new QPushButton(QStringLiteral("前のページ"), this)),
      cmdNext(new QPushButton(QStringLiteral("次のページ"), this)),
      cmdCaret(new QPushButton(QStringLiteral("カーソルのページ"), this)),
      cmdPrint(new QPushButton(QStringLiteral("印刷(&P)…"), this)),
      cmdPdf(new QPushButton(QStringLiteral("PDF に書き出す(&E)…"), this)),
      cboFont(new QComboBox(this)),
      cboZoom(new QComboBox(this)),
      lblNotice(new QLabel(this)),
      chkRules(new QCheckBox(QStringLiteral("罫線"), this)),
      chkSpread(new QCheckBox(QStringLiteral("見開き"), this)),
      optSection(new QRadioButton(QStringLiteral("この見出し"), this)),
      optDocument(new QRadioButton(QStringLiteral("文書全体"), this)),
      cboHeadings(new QComboBox(this)),
      editor_(editor),
      session_(session),
      outline_(outline),
      prompts_(prompts),
      options_(std::move(options)),
      settingsFile_(settingsFile),
      pages_(new PreviewPages(nullptr, this)),
      scroll_(new QScrollArea(this)),
      pause_(new QTimer(this)),
      job_(this),
      pdfJob_(this) {
  setWindowTitle(QStringLiteral("縦書きプレビュー"));
  // Non-modal, so the writer can type in the editor while the sheets follow after each pause.
  setModal(false);
  standAboveFrontWindows(this);
  setWindowModality(Qt::NonModal);
  lblPage->setObjectName(QStringLiteral("lblPage"));
  cmdPrevious->setObjectName(QStringLiteral("cmdPrevious"));
  cmdNext->setObjectName(QStringLiteral("cmdNext"));
  cmdCaret->setObjectName(QStringLiteral("cmdCaret"));
  cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
  cmdPdf->setObjectName(QStringLiteral("cmdPdf"));
  cboFont->setObjectName(QStringLiteral("cboFont"));
  cboZoom->setObjectName(QStringLiteral("cboZoom"));
  lblNotice->setObjectName(QStringLiteral("lblNotice"));
  chkRules->setObjectName(QStringLiteral("chkRules"));
  chkSpread->setObjectName(QStringLiteral("chkSpread"));
  optSection->setObjectName(QStringLiteral("optSection"));
  optDocument->setObjectName(QStringLiteral("optDocument"));
  cboHeadings->setObjectName(QStringLiteral("cboHeadings"));
  pages_->setObjectName(QStringLiteral("pages"));
  chkRules->setChecked(true);
  chkSpread->setChecked(true);
  optSection->setChecked(true);
  cboHeadings->setToolTip(QStringLiteral("見出し"));
  // Sized from a minimum of 12 characters rather than from the longest heading, so a long outline
  // does not widen the dialog.
  cboHeadings->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cboHeadings->setMinimumContentsLength(12);
  lblNotice->setWordWrap(true);
  // Hidden until showState or a PDF result has something to say.
  lblNotice->hide();
  cboFont->setToolTip(QStringLiteral("書体（文字が升目いっぱいの書体だけ）"));
  cboZoom->setToolTip(QStringLiteral("表示の大きさ"));
  // Combo index i stands for kZooms[i]: applyZoom and showSheetStart read the index. Entry 0 is
  // the whole-page view, and the others are labelled with their factor.
  cboZoom->addItem(QStringLiteral("ページ全体"));
  for (qsizetype i = 1; i < qsizetype(std::size(kZooms)); ++i) cboZoom->addItem(QStringLiteral("%1 倍").arg(kZooms[i]));

  // The face kept from last time, if it is still there.
  const QStringList families = fullWidthFamilies();
  cboFont->addItems(families);
  // With no face stored, or one no longer among the full-width faces, the painter's default face
  // is used. If that face is not in the list either, it is put first so that the combo can show
  // it.
  QString family = OpenUserSettings(settingsFile_, kGroup)->value("font").toString();
  if (!families.contains(family)) family = ManuscriptPainter::defaultFace().family();
  if (cboFont->findText(family) < 0) cboFont->insertItem(0, family);
  cboFont->setCurrentIndex(cboFont->findText(family));
  painter_ = std::make_unique<ManuscriptPainter>(QFont(family));
  pages_->setPainter(painter_.get());

  scroll_->setWidget(pages_);
  // Resizable, the pages widget always fills the viewport, which is the whole-page view; applyZoom
  // turns this off for the larger sizes.
  scroll_->setWidgetResizable(true);
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setBackgroundRole(QPalette::Dark);

  // The keys turn the pages, not the buttons' focus.
  for (QWidget* w : std::initializer_list<QWidget*>{cmdPrevious, cmdNext, cmdCaret, cmdPrint, cmdPdf, chkRules,
                                                    chkSpread, optSection, optDocument})
    w->setFocusPolicy(Qt::NoFocus);

  // Next on the left, as the pages of a vertical book turn.
  auto* bar = new QHBoxLayout;
  bar->addWidget(cmdNext);
  bar->addWidget(cmdPrevious);
  bar->addWidget(cmdCaret);
  bar->addStretch();
  bar->addWidget(lblPage);
  bar->addStretch();
  bar->addWidget(cmdPrint);
  bar->addWidget(cmdPdf);
  auto* scope = new QHBoxLayout;
  scope->addWidget(optSection);
  scope->addWidget(optDocument);
  scope->addSpacing(12);
  scope->addWidget(new QLabel(QStringLiteral("見出し"), this));
  scope->addWidget(cboHeadings, 1);
  scope->addSpacing(12);
  scope->addWidget(new QLabel(QStringLiteral("書体"), this));
  scope->addWidget(cboFont);
  scope->addWidget(cboZoom);
  scope->addWidget(chkSpread);
  scope->addWidget(chkRules);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(scope);
  layout->addWidget(scroll_, 1);
  layout->addWidget(lblNotice);
  layout->addLayout(bar);
  // Large enough to read a sheet of 40 × 30 without enlarging it.
  const QRect free = screen()->availableGeometry();
  // Takes 4/5 of the free width and 17/20 of its height, kept within 640–1600 by 480–1100: a free
  // area of 1920 × 1040 gives 1536 × 884.
  resize(std::clamp(free.width() * 4 / 5, 640, 1600), std::clamp(free.height() * 17 / 20, 480, 1100));

  connect(cmdNext, &QPushButton::clicked, this, &VerticalPreview::nextPage);
  connect(cmdPrevious, &QPushButton::clicked, this, &VerticalPreview::previousPage);
  connect(cmdCaret, &QPushButton::clicked, this, &VerticalPreview::showCaretPage);
  connect(cmdPrint, &QPushButton::clicked, this, &VerticalPreview::print);
  connect(cmdPdf, &QPushButton::clicked, this, &VerticalPreview::exportPdf);
  // textActivated fires only for the writer's own choice, not for the setCurrentIndex above, so
  // building the list stores nothing.
  connect(cboFont, &QComboBox::textActivated, this, &VerticalPreview::chooseFamily);
  // Also reached from Ctrl+plus and Ctrl+minus, which change the index in keyPressEvent.
  connect(cboZoom, &QComboBox::currentIndexChanged, this, &VerticalPreview::applyZoom);
  // Only the painter draws the rules, so a repaint is enough and no new layout is needed.
  connect(chkRules, &QCheckBox::toggled, this, [this](bool on) {
    painter_->setRules(on);
    pages_->update();
  });
  // showPage realigns page_ to the new step: turning the spread on at sheet 5 shows sheets 4 and
  // 5.
  connect(chkSpread, &QCheckBox::toggled, this, [this] { showPage(page_); });
  // Another scope shows other sheets: the caret's is where the writer is.
  connect(optDocument, &QRadioButton::toggled, this, [this] {
    relayOut();
    showCaretPage();
  });
  connect(cboHeadings, &QComboBox::activated, this, [this](int index) {
    // Only the whole-document layout has a section for each heading, and an index outside
    // layout_.sections is ignored.
    if (!wholeDocument_ || index < 0 || index >= layout_.sections.size()) return;
    showPage(layout_.sections[index].page);
    // Several headings may start on that sheet: the one chosen stays shown.
    cboHeadings->setCurrentIndex(index);
  });

  // Single-shot and restarted by each change below, so a run of typing lays out once, kPauseMs
  // after the last keystroke. While the dialog is hidden the timeout does nothing, and showEvent
  // lays out instead.
  pause_->setSingleShot(true);
  pause_->setInterval(kPauseMs);
  connect(pause_, &QTimer::timeout, this, [this] {
    if (isVisible()) relayOut();
  });
  // A switch of section shows another text, which changes the editor's too.
  connect(&editor_, &QPlainTextEdit::textChanged, pause_, qOverload<>(&QTimer::start));
  // An outline edit changes the document's headings and sections.
  QAbstractItemModel* list = outline_.lstMokuji->model();
  // Every kind of row change in the outline list restarts the same pause.
  connect(list, &QAbstractItemModel::rowsInserted, pause_, qOverload<>(&QTimer::start));
  connect(list, &QAbstractItemModel::rowsRemoved, pause_, qOverload<>(&QTimer::start));
  connect(list, &QAbstractItemModel::rowsMoved, pause_, qOverload<>(&QTimer::start));
  connect(list, &QAbstractItemModel::dataChanged, pause_, qOverload<>(&QTimer::start));
  connect(list, &QAbstractItemModel::modelReset, pause_, qOverload<>(&QTimer::start));
}

VerticalPreview::~VerticalPreview() = default;

// Computed once per process and kept in a static. Each Japanese family is probed at 100 pixels and
// kept only when its raw font is that family itself, has a glyph for every probe character (glyph
// 0 meaning none), and gives each an advance within 2 pixels of 100, one square cell. A face whose
// 。 advances 50 is left out.
QStringList VerticalPreview::fullWidthFamilies() {
  static const QStringList found = [] {
    // Kana, kanji and the marks that stand in cells of their own.
    const QString probe = QStringLiteral("あアか漢字、。「」ー");
    QStringList families;
    for (const QString& family : QFontDatabase::families(QFontDatabase::Japanese)) {
      QFont font(family);
      font.setPixelSize(100);
      const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Japanese);
      // A face without Japanese of its own comes back as another one.
      if (!raw.isValid() || raw.familyName().compare(family, Qt::CaseInsensitive) != 0) continue;
      const QList<quint32> glyphs = raw.glyphIndexesForString(probe);
      if (glyphs.size() != probe.size() || glyphs.contains(0u)) continue;
      const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
      if (std::all_of(advances.cbegin(), advances.cend(), [](QPointF a) { return std::abs(a.x() - 100) < 2; }))
        families << family;
    }
    return families;
  }();
  return found;
}

QString VerticalPreview::family() const {
  return cboFont->currentText();
}

void VerticalPreview::chooseFamily(const QString& family) {
  // The fresh painter takes over the current rules setting. The layout does not depend on the
  // face, so only a repaint follows, and the face is stored for the next opening.
  painter_ = std::make_unique<ManuscriptPainter>(QFont(family));
  painter_->setRules(chkRules->isChecked());
  pages_->setPainter(painter_.get());
  OpenUserSettings(settingsFile_, kGroup)->setValue("font", family);
}

void VerticalPreview::applyZoom() {
  // The index is clamped into kZooms, so a combo with nothing selected (index −1) reads entry 0.
  const double zoom = kZooms[std::clamp(cboZoom->currentIndex(), 0, int(std::size(kZooms)) - 1)];
  // Factor 1 is the whole-page view: the pages widget follows the viewport again.
  if (zoom == 1) {
    scroll_->setWidgetResizable(true);
    return;
  }
  scroll_->setWidgetResizable(false);
  // Fixed at the viewport's size times the factor, so it no longer fits and can be scrolled: a
  // 1000 × 700 viewport at 2 gives 2000 × 1400.
  pages_->resize((QSizeF(scroll_->viewport()->size()) * zoom).toSize());
  showSheetStart();
}

void VerticalPreview::showSheetStart() {
  // Enlarged, the view starts where the first sheet's text does: its top
  // right corner.
  if (cboZoom->currentIndex() <= 0) return;
  // Scrolls so that the first sheet's right edge plus the 8-pixel margin meets the viewport's
  // right edge, and its top less the margin meets the viewport's top. A sheet ending at x 1900 in
  // a viewport 1000 wide scrolls to 908.
  const QRect first = pages_->sheetRect(0).toAlignedRect();
  scroll_->horizontalScrollBar()->setValue(first.right() + 8 - scroll_->viewport()->width());
  scroll_->verticalScrollBar()->setValue(first.top() - 8);
}

void VerticalPreview::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Zoomed, the pages widget is sized from the viewport, so a new dialog size sizes it again; the
  // whole-page view follows by itself.
  if (cboZoom->currentIndex() > 0) applyZoom();
}

void VerticalPreview::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The pause timer lays nothing out while the dialog is hidden, so each showing starts from a
  // fresh layout and shows the caret's sheet.
  relayOut();
  showCaretPage();
}

void VerticalPreview::relayOut() {
  // This run covers whatever restarted the pause.
  pause_->stop();
  const ManuscriptOptions options = options_();
  // Above kMaxDocumentEntries headings the document scope falls back to the section view below,
  // and showState adds a note saying so.
  tooLong_ = optDocument->isChecked() && outline_.count() > kMaxDocumentEntries;
  if (optDocument->isChecked() && !tooLong_) {
    startDocument(options);
    return;
  }
  // A document layout still running would show the document again.
  ++generation_;
  job_.cancel();
  wholeDocument_ = false;
  unreadable_.clear();
  damagedSections_.clear();
  entries_.clear();
  // An empty CurrentSection means no section is open: nothing is laid out, and showState shows the
  // hint.
  open_ = !session_.CurrentSection.isEmpty();
  // The section layout holds the open section alone, so pageOfPosition is asked about its first
  // section.
  currentEntry_ = open_ ? 0 : -1;
  // The editor's own text, whose positions are the caret's (a line break
  // one unit, where the saved text has two).
  ManuscriptLayout laidOut = open_ ? LayOutManuscript(editor_.toPlainText(), options) : ManuscriptLayout{};
  damagedCells_ = damagedCellsOf(laidOut);
  setLayout(std::move(laidOut));
}

void VerticalPreview::startDocument(const ManuscriptOptions& options) {
  const int count = outline_.count();
  QStringList entries;
  entries.reserve(count);
  // The entries are read now, on this thread; the worker gets its own copy in result.
  for (int i = 0; i < count; ++i) entries << outline_.textAt(i);
  int current = -1;
  if (const QString& open = session_.CurrentSection; !open.isEmpty()) {
    // The open section is nearly always the selected entry.
    const int selected = outline_.selectedIndex();
    // Two entries may read alike. The selected one, when it matches, tells them apart; otherwise
    // indexOf takes the first entry with that text.
    current = selected >= 0 && selected < count && entries[selected] == open ? selected : int(entries.indexOf(open));
  }
  // The job's result counts only while generation_ still holds this value; any later relayOut or
  // startDocument raises it.
  const quint64 generation = ++generation_;
  // Shared by the worker, which fills it, and the finish callback, which passes it on.
  auto result = std::make_shared<DocumentResult>();
  result->entries = entries;
  result->currentEntry = current;
  result->layout.options = options;
  // The open section from the editor, typing not yet saved included; the
  // others as their files hold them. A layout still running gives way.
  const QString text = current >= 0 ? editor_.toPlainText() : QString();
  const DocumentFolder folder = session_.documentFolder();
  job_.start(
      [result, folder, text](BackgroundJob<>::Control& job) {
        // The cancel callback lets LayOutSectionFiles stop early. It then returns false and
        // complete stays unset.
        if (!LayOutSectionFiles(result->entries, folder, result->layout, &result->failures, result->currentEntry, text,
                                [&job] { return job.cancel.load(std::memory_order_relaxed); }))
          return;
        result->damagedCells = damagedCellsOf(result->layout);
        result->complete = true;
      },
      {},
      [this, generation, result] {
        if (result->complete) takeDocument(generation, result);
      });
  // Shows the layout-in-progress note at once. The previous sheets stay in view until the result
  // arrives.
  showState();
}

void VerticalPreview::takeDocument(quint64 generation, const std::shared_ptr<DocumentResult>& result) {
  // A result from before the latest relayOut or startDocument is dropped.
  if (generation != generation_) return;
  wholeDocument_ = true;
  entries_ = std::move(result->entries);
  currentEntry_ = result->currentEntry;
  // The whole document counts as open when it has any entry, even with no section open in the
  // editor; currentEntry_ may then be -1.
  open_ = !entries_.isEmpty();
  unreadable_.clear();
  damagedSections_.clear();
  // Each failure names its entry by index. Damaged bytes go to damagedSections_ and any other
  // failure to unreadable_, and showState lists their names.
  for (const SectionReadFailure& failure : std::as_const(result->failures))
    (failure.status.failure == FileFailure::Damaged ? damagedSections_ : unreadable_) << entries_[failure.entry];
  damagedCells_ = result->damagedCells;
  setLayout(std::move(result->layout));
  // showCaretPage was asked while the job was running, and it gets its answer now.
  if (caretWanted_) showCaretPage();
}

void VerticalPreview::finishLayout() {
  // print and writePdf call this before reading layout_, as a layout may still be running on job_.
  job_.finish();
}

void VerticalPreview::finishPdf() {
  pdfJob_.finish();
}

void VerticalPreview::setLayout(ManuscriptLayout layout) {
  layout_ = std::move(layout);
  // lines_ and the heading list come from the new layout before showPage, which clamps the page
  // shown to its sheets: at page_ 12, a new layout of 8 sheets in spread view shows sheets 6 and
  // 7.
  lines_ = linesOf(layout_);
  fillHeadings();
  showPage(page_);
}

void VerticalPreview::fillHeadings() {
  // Signals are blocked while the list is rebuilt, so filling it does not look like a choice of
  // the writer's.
  const QSignalBlocker blocker(cboHeadings);
  cboHeadings->clear();
  cboHeadings->setEnabled(wholeDocument_ && open_);
  if (!wholeDocument_) return;
  QStringList names;
  names.reserve(entries_.size());
  for (const QString& entry : std::as_const(entries_)) {
    const EntryTextParts parts = ParseEntryText(entry);
    // One ideographic space per level indents each heading, and a negative level indents nothing.
    // Item i stays entry i, which the activated handler relies on to index layout_.sections.
    names << QString(qMax(0, parts.level), u'\u3000') + parts.name;
  }
  cboHeadings->addItems(names);
}

// Returns the sheet holding the section's last line that starts at or before position, in source
// units. It walks from the section's first place up to the next section's first place, or to the
// end. Lines with sources 0, 10 and 20 on page 3 and 30 and 40 on page 4 give page 4 for position
// 35 and page 3 for position 25. No pages, or a section out of range, gives 0.
int VerticalPreview::pageOfPosition(const ManuscriptLayout& layout, int section, qsizetype position) {
  const int count = int(layout.pages.size());
  if (count == 0 || section < 0 || section >= layout.sections.size()) return 0;
  const ManuscriptPlace start = layout.sections[section];
  const ManuscriptPlace end =
      section + 1 < layout.sections.size() ? layout.sections[section + 1] : ManuscriptPlace{count, 0, 0};
  // Before any line is passed, the result is the section's starting sheet, kept within the
  // layout's sheets.
  int found = std::min(start.page, count - 1);
  for (int p = start.page; p < count; ++p) {
    const QList<ManuscriptLine>& lines = layout.pages[p].lines;
    for (int l = p == start.page ? start.line : 0; l < lines.size(); ++l) {
      // Stops at the next section's first place, or at the first line that starts beyond the
      // position.
      if (ManuscriptPlace{p, l, 0} >= end || lines[l].source > position) return found;
      found = p;
    }
  }
  return found;
}

void VerticalPreview::showCaretPage() {
  // Typing not laid out yet would put the caret past the text laid out.
  if (pause_->isActive()) relayOut();
  // The document still being laid out: its caret's sheet once it is.
  caretWanted_ = job_.running();
  // There is nothing to show when no text is open, or when the open section's entry was not found
  // in a document layout.
  if (caretWanted_ || !open_ || currentEntry_ < 0) return;
  showPage(pageOfPosition(layout_, currentEntry_, editor_.textCursor().position()));
  // The sheet may begin in the section before: the caret's heading is meant.
  if (wholeDocument_) {
    const QSignalBlocker blocker(cboHeadings);
    cboHeadings->setCurrentIndex(currentEntry_);
  }
}

int VerticalPreview::step() const {
  return chkSpread->isChecked() ? 2 : 1;
}

void VerticalPreview::showPage(int page) {
  const int last = std::max<int>(0, int(layout_.pages.size()) - 1);
  // Clamped first, then aligned down to the step, so a spread always starts on an even sheet: page
  // 5 in spread view shows sheets 4 and 5, with sheet 4 on the right.
  page = std::clamp(page, 0, last);
  const int shown = page_;
  page_ = page - page % step();
  showState();
  // The enlarged view scrolls back to the sheet's start only on a real change of page, so a
  // relayout keeps the writer's scrolling.
  if (page_ != shown) showSheetStart();
}

void VerticalPreview::nextPage() {
  // Moves only when a further sheet exists. previousPage needs no such check, as showPage clamps
  // anything below 0 to 0.
  if (page_ + step() < layout_.pages.size()) showPage(page_ + step());
}

void VerticalPreview::previousPage() {
  showPage(page_ - step());
}

void VerticalPreview::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
  case Qt::Key_PageDown:
  // Left turns forward and Right turns back, as the sheets run from right to left.
  case Qt::Key_Left:
    nextPage();
    return;
  case Qt::Key_PageUp:
  case Qt::Key_Right:
    previousPage();
    return;
  case Qt::Key_Home:
    showPage(0);
    return;
  case Qt::Key_End:
    showPage(int(layout_.pages.size()) - 1);
    return;
  case Qt::Key_Plus:
  // Equal shares its key with plus on many keyboards, so Ctrl+= enlarges too.
  case Qt::Key_Equal:
    if (event->modifiers() & Qt::ControlModifier) {
      cboZoom->setCurrentIndex(std::min(cboZoom->currentIndex() + 1, cboZoom->count() - 1));
      return;
    }
    break;
  case Qt::Key_Minus:
    if (event->modifiers() & Qt::ControlModifier) {
      cboZoom->setCurrentIndex(std::max(cboZoom->currentIndex() - 1, 0));
      return;
    }
    break;
  default:
    break;
  }
  // Every key not taken here, Escape included, goes to QDialog, so Escape still closes the dialog.
  QDialog::keyPressEvent(event);
}

void VerticalPreview::showState() {
  const int count = int(layout_.pages.size());
  const bool laying = job_.running();
  const QString tooLongNote =
      QStringLiteral("見出しが %1 を超える文書は、この見出しだけを表示します").arg(kMaxDocumentEntries);
  if (!open_) {
    // With no open text, the label says that the document is being laid out, or why only one
    // heading would show, or nothing.
    lblPage->setText(laying ? QStringLiteral("文書全体を組んでいます…") : tooLong_ ? tooLongNote : QString());
    pages_->show(nullptr, 0, 0);
  } else {
    // The sheets shown from page_: at least 1 and at most step(). In spread view, the last of 5
    // sheets (page_ 4) shows alone.
    const int shown = std::clamp(count - page_, 1, step());
    // With no sheets the label reads 0 / 0 rather than 1 / 0.
    QString text = QStringLiteral("%1 / %2 ページ　%3 行").arg(count ? page_ + 1 : 0).arg(count).arg(lines_);
    if (laying) text += QStringLiteral("（文書全体を組んでいます…）");
    if (tooLong_) text += u'（' + tooLongNote + u'）';
    lblPage->setText(text);
    pages_->show(&layout_, page_, shown);
  }
  // What the sheets do not show as written.
  QStringList notices;
  auto names = [](const QStringList& entries) {
    QStringList names;
    for (const QString& entry : entries) names << ParseEntryText(entry).name;
    return names.join(QStringLiteral("、"));
  };
  if (!unreadable_.isEmpty())
    notices << QStringLiteral("読み込めなかった本文は空として表示しています: %1").arg(names(unreadable_));
  // In section view damagedSections_ is empty and the note gives only the count; the document view
  // also names the sections.
  if (damagedCells_ > 0)
    notices << (damagedSections_.isEmpty()
                    ? QStringLiteral("シフトJIS として読めないバイト %1 個を〓で表示しています。")
                          .arg(JapaneseNumber(damagedCells_))
                    : QStringLiteral("シフトJIS として読めないバイト %1 個を〓で表示しています（%2）。")
                          .arg(JapaneseNumber(damagedCells_), names(damagedSections_)));
  // Shown while the export runs; its finish callback calls showState again.
  if (pdfJob_.running()) notices << QStringLiteral("PDF に書き出しています…");
  lblNotice->setText(notices.join(u'\n'));
  lblNotice->setVisible(!notices.isEmpty());

  cmdPrevious->setEnabled(open_ && page_ > 0);
  cmdNext->setEnabled(open_ && page_ + step() < count);
  cmdCaret->setEnabled(open_ && currentEntry_ >= 0);
  cmdPrint->setEnabled(open_ && count > 0);
  // Disabled while an export runs, so the button cannot start a second one.
  cmdPdf->setEnabled(open_ && count > 0 && !pdfJob_.running());
  if (wholeDocument_ && !layout_.sections.isEmpty()) {
    // The heading in force at the top of the right-hand sheet.
    const auto after =
        std::upper_bound(layout_.sections.cbegin(), layout_.sections.cend(), ManuscriptPlace{page_, 0, 0});
    const QSignalBlocker blocker(cboHeadings);
    // upper_bound finds the first section starting after the sheet's top, and the one before it is
    // in force. Sections starting on sheets 0, 3, 3 and 7 with page_ 4 give index 2, the later of
    // the two on sheet 3. A sheet before every section gives 0.
    cboHeadings->setCurrentIndex(std::max(0, int(after - layout_.sections.cbegin()) - 1));
  }
}

void VerticalPreview::print() {
  // A document still being laid out is settled first, and an empty layout prints nothing.
  finishLayout();
  if (layout_.pages.isEmpty()) return;
  QPrinter printer(QPrinter::HighResolution);
  // The paper is set up from the layout's own options, and the dialog's page range is limited to
  // its sheet count. The current painter draws, with its face and rules.
  SetUpManuscriptPrinter(printer, layout_.options);
  printer.setDocName(windowTitle());
  QPrintDialog dialog(&printer, this);
  dialog.setMinMax(1, int(layout_.pages.size()));
  if (dialog.exec() != QDialog::Accepted) return;
  PrintManuscriptPages(printer, layout_, *painter_);
}

void VerticalPreview::exportPdf() {
  // Named after what it holds: the document, or the section shown.
  const QString name = wholeDocument_ ? QFileInfo(session_.documentFolder().outlineFileName).completeBaseName()
                                      : ParseEntryText(session_.CurrentSection).name;
  std::optional<QString> chosen = prompts_.saveFileName(QStringLiteral("PDF ファイル (*.pdf)|*.pdf"),
                                                        name.isEmpty() ? QString() : name + QStringLiteral(".pdf"));
  if (!chosen) return;
  QString path = *chosen;
  // A name typed without an extension gets .pdf.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
  // The save dialog does not ask: a file there is replaced only when the writer says so.
  if (QFileInfo(path).isFile() &&
      !prompts_.ask(QStringLiteral("「%1」は既にあります。置き換えますか？").arg(QFileInfo(path).fileName()),
                    Prompts::Preferred::No))
    return;
  writePdf(path);
}

// Returns false when there is nothing to write or the target is refused, after telling the writer
// why. True means only that the export has started on pdfJob_; the finish callback reports whether
// it succeeded.
bool VerticalPreview::writePdf(const QString& path) {
  // Typing not laid out yet, or a document still being laid out, is part of
  // what is written.
  if (pause_->isActive()) relayOut();
  finishLayout();
  if (!open_ || layout_.pages.isEmpty()) return false;
  // The document's own files are never the target, whichever sheets are shown.
  QStringList entries;
  // All the outline's entries are passed, not only those shown.
  for (int i = 0; i < outline_.count(); ++i) entries << outline_.textAt(i);
  const DocumentFolder folder = session_.documentFolder();
  if (const FileStatus refused = CheckExportTarget(path, entries, folder); !refused.ok()) {
    prompts_.inform(QStringLiteral("PDF に書き出せません。\n%1")
                        .arg(refused.failure == FileFailure::InvalidName ? refused.detail : refused.message()));
    return false;
  }
  PdfOptions pdf;
  pdf.family = family();
  pdf.rules = chkRules->isChecked();
  pdf.title = wholeDocument_ ? QFileInfo(folder.outlineFileName).completeBaseName()
                             : ParseEntryText(session_.CurrentSection).name;
  // Headings for the PDF: each entry in the document view, or the open section alone.
  pdf.headings = PdfHeadingsOf(wholeDocument_ ? entries_ : QStringList{session_.CurrentSection});
  // The sheets as they are now: a layout that replaces them meanwhile leaves
  // this copy alone.
  auto written = std::make_shared<FileStatus>();
  // The worker gets the path, the options and the shared status by value, and only the finish
  // callback touches the dialog.
  pdfJob_.start(
      [layout = layout_, pdf, path, written](BackgroundJob<>::Control&) {
        *written = WriteManuscriptPdf(path, layout, pdf);
      },
      {},
      [this, path, written] {
        // Redraws the state first, then reports: a failure in a message, success in the notice
        // line, which replaces the notes until the next showState.
        showState();
        if (!written->ok()) {
          prompts_.inform(QStringLiteral("PDF に書き出せませんでした。\n%1\n出力先には何も書き出していません。")
                              .arg(written->message()));
          return;
        }
        lblNotice->setText(QStringLiteral("PDF に書き出しました: %1").arg(QDir::toNativeSeparators(path)));
        lblNotice->show();
      });
  // The writing note and the disabled button show at once.
  showState();
  return true;
}
