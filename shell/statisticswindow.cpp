/*
 * Counts characters and manuscript-paper sheets for the section being edited and for the whole
 * document, and shows them in a modeless window with a table of headings. StatisticsModel holds
 * one row of figures per outline entry, followed by a total row. A background job fills those rows
 * by reading every section file, and takeResult installs them only if no newer count has started
 * since. Between full counts, updateSection keeps the table current from the editor's text: it
 * recounts the current row, re-reads the file of a section just left, and recombines the total.
 * Any change to the paper options stores them in QSettings and starts both kinds of count again.
 */
#include "statisticswindow.h"

#include "usersettings.h"

#include "countoptions.h"

#include "documentsession.h"
#include "editorbox.h"
#include "entrytext.h"
#include "frontwindow.h"
#include "outlinewindow.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <iterator>
#include <utility>

namespace {

// The QSettings group that both storedOptions and storeOptions open, so the options read back are
// the ones written.
const QString kGroup = QStringLiteral("statistics");

// Gives two lines of figures, and adds a third only for grids other than 20 × 20. For a 40 × 30
// grid the text also gives the 400-character-sheet figure, which for a 20 × 20 grid is the grid
// itself.
QString figuresText(const ManuscriptCount& c, const ManuscriptOptions& options) {
  const ManuscriptSheets s = ManuscriptSheetsOf(c.lines, options);
  QString text = QStringLiteral("文字数 %1（空白・改行を含めて %2）\n行数 %3　%4（提出 %5枚）")
                     .arg(c.chars)
                     .arg(c.charsAll)
                     .arg(c.lines)
                     .arg(StatisticsWindow::sheetsText(c.lines, options))
                     .arg(s.sheetsToSubmit);
  if (options.columns != 20 || options.rows != 20) text += QStringLiteral("\n400字詰め換算 %1枚").arg(s.sheets400);
  return text;
}

}  // namespace

// The headings with their figures, and a total row below them. A model over
// plain rows, so that 32,767 headings cost no widget each.
class StatisticsModel : public QAbstractTableModel {
public:
  // One heading of the outline. entryText is the outline's raw entry; it is matched against
  // CurrentSection and the outline's texts to find the row again after a recount.
  struct Row {
    QString entryText;
    QString shown;  // the name, indented by level
    ManuscriptCount count;
  };

  using QAbstractTableModel::QAbstractTableModel;

  QList<Row> rows;
  ManuscriptCount total;
  ManuscriptOptions options;

  void reset(QList<Row> newRows) {
    beginResetModel();
    rows = std::move(newRows);
    endResetModel();
  }
  // Refreshes the three columns of one heading, and always refreshes the total row just past the
  // headings, since any heading's change alters it. A row of -1 refreshes the total alone.
  void rowChanged(int row) {
    if (row >= 0) emit dataChanged(index(row, 0), index(row, 2));
    emit dataChanged(index(int(rows.size()), 0), index(int(rows.size()), 2));
  }

  // There is one row more than there are headings. The last row, index rows.size(), is the total,
  // so an empty document still shows a 合計 row.
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()) + 1; }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const bool totalRow = index.row() == rows.size();
    if (role == Qt::TextAlignmentRole && index.column() > 0)
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    // The total row reads from total, and every other row reads from its own count. Column 2 is
    // formatted with the model's copy of the options.
    const ManuscriptCount& c = totalRow ? total : rows[index.row()].count;
    switch (index.column()) {
    case 0:
      return totalRow ? QStringLiteral("合計") : rows[index.row()].shown;
    case 1:
      return QString::number(c.chars);
    default:
      return StatisticsWindow::sheetsText(c.lines, options);
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const QString titles[] = {QStringLiteral("見出し"), QStringLiteral("文字数"), QStringLiteral("枚数")};
    return section >= 0 && section < 3 ? titles[section] : QVariant();
  }
};

