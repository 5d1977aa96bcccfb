// A vector sprite block for the drawing tests: one white square with its
// fill edges and unit outward offsets, shown by a one-frame timeline.
#pragma once

#include "VectorBlockWriter.h"
#include "sprites/Sprite_Vector.h"

// Version 7: the square is 8 x 8 pixels at the origin, the timeline's
// bounds 32 x 32.
inline VectorBlockWriter VectorSquareBlock()
{
    VectorBlockWriter b;
    b.U(0x80000000u).U(7).U(1);
    b.U(VECTOR_ITEM_SHAPE).U(1).F(0).F(640).F(0).F(640).U(1);
    b.U(1).U(1).U(1);
    b.U(VECTOR_FILL_SOLID).U(0xFFFFFFFFu).U(0xFF00FF00u);
    b.U(0).U(0).U(uint32_t(-1));
    b.U(4).U(0).U(2).U(0).U(0).U(4).U(4).U(0).U(0);  // Pf Eo Tf Pl Tl Ef Of El Ol
    b.F(0).F(0).F(160).F(0).F(160).F(160).F(0).F(160);
    b.U(0).U(1).U(2).U(0).U(2).U(3);
    b.U(0).U(1).U(1).U(2).U(2).U(3).U(3).U(0);
    b.F(-1).F(-1).F(1).F(-1).F(1).F(1).F(-1).F(1);
    b.U(0).U(1).F(0).F(640).F(0).F(640).U(0).U(32).U(32);
    b.U(1).F(0).F(640).F(0).F(640);
    b.U(1).U(0).U(1).U(0);  // present, item 0, depth 1, no clip
    for (int k = 0; k < 4; ++k) b.U(256);
    for (int k = 0; k < 8; ++k) b.U(0);
    b.Matrix();
    return b;
}

