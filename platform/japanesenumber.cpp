/*
 * Formats a count with the Japanese locale's thousands grouping.
 */
#include "japanesenumber.h"

#include <QLocale>

QString JapaneseNumber(qint64 n) {
  static const QLocale japanese(QLocale::Japanese);
  return japanese.toString(n);
}