// A count of the whole document, made off the interface thread.
struct StatisticsWindow::Result {
  QList<StatisticsModel::Row> rows;
  QStringList unreadable;  // entries whose section could not be read; counted as empty
  bool complete = false;   // not stopped half-way
};

// The three references are kept, not copied. The controls' signals are connected only after
// readOptions has filled them, so loading the stored options is not taken as an edit.
StatisticsWindow::StatisticsWindow(frmMokuji& outline, EditorBox& editor, DocumentSession& session, QWidget* parent,
                                   const QString& settingsFile)
    : QDialog(parent, Qt::Tool),
      lblSection(new QLabel(this)),
      lblTotal(new QLabel(this)),
      grdHeadings(new QTableView(this)),
      cboGrid(new QComboBox(this)),
      updColumns(new QSpinBox(this)),
      updRows(new QSpinBox(this)),
      chkStrong(new QCheckBox(QStringLiteral("小書きの仮名・長音符なども行頭に置かない（強い禁則）"), this)),
      cboHang(new QComboBox(this)),
      chkPair(new QCheckBox(QStringLiteral("半角英数字は 2 文字で 1 マス"), this)),
      outline_(outline),
      editor_(editor),
      session_(session),
      settingsFile_(settingsFile),
      model_(new StatisticsModel(this)),
      pause_(new QTimer(this)),
      outlineChanged_(new QTimer(this)) {
  setWindowTitle(QStringLiteral("文書の統計"));
  setModal(false);
  // Above the outline window, as every dialog of the program stands; but it
  // leaves the other windows usable, so the modality that comes with it goes.
  standAboveFrontWindows(this);
  setWindowModality(Qt::NonModal);

  auto* sectionBox = new QGroupBox(QStringLiteral("編集中の項目"), this);
  auto* sectionLayout = new QVBoxLayout(sectionBox);
  sectionLayout->addWidget(lblSection);
  lblSection->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* documentBox = new QGroupBox(QStringLiteral("文書全体"), this);
  auto* documentLayout = new QVBoxLayout(documentBox);
  grdHeadings->setModel(model_);
  grdHeadings->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdHeadings->setSelectionMode(QAbstractItemView::SingleSelection);
  grdHeadings->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdHeadings->verticalHeader()->hide();
  grdHeadings->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // One line of text a row, as in the outline window, so that many headings show at once.
  grdHeadings->verticalHeader()->setDefaultSectionSize(grdHeadings->fontMetrics().height() + 4);
  grdHeadings->setShowGrid(false);
  grdHeadings->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  grdHeadings->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  grdHeadings->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  documentLayout->addWidget(grdHeadings);
  documentLayout->addWidget(lblTotal);
  lblTotal->setTextInteractionFlags(Qt::TextSelectableByMouse);
  connect(grdHeadings, &QTableView::clicked, this, [this](const QModelIndex& index) { headingClicked(index.row()); });

  auto* optionsBox = new QGroupBox(QStringLiteral("原稿用紙"), this);
  auto* form = new QFormLayout(optionsBox);
  // The combo box lists kGrids in order and puts その他 last, so index size(kGrids) means a custom
  // grid; readOptions and optionsEdited rely on this order.
  for (const auto& g : kGrids) cboGrid->addItem(QStringLiteral("%1字×%2行").arg(g[0]).arg(g[1]));
  cboGrid->addItem(QStringLiteral("その他"));
  for (QSpinBox* box : {updColumns, updRows}) box->setRange(ManuscriptOptions::kMinGrid, ManuscriptOptions::kMaxGrid);
  auto* custom = new QHBoxLayout;
  custom->addWidget(updColumns);
  custom->addWidget(new QLabel(QStringLiteral("字×"), this));
  custom->addWidget(updRows);
  custom->addWidget(new QLabel(QStringLiteral("行"), this));
  form->addRow(QStringLiteral("用紙(&G)"), cboGrid);
  form->addRow(QString(), custom);
  // cboHang's index is the hang itself (index 2 is 「2 字」), so readOptions and optionsEdited
  // convert between them without a table.
  for (int h = 0; h <= ManuscriptOptions::kMaxHang; ++h) cboHang->addItem(QStringLiteral("%1 字").arg(h));
  form->addRow(QStringLiteral("ぶら下げ(&H)"), cboHang);
  form->addRow(chkStrong);
  form->addRow(chkPair);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(sectionBox);
  layout->addWidget(documentBox, 1);
  layout->addWidget(optionsBox);
  resize(420, 560);

  readOptions();
  connect(cboGrid, &QComboBox::currentIndexChanged, this, [this] { optionsEdited(); });
  connect(updColumns, &QSpinBox::valueChanged, this, [this] { optionsEdited(); });
  connect(updRows, &QSpinBox::valueChanged, this, [this] { optionsEdited(); });
  connect(cboHang, &QComboBox::currentIndexChanged, this, [this] { optionsEdited(); });
  connect(chkStrong, &QCheckBox::toggled, this, [this] { optionsEdited(); });
  connect(chkPair, &QCheckBox::toggled, this, [this] { optionsEdited(); });

  // Each keystroke or selection change restarts this single-shot timer. updateSection therefore
  // runs once, kPauseMs after the last change in a burst, not once per keystroke.
  pause_->setSingleShot(true);
  pause_->setInterval(kPauseMs);
  connect(pause_, &QTimer::timeout, this, [this] { updateSection(); });
  connect(&editor_, &QPlainTextEdit::textChanged, pause_, qOverload<>(&QTimer::start));
  connect(&editor_, &QPlainTextEdit::selectionChanged, pause_, qOverload<>(&QTimer::start));

  // An outline edit changes the headings and may move section files: the
  // document is counted again once the edit is over.
  outlineChanged_->setSingleShot(true);
  // With an interval of zero, several model signals from one outline edit, such as a removal
  // followed by an insertion, fold into one recount on the next pass of the event loop.
  outlineChanged_->setInterval(0);
  connect(outlineChanged_, &QTimer::timeout, this, [this] { recountDocument(); });
  QAbstractItemModel* list = outline_.lstMokuji->model();
  connect(list, &QAbstractItemModel::rowsInserted, outlineChanged_, qOverload<>(&QTimer::start));
  connect(list, &QAbstractItemModel::rowsRemoved, outlineChanged_, qOverload<>(&QTimer::start));
  connect(list, &QAbstractItemModel::rowsMoved, outlineChanged_, qOverload<>(&QTimer::start));
  connect(list, &QAbstractItemModel::dataChanged, outlineChanged_, qOverload<>(&QTimer::start));
  connect(list, &QAbstractItemModel::modelReset, outlineChanged_, qOverload<>(&QTimer::start));
}

