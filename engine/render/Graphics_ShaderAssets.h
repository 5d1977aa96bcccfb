// The game's shaders as assets: the table read from the data file's "SHDR"
// chunk (index = shader id), and the switch every draw takes its shader from:
// a pending shader that scripts, filters, fonts and clears set, made current
// by a commit that binds it and fills its built-in uniforms (matrices and
// lights). Also the built-ins of the "Shaders.." area.
//
// "SHDR": u32 count, then count entry offsets. Entry: name, type (bit 31: the
// extended block follows), six source-text offsets (kept, not read here),
// vertex blob, pixel blob, attribute count n and n name offsets; extended:
// version v, four (offset, size) blobs when v >= 1, and two more blob offsets
// (each followed by an unread word) when v >= 2. Offsets are absolute.
#pragma once

#include <cstdint>

struct CShader;
struct WadChunk;

bool Shader_LoadChunk(const WadChunk& chunk);
void Shader_RegisterChunkLoader();
// Frees every shader record and empties the table.
void Shader_FreeTable();
// Adds a shader to the table (its record is owned by the table from then
// on); its index.
int32_t Shader_AddRecord(CShader* record);

int32_t Shader_Count();
// The first shader whose name is exactly `name`; -1 when none.
int32_t Shader_Find(const char* name);
// Null for an index outside the table.
CShader* Shader_Get(int32_t index);
bool Shader_Exists(int32_t index);
// "<undefined>" for an index outside the table or an empty slot.
const char* Shader_GetName(int32_t index);

// The switch. Setting a different pending shader marks the switch dirty when
// it differs from the current one.
void Shader_SetPending(CShader* shader);
CShader* Shader_GetPending();
// The pending shader when it was built, else null: a pass that draws with the
// default shader over the game's selects this one again afterwards (one that
// could not be built draws as the default, and selected again it would be
// reported again).
CShader* Shader_GetPendingBuilt();
bool Shader_IsDirty();
// Flushes the batch, makes the pending shader current, reports a shader that
// could not be built, and fills the built-in uniforms of the new one.
void Shader_CommitPending();
// The sampler slot of the current shader's base texture (0 without one).
int32_t Shader_BaseTextureSlot();
// Commits counted since start (for inspection).
int32_t Shader_CommitCount();

// shader_set and shader_reset as compiled code and layer drawing call them:
// -1 is the default shader; an index outside the table reports "Illegal
// shader handle" and changes nothing.
void Shader_Set(int32_t index);
void Shader_Reset();

// Attaches the built-ins and enters shaders into the asset lookups.
void Shader_RegisterBuiltins();
void Shader_RegisterAssetKind();
