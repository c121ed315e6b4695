#include "findwindow.h"

#include "cp932.h"
#include "documentsession.h"
#include "editorbox.h"
#include "entrytext.h"
#include "frontwindow.h"
#include "japanesenumber.h"
#include "outlinewindow.h"
#include "prompts.h"
#include "sectionfile.h"
#include "typedtextbox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <vector>

#include <QFutureWatcher>

// One job off the interface thread. The thread and the window share it; the
// window reads its figures and takes its rows at each tick.
struct FindWindow::Job {
  QString what;  // 検索しています, 置換しています…
  JobKind kind = JobKind::Search;
  std::atomic_bool cancel{false};
  std::atomic_int done{0};  // sections gone through
  std::atomic_int total{0};
  bool lists = false;  // rows come in: their count is part of the progress
  QMutex mutex;
  std::vector<SectionMatches> rows;  // found and not yet listed
  std::function<void()> finished;
  QFutureWatcher<void>* watcher = nullptr;
};

namespace {

enum Role { EntryRole = Qt::UserRole, LineRole, ColumnRole, MarkStartRole, MarkLengthRole, StaleRole };
enum Column { HeadingColumn, LineColumn, TextColumn };

// Draws the line of a result with its match in bold and coloured.
class MatchDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QVariant markStart = index.data(MarkStartRole);
    if (!markStart.isValid()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const QString text = o.text;
    o.text.clear();
    o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
    const qsizetype start = qBound<qsizetype>(0, markStart.toLongLong(), text.size());
    const qsizetype length = qBound<qsizetype>(0, index.data(MarkLengthRole).toLongLong(), text.size() - start);
    const QString parts[] = {text.left(start), text.mid(start, length), text.mid(start + length)};
    QRect r = o.rect.adjusted(4, 0, -2, 0);
    painter->save();
    const bool selected = o.state & QStyle::State_Selected;
    for (int i = 0; i < 3 && r.width() > 0; ++i) {
      QFont font = o.font;
      font.setBold(i == 1);
      painter->setFont(font);
      painter->setPen(i == 1 && !selected ? QColor(0xC0, 0x00, 0x00)
                                          : o.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
      // The text before the match gives way from its start, so that the
      // match itself is always in sight, however narrow the column.
      const QString shown = i == 0 ? QFontMetrics(font).elidedText(parts[i], Qt::ElideLeft, r.width() / 3)
                                   : QFontMetrics(font).elidedText(parts[i], Qt::ElideRight, r.width());
      painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
      r.setLeft(r.left() + QFontMetrics(font).horizontalAdvance(shown));
    }
    painter->restore();
  }
};

}  // namespace

