/*
 * Holds the rows of a find-all search as a two-level Qt item model. Each section with matches or a
 * problem is a top row, its matched lines sit under it, and one extra top row after all groups
 * counts the matches left unlisted. Sections arrive through add as the search posts them, and each
 * becomes a group only if it gets at least one row; clear empties everything before a new search.
 * markStale records sections edited since the search: data then draws them grey, and placeAt flags
 * their places so a click searches again. entryAt and placeAt turn a clicked index back into a
 * section, line and column.
 */
#include "findresults.h"

#include "cp932.h"
#include "entrytext.h"
#include "japanesenumber.h"

#include <QColor>

namespace {

// A group row has the id 0; a row under group g has the id g + 1.
constexpr quintptr kGroupRow = 0;

const QColor kProblem(0xC0, 0x00, 0x00);
const QColor kStale(0x90, 0x90, 0x90);

}  // namespace

void FindResults::clear() {
  beginResetModel();
  groups_.clear();
  stale_.clear();
  // matches_ counts every match added; listed_ and notListed_ split those same matches by whether
  // a row was made, so their sum equals matches_.
  matches_ = listed_ = notListed_ = 0;
  endResetModel();
}

void FindResults::add(SectionMatches&& section) {
  matches_ += static_cast<int>(section.matches.size());
  const int notListedBefore = notListed_;
  Group group;
  group.entryText = section.entryText;
  group.matches = static_cast<int>(section.matches.size());
  const EntryTextParts parts = ParseEntryText(section.entryText);
  // Two spaces per outline level, with a negative level counting as none, so a level-2 heading
  // gets four leading spaces.
  group.heading = QString(2 * qMax(0, parts.level), u' ') + HeadingOf(section.entryText);
  QString problem;
  if (section.searchFailed())
    problem = section.searchFailure;
  else if (section.unreadable())
    problem = QStringLiteral("読み込めませんでした：") + section.status.message();
  else if (section.damaged())
    problem = QStringLiteral("読み取れないバイトがあります（「\uFFFD」で表示）。");
  if (!problem.isEmpty() && !full()) group.rows.push_back({0, 0, problem, {}});
  for (const LineMatch& match : section.matches) {
    // Once full, matches are still counted but get no row, so a section whose matches all come
    // after that point gets no group at all.
    if (full()) {
      ++notListed_;
      continue;
    }
    group.rows.push_back({match.line, match.column, Cp932::withReplacementCharacters(match.lineText), match.inLine});
    ++listed_;
  }
  const int groups = static_cast<int>(groups_.size());
  if (!group.rows.empty()) {
    // Before the row that counts the rest, when there is one.
    beginInsertRows({}, groups, groups);
    groups_.push_back(std::move(group));
    endInsertRows();
  }
  const int more = static_cast<int>(groups_.size());
  // The summary row is inserted the first time any match goes unlisted, at the index past the last
  // group; after that only its count changes. With 5 groups, the first unlisted match inserts top
  // row 5, and later adds that raise notListed_ only repaint it.
  if (notListedBefore == 0 && notListed_ > 0) {
    beginInsertRows({}, more, more);
    endInsertRows();
  } else if (notListed_ != notListedBefore) {
    emit dataChanged(index(more, 0), index(more, ColumnCount - 1));
  }
}

void FindResults::markStale(const QString& entryText) {
  // Each section is marked at most once until clear; the group row and all its children are
  // repainted so the grey colour and tooltip appear.
  if (stale_.contains(entryText)) return;
  stale_.insert(entryText);
  for (int g = 0; g < static_cast<int>(groups_.size()); ++g) {
    if (groups_[g].entryText != entryText) continue;
    const QModelIndex group = index(g, 0);
    emit dataChanged(group, index(g, ColumnCount - 1));
    const int rows = static_cast<int>(groups_[g].rows.size());
    if (rows > 0) emit dataChanged(index(0, 0, group), index(rows - 1, ColumnCount - 1, group));
  }
}

QString FindResults::entryAt(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  const quintptr id = index.internalId();
  // Group row g has id 0 and row g; its children have id g + 1. The summary row's row equals
  // groups_.size(), so it yields an empty entry.
  const qsizetype g = id == kGroupRow ? index.row() : static_cast<qsizetype>(id - 1);
  return g < static_cast<qsizetype>(groups_.size()) ? groups_[g].entryText : QString();
}

