#pragma once

// Only QPalette's enums are used here, so the settings library needs QtGui's
// headers but not its library: the command-line export stays on Qt Core.
#include <QPalette>
#include <QtGlobal>

#include <array>
#include <optional>

// A colour value is 0x00BBGGRR for a colour of its own, or 0x80000000 + n for
// the desktop's colour n. n indexes the standard table of Windows system
// colours; here each is the palette colour that plays the same part.
struct SystemColour {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;

  friend bool operator==(const SystemColour&, const SystemColour&) = default;
};

inline constexpr int kSystemColourCount = 31;

// Indexed by n. The table has no colour 25; NoRole marks that gap.
inline constexpr std::array<SystemColour, kSystemColourCount> kSystemColours = {{
    {QPalette::Active, QPalette::Midlight},         // 0 scroll bar
    {QPalette::Active, QPalette::Dark},             // 1 desktop
    {QPalette::Active, QPalette::Highlight},        // 2 active caption
    {QPalette::Active, QPalette::Mid},              // 3 inactive caption
    {QPalette::Active, QPalette::Window},           // 4 menu
    {QPalette::Active, QPalette::Base},             // 5 window
    {QPalette::Active, QPalette::Shadow},           // 6 window frame
    {QPalette::Active, QPalette::WindowText},       // 7 menu text
    {QPalette::Active, QPalette::Text},             // 8 window text
    {QPalette::Active, QPalette::HighlightedText},  // 9 caption text
    {QPalette::Active, QPalette::Window},           // 10 active border
    {QPalette::Active, QPalette::Window},           // 11 inactive border
    {QPalette::Active, QPalette::Mid},              // 12 application workspace
    {QPalette::Active, QPalette::Highlight},        // 13 highlight
    {QPalette::Active, QPalette::HighlightedText},  // 14 highlight text
    {QPalette::Active, QPalette::Button},           // 15 button face
    {QPalette::Active, QPalette::Dark},             // 16 button shadow
    {QPalette::Disabled, QPalette::Text},           // 17 grey text
    {QPalette::Active, QPalette::ButtonText},       // 18 button text
    {QPalette::Inactive, QPalette::WindowText},     // 19 inactive caption text
    {QPalette::Active, QPalette::Light},            // 20 button highlight
    {QPalette::Active, QPalette::Shadow},           // 21 3D dark shadow
    {QPalette::Active, QPalette::Midlight},         // 22 3D light
    {QPalette::Active, QPalette::ToolTipText},      // 23 info text
    {QPalette::Active, QPalette::ToolTipBase},      // 24 info background
    {QPalette::Active, QPalette::NoRole},           // 25 none
    {QPalette::Active, QPalette::Link},             // 26 hot-tracked item
    {QPalette::Active, QPalette::Highlight},        // 27 active caption gradient
    {QPalette::Active, QPalette::Mid},              // 28 inactive caption gradient
    {QPalette::Active, QPalette::Highlight},        // 29 menu highlight
    {QPalette::Active, QPalette::Window},           // 30 menu bar
}};

// The palette colour a system colour value names; nothing for a colour of its
// own and for an n the table does not know.
inline constexpr std::optional<SystemColour> systemColour(qint32 value) {
  if (value >= 0) return std::nullopt;
  const quint32 n = quint32(value) - 0x80000000u;
  if (n >= quint32(kSystemColourCount) || kSystemColours[n].role == QPalette::NoRole) return std::nullopt;
  return kSystemColours[n];
}

// Whether a value names a colour at all: 0 to 0xFFFFFF, or a known system colour.
inline constexpr bool isColourValue(qint32 value) {
  return (value >= 0 && value <= 0xFFFFFF) || systemColour(value).has_value();
}