StatisticsWindow::~StatisticsWindow() = default;

// Each show starts a full count, because recountDocument does nothing while the window is hidden.
void StatisticsWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  recountDocument();
}

// Each option falls back to the default ManuscriptOptions value when the setting is absent, or
// when the kinsoku or halfwidth name does not parse. customGrid is written only when a pointer is
// given.
ManuscriptOptions StatisticsWindow::storedOptions(const QString& settingsFile, bool* customGrid) {
  const std::unique_ptr<QSettings> settings = OpenUserSettings(settingsFile, kGroup);
  ManuscriptOptions o;
  o.columns = settings->value("columns", o.columns).toInt();
  o.rows = settings->value("rows", o.rows).toInt();
  o.hang = settings->value("hang", o.hang).toInt();
  o.kinsoku = ParseKinsoku(settings->value("kinsoku").toString()).value_or(o.kinsoku);
  o.halfwidth = ParseHalfWidth(settings->value("halfwidth").toString()).value_or(o.halfwidth);
  // Values edited by hand come into range.
  o.columns = std::clamp(o.columns, ManuscriptOptions::kMinGrid, ManuscriptOptions::kMaxGrid);
  o.rows = std::clamp(o.rows, ManuscriptOptions::kMinGrid, ManuscriptOptions::kMaxGrid);
  o.hang = std::clamp(o.hang, 0, ManuscriptOptions::kMaxHang);
  if (customGrid) *customGrid = settings->value("customGrid", false).toBool();
  return o;
}

