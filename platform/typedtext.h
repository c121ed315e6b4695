#pragma once

#include <QString>

// Input methods on Linux give a few characters by the JIS mapping of their
// codes, where Windows code page 932 holds other characters for the same
// codes: a wave dash typed there is U+301C, which the converter cannot write,
// while the 81 60 that the writer meant reads back as U+FF5E. Text that
// enters the program by typing, an input-method commit, a paste or a drop
// goes through this first, so that what the writer sees is what is saved.
// Text read from files never does: it already holds what Windows wrote.
namespace TypedText {

// Replaces, in place, each character that the JIS mapping gives for a code
// with the character code page 932 holds for that code. Every replacement is
// one UTF-16 unit for one, so places in the text stay where they were.
// Returns whether anything changed.
bool mapToCp932(QString& text);

// A copy of text, mapped as mapToCp932 maps it.
QString mappedToCp932(QString text);

}  // namespace TypedText
