#include "verticalpreview.h"

#include "documentsession.h"
#include "editorbox.h"
#include "entrytext.h"
#include "frontwindow.h"
#include "manuscriptpainter.h"
#include "outlinewindow.h"
#include "sectionfile.h"
#include "verticalprint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// The sheets shown, fitted to the window: one, or two with the first on
// the right.
class PreviewPages : public QWidget {
public:
  PreviewPages(ManuscriptPainter& painter, QWidget* parent) : QWidget(parent), painter_(painter) {
    setMinimumSize(240, 180);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(p);
  }

  void show(const ManuscriptLayout* layout, int first, int count) {
    layout_ = layout;
    first_ = first;
    count_ = count;
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (!layout_) {
      painter.setPen(Qt::white);
      painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                       QStringLiteral("見出しを選ぶと、その本文を縦書きで表示します"));
      return;
    }
    const QSizeF paper = ManuscriptPainter::pageSize(layout_->options);
    const QRectF area = QRectF(rect()).adjusted(8, 8, -8, -8);
    const double spacing = count_ > 1 ? 8 : 0;
    const double scale = std::min((area.width() - spacing) / (paper.width() * count_), area.height() / paper.height());
    const QSizeF size = paper * scale;
    const double left = area.center().x() - (size.width() * count_ + spacing) / 2;
    const double top = area.center().y() - size.height() / 2;
    // The first sheet on the right, as a book read from right to left.
    for (int i = 0; i < count_; ++i) {
      const QRectF target(left + (count_ - 1 - i) * (size.width() + spacing), top, size.width(), size.height());
      painter_.paint(painter, target, *layout_, first_ + i);
    }
  }

private:
  ManuscriptPainter& painter_;
  const ManuscriptLayout* layout_ = nullptr;
  int first_ = 0;
  int count_ = 1;
};

VerticalPreview::VerticalPreview(EditorBox& editor, DocumentSession& session, frmMokuji& outline,
                                 std::function<ManuscriptOptions()> options, QWidget* parent)
    : QDialog(parent),
      lblPage(new QLabel(this)),
      cmdPrevious(new QPushButton(QStringLiteral("前のページ"), this)),
      cmdNext(new QPushButton(QStringLiteral("次のページ"), this)),
      cmdCaret(new QPushButton(QStringLiteral("カーソルのページ"), this)),
      cmdPrint(new QPushButton(QStringLiteral("印刷(&P)…"), this)),
      chkRules(new QCheckBox(QStringLiteral("罫線"), this)),
      chkSpread(new QCheckBox(QStringLiteral("見開き"), this)),
      optSection(new QRadioButton(QStringLiteral("この見出し"), this)),
      optDocument(new QRadioButton(QStringLiteral("文書全体"), this)),
      cboHeadings(new QComboBox(this)),
      editor_(editor),
      session_(session),
      outline_(outline),
      options_(std::move(options)),
      painter_(std::make_unique<ManuscriptPainter>()),
      pages_(new PreviewPages(*painter_, this)),
      pause_(new QTimer(this)) {
  setWindowTitle(QStringLiteral("縦書きプレビュー"));
  setModal(false);
  standAboveFrontWindows(this);
  setWindowModality(Qt::NonModal);
  lblPage->setObjectName(QStringLiteral("lblPage"));
  cmdPrevious->setObjectName(QStringLiteral("cmdPrevious"));
  cmdNext->setObjectName(QStringLiteral("cmdNext"));
  cmdCaret->setObjectName(QStringLiteral("cmdCaret"));
  cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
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
  cboHeadings->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cboHeadings->setMinimumContentsLength(12);
  // The keys turn the pages, not the buttons' focus.
  for (QWidget* w : std::initializer_list<QWidget*>{cmdPrevious, cmdNext, cmdCaret, cmdPrint, chkRules, chkSpread,
                                                    optSection, optDocument})
    w->setFocusPolicy(Qt::NoFocus);

  // Next on the left, as the pages of a vertical book turn.
  auto* bar = new QHBoxLayout;
  bar->addWidget(cmdNext);
  bar->addWidget(cmdPrevious);
  bar->addWidget(cmdCaret);
  bar->addStretch();
  bar->addWidget(lblPage);
  bar->addStretch();
  bar->addWidget(chkSpread);
  bar->addWidget(chkRules);
  bar->addWidget(cmdPrint);
  auto* scope = new QHBoxLayout;
  scope->addWidget(optSection);
  scope->addWidget(optDocument);
  scope->addSpacing(12);
  scope->addWidget(new QLabel(QStringLiteral("見出し"), this));
  scope->addWidget(cboHeadings, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(scope);
  layout->addWidget(pages_, 1);
  layout->addLayout(bar);
  resize(900, 640);

  connect(cmdNext, &QPushButton::clicked, this, &VerticalPreview::nextPage);
  connect(cmdPrevious, &QPushButton::clicked, this, &VerticalPreview::previousPage);
  connect(cmdCaret, &QPushButton::clicked, this, &VerticalPreview::showCaretPage);
  connect(cmdPrint, &QPushButton::clicked, this, &VerticalPreview::print);
  connect(chkRules, &QCheckBox::toggled, this, [this](bool on) {
    painter_->setRules(on);
    pages_->update();
  });
  connect(chkSpread, &QCheckBox::toggled, this, [this] { showPage(page_); });
  // Another scope shows other sheets: the caret's is where the writer is.
  connect(optDocument, &QRadioButton::toggled, this, [this] {
    relayOut();
    showCaretPage();
  });
  connect(cboHeadings, &QComboBox::activated, this, [this](int index) {
    if (!wholeDocument_ || index < 0 || index >= layout_.sections.size()) return;
    showPage(layout_.sections[index].page);
    // Several headings may start on that sheet: the one chosen stays shown.
    cboHeadings->setCurrentIndex(index);
  });

  pause_->setSingleShot(true);
  pause_->setInterval(kPauseMs);
  connect(pause_, &QTimer::timeout, this, [this] {
    if (isVisible()) relayOut();
  });
  // A switch of section shows another text, which changes the editor's too.
  connect(&editor_, &QPlainTextEdit::textChanged, pause_, qOverload<>(&QTimer::start));
  // An outline edit changes the document's headings and sections.
  QAbstractItemModel* list = outline_.lstMokuji->model();
  connect(list, &QAbstractItemModel::rowsInserted, pause_, qOverload<>(&QTimer::start));
  connect(list, &QAbstractItemModel::rowsRemoved, pause_, qOverload<>(&QTimer::start));
  connect(list, &QAbstractItemModel::rowsMoved, pause_, qOverload<>(&QTimer::start));
  connect(list, &QAbstractItemModel::dataChanged, pause_, qOverload<>(&QTimer::start));
  connect(list, &QAbstractItemModel::modelReset, pause_, qOverload<>(&QTimer::start));
}

VerticalPreview::~VerticalPreview() = default;

void VerticalPreview::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  relayOut();
  showCaretPage();
}

