#include "outlinewindow.h"

#include "frontwindow.h"
#include "prompts.h"
#include "twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>

#include <utility>

namespace {

// Design places and sizes, in twips; controls relative to the inner area.
constexpr int kClientLeft = 3405, kClientTop = 1770, kClientWidth = 3180, kClientHeight = 4365;
constexpr int kFrontWidth = 1875, kFrontHeight = 315;
constexpr int kListTop = 300, kListWidth = 3135, kListHeight = 4020;

// The list behind lstMokuji. A section switch must follow what the user did
// and nothing else, so the selection event is raised from the user's own
// mouse and key input rather than from the selection model, which also
// reports every change that code makes. It behaves like a plain list box:
// only the left button and the keys select, and an entry once selected can
// be replaced by another but not unselected.
class MokujiList final : public QListWidget {
public:
  using QListWidget::QListWidget;

  std::function<void()> userSelected;
  std::function<void(Qt::MouseButton)> buttonPressed;

  int selectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
  }

protected:
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override {
    const QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
    // A click below the last entry or a Ctrl+click would otherwise leave the
    // list without a selection while the editor still shows a section.
    if (!index.isValid() || command.testFlag(QItemSelectionModel::Deselect)) return QItemSelectionModel::NoUpdate;
    return command;
  }

  void mousePressEvent(QMouseEvent* event) override {
    buttonPressed(event->button());
    if (event->button() != Qt::LeftButton) return;
    leftPressed_ = true;
    rowAtPress_ = selectedRow();
    QListWidget::mousePressEvent(event);
  }

  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // The second press of a double click is a press as well; a left one is
    // the item view's, which starts a new click only on another entry.
    if (event->button() != Qt::LeftButton) {
      buttonPressed(event->button());
      return;
    }
    QListWidget::mouseDoubleClickEvent(event);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const bool clicking = std::exchange(leftPressed_, false);
    QListWidget::mouseReleaseEvent(event);
    if (!clicking) return;
    // A click ends at the release, also when the mouse dragged the selection
    // to another entry on the way; a click on the entry that was selected
    // already runs the switch again, as a list box's click does.
    const int row = selectedRow();
    if (row < 0) return;
    if (row != rowAtPress_ || indexAt(event->position().toPoint()).row() == row) userSelected();
  }

  void keyPressEvent(QKeyEvent* event) override {
    const int before = selectedRow();
    QListWidget::keyPressEvent(event);
    const int after = selectedRow();
    if (after >= 0 && after != before) userSelected();
  }

private:
  bool leftPressed_ = false;
  int rowAtPress_ = -1;
};

MokujiList* listOf(QListWidget* list) {
  return static_cast<MokujiList*>(list);
}

}  // namespace

