/*
 * Turns an entry's level and name into its entry text and back, and searches an outline's entry
 * texts for an exact or case-blind match.
 */
#include "entrytext.h"

#include "outlinelist.h"

QString BuildEntryText(int level, QStringView name) {
  QString text;
  const int marks = level > 0 ? level : 0;
  text.reserve(marks + name.size());
  text.fill(QChar(kLevelMark), marks);
  text.append(name);
  return text;
}

EntryTextParts ParseEntryText(QStringView entryText) {
  EntryTextParts parts;
  // Only the leading run of marks counts: two marks and then a name give level 2, and marks after
  // the first other character stay in the name.
  qsizetype i = 0;
  while (i < entryText.size() && entryText.at(i) == QChar(kLevelMark)) ++i;
  parts.level = static_cast<int>(i);
  parts.name = entryText.mid(i).toString();
  return parts;
}

bool IsEntryTextUsed(const OutlineList& outline, QStringView entryText) {
  if (entryText.isEmpty()) return true;
  const int n = outline.count();
  for (int i = 0; i < n; ++i)
    if (outline.textAt(i) == entryText) return true;
  return false;
}

int FindEntryTextIgnoringCase(const OutlineList& outline, QStringView entryText, int exceptIndex) {
  const int n = outline.count();
  for (int i = 0; i < n; ++i)
    if (i != exceptIndex && QStringView(outline.textAt(i)).compare(entryText, Qt::CaseInsensitive) == 0) return i;
  return -1;
}
