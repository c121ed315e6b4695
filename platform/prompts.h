#pragma once

#include <QString>

#include <optional>

// Every question, message and dialog that the program shows goes through this
// interface: the Qt implementation shows real dialogs, the scripted one
// answers from a list, so that every message text and every answer can be
// tested without a person.
class Prompts {
public:
  virtual ~Prompts() = default;

  // A message with an OK button, captioned with the program's title.
  virtual void inform(const QString& text) = 0;
  // A message with an OK button and a caption of its own.
  virtual void informTitled(const QString& text, const QString& caption) = 0;
  // Which button of a question Return presses. A question whose Yes would
  // discard or overwrite something prefers No.
  enum class Preferred { Yes, No };
  // A question with Yes and No; true for Yes.
  virtual bool ask(const QString& text, Preferred preferred) = 0;
  // A one-line input box; nothing when cancelled.
  virtual std::optional<QString> input(const QString& prompt, const QString& title, const QString& initial) = 0;
  // File dialogs. filter is in "description|pattern|…" form. The chosen file's
  // full path, or nothing when cancelled.
  virtual std::optional<QString> openFileName(const QString& filter) = 0;
  // suggested: the name the save dialog offers, in its folder; empty for none.
  virtual std::optional<QString> saveFileName(const QString& filter, const QString& suggested = {}) = 0;
  // The colour dialog; the chosen colour as 0x00BBGGRR, or nothing when cancelled.
  virtual std::optional<quint32> chooseColor(quint32 initial) = 0;
};

// The program's title, the caption of every message box.
inline const QString kProgramTitle = QStringLiteral("カルネア");
