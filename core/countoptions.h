#pragma once

// The names of the manuscript options, one set for carnea-count's command
// line and JSON and for the statistics window's stored settings. Names are
// lower case and taken exactly as written: a caller that accepts other
// letter case folds it first.

#include "manuscriptcount.h"

#include <QString>
#include <QStringView>

#include <optional>

// "weak" or "strong".
QString KinsokuName(ManuscriptOptions::Kinsoku kinsoku);
std::optional<ManuscriptOptions::Kinsoku> ParseKinsoku(QStringView name);

// "one" or "pair".
QString HalfWidthName(ManuscriptOptions::HalfWidth halfwidth);
std::optional<ManuscriptOptions::HalfWidth> ParseHalfWidth(QStringView name);

// One digit, 0 to ManuscriptOptions::kMaxHang.
std::optional<int> ParseHang(QStringView text);

// The cells per grid line and the grid lines per sheet.
struct ManuscriptGrid {
  int columns = 20;
  int rows = 20;
  bool operator==(const ManuscriptGrid&) const = default;
};

// "columnsxrows", e.g. "20x20".
QString GridName(ManuscriptGrid grid);
// "CxR": two numbers of ASCII digits only (no sign, no spaces) joined by a
// lower-case x, each from ManuscriptOptions::kMinGrid to kMaxGrid.
std::optional<ManuscriptGrid> ParseGrid(QStringView text);
