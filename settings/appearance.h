#pragma once

#include <QString>

#include <optional>

// The font size an answer of the font size box sets: the answer read as a
// number (spaces around it allowed), a fraction rounded to the nearest whole
// number with an exact half to the even neighbour, within −32768 to 32767.
// Nothing for an empty answer (also a cancel), a text that is no number, or a
// number out of that range.
std::optional<int> FontSizeFromAnswer(const QString& answer);

// The character count of the editor's text: UTF-16 code units, so every
// character counts one and a CR LF line break two.
inline qsizetype CharacterCount(const QString& editorText) {
  return editorText.size();
}

// The editor's colours at first start, as colour values (systemcolours.h):
// the desktop's window background and window text.
inline constexpr qint32 kSystemWindowBackground = qint32(0x80000005);
inline constexpr qint32 kSystemWindowText = qint32(0x80000008);
