#include "outlinewindow.h"

#include "frontwindow.h"
#include "prompts.h"
#include "twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QShortcut>

#include <optional>
#include <utility>

namespace {

// Design places and sizes, in twips; controls relative to the inner area.
constexpr int kClientLeft = 3405, kClientTop = 1770, kClientWidth = 3180, kClientHeight = 4365;
constexpr int kFrontWidth = 1875, kFrontHeight = 315;
constexpr int kListTop = 300, kListWidth = 3135, kListHeight = 4020;

const QString kTitle = QStringLiteral("目次ウィンドー");
const QString kWaitingTitle = QStringLiteral("移動先を選んでください（Esc で取り消し）");
// The same in the window itself: a narrow window's caption cuts it short.
const QString kWaitingBanner = QStringLiteral("移動先をクリック（Esc で取り消し）");

// What a drag from the outline list carries: the list it left, by process
// and address, then the dragged row. Only a drag from this very list is
// taken: another copy of the program has rows of another outline.
const QString kRowFormat = QStringLiteral("application/x-carnea-outline-row");

// The list behind lstMokuji. A section switch must follow what the user did
// and nothing else, so the selection event is raised from the user's own
// mouse and key input rather than from the selection model, which also
// reports every change that code makes. It behaves like a plain list box:
// only the left button and the keys select, and an entry once selected can
// be replaced by another but not unselected. A left press may also drag the
// entry; the list then reports the drop and moves nothing itself.
class MokujiList final : public QListWidget {
public:
  using QListWidget::QListWidget;

  std::function<void()> userSelected;
  // Every press, with the row under it (-1 below the last entry).
  std::function<void(Qt::MouseButton, int row)> buttonPressed;
  // Asked at each left press: whether it may become a drag.
  std::function<bool()> mayDrag;
  // A drop of the row from before the row to (count(): after the last).
  std::function<void(int from, int to)> dropped;

  int selectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
  }

  // Selects the row, or none for a row outside the list, leaving the view
  // where it is: the entry under the pointer stays there.
  void selectInPlace(int row) {
    if (row < 0 || row >= count()) {
      selectionModel()->clear();
      return;
    }
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    setAutoScroll(scrolls);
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
    const QPoint at = event->position().toPoint();
    buttonPressed(event->button(), indexAt(at).row());
    if (event->button() != Qt::LeftButton) return;
    leftPressed_ = true;
    rowAtPress_ = selectedRow();
    pressedRow_ = indexAt(at).row();
    pressPoint_ = at;
    // Decided at each press: while a move waits for its target, a press is
    // the click that picks it.
    setDragEnabled(mayDrag && mayDrag());
    QListWidget::mousePressEvent(event);
  }

  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // The second press of a double click is a press as well; a left one is
    // the item view's, which starts a new click only on another entry.
    if (event->button() != Qt::LeftButton) {
      buttonPressed(event->button(), indexAt(event->position().toPoint()).row());
      return;
    }
    QListWidget::mouseDoubleClickEvent(event);
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    // A drag runs inside the item view's move, which leaves its drag state
    // only on return: what follows the drag comes after, so that a message
    // it brings up finds the list at rest.
    QListWidget::mouseMoveEvent(event);
    if (!std::exchange(dragEnded_, false)) return;
    const bool clicking = std::exchange(leftPressed_, false);
    if (const std::optional<std::pair<int, int>> drop = std::exchange(drop_, std::nullopt)) {
      dropped(drop->first, drop->second);
      return;
    }
    // Dropped elsewhere or cancelled: the press ends as a press moved away
    // and released there would.
    if (clicking) endClick(viewport()->mapFromGlobal(QCursor::pos()));
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const bool clicking = std::exchange(leftPressed_, false);
    QListWidget::mouseReleaseEvent(event);
    if (clicking) endClick(event->position().toPoint());
  }

  void keyPressEvent(QKeyEvent* event) override {
    const int before = selectedRow();
    QListWidget::keyPressEvent(event);
    const int after = selectedRow();
    if (after >= 0 && after != before) userSelected();
  }

  QStringList mimeTypes() const override { return {kRowFormat}; }

  QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override {
    if (items.size() != 1 || !items.first()) return nullptr;
    auto* data = new QMimeData;
    data->setData(kRowFormat, dragTag() + QByteArray::number(row(items.first())));
    return data;
  }

  void startDrag(Qt::DropActions) override {
    QListWidgetItem* const dragged = item(pressedRow_);
    if (!dragged) return;
    // The drag belongs to the viewport: the item view would take a drag of
    // its own for a move and refuse the dragged entry's own place, while a
    // drop there is as good as any other (the hook finds nothing to move).
    auto* drag = new QDrag(viewport());
    drag->setMimeData(mimeData({dragged}));
    const QRect rect = visualItemRect(dragged);
    drag->setPixmap(viewport()->grab(rect));
    drag->setHotSpot(pressPoint_ - rect.topLeft());
    dragging_ = true;
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    dragging_ = false;
    dragEnded_ = true;
  }

  void dragEnterEvent(QDragEnterEvent* event) override {
    if (draggedRow(event->mimeData()) < 0) return event->ignore();
    QListWidget::dragEnterEvent(event);
  }

  void dragMoveEvent(QDragMoveEvent* event) override {
    // The item view draws the line between the entries and scrolls near
    // the edges.
    if (draggedRow(event->mimeData()) < 0) return event->ignore();
    QListWidget::dragMoveEvent(event);
  }

  void dropEvent(QDropEvent* event) override {
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    const int from = draggedRow(event->mimeData());
    if (from < 0) return event->ignore();
    event->setDropAction(Qt::MoveAction);
    event->accept();
    const int to = dropPlace(event->position().toPoint());
    // Inside the drag the platform's drag loop still runs; the hook, which
    // may ask the user, waits for it to end.
    if (dragging_)
      drop_ = {from, to};
    else
      dropped(from, to);
  }