FindWindow::FindWindow(frmMokuji& outline, EditorBox& editor, DocumentSession& session, Prompts& prompts,
                       QWidget* parent, const QString& undoBase)
    : QDialog(parent),
      txtFind(new QLineEdit(this)),
      txtReplace(new QLineEdit(this)),
      chkCase(new QCheckBox(QStringLiteral("大文字と小文字を区別する"), this)),
      chkWidth(new QCheckBox(QStringLiteral("全角と半角を区別しない"), this)),
      chkRegex(new QCheckBox(QStringLiteral("正規表現"), this)),
      lblError(new QLabel(this)),
      optSection(new QRadioButton(QStringLiteral("この節"), this)),
      optDocument(new QRadioButton(QStringLiteral("文書全体"), this)),
      cmdNext(new QPushButton(QStringLiteral("次を検索(&N)"), this)),
      cmdPrevious(new QPushButton(QStringLiteral("前を検索(&P)"), this)),
      cmdFindAll(new QPushButton(QStringLiteral("すべて検索(&L)"), this)),
      cmdStop(new QPushButton(QStringLiteral("中止"), this)),
      cmdReplaceAll(new QPushButton(QStringLiteral("すべて置換(&A)"), this)),
      cmdUndo(new QPushButton(QStringLiteral("置換を元に戻す(&U)"), this)),
      lstResults(new QTreeWidget(this)),
      lblStatus(new QLabel(this)),
      outline_(outline),
      editor_(editor),
      session_(session),
      prompts_(prompts),
      undoBase_(undoBase),
      ticker_(new QTimer(this)) {
  setWindowTitle(QStringLiteral("検索と置換"));
  setWindowFlag(Qt::Tool);
  setModal(false);
  // Above the outline window like every dialog, but modeless: the writer
  // goes on writing while it is open.
  standAboveFrontWindows(this);
  setWindowModality(Qt::NonModal);

  mapTypedTextOf(txtFind);
  mapTypedTextOf(txtReplace);
  lblError->setStyleSheet(QStringLiteral("color: red;"));
  lblError->setWordWrap(true);
  lblError->hide();
  optDocument->setChecked(true);
  cmdStop->setEnabled(false);
  cmdNext->setDefault(true);
  lstResults->setColumnCount(3);
  lstResults->setHeaderLabels({QStringLiteral("見出し"), QStringLiteral("行"), QStringLiteral("内容")});
  lstResults->setRootIsDecorated(false);
  lstResults->setUniformRowHeights(true);
  lstResults->setItemDelegateForColumn(TextColumn, new MatchDelegate(lstResults));
  lstResults->header()->setStretchLastSection(true);
  // Room for a heading of about a dozen characters and a five-digit line
  // number; the line itself takes the rest.
  const QFontMetrics metrics = lstResults->fontMetrics();
  lstResults->setColumnWidth(HeadingColumn, metrics.horizontalAdvance(QStringLiteral("見出し見出し見出し見出し")));
  lstResults->setColumnWidth(LineColumn, metrics.horizontalAdvance(QStringLiteral("000000")));

  auto* form = new QGridLayout;
  form->addWidget(new QLabel(QStringLiteral("検索する文字列："), this), 0, 0);
  form->addWidget(txtFind, 0, 1);
  form->addWidget(new QLabel(QStringLiteral("置換後の文字列："), this), 1, 0);
  form->addWidget(txtReplace, 1, 1);
  auto* options = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(chkCase), static_cast<QWidget*>(chkWidth), static_cast<QWidget*>(chkRegex)})
    options->addWidget(w);
  options->addStretch();
  options->addWidget(new QLabel(QStringLiteral("範囲："), this));
  options->addWidget(optSection);
  options->addWidget(optDocument);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {cmdNext, cmdPrevious, cmdFindAll, cmdStop, cmdReplaceAll, cmdUndo}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  cmdNext->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(options);
  layout->addWidget(lblError);
  layout->addLayout(buttons);
  layout->addWidget(lstResults, 1);
  layout->addWidget(lblStatus);
  resize(640, 420);

  QWidget::setTabOrder(txtFind, txtReplace);
  QWidget::setTabOrder(txtReplace, chkCase);

  connect(cmdNext, &QPushButton::clicked, this, [this] { findNext(); });
  connect(cmdPrevious, &QPushButton::clicked, this, [this] { findPrevious(); });
  connect(cmdFindAll, &QPushButton::clicked, this, [this] { findAll(); });
  connect(cmdStop, &QPushButton::clicked, this, [this] { stopSearch(); });
  connect(cmdReplaceAll, &QPushButton::clicked, this, [this] { replaceAll(); });
  connect(cmdUndo, &QPushButton::clicked, this, [this] { undoReplace(); });
  connect(lstResults, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { activateResult(item); });
  auto* next = new QShortcut(QKeySequence(Qt::Key_F3), this);
  connect(next, &QShortcut::activated, this, [this] { findNext(); });
  auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
  connect(previous, &QShortcut::activated, this, [this] { findPrevious(); });
  for (QLineEdit* box : {txtFind, txtReplace}) connect(box, &QLineEdit::textChanged, this, [this] { updateState(); });
  for (QCheckBox* box : {chkCase, chkWidth, chkRegex})
    connect(box, &QCheckBox::toggled, this, [this] { updateState(); });
  // Rows and progress come in batches, not one event per section.
  ticker_->setInterval(50);
  connect(ticker_, &QTimer::timeout, this, [this] {
    if (job_) listRows(*job_);
  });
  // A row of the section being edited no longer shows what its text holds
  // once the writer changes it.
  connect(&editor_, &QPlainTextEdit::textChanged, this, [this] {
    if (editor_.document()->isModified() && !session_.CurrentSection.isEmpty()) markStale(session_.CurrentSection);
  });
  updateState();
}

FindWindow::~FindWindow() {
  if (job_) {
    job_->cancel = true;
    job_->watcher->waitForFinished();
  }
}

