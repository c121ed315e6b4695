/*
 * Maps each manuscript option enum to its lower-case name and back through small fixed tables, and
 * parses the hang digit and the grid text; every parser gives nothing unless the text matches
 * exactly.
 */
#include "countoptions.h"

#include <utility>

namespace {

using Kinsoku = ManuscriptOptions::Kinsoku;
using HalfWidth = ManuscriptOptions::HalfWidth;

// A table of value–name pairs that nameOf and valueNamed scan in either direction; a value not in
// the table gets an empty name.
template <typename Value>
using Names = std::pair<Value, QStringView>[2];

constexpr Names<Kinsoku> kKinsokuNames = {{Kinsoku::Weak, u"weak"}, {Kinsoku::Strong, u"strong"}};
constexpr Names<HalfWidth> kHalfWidthNames = {{HalfWidth::One, u"one"}, {HalfWidth::Pair, u"pair"}};

template <typename Value>
QString nameOf(const Names<Value>& names, Value value) {
  for (const auto& [v, name] : names)
    if (v == value) return name.toString();
  return {};
}

template <typename Value>
std::optional<Value> valueNamed(const Names<Value>& names, QStringView name) {
  for (const auto& [value, n] : names)
    if (n == name) return value;
  return std::nullopt;
}

std::optional<int> gridSide(QStringView text) {
  // Digits only: toInt would also take a sign or spaces.
  for (QChar c : text)
    if (c < u'0' || c > u'9') return std::nullopt;
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok || value < ManuscriptOptions::kMinGrid || value > ManuscriptOptions::kMaxGrid) return std::nullopt;
  return value;
}

}  // namespace

QString KinsokuName(Kinsoku kinsoku) {
  return nameOf(kKinsokuNames, kinsoku);
}

std::optional<Kinsoku> ParseKinsoku(QStringView name) {
  return valueNamed(kKinsokuNames, name);
}

QString HalfWidthName(HalfWidth halfwidth) {
  return nameOf(kHalfWidthNames, halfwidth);
}

std::optional<HalfWidth> ParseHalfWidth(QStringView name) {
  return valueNamed(kHalfWidthNames, name);
}

std::optional<int> ParseHang(QStringView text) {
  // "3" gives 3, while "12", "" or "-" gives -1 or another out-of-range value, so nothing.
  const int digit = text.size() == 1 ? text[0].unicode() - u'0' : -1;
  if (digit < 0 || digit > ManuscriptOptions::kMaxHang) return std::nullopt;
  return digit;
}

QString GridName(ManuscriptGrid grid) {
  return QString::number(grid.columns) + u'x' + QString::number(grid.rows);
}

std::optional<ManuscriptGrid> ParseGrid(QStringView text) {
  const qsizetype x = text.indexOf(u'x');
  // No x gives -1 and a leading x gives 0; both fail, so an empty column side is never passed on.
  // "20x30" splits at 2 into "20" and "30"; a second x, as in "20x3x0", leaves a non-digit in the
  // rows side.
  if (x <= 0) return std::nullopt;
  const std::optional<int> columns = gridSide(text.left(x));
  const std::optional<int> rows = gridSide(text.mid(x + 1));
  if (!columns || !rows) return std::nullopt;
  return ManuscriptGrid{*columns, *rows};
}
