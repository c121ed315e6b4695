/*
 * Runs the open, save and colour prompts through Prompts and stores a confirmed answer in FileName
 * or Color.
 */
#include "commondialog.h"

#include <QFileInfo>

bool CommonDialog::confirmFile(const std::optional<QString>& chosen) {
  // A cancelled or empty answer leaves FileName unchanged.
  if (!chosen || chosen->isEmpty()) return false;
  FileName = QFileInfo(*chosen).absoluteFilePath();
  return true;
}

bool CommonDialog::ShowOpen() {
  return confirmFile(prompts_.openFileName(Filter));
}

bool CommonDialog::ShowSave() {
  return confirmFile(prompts_.saveFileName(Filter));
}

bool CommonDialog::ShowColor() {
  const std::optional<quint32> chosen = prompts_.chooseColor(Color);
  if (!chosen) return false;
  Color = *chosen & 0x00FFFFFF;
  return true;
}