void FindWindow::showForEditor() {
  const QString selected = editor_.textCursor().selectedText();
  if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) txtFind->setText(selected);
  updateState();
  show();
  raise();
  activateWindow();
  txtFind->setFocus();
  txtFind->selectAll();
}

void FindWindow::finishJob() {
  // A plan that had ended may lead to its writing: that is waited for too.
  while (job_) {
    stopSearch();
    job_->watcher->waitForFinished();
    jobEnded();
  }
}

void FindWindow::documentClosing() {
  finishJob();
  ++generation_;  // whatever is still on its way belongs to the closed document
  clearRows();
  undoStore().discard();
  updateState();
}

void FindWindow::updateState() {
  const bool pattern = !txtFind->text().isEmpty();
  QString error;
  if (pattern && chkRegex->isChecked()) error = TextMatcher(txtFind->text(), {true, false, true}).errorMessage();
  lblError->setText(error);
  lblError->setVisible(!error.isEmpty());
  const bool usable = pattern && error.isEmpty() && !searching();
  cmdNext->setEnabled(usable);
  cmdPrevious->setEnabled(usable);
  cmdFindAll->setEnabled(usable);
  cmdReplaceAll->setEnabled(usable);
  cmdStop->setEnabled(searching() && job_->kind != JobKind::Write);
  cmdUndo->setEnabled(!searching() && undoStore().available());
}

std::optional<TextMatcher> FindWindow::matcher() {
  TextMatcher m(txtFind->text(), {chkCase->isChecked(), chkWidth->isChecked(), chkRegex->isChecked()});
  if (!m.isValid()) {
    updateState();
    return std::nullopt;
  }
  return m;
}

SearchedDocument FindWindow::searchedDocument(bool wholeDocument, bool forReplace) const {
  SearchedDocument d;
  d.folder = session_.documentFolder();
  if (!forReplace || editor_.isModified()) {
    d.editedSection = session_.CurrentSection;
    d.editedText = editor_.text();
  }
  if (!wholeDocument) {
    if (!session_.CurrentSection.isEmpty()) d.entries << session_.CurrentSection;
    return d;
  }
  const int n = outline_.count();
  d.entries.reserve(n);
  for (int i = 0; i < n; ++i) d.entries << outline_.textAt(i);
  return d;
}

ReplaceUndo FindWindow::undoStore() const {
  return ReplaceUndo(undoBase_, session_.documentFolder());
}

void FindWindow::startJob(const QString& what, JobKind kind, std::function<void(Job&)> work,
                          std::function<void()> done) {
  auto job = std::make_shared<Job>();
  job->what = what;
  job->kind = kind;
  job->finished = std::move(done);
  job->watcher = new QFutureWatcher<void>(this);
  job_ = job;
  if (kind != JobKind::Search) {
    // Nothing may change the files, the outline or the editor's text under a
    // replacement, from its plan to its last write: what it writes is what
    // was planned and checked.
    editor_.setReadOnly(true);
    outline_.setEnabled(false);
  }
  connect(job->watcher, &QFutureWatcherBase::finished, this, [this, job] {
    if (job_ != job) return;
    jobEnded();
  });
  lblStatus->setText(what);
  job->watcher->setFuture(QtConcurrent::run([job, work = std::move(work)] { work(*job); }));
  ticker_->start();
  updateState();
}

void FindWindow::jobEnded() {
  const std::shared_ptr<Job> job = std::move(job_);
  job_.reset();
  ticker_->stop();
  job->watcher->deleteLater();
  if (job->kind != JobKind::Search) {
    editor_.setReadOnly(false);
    outline_.setEnabled(true);
  }
  listRows(*job);
  updateState();
  if (job->finished) job->finished();
  // A replacement goes on from its plan to its writing: it has ended only
  // when no job follows.
  if (!job_ && onSearchFinished) onSearchFinished();
}

void FindWindow::stopSearch() {
  if (job_ && job_->kind != JobKind::Write) job_->cancel = true;
}