private:
  void endClick(QPoint at) {
    // A click ends at the release, also when the mouse dragged the selection
    // to another entry on the way; a click on the entry that was selected
    // already runs the switch again, as a list box's click does.
    const int row = selectedRow();
    if (row < 0) return;
    if (row != rowAtPress_ || indexAt(at).row() == row) userSelected();
  }

  QByteArray dragTag() const {
    return QByteArray::number(QCoreApplication::applicationPid()) + ' ' +
           QByteArray::number(reinterpret_cast<quintptr>(this)) + ' ';
  }

  // The row a drag from this list carries, or -1 for any other drag.
  int draggedRow(const QMimeData* data) const {
    if (!data) return -1;
    const QByteArray carried = data->data(kRowFormat);
    const QByteArray tag = dragTag();
    if (!carried.startsWith(tag)) return -1;
    bool ok = false;
    const int row = carried.mid(tag.size()).toInt(&ok);
    return ok && row >= 0 && row < count() ? row : -1;
  }

  // The insertion place under a drop point: before the entry when the point
  // is in its upper half, after it in the lower half, the end below the
  // last entry. This is where the item view draws its line for entries that
  // take no drop themselves; it is reckoned from the point again because a
  // scroll near an edge clears the line until the pointer moves.
  int dropPlace(QPoint at) const {
    const QModelIndex index = indexAt(at);
    if (!index.isValid()) return count();
    return at.y() < visualRect(index).center().y() ? index.row() : index.row() + 1;
  }

  bool leftPressed_ = false;
  int rowAtPress_ = -1;
  int pressedRow_ = -1;
  QPoint pressPoint_;
  bool dragging_ = false;
  bool dragEnded_ = false;
  std::optional<std::pair<int, int>> drop_;
};

MokujiList* listOf(QListWidget* list) {
  return static_cast<MokujiList*>(list);
}

}  // namespace

