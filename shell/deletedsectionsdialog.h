#pragma once

#include "deletedsections.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;

// 削除した見出し: the headings deleted from the document whose bodies the
// store still keeps, the latest first, and a button that brings the chosen
// one back at the end of the outline. The dialog only shows and asks: the
// list comes from list(), and restore(id) does the bringing back, with its
// own messages; a false from it (refused, failed) leaves the list as it was.
class DeletedSectionsDialog : public QDialog {
  Q_OBJECT

public:
  DeletedSectionsDialog(std::function<QList<DeletedSection>()> list, std::function<bool(const QString& id)> restore,
                        QWidget* parent = nullptr);

private:
  // Reads the list again and shows it, with nothing selected.
  void showList();
  void restoreSelected();
  void updateButtons();

  std::function<QList<DeletedSection>()> list_;
  std::function<bool(const QString& id)> restore_;

  QLabel* lblNote = nullptr;
  QTreeWidget* lstDeleted = nullptr;  // 見出し, 削除した日時, 大きさ; the id in the first column's Qt::UserRole
  QLabel* lblEmpty = nullptr;         // shown only when the store holds nothing
  QPushButton* cmdRestore = nullptr;
  QPushButton* cmdClose = nullptr;
};