QString StatisticsWindow::sheetsText(qint64 lines, const ManuscriptOptions& options) {
  const ManuscriptSheets s = ManuscriptSheetsOf(lines, options);
  return QStringLiteral("%1枚%2行").arg(s.sheets).arg(s.restLines);
}

// showingOptions_ is raised while the controls are set, so the signals they emit return early in
// optionsEdited. For example, a stored 40 × 30 grid without customGrid selects entry 1; with
// customGrid the same sides select その他 and the spin boxes stay enabled.
void StatisticsWindow::readOptions() {
  const ManuscriptOptions o = storedOptions(settingsFile_, &customGrid_);
  options_ = o;
  showingOptions_ = true;
  // A custom grid stays one while its sides are edited, also when they pass
  // through the sides of a grid of the list.
  int grid = int(std::size(kGrids));
  for (int i = 0; i < int(std::size(kGrids)) && !customGrid_; ++i)
    if (kGrids[i][0] == o.columns && kGrids[i][1] == o.rows) grid = i;
  cboGrid->setCurrentIndex(grid);
  updColumns->setValue(o.columns);
  updRows->setValue(o.rows);
  updColumns->setEnabled(grid == int(std::size(kGrids)));
  updRows->setEnabled(grid == int(std::size(kGrids)));
  cboHang->setCurrentIndex(o.hang);
  chkStrong->setChecked(o.kinsoku == ManuscriptOptions::Kinsoku::Strong);
  chkPair->setChecked(o.halfwidth == ManuscriptOptions::HalfWidth::Pair);
  showingOptions_ = false;
  // The table's sheet column reads the model's own copy of the options, so the copy is kept in
  // step here.
  model_->options = o;
}

// Writes the same keys that storedOptions reads, storing the kinsoku and halfwidth values as
// names.
void StatisticsWindow::storeOptions() const {
  const std::unique_ptr<QSettings> settings = OpenUserSettings(settingsFile_, kGroup);
  settings->setValue("columns", options_.columns);
  settings->setValue("rows", options_.rows);
  settings->setValue("customGrid", customGrid_);
  settings->setValue("hang", options_.hang);
  settings->setValue("kinsoku", KinsokuName(options_.kinsoku));
  settings->setValue("halfwidth", HalfWidthName(options_.halfwidth));
}

// The options are stored before readOptions runs, because readOptions reloads from settings; these
// options are therefore the ones shown. Then the current section and the whole document are
// counted with them.
void StatisticsWindow::setOptions(const ManuscriptOptions& options) {
  options_ = options;
  storeOptions();
  readOptions();
  updateSection();
  recountDocument();
}

// Builds options from the controls: a listed grid takes its sides from kGrids, and その他 takes the
// spin boxes' values. The max guards against a currentIndex of -1, which would otherwise become a
// negative hang. optionsChanged is emitted after setOptions, so listeners find the new options
// already stored.
void StatisticsWindow::optionsEdited() {
  if (showingOptions_) return;
  ManuscriptOptions o = options_;
  const int grid = cboGrid->currentIndex();
  customGrid_ = grid == int(std::size(kGrids));
  if (grid >= 0 && grid < int(std::size(kGrids))) {
    o.columns = kGrids[grid][0];
    o.rows = kGrids[grid][1];
  } else {
    o.columns = updColumns->value();
    o.rows = updRows->value();
  }
  o.hang = std::max(0, cboHang->currentIndex());
  o.kinsoku = chkStrong->isChecked() ? ManuscriptOptions::Kinsoku::Strong : ManuscriptOptions::Kinsoku::Weak;
  o.halfwidth = chkPair->isChecked() ? ManuscriptOptions::HalfWidth::Pair : ManuscriptOptions::HalfWidth::One;
  setOptions(o);
  emit optionsChanged();
}

