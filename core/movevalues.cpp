#include "movevalues.h"

MoveValues& moveValues() {
  static MoveValues values;
  return values;
}
