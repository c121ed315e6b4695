/*
 * Shows the current heading, its figures and its byte count in the main window's status bar. The
 * heading stretches across the spare width, while the figures and bytes sit at the right. Those
 * two labels stay hidden until showFigures and showBytes are called, and are hidden again by
 * clearFigures or an empty section. showBytes colours its label in three steps against the section
 * size limit.
 */
#include "statusline.h"

#include "entrytext.h"
#include "filestatus.h"
#include "japanesenumber.h"
#include "sectionfile.h"
#include "statisticswindow.h"

#include <QLabel>

StatusLine::StatusLine(QWidget* parent)
    : QStatusBar(parent), lblEntry(new QLabel(this)), lblFigures(new QLabel(this)), lblBytes(new QLabel(this)) {
  setObjectName(QStringLiteral("staMain"));
  lblEntry->setObjectName(QStringLiteral("lblEntry"));
  lblFigures->setObjectName(QStringLiteral("lblFigures"));
  lblBytes->setObjectName(QStringLiteral("lblBytes"));
  // The heading gives way first when the window is narrow; the figures stay.
  lblEntry->setMinimumWidth(0);
  lblEntry->setTextFormat(Qt::PlainText);
  lblBytes->setMargin(2);
  addWidget(lblEntry, 1);
  addPermanentWidget(lblFigures);
  addPermanentWidget(lblBytes);
  setSizeGripEnabled(true);
  clearFigures();
}

void StatusLine::showSection(const QString& entryText) {
  // The entry is kept for showBytes, whose over-limit message names it. An empty entry shows a
  // prompt and hides the figures.
  entryText_ = entryText;
  lblEntry->setText(entryText.isEmpty() ? QStringLiteral("見出しを選ぶと、その本文を編集できます")
                                        : ParseEntryText(entryText).name);
  if (entryText.isEmpty()) clearFigures();
}

void StatusLine::showFigures(const ManuscriptCount& count, const ManuscriptOptions& options) {
  lblFigures->setText(QStringLiteral("文字数 %1　原稿用紙 %2（%3字×%4行）")
                          .arg(JapaneseNumber(count.chars), StatisticsWindow::sheetsText(count.lines, options))
                          .arg(options.columns)
                          .arg(options.rows));
  lblFigures->show();
}

void StatusLine::showBytes(qsizetype bytes) {
  // The tests are strict: a size exactly at kMaxSectionBytes falls through to the warning check,
  // and a size exactly at kWarnBytes counts as normal.
  gauge_ = bytes > kMaxSectionBytes ? Gauge::Over : bytes > kWarnBytes ? Gauge::Warning : Gauge::Normal;
  lblBytes->setText(QStringLiteral("%1 / %2 バイト").arg(JapaneseNumber(bytes), JapaneseNumber(kMaxSectionBytes)));
  switch (gauge_) {
  case Gauge::Normal:
    lblBytes->setStyleSheet(QString());
    lblBytes->setToolTip(QStringLiteral("1 つの項目に保存できるのは 65,535 バイトまでです。"));
    break;
  case Gauge::Warning:
    lblBytes->setStyleSheet(QStringLiteral("QLabel { background: #FFE08A; color: #5A3A00; }"));
    lblBytes->setToolTip(
        QStringLiteral("上限の 65,535 バイトが近づいています。長くなる前に項目を分けることを考えてください。"));
    break;
  case Gauge::Over: {
    lblBytes->setStyleSheet(QStringLiteral("QLabel { background: #C62828; color: white; font-weight: bold; }"));
    // The over-limit tooltip is a TooLong failure for the entry last shown, carrying the actual
    // byte count.
    FileStatus refusal = FileStatus::fail(FileFailure::TooLong, entryText_);
    refusal.amount = bytes;
    lblBytes->setToolTip(refusal.message());
    break;
  }
  }
  lblBytes->show();
}

void StatusLine::clearFigures() {
  lblFigures->hide();
  lblBytes->hide();
  // The gauge is reset along with hiding the labels, so a hidden byte label does not keep an
  // over-limit state.
  gauge_ = Gauge::Normal;
}
