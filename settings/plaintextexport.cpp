#include "plaintextexport.h"

#include "commondialog.h"
#include "japanesenumber.h"
#include "prompts.h"

#include <QStringList>

namespace {

const QString kSaveFirst = QStringLiteral("テキスト出力する前に、現在までの編集を保存してください。");
const QString kSourceFilter = QStringLiteral("カルネアファイル(*.cne)|*.cne");
const QString kChooseSource = QStringLiteral("出力元のファイル（CNE）を指定してください。");
const QString kTargetFilter = QStringLiteral("テキストファイル(*.txt)|*.txt");
const QString kChooseTarget = QStringLiteral("新しく作られるテキストファイル（txt)のパスと名前を指定してください。");
const QString kFinished = QStringLiteral("テキスト出力がおわりました。");

// The message lists at most this many damaged sections.
constexpr qsizetype kListedDamage = 20;

}  // namespace

void ExportPlainText(Prompts& prompts, CommonDialog& CommonDialog1, CommonDialog& CommonDialog2,
                     const std::function<bool(const QString& outlinePath)>& sourceChosen) {
  auto forgetNames = [&] {
    CommonDialog1.FileName.clear();
    CommonDialog2.FileName.clear();
  };

  forgetNames();
  prompts.inform(kSaveFirst);
  CommonDialog1.Filter = kSourceFilter;
  prompts.inform(kChooseSource);
  if (!CommonDialog1.ShowOpen()) {
    forgetNames();
    return;
  }
  if (sourceChosen && !sourceChosen(CommonDialog1.FileName)) {
    forgetNames();
    return;
  }
  // The source is read before the target is asked for, so that a source that
  // cannot be read is told at once.
  QStringList entries;
  const ExportResult read = ReadExportOutline(CommonDialog1.FileName, entries);
  if (!read.ok()) {
    forgetNames();
    prompts.inform(read.message());
    return;
  }

  CommonDialog2.Filter = kTargetFilter;
  prompts.inform(kChooseTarget);
  if (!CommonDialog2.ShowSave()) {
    // With no lines there is nothing to write, so the export is complete
    // whether or not a target was named.
    if (entries.isEmpty())
      prompts.inform(kFinished);
    else
      forgetNames();
    return;
  }

  const ExportResult result =
      ExportEntries(entries, DocumentFolder::ofOutlineFile(CommonDialog1.FileName), CommonDialog2.FileName, {});
  if (!result.ok()) {
    forgetNames();
    prompts.inform(result.message());
    return;
  }
  prompts.inform(kFinished);
  if (result.damagedSections.isEmpty()) return;
  // One message for them all: a box per section would have to be clicked
  // away a hundred times for a document that came through a bad disk.
  QStringList lines = {
      QStringLiteral("次の項目の本文のファイルは一部が壊れていました。"
                     "読み取れたバイトをそのまま書き出してあります。")};
  const QList<ExportResult::DamagedSection>& damaged = result.damagedSections;
  for (qsizetype i = 0; i < damaged.size() && i < kListedDamage; ++i)
    lines << QStringLiteral("・目次の %1 行目「%2」（%3 バイト目から）")
                 .arg(QString::number(damaged[i].entryIndex + 1), QuotedEntryText(damaged[i].entryText),
                      JapaneseNumber(damaged[i].position + 1));
  if (damaged.size() > kListedDamage)
    lines << QStringLiteral("ほかに %1 項目あります。").arg(JapaneseNumber(damaged.size() - kListedDamage));
  prompts.inform(lines.join(u'\n'));
}