void VerticalPreview::relayOut() {
  pause_->stop();
  const ManuscriptOptions options = options_();
  unreadable_.clear();
  currentEntry_ = -1;
  tooLong_ = optDocument->isChecked() && outline_.count() > kMaxDocumentEntries;
  wholeDocument_ = optDocument->isChecked() && !tooLong_;
  if (wholeDocument_) {
    layOutDocument(options);
  } else {
    open_ = !session_.CurrentSection.isEmpty();
    // The editor's own text, whose positions are the caret's (a line break
    // one unit, where the saved text has two).
    layout_ = open_ ? LayOutManuscript(editor_.toPlainText(), options) : ManuscriptLayout{};
    entries_.clear();
    if (open_) currentEntry_ = 0;
  }
  lines_ = 0;
  for (const ManuscriptPage& page : layout_.pages) lines_ += page.pageBreak ? layout_.options.rows : page.lines.size();
  fillHeadings();
  showPage(page_);
}

void VerticalPreview::layOutDocument(const ManuscriptOptions& options) {
  const int count = outline_.count();
  entries_.clear();
  entries_.reserve(count);
  for (int i = 0; i < count; ++i) entries_ << outline_.textAt(i);
  const QString& current = session_.CurrentSection;
  if (!current.isEmpty()) {
    // The open section is nearly always the selected entry.
    const int selected = outline_.selectedIndex();
    currentEntry_ =
        selected >= 0 && selected < count && entries_[selected] == current ? selected : int(entries_.indexOf(current));
  }
  open_ = count > 0;
  layout_ = ManuscriptLayout{};
  layout_.options = options;
  const DocumentFolder folder = session_.documentFolder();
  for (int i = 0; i < count; ++i) {
    if (i == currentEntry_) {
      AppendManuscriptLayout(layout_, editor_.toPlainText());
      continue;
    }
    // As the count reads them: a missing file is the empty section the
    // editor would show, a damaged one counts as read.
    SectionRecord record;
    const FileStatus status = ReadSectionFile(entries_[i], record, folder);
    switch (status.failure) {
    case FileFailure::None:
    case FileFailure::Damaged:
      break;
    case FileFailure::Missing:
    case FileFailure::InvalidName:
      record.text.clear();
      break;
    default:
      record.text.clear();
      unreadable_ << entries_[i];
    }
    AppendManuscriptLayout(layout_, record.text);
  }
}

