#include "scriptedprompts.h"

std::optional<ScriptedPrompts::Answer> ScriptedPrompts::take(const QString& line) {
  if (answers_.empty()) {
    log.append(line + QStringLiteral(" UNANSWERED"));
    return std::nullopt;
  }
  log.append(line);
  Answer a = std::move(answers_.front());
  answers_.pop_front();
  return a;
}

bool ScriptedPrompts::ask(const QString& text) {
  const auto a = take(QStringLiteral("ask: ") + text);
  if (a && std::holds_alternative<bool>(*a)) return std::get<bool>(*a);
  if (a) log.append(QStringLiteral("WRONG ANSWER KIND UNANSWERED"));
  return false;
}

std::optional<QString> ScriptedPrompts::takeText(const QString& line) {
  const auto a = take(line);
  if (!a || std::holds_alternative<std::nullopt_t>(*a)) return std::nullopt;
  if (std::holds_alternative<QString>(*a)) return std::get<QString>(*a);
  log.append(QStringLiteral("WRONG ANSWER KIND UNANSWERED"));
  return std::nullopt;
}

std::optional<QString> ScriptedPrompts::input(const QString& prompt, const QString& title, const QString& initial) {
  return takeText(QStringLiteral("input: %1 [%2] (%3)").arg(prompt, title, initial));
}

std::optional<QString> ScriptedPrompts::openFileName(const QString& filter) {
  return takeText(QStringLiteral("open: ") + filter);
}

std::optional<QString> ScriptedPrompts::saveFileName(const QString& filter) {
  return takeText(QStringLiteral("save: ") + filter);
}

std::optional<quint32> ScriptedPrompts::chooseColor(quint32 initial) {
  const auto a = take(QStringLiteral("color: %1").arg(initial));
  if (!a || std::holds_alternative<std::nullopt_t>(*a)) return std::nullopt;
  if (std::holds_alternative<quint32>(*a)) return std::get<quint32>(*a);
  log.append(QStringLiteral("WRONG ANSWER KIND UNANSWERED"));
  return std::nullopt;
}