void FindWindow::showProgress() {
  if (!job_) return;
  QString figure;
  if (job_->total > 0 && job_->lists)
    figure = QStringLiteral("（%1 / %2 見出し、%3 箇所）")
                 .arg(JapaneseNumber(job_->done), JapaneseNumber(job_->total), JapaneseNumber(found_));
  else if (job_->total > 0)
    figure = QStringLiteral("（%1 / %2 見出し）").arg(JapaneseNumber(job_->done), JapaneseNumber(job_->total));
  lblStatus->setText(job_->what + figure);
}

bool FindWindow::switchTo(int index) {
  const QString entry = outline_.textAt(index);
  if (!session_.CurrentSection.isEmpty() && session_.CurrentSection == entry) return true;
  if (outline_.moves && outline_.moves->PendingMove == 1) {
    lblStatus->setText(QStringLiteral("項目の移動先を選んでいる間は、ほかの項目に切り替えられません。"));
    return false;
  }
  // As a click in the outline window: the selection first, then the switch,
  // which saves the text being edited before it loads the other section.
  outline_.select(index);
  if (outline_.onSwitch) {
    outline_.onSwitch();
  } else {
    editor_.commitComposition();
    session_.SwitchSection();
  }
  return session_.CurrentSection == entry;
}

void FindWindow::selectInEditor(qsizetype start, qsizetype end) {
  QTextCursor cursor(editor_.document());
  const int last = editor_.document()->characterCount() - 1;
  cursor.setPosition(qBound(0, static_cast<int>(start), last));
  cursor.setPosition(qBound(0, static_cast<int>(end), last), QTextCursor::KeepAnchor);
  editor_.setTextCursor(cursor);
  editor_.ensureCursorVisible();
}

void FindWindow::findNext() {
  find(true);
}

void FindWindow::findPrevious() {
  find(false);
}

void FindWindow::find(bool forward) {
  if (searching()) return;
  const std::optional<TextMatcher> m = matcher();
  if (!m) return;
  editor_.commitComposition();
  lblStatus->clear();
  // The editor's own text, with its line breaks as single characters, so
  // that places are the document's.
  const QString text = editor_.toPlainText();
  const QTextCursor cursor = editor_.textCursor();
  MatchOutcome outcome;
  const std::optional<TextRange> r = forward ? m->findNext(text, cursor.selectionEnd(), &outcome)
                                             : m->findPrevious(text, cursor.selectionStart(), &outcome);
  if (outcome.gaveUp) {
    prompts_.inform(TooComplexMessage(session_.CurrentSection));
    return;
  }
  if (r) {
    selectInEditor(r->start, r->start + r->length);
    return;
  }
  if (optSection->isChecked() || outline_.count() == 0) {
    const std::optional<TextRange> round = forward ? m->findNext(text, 0) : m->findPrevious(text, text.size());
    if (round) {
      selectInEditor(round->start, round->start + round->length);
      lblStatus->setText(forward ? QStringLiteral("節の最後まで検索したので、最初から続けて検索しました。")
                                 : QStringLiteral("節の最初まで検索したので、最後から続けて検索しました。"));
    } else {
      lblStatus->setText(QStringLiteral("「%1」は見つかりませんでした。").arg(txtFind->text()));
    }
    return;
  }
  findInOtherSections(*m, forward);
}

