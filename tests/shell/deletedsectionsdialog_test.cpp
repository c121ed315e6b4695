/*
 * Tests the dialog that lists deleted headings and brings one back. The fixture gives the dialog
 * two callbacks: one returns the held list and counts the reads, and one records each id it is
 * asked to restore. A restore that the fixture lets succeed removes that id from the held list, so
 * the number of reads and the rows left show whether the dialog read the list again. The tests
 * drive the dialog through selection, the button, Enter, a double click and Close.
 */
#include "deletedsectionsdialog.h"

#include "testsupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Given in UTC, as the store gives them; shown in local time.
QDateTime local(int day, int hour, int minute) {
  // The seconds are 59, so the expected "09:05" for local(4, 9, 5) shows that the dialog drops
  // seconds rather than rounding them up.
  return QDateTime(QDate(2026, 3, day), QTime(hour, minute, 59)).toUTC();
}

// The store as the dialog sees it: what list() gives, and what restore()
// was asked for; a restore that works drops the id.
class DeletedSectionsDialogTest : public ::testing::Test {
protected:
  // Rows are expected in this order. The sizes 1234567, 0 and 999 check the thousands separator,
  // zero, and a number with no separator.
  QList<DeletedSection> held{
      {"20260304T090500000-1", "……第2節", local(4, 9, 5), 1234567},
      {"20260303T235900000-1", "序章", local(3, 23, 59), 0},
      {"20260301T000000000-1", "…第1節", local(1, 0, 0), 999},
  };
  // Holds every id asked for, in order, including refused ones.
  QStringList restored;
  // Opening makes this 1, and each successful restore adds one read.
  int reads = 0;
  // Read by the callback at call time, so a test may change it after dialog() returns.
  bool restoreWorks = true;

  // The lambdas capture this, so the fixture must outlive the dialog. Waiting for exposure lets
  // clicks and focus act on a shown window.
  std::unique_ptr<DeletedSectionsDialog> dialog() {
    auto d = std::make_unique<DeletedSectionsDialog>(
        [this] {
          ++reads;
          return held;
        },
        [this](const QString& id) {
          restored << id;
          // The id is removed only on success, so the next list() shows the row gone.
          if (restoreWorks) held.removeIf([&](const DeletedSection& s) { return s.id == id; });
          return restoreWorks;
        });
    d->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    return d;
  }
  // Lookups are by object name and give null if a name changes, which is why the tests assert on
  // them.
  static QTreeWidget* list(QDialog& d) { return d.findChild<QTreeWidget*>("lstDeleted"); }
  static QPushButton* button(QDialog& d, const char* name) { return d.findChild<QPushButton*>(name); }
  // The columns are heading, time and size.
  static QStringList row(QTreeWidgetItem* item) { return {item->text(0), item->text(1), item->text(2)}; }
};