frmMokuji::frmMokuji(Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      lstMokuji(new MokujiList(this)),
      chkFront(new QCheckBox(QStringLiteral("常に手前に表示する"), this)),
      prompts_(prompts),
      cancelMove_(new QShortcut(QKeySequence(Qt::Key_Escape), this)),
      waitingBanner_(new QLabel(kWaitingBanner, this)) {
  setGeometry(twipsRect(kClientLeft, kClientTop, kClientWidth, kClientHeight));
  waitingBanner_->setObjectName(QStringLiteral("lblMoveWaiting"));
  waitingBanner_->setToolTip(kWaitingTitle);
  waitingBanner_->setAutoFillBackground(true);
  waitingBanner_->setBackgroundRole(QPalette::ToolTipBase);
  waitingBanner_->setForegroundRole(QPalette::ToolTipText);
  waitingBanner_->setIndent(4);
  waitingBanner_->hide();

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
  listOf(lstMokuji)->buttonPressed = [this](Qt::MouseButton button, int row) { lstMokujiMouseDown(button, row); };
  // Not InternalMove: that mode takes a drag only from the view itself as
  // its source, and the list checks where a drag comes from by what it
  // carries. Scrolling near the edges brings the far parts of a long
  // outline within reach.
  lstMokuji->setDragDropMode(QAbstractItemView::DragDrop);
  lstMokuji->setDropIndicatorShown(true);
  lstMokuji->setAutoScroll(true);
  listOf(lstMokuji)->mayDrag = [this] { return onDragMove && !movePending(); };
  listOf(lstMokuji)->dropped = [this](int from, int to) {
    if (onDragMove) onDragMove(from, to);
  };

  setTabOrder(lstMokuji, chkFront);

  // The main window sends Esc in the list back to the editor; while a move
  // waits for its target, Esc in this window cancels the move instead.
  cancelMove_->setContext(Qt::WindowShortcut);
  connect(cancelMove_, &QShortcut::activated, this, [this] {
    if (movePending() && onCancelMove) onCancelMove();
    showMoveState();
  });
  showMoveState();
}

void frmMokuji::showMoveState() {
  const bool pending = movePending();
  setWindowTitle(pending ? kWaitingTitle : kTitle);
  cancelMove_->setEnabled(pending);
  // Over the always-in-front box, which a waiting move has no use for.
  waitingBanner_->setVisible(pending);
  chkFront->setVisible(!pending);
}

bool frmMokuji::movePending() const {
  return moves && moves->PendingMove == 1;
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

void frmMokuji::moveBlock(int from, int count, int to) {
  const int entries = lstMokuji->count();
  if (count <= 0 || from < 0 || from > entries - count || to < 0 || to > entries - count || to == from) return;
  // The model's place is counted in the list with the block still in it.
  // The selection is kept by the model's persistent indexes, which follow
  // the moved rows.
  lstMokuji->model()->moveRows(QModelIndex(), from, count, QModelIndex(), to < from ? to : to + count);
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
  if (movePending()) {
    if (onMoveTarget) onMoveTarget();
    showMoveState();
    return;
  }
  if (onSwitch) onSwitch();
}

void frmMokuji::lstMokujiMouseDown(Qt::MouseButton button, int row) {
  if (movePending() || button != Qt::RightButton) return;
  // The edit dialog acts on the entry the user pointed at; below the last
  // entry on none, so that an added entry goes to the end.
  listOf(lstMokuji)->selectInPlace(row);
  if (onEditRequest) onEditRequest();
  // The edit dialog may have started a move.
  showMoveState();
}

void frmMokuji::fitList() {
  // The inner size is the window's own and needs no frame: it is right
  // before the window manager has framed the window as well as after.
  const QSize current(pixelsToTwips(lstMokuji->width()), pixelsToTwips(lstMokuji->height()));
  const QSize fitted = fitListSize(pixelsToTwips(width()), pixelsToTwips(height()), current);
  lstMokuji->setGeometry(0, twipsToPixels(kListTop), twipsToPixels(fitted.width()), twipsToPixels(fitted.height()));
  waitingBanner_->setGeometry(0, 0, width(), twipsToPixels(kListTop));
}