void FindWindow::findInOtherSections(const TextMatcher& m, bool forward) {
  // The sections after (or before) the one being edited, round the document
  // to it again, are read off the interface thread; the first with a match
  // is switched to.
  struct Step {
    int index;
    QString entry;
    bool pastEnd;
  };
  const int n = outline_.count();
  const int current = session_.CurrentSection.isEmpty() ? -1 : outline_.indexOf(session_.CurrentSection);
  auto steps = std::make_shared<std::vector<Step>>();
  bool roundToCurrent = false;
  for (int step = 1; step <= n; ++step) {
    int index = 0;
    bool pastEnd = false;
    if (current < 0) {
      index = forward ? step - 1 : n - step;
    } else {
      index = forward ? (current + step) % n : (current - step + n) % n;
      pastEnd = forward ? current + step >= n : current - step < 0;
    }
    if (index == current) {
      roundToCurrent = true;
      break;
    }
    const QString entry = outline_.textAt(index);
    if (entry != session_.CurrentSection) steps->push_back({index, entry, pastEnd});
  }
  const QString wrapped = forward ? QStringLiteral("文書の最後まで検索したので、最初から続けて検索しました。")
                                  : QStringLiteral("文書の最初まで検索したので、最後から続けて検索しました。");
  struct Found {
    int step = -1;
    QString gaveUpIn;
    bool stopped = false;
  };
  auto found = std::make_shared<Found>();
  const DocumentFolder folder = session_.documentFolder();
  const int generation = generation_;
  const QString pattern = txtFind->text();
  startJob(
      QStringLiteral("検索しています…"), JobKind::Search,
      [steps, found, folder, m](Job& job) {
        job.total = static_cast<int>(steps->size());
        for (std::size_t i = 0; i < steps->size(); ++i) {
          if (job.cancel) {
            found->stopped = true;
            return;
          }
          SectionRecord record;
          const FileStatus read = ReadSectionFile((*steps)[i].entry, record, folder);
          ++job.done;
          if (!read.ok() && read.failure != FileFailure::Damaged) continue;
          MatchOutcome outcome;
          const bool any = m.findNext(record.text, 0, &outcome).has_value();
          if (outcome.gaveUp) {
            found->gaveUpIn = (*steps)[i].entry;
            return;
          }
          if (any) {
            found->step = static_cast<int>(i);
            return;
          }
        }
      },
      [this, steps, found, generation, pattern, forward, roundToCurrent, wrapped, m] {
        if (generation != generation_) return;
        if (found->stopped) {
          lblStatus->setText(QStringLiteral("検索を中止しました。"));
          return;
        }
        if (!found->gaveUpIn.isEmpty()) {
          lblStatus->clear();
          prompts_.inform(TooComplexMessage(found->gaveUpIn));
          return;
        }
        auto selectFirst = [&](const QString& note) {
          const QString text = editor_.toPlainText();
          const std::optional<TextRange> r = forward ? m.findNext(text, 0) : m.findPrevious(text, text.size());
          if (!r) return false;
          selectInEditor(r->start, r->start + r->length);
          lblStatus->setText(note);
          return true;
        };
        if (found->step >= 0) {
          const Step& step = (*steps)[found->step];
          // The outline may have changed while the job ran: the entry is looked up again.
          const int index = outline_.textAt(step.index) == step.entry ? step.index : outline_.indexOf(step.entry);
          lblStatus->clear();
          if (index >= 0 && switchTo(index)) selectFirst(step.pastEnd ? wrapped : QString());
          return;
        }
        // Round to the section being edited: the rest of it, from the other end.
        if (roundToCurrent && selectFirst(wrapped)) return;
        lblStatus->setText(QStringLiteral("「%1」は見つかりませんでした。").arg(pattern));
      });
}

void FindWindow::findAll() {
  const std::optional<TextMatcher> m = matcher();
  if (!m || searching()) return;
  editor_.commitComposition();
  clearRows();
  found_ = 0;
  notListed_ = 0;
  listed_ = *m;
  const int generation = generation_;
  auto summary = std::make_shared<SearchSummary>();
  const SearchedDocument document = searchedDocument(optDocument->isChecked(), false);
  const QString pattern = txtFind->text();
  // The search reads files and the editor's text as it is now; rows come
  // back to this thread in batches.
  startJob(
      QStringLiteral("検索しています…"), JobKind::Search,
      [document, matcher = *m, summary](Job& job) {
        job.total = static_cast<int>(document.entries.size());
        *summary = SearchSections(
            document, matcher,
            [&job](SectionMatches&& section) {
              // A pattern the engine gave up on stops the search there.
              if (section.searchFailed()) job.cancel = true;
              QMutexLocker lock(&job.mutex);
              job.rows.push_back(std::move(section));
            },
            &job.cancel, &job.done);
      },
      [this, summary, generation, pattern] {
        if (generation != generation_) return;
        QString text = QStringLiteral("%1 個の見出しで %2 箇所見つかりました。")
                           .arg(JapaneseNumber(summary->sections), JapaneseNumber(summary->matches));
        if (summary->matches == 0) text = QStringLiteral("「%1」は見つかりませんでした。").arg(pattern);
        if (summary->cancelled)
          text = QStringLiteral("検索を中止しました。") + (summary->matches == 0 ? QString() : text);
        if (!summary->gaveUpIn.isEmpty()) text = TooComplexMessage(summary->gaveUpIn);
        lblStatus->setText(text);
        if (!summary->gaveUpIn.isEmpty()) prompts_.inform(text);
      });
  job_->lists = true;
}

