/*
 * Implements Prompts with Qt dialogs. Each dialog is built locally with parent_ as its parent,
 * made to stand above windows kept in front, and then run with exec. Message texts have their CR
 * LF breaks turned into LF first. Both file dialogs go through fileName, which converts the
 * program's "description|pattern|…" filter with nameFilters. The colour dialog converts between
 * 0x00BBGGRR values and QColor.
 */
#include "qtprompts.h"

#include "frontwindow.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {

// Messages keep CR LF line breaks like every text of the program; a label
// shows a plain LF.
QString shown(const QString& text) {
  QString t = text;
  // Only CR LF pairs are replaced; a lone CR stays as it is.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t;
}

}  // namespace

void QtPrompts::inform(const QString& text) {
  informTitled(text, kProgramTitle);
}

void QtPrompts::informTitled(const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::NoIcon, caption, shown(text), QMessageBox::Ok, parent_);
  // This must come before exec, since exec shows the box and the stacking is done on the show
  // event.
  standAboveFrontWindows(&box);
  box.exec();
}

bool QtPrompts::ask(const QString& text, Preferred preferred) {
  QMessageBox box(QMessageBox::NoIcon, kProgramTitle, shown(text), QMessageBox::Yes | QMessageBox::No, parent_);
  box.setDefaultButton(preferred == Preferred::Yes ? QMessageBox::Yes : QMessageBox::No);
  // Escape, and closing the box, count as No whichever button is preferred.
  box.setEscapeButton(QMessageBox::No);
  standAboveFrontWindows(&box);
  return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtPrompts::input(const QString& prompt, const QString& title, const QString& initial) {
  QInputDialog dialog(parent_);
  // An empty title falls back to the program's title.
  dialog.setWindowTitle(title.isEmpty() ? kProgramTitle : title);
  dialog.setLabelText(prompt);
  dialog.setTextValue(initial);
  standAboveFrontWindows(&dialog);
  // Cancelling gives nothing, not the edited text or the initial text.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue();
}

QStringList QtPrompts::nameFilters(const QString& filter) {
  QStringList parts = filter.split(u'|');
  QStringList filters;
  // Entries are taken in pairs; a trailing description without a pattern is dropped, and a pair
  // with both parts empty is skipped. "Text|*.txt" becomes "Text (*.txt)", while "Text
  // (*.txt)|*.txt" is kept as it is.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts.at(i);
    const QString& pattern = parts.at(i + 1);
    if (description.isEmpty() && pattern.isEmpty()) continue;
    // Qt reads the patterns from the parentheses at the end of a filter.
    filters << (description.endsWith(u'(' + pattern + u')') ? description
                                                            : QStringLiteral("%1 (%2)").arg(description, pattern));
  }
  return filters;
}

std::optional<QString> QtPrompts::fileName(const QString& filter, bool save, const QString& suggested) {
  QFileDialog dialog(parent_, kProgramTitle, QDir::currentPath());
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // The open dialog accepts a name that does not exist yet; the save dialog
  // returns an existing file without asking. Each command says what it does then.
  dialog.setFileMode(QFileDialog::AnyFile);
  if (save) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  const QStringList filters = nameFilters(filter);
  // An empty list leaves the dialog's default filter in place.
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  // The suggested name goes into the name field, in the starting folder.
  if (!suggested.isEmpty()) dialog.selectFile(suggested);
  standAboveFrontWindows(&dialog);
  // An accepted dialog with no selection is treated as cancelled; otherwise the first selected
  // path is returned.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtPrompts::openFileName(const QString& filter) {
  return fileName(filter, false);
}

std::optional<QString> QtPrompts::saveFileName(const QString& filter, const QString& suggested) {
  return fileName(filter, true, suggested);
}

std::optional<quint32> QtPrompts::chooseColor(quint32 initial) {
  // Colour values are 0x00BBGGRR, red in the low byte.
  const QColor start(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF);
  QColorDialog dialog(start, parent_);
  dialog.setWindowTitle(kProgramTitle);
  dialog.setOption(QColorDialog::DontUseNativeDialog, true);
  standAboveFrontWindows(&dialog);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QColor chosen = dialog.selectedColor();
  // An invalid selected colour is reported as cancelled.
  if (!chosen.isValid()) return std::nullopt;
  // The high byte is always zero.
  return static_cast<quint32>(chosen.red()) | (static_cast<quint32>(chosen.green()) << 8) |
         (static_cast<quint32>(chosen.blue()) << 16);
}
