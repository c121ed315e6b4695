#pragma once

// The menu command of the plain-text export; the export itself is
// documentexport.h's, which the command-line export runs too.

#include "documentexport.h"

#include <functional>

class CommonDialog;
class Prompts;

// The menu command "テキスト出力": asks for the outline file (CommonDialog1)
// and the text file (CommonDialog2) and appends the sections in code page 932.
// Finished, or an outline without lines (even with the save dialog
// cancelled): the completion message, followed by one message naming the
// damaged sections if there were any. Otherwise a cancelled dialog stops
// silently, and any other stop (also an outline file that cannot be read,
// told before the save dialog) shows where and why (ExportResult::message)
// and no completion message; both FileName are "" again after either. The
// working directory is never changed. sourceChosen, when given, is called with
// the chosen outline file before it is read; false stops the export there
// (the open document's section could not be saved, and it said so).
void ExportPlainText(Prompts& prompts, CommonDialog& CommonDialog1, CommonDialog& CommonDialog2,
                     const std::function<bool(const QString& outlinePath)>& sourceChosen = {});