void FindWindow::listRows(Job& job) {
  std::vector<SectionMatches> rows;
  {
    QMutexLocker lock(&job.mutex);
    rows.swap(job.rows);
  }
  if (!rows.empty()) {
    lstResults->setUpdatesEnabled(false);
    for (SectionMatches& section : rows) addResults(std::move(section));
    showMoreRows();
    lstResults->setUpdatesEnabled(true);
  }
  showProgress();
}

void FindWindow::addResults(SectionMatches&& section) {
  const EntryTextParts parts = ParseEntryText(section.entryText);
  const QString heading = QString(2 * qMax(0, parts.level), u' ') + HeadingOf(section.entryText);
  auto row = [&](const QString& line, const QString& text) {
    auto* item = new QTreeWidgetItem(lstResults, {heading, line, text});
    item->setData(HeadingColumn, EntryRole, section.entryText);
    item->setTextAlignment(LineColumn, Qt::AlignRight | Qt::AlignVCenter);
    return item;
  };
  const auto full = [&] { return lstResults->topLevelItemCount() - (moreRow_ ? 1 : 0) >= kMaxRows; };
  if (full()) {
    // Past the limit only the count goes on; the summary tells of problems.
  } else if (section.searchFailed()) {
    QTreeWidgetItem* item = row(QString(), section.searchFailure);
    item->setForeground(TextColumn, QColor(0xC0, 0x00, 0x00));
  } else if (!section.status.ok()) {
    const QString what = section.unreadable() ? QStringLiteral("読み込めませんでした：") + section.status.message()
                                              : QStringLiteral("読み取れないバイトがあります（「\uFFFD」で表示）。");
    QTreeWidgetItem* item = row(QString(), what);
    item->setForeground(TextColumn, QColor(0xC0, 0x00, 0x00));
  }
  for (const LineMatch& match : section.matches) {
    ++found_;
    if (full()) {
      ++notListed_;
      continue;
    }
    QTreeWidgetItem* item = row(QString::number(match.line), Cp932::withReplacementCharacters(match.lineText));
    item->setData(HeadingColumn, LineRole, match.line);
    item->setData(HeadingColumn, ColumnRole, match.column);
    if (staleSections_.contains(section.entryText)) showStale(item);
    item->setData(TextColumn, MarkStartRole, match.inLine.start);
    item->setData(TextColumn, MarkLengthRole, match.inLine.length);
  }
}

void FindWindow::showMoreRows() {
  if (notListed_ == 0) return;
  if (!moreRow_) {
    moreRow_ = new QTreeWidgetItem(lstResults);
    moreRow_->setForeground(TextColumn, QColor(0x60, 0x60, 0x60));
  } else {
    // Kept the last row while more come in.
    lstResults->takeTopLevelItem(lstResults->indexOfTopLevelItem(moreRow_));
    lstResults->addTopLevelItem(moreRow_);
  }
  moreRow_->setText(TextColumn, QStringLiteral("ほかに %1 箇所あります（最初の %2 箇所を表示しています）。")
                                    .arg(JapaneseNumber(notListed_), JapaneseNumber(kMaxRows)));
}

void FindWindow::clearRows() {
  lstResults->clear();
  moreRow_ = nullptr;
  listed_.reset();
  staleSections_.clear();
}

void FindWindow::markStale(const QString& entryText) {
  if (!listed_ || staleSections_.contains(entryText)) return;
  // Rows of the section still to come are greyed as they are listed.
  staleSections_.insert(entryText);
  for (int i = 0; i < lstResults->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lstResults->topLevelItem(i);
    if (item != moreRow_ && item->data(HeadingColumn, EntryRole).toString() == entryText) showStale(item);
  }
}

void FindWindow::showStale(QTreeWidgetItem* item) {
  item->setData(HeadingColumn, StaleRole, true);
  for (int c = 0; c < lstResults->columnCount(); ++c) item->setForeground(c, QColor(0x90, 0x90, 0x90));
  item->setToolTip(TextColumn, QStringLiteral("検索の後に変更された節です。選ぶと、もう一度検索します。"));
}

