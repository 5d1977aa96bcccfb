// The sprite table: the sprites of the data file's "SPRT" chunk first, in
// chunk order, then sprites made at run time, appended. A sprite index is
// stable for the life of the game: a deleted sprite leaves an empty slot and
// no slot is reused. Also the queries the lower layers (instances, collision,
// tilemaps) and the frame loop ask of sprites, installed when the module
// registers.
#pragma once

#include <cstdint>

#include "data/Wad.h"

class CSprite;

// Empties the table (start of a data-file load, shut-down).
void Sprite_Init();
// Runs for every sprite the table deletes, before it goes: a skeletal
// sprite's data, atlas and page textures go with it (the skeleton module's).
extern void (*const g_pSpriteDeleting)(const CSprite* sprite);
void Sprite_FreeAll();
// The "SPRT" reader: u32 count, then count record offsets (0 = empty slot).
// A record that does not lie whole inside the file fails the load.
bool Sprite_LoadChunk(const WadChunk& chunk);
void Sprite_RegisterChunkLoader();
// The frame count of a skeletal sprite's animation (the first one, as a new
// instance plays it) at the sprite's rate: what the frame-count hook answers
// for such a sprite. Filled by sprites/Sprite_SkeletonRun.cpp.
extern int32_t (*g_pSpriteSkeletonFrames)(const CSprite* sprite);
// Fills the sprite hooks of the instance, collision and tilemap code (start-up).
void Sprite_InstallHooks();
// Textures of run-time sprites (graphics start-up).
void Sprite_InitTextures();

// Null for an empty slot or an index outside the table.
CSprite* Sprite_Data(int32_t index);
bool Sprite_Exists(int32_t index);
// The index of the first sprite with exactly that name, else -1.
int32_t Sprite_Find(const char* name);
// "<undefined>" for an empty slot or an index outside the table.
const char* Sprite_GetName(int32_t index);
int32_t Sprite_Count();
int32_t Sprite_CountLoaded();
// Appends a sprite made at run time ("__newsprite%d"); the table owns it. `listed`:
// its name goes into the name map; sprites added from files (sprite_add,
// sprite_add_ext) are found by index only.
int32_t Sprite_Add(CSprite* sprite, bool listed = true);
// Enters the sprite's name into the name map (sprite_replace).
void Sprite_ListName(int32_t index);
// Appends an empty bitmap sprite; its index.
int32_t Sprite_AddEmpty();
// Frees the sprite and empties its slot (the index is not reused); false for
// an index without a sprite.
bool Sprite_Delete(int32_t index);
// Takes back the last slot when an add failed after appending it.
void Sprite_DropLast();

// What the animation step adds to image_index for an instance showing the
// sprite: image_speed times the sprite's speed per game frame, or per second
// divided by the game speed. False when the sprite does not exist (the step
// then adds image_speed).
bool Sprite_AnimationIncrement(int32_t sprite, float imageSpeed, double gameFps, float& increment);
