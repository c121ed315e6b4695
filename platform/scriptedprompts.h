#pragma once

#include "prompts.h"

#include <QStringList>

#include <deque>
#include <utility>
#include <vector>

// Prompts for tests: every call is recorded as a line ("inform: …",
// "ask: …", "open: filter", "save: filter", "input: …", "color"), and
// answered from the queue of scripted answers. A call without a scripted
// answer fails the script: it is recorded with "UNANSWERED" and answered
// with No, cancel or nothing, so a test sees it instead of hanging.
class ScriptedPrompts : public Prompts {
public:
  struct Answer {
    enum Kind { YesNo, Text, Cancel, Colour } kind;
    bool yes = false;
    QString text;
    quint32 colour = 0;
  };

  // Queue answers: yes()/no() for ask, file(path)/cancel() for dialogs,
  // text(value)/cancel() for input, color(value)/cancel() for colours.
  ScriptedPrompts& yes() { return push({Answer::YesNo, true, {}, 0}); }
  ScriptedPrompts& no() { return push({Answer::YesNo, false, {}, 0}); }
  ScriptedPrompts& file(const QString& path) { return push({Answer::Text, false, path, 0}); }
  ScriptedPrompts& text(const QString& value) { return push({Answer::Text, false, value, 0}); }
  ScriptedPrompts& color(quint32 value) { return push({Answer::Colour, false, {}, value}); }
  ScriptedPrompts& cancel() { return push({Answer::Cancel, false, {}, 0}); }

  void inform(const QString& text) override { log.append(QStringLiteral("inform: ") + text); }
  void informTitled(const QString& text, const QString& caption) override {
    log.append(QStringLiteral("inform [%1]: %2").arg(caption, text));
  }
  bool ask(const QString& text, Preferred preferred) override;
  std::optional<QString> input(const QString& prompt, const QString& title, const QString& initial) override;
  std::optional<QString> openFileName(const QString& filter) override;
  std::optional<QString> saveFileName(const QString& filter, const QString& suggested = {}) override;
  std::optional<quint32> chooseColor(quint32 initial) override;

  // What was shown, in order.
  QStringList log;
  // Every question asked, with the button that Return would have pressed.
  std::vector<std::pair<QString, Preferred>> questions;
  // Answers not used yet.
  std::size_t pending() const { return answers_.size(); }
  bool unanswered() const { return log.join(u'\n').contains(QStringLiteral("UNANSWERED")); }

private:
  ScriptedPrompts& push(Answer a) {
    answers_.push_back(std::move(a));
    return *this;
  }
  // The next answer if it is of the expected kind (or a cancel, where allowed).
  std::optional<Answer> take(const QString& line, Answer::Kind expected);
  std::optional<QString> takeText(const QString& line);

  std::deque<Answer> answers_;
};
