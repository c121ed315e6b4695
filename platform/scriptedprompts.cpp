/*
 * Each prompt writes one log line and takes the front answer from the scripted queue through take,
 * which checks the answer's kind. Text prompts share takeText, and a missing answer or one of the
 * wrong kind is logged and returned as no answer.
 */
#include "scriptedprompts.h"

std::optional<ScriptedPrompts::Answer> ScriptedPrompts::take(const QString& line, Answer::Kind expected) {
  if (answers_.empty()) {
    log.append(line + QStringLiteral(" UNANSWERED"));
    return std::nullopt;
  }
  Answer a = std::move(answers_.front());
  answers_.pop_front();
  // A cancel may stand in for any kind except yes/no, because ask has no cancelled result; so a
  // queued cancel reaching ask counts as a wrong kind.
  const bool fits = a.kind == expected || (a.kind == Answer::Cancel && expected != Answer::YesNo);
  log.append(fits ? line : line + QStringLiteral(" WRONG ANSWER KIND UNANSWERED"));
  // A wrong-kind answer has already been consumed, so later calls read the answers that follow it.
  if (!fits || a.kind == Answer::Cancel) return std::nullopt;
  return a;
}

bool ScriptedPrompts::ask(const QString& text, Preferred preferred) {
  questions.emplace_back(text, preferred);
  const auto a = take(QStringLiteral("ask: ") + text, Answer::YesNo);
  // An unanswered or wrong-kind question reads as No.
  return a && a->yes;
}

std::optional<QString> ScriptedPrompts::takeText(const QString& line) {
  const auto a = take(line, Answer::Text);
  if (!a) return std::nullopt;
  return a->text;
}

std::optional<QString> ScriptedPrompts::input(const QString& prompt, const QString& title, const QString& initial) {
  return takeText(QStringLiteral("input: %1 [%2] (%3)").arg(prompt, title, initial));
}

std::optional<QString> ScriptedPrompts::openFileName(const QString& filter) {
  return takeText(QStringLiteral("open: ") + filter);
}

std::optional<QString> ScriptedPrompts::saveFileName(const QString& filter, const QString& suggested) {
  return takeText(QStringLiteral("save: ") + filter +
                  (suggested.isEmpty() ? QString() : QStringLiteral(" (suggested: %1)").arg(suggested)));
}

std::optional<quint32> ScriptedPrompts::chooseColor(quint32 initial) {
  // The initial colour is logged as a decimal number.
  const auto a = take(QStringLiteral("color: %1").arg(initial), Answer::Colour);
  if (!a) return std::nullopt;
  return a->colour;
}
