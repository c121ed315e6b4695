#include "typedtext.h"

namespace TypedText {

namespace {

struct Mapping {
  char16_t jis;
  char16_t cp932;
};

// The codes on which the JIS mapping and code page 932 part ways, and which
// a Linux input method or another program hands over.
constexpr Mapping kMappings[] = {
    {u'\u301C', u'\uFF5E'},  // 〜 → ～  81 60
    {u'\u2016', u'\u2225'},  // ‖ → ∥  81 61
    {u'\u2212', u'\uFF0D'},  // − → －  81 7C
    {u'\u00A2', u'\uFFE0'},  // ¢ → ￠  81 91
    {u'\u00A3', u'\uFFE1'},  // £ → ￡  81 92
    {u'\u00AC', u'\uFFE2'},  // ¬ → ￢  81 CA
    {u'\u2014', u'\u2015'},  // — → ―  81 5C
    {u'\u00A6', u'\uFFE4'},  // ¦ → ￤  FA 55
};

char16_t mapped(char16_t u) {
  for (const Mapping& m : kMappings)
    if (m.jis == u) return m.cp932;
  return u;
}

}  // namespace

bool mapToCp932(QString& text) {
  // Nearly every text holds none of them: look before detaching a copy.
  qsizetype i = 0;
  const qsizetype size = text.size();
  const QChar* units = text.constData();
  while (i < size && mapped(units[i].unicode()) == units[i].unicode()) ++i;
  if (i == size) return false;
  for (QChar* c = text.data() + i; c != text.data() + size; ++c) *c = QChar(mapped(c->unicode()));
  return true;
}

QString mappedToCp932(QString text) {
  mapToCp932(text);
  return text;
}

}  // namespace TypedText
