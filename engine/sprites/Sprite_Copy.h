// Copying sprites at run time: duplicates and assignments between table slots
// (the frame operations themselves are CSprite's).
#pragma once

#include <cstdint>

// A new sprite copied from the one at the index; -1 without one. A copy of a
// sprite of the data file gets frame bitmaps of its own, read back from the
// pages, when they can be read.
int32_t Sprite_Duplicate(int32_t index);
// Makes the destination a copy of the source; false when either slot is empty.
bool Sprite_Assign(int32_t destination, int32_t source);