// Returns the first row whose entry matches CurrentSection, trying the outline's selected index
// first. It returns -1 when no section is current or no row matches, as before the first count has
// been taken.
int StatisticsWindow::currentRow() const {
  const QString& current = session_.CurrentSection;
  if (current.isEmpty()) return -1;
  const QList<StatisticsModel::Row>& rows = model_->rows;
  // The current section is nearly always the selected entry.
  if (const int selected = outline_.selectedIndex();
      selected >= 0 && selected < rows.size() && rows[selected].entryText == current)
    return selected;
  for (int i = 0; i < rows.size(); ++i)
    if (rows[i].entryText == current) return i;
  return -1;
}

// Rows out of range, including the total row, give an empty count.
ManuscriptCount StatisticsWindow::headingFigures(int row) const {
  return row >= 0 && row < model_->rows.size() ? model_->rows[row].count : ManuscriptCount{};
}

void StatisticsWindow::updateSection() {
  // Stopping the timer cancels a pause still waiting, so a direct call is not followed by a second
  // run.
  pause_->stop();
  if (!isVisible()) return;
  // A switch has written the section that was current before: its file
  // holds the editor's text now. That one file is counted again; the rest of
  // the document is as it was counted.
  bool switched = false;
  QList<int> recounted;
  if (session_.CurrentSection != countedSection_) {
    // While a full count runs, its rows are not yet installed and there is no row to patch. The
    // document is counted afresh instead, with countedSection_ set to the new section.
    if (pending_) {
      recountDocument();
      return;
    }
    const QString previous = std::exchange(countedSection_, session_.CurrentSection);
    if (!previous.isEmpty()) {
      ManuscriptCount count;
      // Counts the file of the section just left and sets every row with that entry, since one
      // entry text may appear in more than one row.
      CountSectionFile(previous, session_.documentFolder(), options_, count);
      for (int i = 0; i < model_->rows.size(); ++i) {
        if (model_->rows[i].entryText != previous) continue;
        model_->rows[i].count = count;
        recounted << i;
      }
    }
    switched = true;
  }
  // The whole text counts for the section, in the form the file gets.
  const ManuscriptCount whole = CountManuscript(editor_.toPlainText(), options_);
  const int row = currentRow();
  if (row >= 0) model_->rows[row].count = whole;
  if (row >= 0 || switched) {
    recombine();
    // total_, which documentFigures returns, is left alone while a count runs, so it keeps the
    // last finished total.
    if (!pending_) total_ = model_->total;
    for (const int i : std::as_const(recounted)) model_->rowChanged(i);
    model_->rowChanged(row);
    showTotal();
  }
  // A switch changes a second row, so it is announced as a new document count.
  if (switched) emit documentCounted();

  const QTextCursor cursor = editor_.textCursor();
  selectionShown_ = cursor.hasSelection();
  QString title;
  if (selectionShown_) {
    QString selected = cursor.selectedText();
    // selectedText separates paragraphs with U+2029, not a newline. Both separators become \n, so
    // a selection is counted like the editor's plain text.
    selected.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    section_ = CountManuscript(selected, options_);
    title = QStringLiteral("選択範囲");
  } else {
    section_ = whole;
    title = session_.CurrentSection.isEmpty() ? QStringLiteral("（項目が選ばれていません）")
                                              : ParseEntryText(session_.CurrentSection).name;
  }
  lblSection->setText(title + u'\n' + figuresText(section_, options_));
}

void StatisticsWindow::showTotal() {
  lblTotal->setText((pending_ ? QStringLiteral("計算中…\n") : QString()) + figuresText(model_->total, options_));
}

