#pragma once

class QLineEdit;

// Makes a one-line text box map what the writer types, commits from an input
// method, pastes (keys, context menu, middle button) and drops as
// TypedText::mapToCp932 does, before the text enters the box. Text set by the
// program (setText) is left as it is. The box keeps its own undo: a mapped
// character is undone as the typed one would have been.
void mapTypedTextOf(QLineEdit* box);
