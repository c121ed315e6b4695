#pragma once

#include <QString>

// A count as the program's messages and windows show it: digits grouped by
// thousands, as Japanese writing does (12,345).
QString JapaneseNumber(qint64 n);