void StatisticsWindow::recountDocument() {
  // A hidden window counts nothing; it counts afresh when it shows.
  if (!isVisible()) return;
  // generation_ identifies this count. The finish callback passes it to takeResult, which drops
  // the result if a later call has bumped the number since.
  const quint64 generation = ++generation_;
  pending_ = true;
  // Records the section this count belongs to, so updateSection can tell when the writer has
  // switched since.
  countedSection_ = session_.CurrentSection;
  showTotal();

  QStringList entries;
  entries.reserve(outline_.count());
  for (int i = 0; i < outline_.count(); ++i) entries << outline_.textAt(i);
  const DocumentFolder folder = session_.documentFolder();
  // The entries, folder and options are copied by value into the job, so the worker reads nothing
  // from the window while it runs.
  const ManuscriptOptions options = options_;
  auto result = std::make_shared<Result>();
  // Starting it supersedes a count still running, which stops between two
  // blocks of sections, unwaited for; its result never comes.
  recount_.start(
      [result, entries, folder, options](BackgroundJob<>::Control& job) {
        QList<ManuscriptCount> counts;
        QList<int> unreadable;
        // The job polls the cancel flag between blocks. A false return leaves complete unset, and
        // the finish callback then drops the result.
        if (!CountSectionFiles(entries, folder, options, counts, &unreadable,
                               [&job] { return job.cancel.load(std::memory_order_relaxed); }))
          return;
        result->rows.reserve(entries.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
          const EntryTextParts parts = ParseEntryText(entries[i]);
          result->rows << StatisticsModel::Row{entries[i], QString(qMax(0, parts.level), u'\u3000') + parts.name,
                                               counts[i]};
        }
        // unreadable holds indices into entries; they are turned back into entry texts for the
        // tooltip.
        for (int i : unreadable) result->unreadable << entries[i];
        result->complete = true;
      },
      {},
      [this, generation, result] {
        if (result->complete) takeResult(generation, result);
      });
}

void StatisticsWindow::takeResult(quint64 generation, const std::shared_ptr<Result>& result) {
  if (generation != generation_) return;
  model_->options = options_;
  model_->reset(std::move(result->rows));
  pending_ = false;
  // Lists every unreadable entry in the total's tooltip, joined by 、; the tooltip is cleared when
  // every file was read.
  if (!result->unreadable.isEmpty())
    lblTotal->setToolTip(QStringLiteral("読み込めなかった本文（0 字として数えています）: %1")
                             .arg(result->unreadable.join(QStringLiteral("、"))));
  else
    lblTotal->setToolTip({});
  // The editor's text stands for the current section, and the total follows.
  updateSection();
  // When no row is current, updateSection has recombined only if the section switched. The total
  // is therefore rebuilt here from the new rows, and row -1 refreshes just the total row.
  if (currentRow() < 0) {
    recombine();
    model_->rowChanged(-1);
  }
  total_ = model_->total;
  showTotal();
  emit documentCounted();
}

void StatisticsWindow::recombine() {
  QList<ManuscriptCount> counts;
  counts.reserve(model_->rows.size());
  for (const StatisticsModel::Row& r : std::as_const(model_->rows)) counts << r.count;
  // The total is made from the rows' figures together with the rows per sheet of the current
  // options.
  model_->total = CombineManuscriptCounts(counts, options_.rows);
}

void StatisticsWindow::headingClicked(int row) {
  if (row < 0 || row >= model_->rows.size()) return;
  // While a move waits for its target, the outline's own clicks choose it;
  // a click here takes no part in that.
  if (session_.moves.PendingMove != 0) return;
  int index = row;
  // The outline may have changed since the count, so the row's index is checked against the
  // outline's text. If the texts differ, the entry is looked up by text, and a heading no longer
  // in the outline does nothing.
  if (outline_.textAt(index) != model_->rows[row].entryText) index = outline_.indexOf(model_->rows[row].entryText);
  if (index < 0) return;
  outline_.select(index);
  // Selecting alone does not switch sections; onSwitch, when set, carries out the switch that a
  // click in the outline would.
  if (outline_.onSwitch) outline_.onSwitch();
}
