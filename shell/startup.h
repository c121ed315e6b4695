#pragma once

class QTranslator;

// The steps of the program's start that come before its first window; the
// start-up benchmark takes the same steps.

// Before the QApplication: the allocator, and what Qt reads from the
// environment as it starts.
void prepareProcess();
// Right after the QApplication: names, the end through Exit only, and the
// Japanese faces for all text.
void setUpApplication();
// Qt's own dialog texts in Japanese (はい／いいえ and the like); the
// translator must outlive every dialog.
void installQtJapaneseTexts(QTranslator& translator);