void FindWindow::activateResult(QTreeWidgetItem* item) {
  if (!item || item == moreRow_ || searching()) return;
  const QString entry = item->data(HeadingColumn, EntryRole).toString();
  const int index = outline_.indexOf(entry);
  if (index < 0 || !switchTo(index)) return;
  const int line = item->data(HeadingColumn, LineRole).toInt();
  if (line < 1 || !listed_) return;
  // A row's place is its line and the column in it, which the editor counts
  // as the file does whatever its line breaks (CR LF, a lone CR or LF); in the
  // editor's plain text every break is one character, as in its document.
  const QString text = editor_.toPlainText();
  const QTextBlock block = editor_.document()->findBlockByNumber(line - 1);
  const qsizetype start = block.isValid() ? block.position() + item->data(HeadingColumn, ColumnRole).toLongLong() : 0;
  const std::optional<TextRange> there = listed_->findNext(text, start);
  if (there && there->start == start && !item->data(HeadingColumn, StaleRole).toBool()) {
    selectInEditor(there->start, there->start + there->length);
    return;
  }
  // The section changed since the search: the match is looked for again,
  // nearest to where it was.
  const QList<TextRange> now = listed_->findAll(text);
  if (now.isEmpty()) {
    lblStatus->setText(QStringLiteral("この節は検索の後に変更され、一致する箇所がなくなりました。"));
    return;
  }
  TextRange nearest = now.first();
  for (const TextRange& r : now)
    if (qAbs(r.start - start) < qAbs(nearest.start - start)) nearest = r;
  selectInEditor(nearest.start, nearest.start + nearest.length);
  lblStatus->setText(QStringLiteral("この節は検索の後に変更されたため、もう一度検索しました。"));
}

namespace {

QString listedFailures(const QList<ReplaceFailure>& failures) {
  QStringList lines;
  for (const ReplaceFailure& f : failures)
    lines << (f.heading.isEmpty() ? f.reason : QStringLiteral("・%1：%2").arg(f.heading, f.reason));
  return lines.join(u'\n');
}

const QString kNothingReplaced = QStringLiteral("次の見出しを置換できないため、どの見出しも置換しませんでした。\n%1");

}  // namespace

void FindWindow::replaceAll() {
  const std::optional<TextMatcher> m = matcher();
  if (!m || searching()) return;
  editor_.commitComposition();
  const SearchedDocument document = searchedDocument(optDocument->isChecked(), true);
  const QString replacement = txtReplace->text();
  auto plan = std::make_shared<ReplacePlan>();
  const int generation = generation_;
  startJob(
      QStringLiteral("置換する箇所を調べています…"), JobKind::Plan,
      [document, matcher = *m, replacement, plan](Job& job) {
        job.total = static_cast<int>(document.entries.size());
        *plan = PlanReplaceAll(document, matcher, replacement, &job.cancel, &job.done);
      },
      [this, plan, generation, m = *m, document] {
        if (generation != generation_) return;
        replaceWithPlan(m, std::move(*plan), true, document.folder);
      });
}

void FindWindow::replaceWithPlan(const TextMatcher& m, ReplacePlan plan, bool firstPlan, const DocumentFolder& folder) {
  if (plan.cancelled) {
    lblStatus->setText(QStringLiteral("置換を中止しました。ファイルは元のままです。"));
    return;
  }
  if (!plan.ok()) {
    lblStatus->clear();
    prompts_.inform(kNothingReplaced.arg(listedFailures(plan.failures)));
    return;
  }
  if (plan.changes.isEmpty()) {
    lblStatus->setText(QStringLiteral("「%1」は見つかりませんでした。").arg(txtFind->text()));
    return;
  }
  if (firstPlan) {
    const QString counts = QStringLiteral("%1 個の見出しの %2 箇所")
                               .arg(JapaneseNumber(plan.changes.size()), JapaneseNumber(plan.matches));
    lblStatus->clear();
    if (!prompts_.ask(counts + QStringLiteral("を置換します。よろしいですか？"), Prompts::Preferred::No)) return;
    // Once the writer said yes, what was typed is saved first, by the same
    // path as a switch, so that an undo gives it back too; the plan is then
    // made again from the saved file.
    editor_.commitComposition();
    const bool edited = editor_.isModified() && !session_.CurrentSection.isEmpty();
    if (!session_.saveEditedSection(QStringLiteral("置換しませんでした"))) return;
    if (edited) {
      const SearchedDocument document = searchedDocument(optDocument->isChecked(), true);
      const QString replacement = txtReplace->text();
      auto again = std::make_shared<ReplacePlan>();
      const int generation = generation_;
      startJob(
          QStringLiteral("置換する箇所を調べています…"), JobKind::Plan,
          [document, m, replacement, again](Job& job) {
            job.total = static_cast<int>(document.entries.size());
            *again = PlanReplaceAll(document, m, replacement, &job.cancel, &job.done);
          },
          [this, again, generation, m, folder] {
            if (generation != generation_) return;
            replaceWithPlan(m, std::move(*again), false, folder);
          });
      return;
    }
  }
  applyPlan(plan, folder);
}

