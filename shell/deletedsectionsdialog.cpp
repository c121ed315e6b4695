/*
 * Shows the deleted headings that the list callback returns and brings one back through the
 * restore callback. The constructor builds the note, the three-column tree, the empty-list label
 * and the buttons, then fills the tree once with showList. showList rebuilds every row from a
 * fresh call to list_ and hides each id in its row. restoreSelected hands the chosen row's id to
 * restore_ and reloads only when that call returns true. updateButtons enables the restore button
 * only while a row is selected, and runs on every selection change and after each reload.
 */
#include "deletedsectionsdialog.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// kColumns comes after the last column, so it counts them (3) for setColumnCount.
enum Column { kHeading, kDeletedAt, kSize, kColumns };

// Groups digits the Japanese way, so 1234567 becomes "1,234,567 バイト".
QString sizeText(qint64 bytes) {
  return QLocale(QLocale::Japanese, QLocale::Japan).toString(bytes) + QStringLiteral(" バイト");
}

}  // namespace

DeletedSectionsDialog::DeletedSectionsDialog(std::function<QList<DeletedSection>()> list,
                                             std::function<bool(const QString& id)> restore, QWidget* parent)
    : QDialog(parent), list_(std::move(list)), restore_(std::move(restore)) {
  setObjectName(QStringLiteral("DeletedSectionsDialog"));
  setWindowTitle(QStringLiteral("削除した見出し"));
  setModal(true);
  resize(520, 320);

  lblNote = new QLabel(
      QStringLiteral("削除した見出しの本文は 30 日間ここに残ります。選んだ見出しを目次の最後に戻せます。"), this);
  lblNote->setObjectName(QStringLiteral("lblNote"));
  lblNote->setTextFormat(Qt::PlainText);
  lblNote->setWordWrap(true);

  lstDeleted = new QTreeWidget(this);
  lstDeleted->setObjectName(QStringLiteral("lstDeleted"));
  lstDeleted->setColumnCount(kColumns);
  lstDeleted->setHeaderLabels({QStringLiteral("見出し"), QStringLiteral("削除した日時"), QStringLiteral("大きさ")});
  // Right-aligned to match the size figures that showList aligns the same way in every row.
  lstDeleted->headerItem()->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
  lstDeleted->setRootIsDecorated(false);
  lstDeleted->setItemsExpandable(false);
  lstDeleted->setUniformRowHeights(true);
  lstDeleted->setSelectionMode(QAbstractItemView::SingleSelection);
  lstDeleted->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstDeleted->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstDeleted->setSortingEnabled(false);
  QHeaderView* header = lstDeleted->header();
  header->setStretchLastSection(false);
  header->setSectionsMovable(false);
  header->setSectionResizeMode(kHeading, QHeaderView::Stretch);
  // Widths of the longest figures, so that the columns neither squeeze
  // their text nor jump when the list empties.
  const QFontMetrics metrics = lstDeleted->fontMetrics();
  const int padding = 2 * metrics.horizontalAdvance(QLatin1Char('M'));
  header->setSectionResizeMode(kDeletedAt, QHeaderView::Fixed);
  header->setSectionResizeMode(kSize, QHeaderView::Fixed);
  // Fixed sections do not follow their contents, so these sample strings alone decide the widths.
  header->resizeSection(kDeletedAt, metrics.horizontalAdvance(QStringLiteral("0000/00/00 00:00")) + padding);
  header->resizeSection(kSize, metrics.horizontalAdvance(QStringLiteral("00,000,000 バイト")) + padding);

  lblEmpty = new QLabel(QStringLiteral("削除した見出しはありません。"), this);
  lblEmpty->setObjectName(QStringLiteral("lblEmpty"));
  lblEmpty->setTextFormat(Qt::PlainText);

  auto* buttons = new QDialogButtonBox(this);
  cmdRestore = buttons->addButton(QStringLiteral("目次の最後に戻す(&R)"), QDialogButtonBox::ActionRole);
  cmdRestore->setObjectName(QStringLiteral("cmdRestore"));
  cmdClose = buttons->addButton(QStringLiteral("閉じる"), QDialogButtonBox::RejectRole);
  cmdClose->setObjectName(QStringLiteral("cmdClose"));
  // Enter brings back the chosen heading, as a double click does; the
  // button takes no Enter while nothing is chosen. 閉じる takes Enter while
  // it has the focus.
  cmdRestore->setDefault(true);
  connect(cmdRestore, &QPushButton::clicked, this, &DeletedSectionsDialog::restoreSelected);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(lstDeleted, &QTreeWidget::itemSelectionChanged, this, &DeletedSectionsDialog::updateButtons);
  // Making the clicked row current also selects it in single-selection mode, so restoreSelected
  // finds it in selectedItems.
  connect(lstDeleted, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    lstDeleted->setCurrentItem(item);
    restoreSelected();
  });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblNote);
  layout->addWidget(lstDeleted, 1);
  layout->addWidget(lblEmpty);
  layout->addWidget(buttons);

  showList();
  lstDeleted->setFocus();
}

void DeletedSectionsDialog::showList() {
  // With no list callback the dialog shows an empty list instead of calling an empty
  // std::function.
  const QList<DeletedSection> sections = list_ ? list_() : QList<DeletedSection>();
  lstDeleted->clear();
  for (const DeletedSection& s : sections) {
    auto* item = new QTreeWidgetItem(lstDeleted);
    item->setText(kHeading, s.entryText);
    // The id is kept under the heading column's UserRole, where restoreSelected reads it back.
    item->setData(kHeading, Qt::UserRole, s.id);
    // The stored time is turned into local time before formatting; for example, 15:00 UTC shows as
    // the next day's 00:00 in UTC+9.
    item->setText(kDeletedAt, s.deletedAt.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm")));
    item->setText(kSize, sizeText(s.size));
    item->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
  }
  // After a reload nothing is selected, so the following updateButtons call disables the restore
  // button.
  lstDeleted->clearSelection();
  lstDeleted->setCurrentItem(nullptr);
  lblEmpty->setVisible(sections.isEmpty());
  updateButtons();
}

void DeletedSectionsDialog::restoreSelected() {
  const QList<QTreeWidgetItem*> selected = lstDeleted->selectedItems();
  // Does nothing when no row is chosen or no restore callback was given.
  if (selected.isEmpty() || !restore_) return;
  // Only the first selected row is used, and single selection allows no more than one. A false
  // result returns before showList, so the rows and the selection stay as they were.
  if (!restore_(selected.first()->data(kHeading, Qt::UserRole).toString())) return;
  showList();
  // The button just pressed is off now; the list is where the next choice is made.
  lstDeleted->setFocus();
}

void DeletedSectionsDialog::updateButtons() {
  // Follows the selection, so Enter on the default button does nothing until a row is chosen.
  cmdRestore->setEnabled(!lstDeleted->selectedItems().isEmpty());
}
