#pragma once

#include <QString>

// The values that carry a pending move, and the entry of a rename, from one
// window to another: from the edit dialog to the outline window, whose next
// selection is the move's target, and on to the move or rename dialog.
// PendingMove is 1 from the start of a move until it is confirmed or
// cancelled, else 0. The document session owns the one set of a program
// (DocumentSession::moves); the outline edits change them and the outline
// window reads them.
struct MoveValues {
  int PendingMove = 0;
  QString SourceEntry;
  int SourceIndex = 0;
  int TargetIndex = 0;

  // Back to no pending move and no recorded entry.
  void reset();
};
