/*
 * Turns a font size answer into a whole number, or nothing when it cannot be one.
 */
#include "appearance.h"

#include <cmath>

std::optional<int> FontSizeFromAnswer(const QString& answer) {
  const QString t = answer.trimmed();
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  const double value = t.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  const double rounded = std::nearbyint(value);  // half to even
  // The range is checked after rounding: 32767.4 passes as 32767, while 32767.6 becomes 32768 and
  // is refused.
  if (rounded < -32768 || rounded > 32767) return std::nullopt;
  return static_cast<int>(rounded);
}
