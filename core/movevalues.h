#pragma once

#include <QString>

// The program-wide values that carry a pending move, and the entry of a
// rename, from one window to another. PendingMove is 1 from the start of a
// move until it is confirmed or cancelled, else 0.
struct MoveValues {
  int PendingMove = 0;
  QString SourceEntry;
  int SourceIndex = 0;
  int TargetIndex = 0;

  void reset() { *this = MoveValues(); }
};

// The one set of move values of the program.
MoveValues& moveValues();
