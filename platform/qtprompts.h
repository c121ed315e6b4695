#pragma once

#include "prompts.h"

class QWidget;

// The real dialogs: message boxes captioned with the program's title and with
// Japanese buttons (from Qt's own translation, loaded at start), the one-line
// input box, and Qt's own file and colour dialogs (not the desktop's native
// ones, so that they behave the same everywhere). The working directory is
// the folder a file dialog starts in. Each stands above a window kept in
// front while it is open (standAboveFrontWindows).
class QtPrompts : public Prompts {
public:
  explicit QtPrompts(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }

  void inform(const QString& text) override;
  void informTitled(const QString& text, const QString& caption) override;
  bool ask(const QString& text, Preferred preferred) override;
  std::optional<QString> input(const QString& prompt, const QString& title, const QString& initial) override;
  std::optional<QString> openFileName(const QString& filter) override;
  std::optional<QString> saveFileName(const QString& filter, const QString& suggested = {}) override;
  std::optional<quint32> chooseColor(quint32 initial) override;

  // "description|pattern|…" as Qt's name filters.
  static QStringList nameFilters(const QString& filter);

private:
  std::optional<QString> fileName(const QString& filter, bool save, const QString& suggested = {});
  QWidget* parent_;
};
