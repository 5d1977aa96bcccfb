// The heap blocks that saved states and their instance lists live in. A state
// is saved every frame and freed when its ring slot comes round again, so
// blocks are recycled: a fresh block of a state's size would be mapped and
// cleared by the system each time. The writer builds a state in such a block
// and hands it over whole.
#pragma once

#include <cstddef>
#include <cstdint>

// A block of at least size bytes (a recycled one when one is big enough).
// Its mark is cleared; TakeMarked gives the mark it had when given back.
void* RollbackBlock_Take(size_t size);
void* RollbackBlock_TakeMarked(size_t size, uint64_t* mark);
// A mark the block keeps while it is given back and taken again: what its
// bytes hold, for the one writer that set it (0: nothing known).
void RollbackBlock_SetMark(void* block, uint64_t mark);
// Gives a block back; null is ignored.
void RollbackBlock_Give(void* block);
size_t RollbackBlock_Capacity(const void* block);
// Copies n bytes from one block to another (they do not overlap). The C
// library's copy runs about twenty times slower on some processors when the
// target lies a few bytes past the source modulo 4 KiB; there the bytes go
// in 32-byte moves instead.
void RollbackBlock_Copy(void* to, const void* from, size_t n);
