#pragma once

#include <QString>
#include <QStringView>

class OutlineList;

// The level mark: an entry text starts with as many of these as its level.
inline constexpr char16_t kLevelMark = u'\u2026';

// Level and name taken from an entry text.
struct EntryTextParts {
  int level = 0;
  QString name;
};

// As many level marks as the level (none for 0 or less), then the name as typed.
QString BuildEntryText(int level, QStringView name);

// The level is the number of leading level marks; the name is the rest.
EntryTextParts ParseEntryText(QStringView entryText);

// Whether any entry of the outline has exactly this text (case, width and
// spaces count). The empty text always counts as used.
bool IsEntryTextUsed(const OutlineList& outline, QStringView entryText);

// The index of the first entry, other than exceptIndex, whose text equals this
// text when letter case is ignored (full-width letters too), or -1. Two such
// texts name one file on Windows, so a document folder that holds both cannot
// move there intact.
int FindEntryTextIgnoringCase(const OutlineList& outline, QStringView entryText, int exceptIndex = -1);
