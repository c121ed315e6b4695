#pragma once

#include "manuscriptcount.h"

#include <QStatusBar>

class QLabel;

// The line under the editor: which heading is being written, its 文字数 and
// 原稿用紙 figures, and how much of a section's room its text takes, so that
// the 65,535-byte limit is seen coming while typing rather than met at the
// next switch.
class StatusLine : public QStatusBar {
public:
  // Above this many bytes the gauge warns.
  static constexpr qsizetype kWarnBytes = 60000;

  explicit StatusLine(QWidget* parent = nullptr);

  // entryText: the open section's entry; empty when none is open. The line
  // shows its name without the level marks.
  void showSection(const QString& entryText);
  // The figures of the section's text; hidden while no section is open.
  void showFigures(const ManuscriptCount& count, const ManuscriptOptions& options);
  // The gauge: 「N / 65,535 バイト」, in a warning colour above kWarnBytes;
  // above the limit its tooltip is the refusal the switch would give.
  void showBytes(qsizetype bytes);
  void clearFigures();

  enum class Gauge { Normal, Warning, Over };
  Gauge gauge() const { return gauge_; }

  QLabel* const lblEntry;
  QLabel* const lblFigures;
  QLabel* const lblBytes;

private:
  QString entryText_;
  Gauge gauge_ = Gauge::Normal;
};
