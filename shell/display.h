#pragma once

#include <QString>

// Whether Qt can reach a screen. Qt aborts with a long diagnostic when it
// cannot; the program checks first and says so in one line instead.
// Returns an empty text when a display is there, else the line to print.
QString missingDisplayMessage();