TEST_F(DeletedSectionsDialogTest, ShowsEachDeletedHeadingWithItsTimeAndSize) {
  const auto d = dialog();
  EXPECT_EQ(d->windowTitle(), "削除した見出し");
  EXPECT_TRUE(d->isModal());
  EXPECT_FALSE(d->windowFlags().testFlag(Qt::Tool));
  QTreeWidget* lst = list(*d);
  ASSERT_NE(lst, nullptr);
  EXPECT_EQ(row(lst->headerItem()), (QStringList{"見出し", "削除した日時", "大きさ"}));
  ASSERT_EQ(lst->topLevelItemCount(), 3);
  EXPECT_EQ(row(lst->topLevelItem(0)), (QStringList{"……第2節", "2026/03/04 09:05", "1,234,567 バイト"}));
  EXPECT_EQ(row(lst->topLevelItem(1)), (QStringList{"序章", "2026/03/03 23:59", "0 バイト"}));
  EXPECT_EQ(row(lst->topLevelItem(2)), (QStringList{"…第1節", "2026/03/01 00:00", "999 バイト"}));
  // Only the size column's alignment is checked.
  EXPECT_TRUE(Qt::Alignment(lst->topLevelItem(0)->textAlignment(2)).testFlag(Qt::AlignRight));
  EXPECT_EQ(lst->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(lst->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(lst->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_FALSE(d->findChild<QLabel*>("lblEmpty")->isVisible());
}

TEST_F(DeletedSectionsDialogTest, RestoreNeedsARowAndBringsBackThatOne) {
  const auto d = dialog();
  QTreeWidget* lst = list(*d);
  QPushButton* restore = button(*d, "cmdRestore");
  ASSERT_NE(restore, nullptr);
  EXPECT_EQ(restore->text(), "目次の最後に戻す(&R)");
  EXPECT_FALSE(restore->isEnabled());
  lst->setCurrentItem(lst->topLevelItem(1));
  EXPECT_TRUE(restore->isEnabled());
  // Clearing the selection disables the button even if a current item remains.
  lst->clearSelection();
  EXPECT_FALSE(restore->isEnabled());

  lst->setCurrentItem(lst->topLevelItem(1));
  QTest::mouseClick(restore, Qt::LeftButton);
  EXPECT_EQ(restored, QStringList{"20260303T235900000-1"});
  // Read again: the restored row is gone, and nothing is chosen.
  EXPECT_EQ(reads, 2);
  ASSERT_EQ(lst->topLevelItemCount(), 2);
  EXPECT_EQ(lst->topLevelItem(0)->text(0), "……第2節");
  EXPECT_EQ(lst->topLevelItem(1)->text(0), "…第1節");
  // After the refresh no row is chosen, so restoring needs a new choice.
  EXPECT_FALSE(restore->isEnabled());

  // A double click brings back the row clicked.
  const QRect place = lst->visualItemRect(lst->topLevelItem(1));
  // As the window system sends it: a click, then the second press as a double click.
  QTest::mouseClick(lst->viewport(), Qt::LeftButton, {}, place.center());
  QTest::mouseDClick(lst->viewport(), Qt::LeftButton, {}, place.center());
  EXPECT_EQ(restored, (QStringList{"20260303T235900000-1", "20260301T000000000-1"}));
  ASSERT_EQ(lst->topLevelItemCount(), 1);
  EXPECT_EQ(lst->topLevelItem(0)->text(0), "……第2節");
}

TEST_F(DeletedSectionsDialogTest, ARefusedRestoreLeavesTheListAsItWas) {
  const auto d = dialog();
  // From here on both restore attempts below are refused.
  restoreWorks = false;
  QTreeWidget* lst = list(*d);
  lst->setFocus();
  lst->setCurrentItem(lst->topLevelItem(0));
  // Enter in the list asks as the button does.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::mouseClick(button(*d, "cmdRestore"), Qt::LeftButton);
  EXPECT_EQ(restored, (QStringList{"20260304T090500000-1", "20260304T090500000-1"}));
  // A refused restore causes no second read. The rows, current row and button stay as they were,
  // and the dialog stays open.
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(lst->topLevelItemCount(), 3);
  EXPECT_EQ(lst->currentItem(), lst->topLevelItem(0));
  EXPECT_TRUE(button(*d, "cmdRestore")->isEnabled());
  EXPECT_TRUE(d->isVisible());
}

TEST_F(DeletedSectionsDialogTest, AnEmptyStoreSaysSoAndOffersNothing) {
  // Only the first entry is left, so one restore empties the store.
  held.removeLast();
  held.removeLast();
  const auto d = dialog();
  auto* empty = d->findChild<QLabel*>("lblEmpty");
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->isVisible());

  // The last one brought back leaves the store empty.
  QTreeWidget* lst = list(*d);
  lst->setCurrentItem(lst->topLevelItem(0));
  QTest::mouseClick(button(*d, "cmdRestore"), Qt::LeftButton);
  EXPECT_EQ(lst->topLevelItemCount(), 0);
  EXPECT_TRUE(empty->isVisible());
  EXPECT_EQ(empty->text(), "削除した見出しはありません。");
  EXPECT_FALSE(button(*d, "cmdRestore")->isEnabled());
  // Enter has nothing to bring back.
  EXPECT_EQ(QApplication::focusWidget(), lst);
  QTest::keyClick(lst, Qt::Key_Return);
  // Enter on an empty list asks for nothing, so the single earlier id stays the only one.
  EXPECT_EQ(restored.size(), 1);
  EXPECT_TRUE(d->isVisible());

  // Opened on an empty store.
  const auto second = dialog();
  EXPECT_EQ(list(*second)->topLevelItemCount(), 0);
  EXPECT_TRUE(second->findChild<QLabel*>("lblEmpty")->isVisible());
  EXPECT_FALSE(button(*second, "cmdRestore")->isEnabled());
}

TEST_F(DeletedSectionsDialogTest, CloseClosesWithoutRestoring) {
  const auto d = dialog();
  list(*d)->setCurrentItem(list(*d)->topLevelItem(0));
  QPushButton* close = button(*d, "cmdClose");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text(), "閉じる");
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_FALSE(d->isVisible());
  // Closing asks for no restore even with a row chosen.
  EXPECT_TRUE(restored.isEmpty());
}

}  // namespace
