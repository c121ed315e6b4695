/*
 * Assigns a default-constructed value, so every field resets together.
 */
#include "movevalues.h"

void MoveValues::reset() {
  *this = MoveValues();
}
