#include "verticalpreview.h"

#include "documentsession.h"
#include "editorbox.h"
#include "frontwindow.h"
#include "manuscriptpainter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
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

VerticalPreview::VerticalPreview(EditorBox& editor, DocumentSession& session,
                                 std::function<ManuscriptOptions()> options, QWidget* parent)
    : QDialog(parent),
      lblPage(new QLabel(this)),
      cmdPrevious(new QPushButton(QStringLiteral("前のページ"), this)),
      cmdNext(new QPushButton(QStringLiteral("次のページ"), this)),
      chkRules(new QCheckBox(QStringLiteral("罫線"), this)),
      chkSpread(new QCheckBox(QStringLiteral("見開き"), this)),
      editor_(editor),
      session_(session),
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
  chkRules->setObjectName(QStringLiteral("chkRules"));
  chkSpread->setObjectName(QStringLiteral("chkSpread"));
  pages_->setObjectName(QStringLiteral("pages"));
  chkRules->setChecked(true);
  chkSpread->setChecked(true);
  // The keys turn the pages, not the buttons' focus.
  for (QWidget* w : {static_cast<QWidget*>(cmdPrevious), static_cast<QWidget*>(cmdNext),
                     static_cast<QWidget*>(chkRules), static_cast<QWidget*>(chkSpread)})
    w->setFocusPolicy(Qt::NoFocus);

  // Next on the left, as the pages of a vertical book turn.
  auto* bar = new QHBoxLayout;
  bar->addWidget(cmdNext);
  bar->addWidget(cmdPrevious);
  bar->addStretch();
  bar->addWidget(lblPage);
  bar->addStretch();
  bar->addWidget(chkSpread);
  bar->addWidget(chkRules);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_, 1);
  layout->addLayout(bar);
  resize(900, 600);

  connect(cmdNext, &QPushButton::clicked, this, &VerticalPreview::nextPage);
  connect(cmdPrevious, &QPushButton::clicked, this, &VerticalPreview::previousPage);
  connect(chkRules, &QCheckBox::toggled, this, [this](bool on) {
    painter_->setRules(on);
    pages_->update();
  });
  connect(chkSpread, &QCheckBox::toggled, this, [this] { showPage(page_); });

  pause_->setSingleShot(true);
  pause_->setInterval(kPauseMs);
  connect(pause_, &QTimer::timeout, this, &VerticalPreview::relayOut);
  // A switch of section shows another text, which changes the editor's too.
  connect(&editor_, &QPlainTextEdit::textChanged, pause_, qOverload<>(&QTimer::start));
}

VerticalPreview::~VerticalPreview() = default;

void VerticalPreview::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  relayOut();
}

void VerticalPreview::relayOut() {
  pause_->stop();
  open_ = !session_.CurrentSection.isEmpty();
  layout_ = open_ ? LayOutManuscript(editor_.text(), options_()) : ManuscriptLayout{};
  lines_ = 0;
  for (const ManuscriptPage& page : layout_.pages) lines_ += page.pageBreak ? layout_.options.rows : page.lines.size();
  showPage(page_);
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
    lblPage->clear();
    pages_->show(nullptr, 0, 0);
  } else {
    const int shown = std::clamp(count - page_, 1, step());
    lblPage->setText(QStringLiteral("%1 / %2 ページ　%3 行").arg(count ? page_ + 1 : 0).arg(count).arg(lines_));
    pages_->show(&layout_, page_, shown);
  }
  cmdPrevious->setEnabled(open_ && page_ > 0);
  cmdNext->setEnabled(open_ && page_ + step() < count);
}
