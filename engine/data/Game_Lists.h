// The list chunks kept by the second pass: "GLOB" (global-initialiser code
// entries), "GMEN" (game-end code entries), both a u32 count then u32
// indices, and "FEAT" (a u32 count then string references).
#pragma once

#include <cstdint>
#include <vector>

struct WadChunk;

extern std::vector<uint32_t> g_GlobalInitCode;
extern std::vector<uint32_t> g_GameEndCode;
extern std::vector<const char*> g_FeatureList;  // null for a 0 reference

bool GLOB_Load(const WadChunk& chunk);
bool GMEN_Load(const WadChunk& chunk);
bool FEAT_Load(const WadChunk& chunk);
void GameLists_Clear();