void FindWindow::applyPlan(const ReplacePlan& plan, const DocumentFolder& folder) {
  const QString counts =
      QStringLiteral("%1 個の見出しの %2 箇所").arg(JapaneseNumber(plan.changes.size()), JapaneseNumber(plan.matches));
  auto shared = std::make_shared<ReplacePlan>(plan);
  auto outcome = std::make_shared<ReplaceOutcome>();
  ReplaceUndo undo(undoBase_, folder);
  const int generation = generation_;
  startJob(
      QStringLiteral("置換しています…"), JobKind::Write,
      [shared, outcome, folder, undo](Job&) mutable { *outcome = ApplyReplacePlan(*shared, folder, undo); },
      [this, shared, outcome, generation, counts] {
        if (generation != generation_) return;
        if (!outcome->done) {
          // Where a file could not be put back, it holds the replaced text,
          // and so does the editor when it is the section being edited.
          for (const SectionChange& change : shared->changes)
            if (change.entryText == session_.CurrentSection && outcome->changedSections.contains(change.entryText))
              editor_.setText(change.newText);
          prompts_.inform(ReplaceOutcomeMessage(*outcome));
          lblStatus->clear();
          if (!outcome->changedSections.isEmpty() && onSectionsChanged) onSectionsChanged();
          return;
        }
        // The editor shows what its section's file now holds, as a freshly
        // loaded section: nothing in it waits to be saved.
        for (const SectionChange& change : shared->changes)
          if (change.entryText == session_.CurrentSection) editor_.setText(change.newText);
        clearRows();
        lblStatus->setText(counts + QStringLiteral("を置換しました。"));
        if (onSectionsChanged) onSectionsChanged();
      });
}

void FindWindow::undoReplace() {
  if (searching()) return;
  // The undo puts back the section being edited too: what was typed since
  // must be saved first, or the undo would take it away.
  editor_.commitComposition();
  if (!session_.saveEditedSection(QStringLiteral("置換を元に戻しませんでした"))) return;
  ReplaceUndo undo = undoStore();
  if (!undo.available()) {
    updateState();
    return;
  }
  QStringList entries;
  for (int i = 0; i < outline_.count(); ++i) entries << outline_.textAt(i);
  const DocumentFolder folder = session_.documentFolder();
  auto result = std::make_shared<ReplaceUndo::Result>();
  const int generation = generation_;
  startJob(
      QStringLiteral("置換を元に戻しています…"), JobKind::Write,
      [undo, folder, entries, result](Job&) mutable { *result = undo.undo(folder, entries); },
      [this, result, generation, folder] {
        if (generation != generation_) return;
        if (!result->changedHeadings.isEmpty()) {
          prompts_.inform(QStringLiteral("置換の後に次の見出しが変更されたため、元に戻しませんでした。\n・%1")
                              .arg(result->changedHeadings.join(QStringLiteral("\n・"))));
        } else if (!result->done) {
          prompts_.inform(QStringLiteral("置換を元に戻せませんでした。\n%1").arg(result->failure));
        }
        if (!session_.CurrentSection.isEmpty() && result->restoredSections.contains(session_.CurrentSection)) {
          SectionRecord record;
          ReadSectionFile(session_.CurrentSection, record, folder);
          editor_.setText(record.text);
        }
        if (result->done) {
          clearRows();
          lblStatus->setText(QStringLiteral("置換を元に戻しました。"));
        } else {
          lblStatus->clear();
        }
        if ((result->done || !result->restoredSections.isEmpty()) && onSectionsChanged) onSectionsChanged();
      });
}