std::optional<FindResults::Place> FindResults::placeAt(const QModelIndex& index) const {
  if (!index.isValid() || index.internalId() == kGroupRow) return std::nullopt;
  const Group& group = groups_[index.internalId() - 1];
  const Row& row = group.rows[index.row()];
  // Neither a group row nor a problem row has a place, so activating one goes no further than
  // switching sections.
  if (row.line == 0) return std::nullopt;
  return Place{group.entryText, row.line, row.column, stale_.contains(group.entryText)};
}

QModelIndex FindResults::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= ColumnCount) return {};
  if (!parent.isValid()) {
    // The top level holds the groups plus the summary row when anything went unlisted.
    const int rows = static_cast<int>(groups_.size()) + (notListed_ > 0 ? 1 : 0);
    return row < rows ? createIndex(row, column, kGroupRow) : QModelIndex();
  }
  if (parent.internalId() != kGroupRow || parent.row() >= static_cast<int>(groups_.size())) return {};
  if (row >= static_cast<int>(groups_[parent.row()].rows.size())) return {};
  // Child row 2 of group 3 gets id 4, and parent() maps it back to createIndex(3, 0, kGroupRow).
  return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex FindResults::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == kGroupRow) return {};
  return createIndex(static_cast<int>(child.internalId() - 1), 0, kGroupRow);
}

int FindResults::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(groups_.size()) + (notListed_ > 0 ? 1 : 0);
  // Only column 0 of a group row has children, and the summary row has none.
  if (parent.internalId() != kGroupRow || parent.column() != 0 || parent.row() >= static_cast<int>(groups_.size()))
    return 0;
  return static_cast<int>(groups_[parent.row()].rows.size());
}

int FindResults::columnCount(const QModelIndex&) const {
  return ColumnCount;
}

QVariant FindResults::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (index.internalId() == kGroupRow) {
    // A top row past the last group can only be the summary row.
    if (index.row() >= static_cast<int>(groups_.size())) {
      // The row that counts what is not listed.
      if (role == Qt::DisplayRole && index.column() == TextColumn)
        return QStringLiteral("ほかに %1 箇所あります（最初の %2 箇所を表示しています）。")
            .arg(JapaneseNumber(notListed_), JapaneseNumber(kMaxRows));
      if (role == Qt::ForegroundRole) return QColor(0x60, 0x60, 0x60);
      return {};
    }
    const Group& group = groups_[index.row()];
    if (role == Qt::DisplayRole && index.column() == HeadingColumn) return group.heading;
    if (role == Qt::DisplayRole && index.column() == TextColumn && group.matches > 0)
      return QStringLiteral("%1 箇所").arg(JapaneseNumber(group.matches));
    // A stale group's heading and count stay as they were but are drawn grey.
    if (role == Qt::ForegroundRole && stale_.contains(group.entryText)) return kStale;
    return {};
  }
  const Group& group = groups_[index.internalId() - 1];
  const Row& row = group.rows[index.row()];
  const bool stale = stale_.contains(group.entryText);
  switch (role) {
  case Qt::DisplayRole:
    if (index.column() == LineColumn) return row.line > 0 ? QString::number(row.line) : QString();
    if (index.column() == TextColumn) return row.text;
    return {};
  case Qt::ForegroundRole:
    if (stale) return kStale;
    if (row.line == 0 && index.column() == TextColumn) return kProblem;
    return {};
  case Qt::TextAlignmentRole:
    if (index.column() == LineColumn) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  case Qt::ToolTipRole:
    if (stale) return QStringLiteral("検索の後に変更された節です。選ぶと、もう一度検索します。");
    return {};
  case MarkStartRole:
    // The mark roles give the match's start and length within the row's line text, and only for
    // match rows in the text column.
    if (row.line > 0 && index.column() == TextColumn) return QVariant::fromValue(row.mark.start);
    return {};
  case MarkLengthRole:
    if (row.line > 0 && index.column() == TextColumn) return QVariant::fromValue(row.mark.length);
    return {};
  default:
    return {};
  }
}

// Only horizontal display headers are named, one for each column constant.
QVariant FindResults::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
  case HeadingColumn:
    return QStringLiteral("見出し");
  case LineColumn:
    return QStringLiteral("行");
  case TextColumn:
    return QStringLiteral("内容");
  default:
    return {};
  }
}
