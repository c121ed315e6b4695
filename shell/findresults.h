#pragma once

#include "documentsearch.h"

#include <QAbstractItemModel>
#include <QSet>

#include <optional>
#include <vector>

// The matches of すべて検索, grouped by heading: a row per section with its
// count, under it a row per match (its line number and the match in its
// context), and a row for a section that could not be searched whole. Past
// kMaxRows matches only the count goes on, and a last row says how many more
// there are. Rows of a section edited since the search are shown stale.
class FindResults : public QAbstractItemModel {
public:
  static constexpr int kMaxRows = 10000;
  enum Column { HeadingColumn, LineColumn, TextColumn, ColumnCount };
  // Roles of a match row's text column: where its match stands in the text shown.
  enum Role { MarkStartRole = Qt::UserRole, MarkLengthRole };

  // Where a match row's match was: its section, line (from 1) and column.
  struct Place {
    QString entryText;
    int line = 0;
    qsizetype column = 0;
    bool stale = false;
  };

  using QAbstractItemModel::QAbstractItemModel;

  void clear();
  // Lists a searched section: its matches and what stopped its search, if anything.
  void add(SectionMatches&& section);
  // The section changed since the search: its rows, listed and to come, are stale.
  void markStale(const QString& entryText);

  int matchCount() const { return matches_; }
  int notListed() const { return notListed_; }
  // The section of a row, for a row of a section or of one of its matches.
  QString entryAt(const QModelIndex& index) const;
  // The place of a match row; nothing for other rows.
  std::optional<Place> placeAt(const QModelIndex& index) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  struct Row {
    int line = 0;  // 0: a row that tells why the section was not searched whole
    qsizetype column = 0;
    QString text;
    TextRange mark;
  };
  struct Group {
    QString entryText;
    QString heading;  // indented by level
    int matches = 0;
    std::vector<Row> rows;
  };
  bool full() const { return listed_ >= kMaxRows; }

  std::vector<Group> groups_;
  QSet<QString> stale_;
  int matches_ = 0;    // every match, listed or not
  int listed_ = 0;     // match rows listed
  int notListed_ = 0;  // matches past the limit
};