void VerticalPreview::fillHeadings() {
  const QSignalBlocker blocker(cboHeadings);
  cboHeadings->clear();
  cboHeadings->setEnabled(wholeDocument_ && open_);
  if (!wholeDocument_) return;
  QStringList names;
  names.reserve(entries_.size());
  for (const QString& entry : std::as_const(entries_)) {
    const EntryTextParts parts = ParseEntryText(entry);
    names << QString(qMax(0, parts.level), u'\u3000') + parts.name;
  }
  cboHeadings->addItems(names);
}

int VerticalPreview::pageOfPosition(const ManuscriptLayout& layout, int section, qsizetype position) {
  const int count = int(layout.pages.size());
  if (count == 0 || section < 0 || section >= layout.sections.size()) return 0;
  const ManuscriptPlace start = layout.sections[section];
  const ManuscriptPlace end =
      section + 1 < layout.sections.size() ? layout.sections[section + 1] : ManuscriptPlace{count, 0, 0};
  int found = std::min(start.page, count - 1);
  for (int p = start.page; p < count; ++p) {
    const QList<ManuscriptLine>& lines = layout.pages[p].lines;
    for (int l = p == start.page ? start.line : 0; l < lines.size(); ++l) {
      if (ManuscriptPlace{p, l, 0} >= end || lines[l].source > position) return found;
      found = p;
    }
  }
  return found;
}

void VerticalPreview::showCaretPage() {
  // Typing not laid out yet would put the caret past the text laid out.
  if (pause_->isActive()) relayOut();
  if (!open_ || currentEntry_ < 0) return;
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
  page = std::clamp(page, 0, last);
  page_ = page - page % step();
  showState();
}

void VerticalPreview::nextPage() {
  if (page_ + step() < layout_.pages.size()) showPage(page_ + step());
}

void VerticalPreview::previousPage() {
  showPage(page_ - step());
}

void VerticalPreview::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
  case Qt::Key_PageDown:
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
  default:
    QDialog::keyPressEvent(event);
  }
}

void VerticalPreview::showState() {
  const int count = int(layout_.pages.size());
  if (!open_) {
    lblPage->setText(
        tooLong_ ? QStringLiteral("見出しが %1 を超える文書は、この見出しだけを表示します").arg(kMaxDocumentEntries)
                 : QString());
    pages_->show(nullptr, 0, 0);
  } else {
    const int shown = std::clamp(count - page_, 1, step());
    QString text = QStringLiteral("%1 / %2 ページ　%3 行").arg(count ? page_ + 1 : 0).arg(count).arg(lines_);
    if (tooLong_)
      text += QStringLiteral("（見出しが %1 を超える文書は、この見出しだけを表示します）").arg(kMaxDocumentEntries);
    if (!unreadable_.isEmpty()) {
      QStringList names;
      for (const QString& entry : std::as_const(unreadable_)) names << ParseEntryText(entry).name;
      text += QStringLiteral("（読み込めなかった本文は空として表示: %1）").arg(names.join(QStringLiteral("、")));
    }
    lblPage->setText(text);
    pages_->show(&layout_, page_, shown);
  }
  cmdPrevious->setEnabled(open_ && page_ > 0);
  cmdNext->setEnabled(open_ && page_ + step() < count);
  cmdCaret->setEnabled(open_ && currentEntry_ >= 0);
  cmdPrint->setEnabled(open_ && count > 0);
  if (wholeDocument_ && !layout_.sections.isEmpty()) {
    // The heading in force at the top of the right-hand sheet.
    const auto after =
        std::upper_bound(layout_.sections.cbegin(), layout_.sections.cend(), ManuscriptPlace{page_, 0, 0});
    const QSignalBlocker blocker(cboHeadings);
    cboHeadings->setCurrentIndex(std::max(0, int(after - layout_.sections.cbegin()) - 1));
  }
}

void VerticalPreview::print() {
  if (layout_.pages.isEmpty()) return;
  QPrinter printer(QPrinter::HighResolution);
  SetUpManuscriptPrinter(printer, layout_.options);
  printer.setDocName(windowTitle());
  QPrintDialog dialog(&printer, this);
  dialog.setMinMax(1, int(layout_.pages.size()));
  if (dialog.exec() != QDialog::Accepted) return;
  PrintManuscriptPages(printer, layout_, *painter_);
}