frmMokuji::frmMokuji(Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      lstMokuji(new MokujiList(this)),
      chkFront(new QCheckBox(QStringLiteral("常に手前に表示する"), this)),
      prompts_(prompts) {
  setWindowTitle(QStringLiteral("目次ウィンドー"));
  setGeometry(twipsRect(kClientLeft, kClientTop, kClientWidth, kClientHeight));

  chkFront->setGeometry(twipsRect(0, 0, kFrontWidth, kFrontHeight));
  // toggled, unlike clicked, also follows setChecked from code, which the
  // New and Tutorial commands use to bring the window up in front.
  connect(chkFront, &QCheckBox::toggled, this, [this] { ApplyFrontSetting(); });

  lstMokuji->setGeometry(twipsRect(0, kListTop, kListWidth, kListHeight));
  lstMokuji->setSelectionMode(QAbstractItemView::SingleSelection);
  lstMokuji->setSortingEnabled(false);
  // Every entry is one line in one font; the list then need not measure
  // each of up to 32,767 entries to lay them out.
  lstMokuji->setUniformItemSizes(true);
  listOf(lstMokuji)->userSelected = [this] { lstMokujiClick(); };
  listOf(lstMokuji)->buttonPressed = [this](Qt::MouseButton button) { lstMokujiMouseDown(button); };

  setTabOrder(lstMokuji, chkFront);
}

void frmMokuji::ApplyFrontSetting() {
  keepWindowInFront(this, chkFront->isChecked());
}

void frmMokuji::closeForExit() {
  closingForExit_ = true;
  close();
}

// The layout's rule makes the list 140 twips narrower and 600 twips lower than
// the window's outer size. Those margins are one window system's frame plus
// the check box above the list; under another window manager they leave the
// list short of the window or cut off by it. The list therefore fills the
// real inner area, which is what the margins were there to give.
QSize frmMokuji::fitListSize(int innerWidthTwips, int innerHeightTwips, QSize currentListSizeTwips) {
  QSize size = currentListSizeTwips;
  if (const int height = innerHeightTwips - kListTop; height >= 0) size.setHeight(height);
  if (innerWidthTwips >= 0) size.setWidth(innerWidthTwips);
  return size;
}

int frmMokuji::count() const {
  return lstMokuji->count();
}

QString frmMokuji::textAt(int index) const {
  const QListWidgetItem* item = lstMokuji->item(index);
  return item ? item->text() : QString();
}

int frmMokuji::selectedIndex() const {
  return listOf(lstMokuji)->selectedRow();
}

void frmMokuji::insert(int index, const QString& text) {
  lstMokuji->insertItem(index, text);
}

void frmMokuji::remove(int index) {
  if (index < 0 || index >= count()) return;
  const int selected = selectedIndex();
  // In single selection the item view would make the entry after a removed
  // current one current and selected; the outline wants none selected then.
  // The entry is let go of before it leaves, while the list is still laid
  // out: undoing that selection afterwards would make the list lay out all
  // of its entries at once, and a move or a rename, which inserts right
  // after, would pay for that layout twice.
  QItemSelectionModel* selection = lstMokuji->selectionModel();
  if (selected == index)
    selection->clear();
  else if (selection->currentIndex().row() == index)
    selection->clearCurrentIndex();
  delete lstMokuji->takeItem(index);
  select(selected == index ? -1 : selected > index ? selected - 1 : selected);
}

void frmMokuji::select(int index) {
  if (index < 0 || index >= count()) {
    lstMokuji->selectionModel()->clear();
    return;
  }
  lstMokuji->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

void frmMokuji::appendAll(const QStringList& texts) {
  lstMokuji->addItems(texts);
}

void frmMokuji::removeAll() {
  lstMokuji->clear();
}

void frmMokuji::checkAlwaysInFront() {
  chkFront->setChecked(true);
}

void frmMokuji::closeEvent(QCloseEvent* event) {
  if (closingForExit_) {
    event->accept();
    return;
  }
  // The outline window is half of the document's view: without it no section
  // can be reached, so it goes only with the whole program.
  event->ignore();
  prompts_.inform(QStringLiteral("目次ウィンドーのみを閉じることはできません。"));
}

void frmMokuji::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitList();
}

void frmMokuji::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The design size of the list holds until the window is first shown.
  fitList();
}

void frmMokuji::selectAsUser(int index) {
  if (index < 0 || index >= count()) return;
  select(index);
  lstMokuji->scrollToItem(lstMokuji->item(index));
  lstMokujiClick();
}

void frmMokuji::lstMokujiClick() {
  if (moves && moves->PendingMove == 1) {
    if (onMoveTarget) onMoveTarget();
    return;
  }
  if (onSwitch) onSwitch();
}

void frmMokuji::lstMokujiMouseDown(Qt::MouseButton button) {
  if (moves && moves->PendingMove != 0) return;
  if (button != Qt::RightButton) return;
  if (onEditRequest) onEditRequest();
}

void frmMokuji::fitList() {
  // The inner size is the window's own and needs no frame: it is right
  // before the window manager has framed the window as well as after.
  const QSize current(pixelsToTwips(lstMokuji->width()), pixelsToTwips(lstMokuji->height()));
  const QSize fitted = fitListSize(pixelsToTwips(width()), pixelsToTwips(height()), current);
  lstMokuji->setGeometry(0, twipsToPixels(kListTop), twipsToPixels(fitted.width()), twipsToPixels(fitted.height()));
}
