#pragma once

#include "prompts.h"

#include <QString>

// One instance of the file and colour dialog component. A confirmed file
// dialog sets FileName to the chosen file's full path; a cancelled one keeps
// FileName and raises nothing. Neither changes anything else: the working
// directory is the document folder, which the document commands move once
// the chosen document is theirs. Color is the colour last confirmed (0 at
// start).
class CommonDialog {
public:
  explicit CommonDialog(Prompts& prompts) : prompts_(prompts) {}

  QString FileName;
  QString Filter;
  quint32 Color = 0;

  // Each returns whether the user confirmed.
  bool ShowOpen();
  bool ShowSave();
  bool ShowColor();

private:
  bool confirmFile(const std::optional<QString>& chosen);
  Prompts& prompts_;
};
