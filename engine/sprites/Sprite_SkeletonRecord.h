// The skeleton sprite record reader the sprite class calls while it reads a
// sprite record; kept apart so the sprite class needs nothing else of
// skeletons.
#pragma once

#include <cstddef>
#include <cstdint>

class CSprite;

// The kind block of a skeleton sprite record (page entries, the scrambled
// texts and the page sizes); false with the reason when it does not fit in
// the file. Texts that hold no valid skeleton are reported and leave the
// sprite without skeleton data.
bool Sprite_LoadSkeletonRecord(CSprite* sprite, uint32_t recordAt, uint64_t block, char* why, size_t whySize);
