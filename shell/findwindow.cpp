#include "findwindow.h"

#include "cp932.h"
#include "documentsession.h"
#include "editorbox.h"
#include "entrytext.h"
#include "frontwindow.h"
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
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

struct FindWindow::Worker {
  std::atomic_bool cancel{false};
  std::thread thread;
};

namespace {

enum Role { EntryRole = Qt::UserRole, StartRole, LengthRole, MarkStartRole, MarkLengthRole };
enum Column { HeadingColumn, LineColumn, TextColumn };

QString number(qint64 n) {
  return QLocale(QLocale::Japanese).toString(n);
}

// Where a place of a section's text (line breaks as the file keeps them)
// lies in the editor's document, which holds every line break as one
// character: each CR LF before it counts one less.
int documentPosition(QStringView text, qsizetype offset) {
  offset = qBound<qsizetype>(0, offset, text.size());
  qsizetype pairs = 0;
  for (qsizetype i = text.indexOf(u'\n'); i >= 0 && i < offset; i = text.indexOf(u'\n', i + 1))
    if (i > 0 && text[i - 1] == u'\r') ++pairs;
  return static_cast<int>(offset - pairs);
}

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
      const QString shown = QFontMetrics(font).elidedText(parts[i], Qt::ElideRight, r.width());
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
      undoBase_(undoBase) {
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
  updateState();
}

FindWindow::~FindWindow() {
  if (worker_) worker_->cancel = true;
  joinWorker();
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

void FindWindow::documentClosing() {
  ++generation_;  // rows still on their way belong to the closed document
  stopSearch();
  joinWorker();
  lstResults->clear();
  undoStore().discard();
  updateState();
}

void FindWindow::updateState() {
  const bool pattern = !txtFind->text().isEmpty();
  QString error;
  if (pattern && chkRegex->isChecked()) error = TextMatcher(txtFind->text(), {true, false, true}).errorMessage();
  lblError->setText(error);
  lblError->setVisible(!error.isEmpty());
  const bool usable = pattern && error.isEmpty();
  cmdNext->setEnabled(usable);
  cmdPrevious->setEnabled(usable);
  cmdFindAll->setEnabled(usable && !searching());
  cmdReplaceAll->setEnabled(usable && !searching());
  cmdStop->setEnabled(searching());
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

SearchedDocument FindWindow::searchedDocument(bool wholeDocument) const {
  SearchedDocument d;
  d.folder = session_.documentFolder();
  d.editedSection = session_.CurrentSection;
  d.editedText = editor_.text();
  if (!wholeDocument) {
    if (!d.editedSection.isEmpty()) d.entries << d.editedSection;
    return d;
  }
  const int n = outline_.count();
  d.entries.reserve(n);
  for (int i = 0; i < n; ++i) d.entries << outline_.textAt(i);
  return d;
}

ReplaceUndo FindWindow::undoStore() const {
  return ReplaceUndo(undoBase_, session_.documentFolder().folder);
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
  const std::optional<TextMatcher> m = matcher();
  if (!m) return;
  editor_.commitComposition();
  lblStatus->clear();
  const QString wrapped = forward ? QStringLiteral("文書の最後まで検索したので、最初から続けて検索しました。")
                                  : QStringLiteral("文書の最初まで検索したので、最後から続けて検索しました。");
  // The editor's own text, with its line breaks as single characters, so
  // that places are the document's.
  auto inEditor = [&](qsizetype from) {
    const QString text = editor_.toPlainText();
    return forward ? m->findNext(text, from) : m->findPrevious(text, from < 0 ? text.size() : from);
  };
  auto select = [&](const TextRange& r, const QString& note) {
    selectInEditor(r.start, r.start + r.length);
    lblStatus->setText(note);
  };
  const QTextCursor cursor = editor_.textCursor();
  if (std::optional<TextRange> r = inEditor(forward ? cursor.selectionEnd() : cursor.selectionStart()))
    return select(*r, {});

  const int n = outline_.count();
  const int current = session_.CurrentSection.isEmpty() ? -1 : outline_.indexOf(session_.CurrentSection);
  if (optSection->isChecked() || n == 0) {
    if (std::optional<TextRange> r = inEditor(forward ? 0 : -1)) return select(*r, wrapped);
    lblStatus->setText(QStringLiteral("「%1」は見つかりませんでした。").arg(txtFind->text()));
    return;
  }
  const DocumentFolder folder = session_.documentFolder();
  for (int step = 1; step <= n; ++step) {
    int index = 0;
    bool pastEnd = false;
    if (current < 0) {
      index = forward ? step - 1 : n - step;
    } else {
      index = forward ? (current + step) % n : (current - step + n) % n;
      pastEnd = forward ? current + step >= n : current - step < 0;
    }
    const QString note = pastEnd ? wrapped : QString();
    if (index == current) {
      // Round to the section being edited: the rest of it, from the other end.
      if (std::optional<TextRange> r = inEditor(forward ? 0 : -1)) return select(*r, note);
      break;
    }
    const QString entry = outline_.textAt(index);
    if (entry == session_.CurrentSection) continue;
    SectionRecord record;
    const FileStatus read = ReadSectionFile(entry, record, folder);
    if (!read.ok() && read.failure != FileFailure::Damaged) continue;
    if (m->findAll(record.text).isEmpty()) continue;
    if (!switchTo(index)) return;
    if (std::optional<TextRange> r = inEditor(forward ? 0 : -1)) return select(*r, note);
    return;
  }
  lblStatus->setText(QStringLiteral("「%1」は見つかりませんでした。").arg(txtFind->text()));
}

void FindWindow::joinWorker() {
  if (worker_ && worker_->thread.joinable()) worker_->thread.join();
  worker_.reset();
}

void FindWindow::findAll() {
  const std::optional<TextMatcher> m = matcher();
  if (!m || searching()) return;
  editor_.commitComposition();
  lstResults->clear();
  found_ = 0;
  const int generation = ++generation_;
  worker_ = std::make_unique<Worker>();
  lblStatus->setText(QStringLiteral("検索しています…"));
  // The search reads files and the editor's text as it is now; rows come
  // back to this thread one section at a time.
  worker_->thread = std::thread([this, generation, document = searchedDocument(optDocument->isChecked()), matcher = *m,
                                 cancel = &worker_->cancel] {
    const SearchSummary summary = SearchSections(
        document, matcher,
        [&](SectionMatches&& section) {
          QMetaObject::invokeMethod(
              this,
              [this, generation, s = std::move(section)]() mutable {
                if (generation == generation_) addResults(std::move(s));
              },
              Qt::QueuedConnection);
        },
        cancel);
    QMetaObject::invokeMethod(
        this,
        [this, generation, summary] {
          if (generation == generation_) searchDone(summary);
        },
        Qt::QueuedConnection);
  });
  updateState();
}

void FindWindow::stopSearch() {
  if (worker_) worker_->cancel = true;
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
  if (!section.status.ok()) {
    const QString what = section.unreadable() ? QStringLiteral("読み込めませんでした：") + section.status.message()
                                              : QStringLiteral("読み取れないバイトがあります（「\uFFFD」で表示）。");
    QTreeWidgetItem* item = row(QString(), what);
    item->setForeground(TextColumn, QColor(0xC0, 0x00, 0x00));
    item->setData(HeadingColumn, StartRole, -1);
  }
  for (const LineMatch& match : section.matches) {
    QTreeWidgetItem* item = row(QString::number(match.line), Cp932::withReplacementCharacters(match.lineText));
    item->setData(HeadingColumn, StartRole, match.inText.start);
    item->setData(HeadingColumn, LengthRole, match.inText.length);
    item->setData(TextColumn, MarkStartRole, match.inLine.start);
    item->setData(TextColumn, MarkLengthRole, match.inLine.length);
    ++found_;
  }
  lblStatus->setText(QStringLiteral("検索しています…（%1 箇所）").arg(number(found_)));
}

void FindWindow::searchDone(const SearchSummary& summary) {
  joinWorker();
  QString text =
      QStringLiteral("%1 個の見出しで %2 箇所見つかりました。").arg(number(summary.sections), number(summary.matches));
  if (summary.matches == 0) text = QStringLiteral("「%1」は見つかりませんでした。").arg(txtFind->text());
  if (summary.cancelled) text = QStringLiteral("検索を中止しました。") + text;
  lblStatus->setText(text);
  updateState();
  if (onSearchFinished) onSearchFinished();
}

void FindWindow::activateResult(QTreeWidgetItem* item) {
  if (!item) return;
  const QString entry = item->data(HeadingColumn, EntryRole).toString();
  const int index = outline_.indexOf(entry);
  if (index < 0 || !switchTo(index)) return;
  const qsizetype start = item->data(HeadingColumn, StartRole).toLongLong();
  if (start < 0) return;
  const qsizetype length = item->data(HeadingColumn, LengthRole).toLongLong();
  // The places are the section text's, line breaks as CR LF.
  const QString text = editor_.text();
  selectInEditor(documentPosition(text, start), documentPosition(text, start + length));
}

bool FindWindow::saveEditedSection() {
  editor_.commitComposition();
  if (session_.CurrentSection.isEmpty() || !editor_.document()->isModified()) return false;
  if (!session_.SaveCurrentSection().ok()) return false;
  editor_.document()->setModified(false);
  return true;
}

void FindWindow::replaceAll() {
  const std::optional<TextMatcher> m = matcher();
  if (!m || searching()) return;
  editor_.commitComposition();
  SearchedDocument document = searchedDocument(optDocument->isChecked());
  ReplacePlan plan = PlanReplaceAll(document, *m, txtReplace->text());
  auto listed = [](const QList<ReplaceFailure>& failures) {
    QStringList lines;
    for (const ReplaceFailure& f : failures)
      lines << (f.heading.isEmpty() ? f.reason : QStringLiteral("・%1：%2").arg(f.heading, f.reason));
    return lines.join(u'\n');
  };
  if (!plan.ok()) {
    prompts_.inform(QStringLiteral("次の見出しを置換できないため、どの見出しも置換しませんでした。\n%1")
                        .arg(listed(plan.failures)));
    return;
  }
  if (plan.changes.isEmpty()) {
    lblStatus->setText(QStringLiteral("「%1」は見つかりませんでした。").arg(txtFind->text()));
    return;
  }
  const QString counts =
      QStringLiteral("%1 個の見出しの %2 箇所").arg(number(plan.changes.size()), number(plan.matches));
  if (!prompts_.ask(counts + QStringLiteral("を置換します。よろしいですか？"), Prompts::Preferred::No)) return;
  // Once the writer said yes, what was typed is saved first, so that an undo
  // gives it back too; the plan is then made again from the saved file. A
  // section that cannot be saved is replaced from the editor's text all the
  // same: the replacement may be what makes it savable.
  if (saveEditedSection()) {
    document = searchedDocument(optDocument->isChecked());
    plan = PlanReplaceAll(document, *m, txtReplace->text());
    if (!plan.ok()) {
      prompts_.inform(QStringLiteral("次の見出しを置換できないため、どの見出しも置換しませんでした。\n%1")
                          .arg(listed(plan.failures)));
      return;
    }
  }
  ReplaceUndo undo = undoStore();
  const ReplaceOutcome outcome = ApplyReplacePlan(plan, document.folder, undo);
  if (!outcome.done) {
    prompts_.inform(QStringLiteral("置換できませんでした。ファイルは元のままです。\n%1").arg(listed(outcome.failures)));
    updateState();
    return;
  }
  // The editor shows what its section's file now holds, as a freshly loaded
  // section: nothing in it waits to be saved.
  for (const SectionChange& change : plan.changes)
    if (change.entryText == session_.CurrentSection) editor_.setText(change.newText);
  lstResults->clear();
  lblStatus->setText(counts + QStringLiteral("を置換しました。"));
  if (onSectionsChanged) onSectionsChanged();
  updateState();
}

void FindWindow::undoReplace() {
  if (searching()) return;
  // The undo puts back the section being edited too: what was typed since
  // must be saved first, or the undo would take it away.
  editor_.commitComposition();
  if (!session_.CurrentSection.isEmpty() && editor_.document()->isModified()) {
    const FileStatus saved = session_.SaveCurrentSection();
    if (!saved.ok()) {
      prompts_.inform(QStringLiteral("編集中の「%1」を保存できないため、置換を元に戻しませんでした。\n%2")
                          .arg(session_.CurrentSection, saved.message()));
      return;
    }
    editor_.document()->setModified(false);
  }
  ReplaceUndo undo = undoStore();
  const ReplaceUndo::Result result = undo.undo(session_.documentFolder());
  if (!result.changedHeadings.isEmpty()) {
    prompts_.inform(QStringLiteral("置換の後に次の見出しが変更されたため、元に戻しませんでした。\n・%1")
                        .arg(result.changedHeadings.join(QStringLiteral("\n・"))));
  } else if (!result.done) {
    prompts_.inform(QStringLiteral("置換を元に戻せませんでした。\n%1").arg(result.failure));
  }
  if (result.restoredSections.contains(session_.CurrentSection) && !session_.CurrentSection.isEmpty()) {
    SectionRecord record;
    ReadSectionFile(session_.CurrentSection, record, session_.documentFolder());
    editor_.setText(record.text);
  }
  if (result.done) {
    lstResults->clear();
    lblStatus->setText(QStringLiteral("置換を元に戻しました。"));
    if (onSectionsChanged) onSectionsChanged();
  }
  updateState();
}
