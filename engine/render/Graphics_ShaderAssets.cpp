/*
 * Loads the game's shaders from a data chunk into a table of records and controls which one
 * drawing uses. Each chunk entry is read into a record, added to the table and then built; a
 * record that fails to build keeps its index and carries an error text. Selection has two steps: a
 * pending shader is noted first, and a commit flushes the batch, makes it current and sends the
 * matrices and lights to it. The table owns its records, so freeing it first commits the default
 * shader if another was selected or pending.
 */
#include "render/Graphics_ShaderAssets.h"

#include <cstring>
#include <vector>

#include "core/Assets.h"
#include "core/Error.h"
#include "data/Form.h"
#include "data/Wad.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Lights.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_States.h"
#include "render/Graphics_UserShader.h"
#include "render/Render_State.h"

namespace {

std::vector<CShader*> g_ShaderTable;

// The switch: null is the default shader.
CShader* g_ShaderCurrent = nullptr;
// The dirty flag is true exactly while this differs from g_ShaderCurrent.
CShader* g_ShaderPending = nullptr;
bool g_ShaderDirty = false;
int32_t g_ShaderBaseSlot = 0;
int32_t g_ShaderCommits = 0;

// Eleven 32-bit fields, followed directly by the attribute name references.
constexpr uint32_t kShaderEntryFixedSize = 44;
constexpr uint32_t kShaderExtendedBit = 0x80000000u;

// A blob offset as a pointer into the file with the bytes that follow it
// there; null for 0. False when the offset lies outside the file.
bool ShaderAsset_Blob(uint32_t offset, const uint8_t*& blob, uint32_t& size)
{
    blob = nullptr;
    size = 0;
    if (offset == 0) return true;
    if (offset >= g_WadFile.size) return false;
    blob = g_WadFile.data + offset;
    size = g_WadFile.size - offset;
    return true;
}

// Reads one entry at its absolute offset into the record; false with the
// chunk error reported.
bool ShaderAsset_ReadEntry(const WadChunk& chunk, uint32_t at, CShader* r)
{
    const WadSpan file = Wad_FileSpan();
    uint32_t fields[11];
    for (uint32_t k = 0; k < 11; ++k)
        if (!file.Read(uint64_t(at) + 4 * k, fields[k]))
            return Wad_ChunkError(chunk, "shader entry at %u runs past the end of the file", at);
    const uint32_t nameRef = fields[0], type = fields[1], vertex = fields[8], pixel = fields[9], count = fields[10];
    // The sums are done in 64 bits, so a huge attribute count fails this check instead of wrapping
    // round. It also comes before the count is used to size attributeNames.
    if (!file.Has(uint64_t(at) + kShaderEntryFixedSize, uint64_t(count) * 4))
        return Wad_ChunkError(chunk, "shader entry at %u names %u attributes past the end of the file", at, count);
    if (!Wad_String(nameRef, r->name)) return Wad_ChunkError(chunk, "shader entry at %u has a bad name", at);
    // The name is settled before the programs are read because the later error messages print it.
    if (!r->name) r->name = "";
    // The top bit only says that an extended block follows, so a stored 0x80000001 is type 1 with
    // such a block.
    r->type = static_cast<int32_t>(type & ~kShaderExtendedBit);
    // A bad source text is dropped to null and the entry still loads, unlike a bad name or program
    // offset, which fails it.
    for (uint32_t k = 0; k < 6; ++k)
        if (!Wad_String(fields[2 + k], r->sourceTexts[k])) r->sourceTexts[k] = nullptr;
    uint32_t vertexSize = 0, pixelSize = 0;
    if (!ShaderAsset_Blob(vertex, r->vertexBlob, vertexSize) || !ShaderAsset_Blob(pixel, r->pixelBlob, pixelSize))
        return Wad_ChunkError(chunk, "shader \"%s\" has a program outside the file", r->name);
    r->vertexBlobSize = vertexSize;
    r->pixelBlobSize = pixelSize;
    r->attributeNames.assign(count, nullptr);
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t ref = 0;
        file.Read(uint64_t(at) + kShaderEntryFixedSize + 4 * k, ref);
        if (!Wad_String(ref, r->attributeNames[k]))
            return Wad_ChunkError(chunk, "shader \"%s\" has a bad attribute name", r->name);
    }
    if (!(type & kShaderExtendedBit)) return true;
    // The block starts after the attribute references: an entry at 1000 with 3 attributes has them
    // at 1044 to 1055 and its version at 1056.
    const uint64_t extended = uint64_t(at) + kShaderEntryFixedSize + uint64_t(count) * 4;
    int32_t version = 0;
    if (!file.Read(extended, version))
        return Wad_ChunkError(chunk, "shader \"%s\" ends inside its extended block", r->name);
    uint32_t size = 0;
    if (version >= 1) {
        // Four pairs of offset and stated size follow the version, at bytes 4 to 35 of the block.
        // The stated size is checked against the bytes left in the file, but only when the offset
        // is not 0.
        for (uint32_t k = 0; k < 4; ++k) {
            uint32_t offset = 0;
            int32_t stated = 0;
            if (!file.Read(extended + 4 + 8 * k, offset) || !file.Read(extended + 8 + 8 * k, stated) ||
                !ShaderAsset_Blob(offset, r->extraBlobs[k], size) ||
                (offset != 0 && (stated < 0 || uint32_t(stated) > size)))
                return Wad_ChunkError(chunk, "shader \"%s\" has a bad extended blob", r->name);
            r->extraSizes[k] = stated;
        }
    }
    // Versions add to each other, so version 2 has the four pairs above as well. Its two further
    // offsets are at bytes 36 and 44, and no size is recorded for them.
    if (version >= 2) {
        for (uint32_t k = 0; k < 2; ++k) {
            uint32_t offset = 0;
            if (!file.Read(extended + 36 + 8 * k, offset) || !ShaderAsset_Blob(offset, r->extraBlobs[4 + k], size))
                return Wad_ChunkError(chunk, "shader \"%s\" has a bad extended blob", r->name);
        }
    }
    return true;
}

// A failed build always leaves an errorText, because that is how Shader_GetPendingBuilt and
// Shader_CommitPending recognise a shader they cannot use. A text already set by Shader_Create is
// kept.
void ShaderAsset_Build(CShader* r)
{
    if (Shader_Create(r) || r->errorText) return;
    ReleaseConsole_Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n", r->name);
    static const char kInvalid[] = "Invalid shader";
    r->errorText = static_cast<char*>(MEM_ALLOC(sizeof kInvalid));
    memcpy(r->errorText, kInvalid, sizeof kInvalid);
}

void ShaderAsset_FreeRecord(CShader* r)
{
    Shader_FreeRecord(r);
    delete r;
}

const char* ShaderAsset_NameOrNull(int32_t index)
{
    const CShader* s = Shader_Get(index);
    return s ? s->name : nullptr;
}

// The script-side light table as the built-in lighting uniforms take it: a
// light's colour times its switch, so a light that is off sends black.
void ShaderAsset_SetLights(const CShader* r)
{
    const LightTable& t = g_Render.lights.script;
    double ambient[4], direction[32], posRange[32], colour[32];
    // The lowest byte goes to the first component: an ambient value of 0x000000ff sends 1, 0, 0,
    // 0.
    for (int32_t k = 0; k < 4; ++k) ambient[k] = double((t.ambient >> (8 * k)) & 0xff) / 255.0;
    for (int32_t light = 0; light < 8; ++light) {
        for (int32_t k = 0; k < 4; ++k) {
            direction[light * 4 + k] = t.direction[light][k];
            posRange[light * 4 + k] = t.posRange[light][k];
            colour[light * 4 + k] = t.colour[light][k] * t.enabled[light];
        }
    }
    Shader_SetUniformFArray(r->uAmbientColour, 4, ambient);
    Shader_SetUniformFArray(r->uLightsDirection, 32, direction);
    Shader_SetUniformFArray(r->uLightsColour, 32, colour);
    Shader_SetUniformFArray(r->uLightsPosRange, 32, posRange);
    Shader_SetUniformI(r->uLightingEnabled, 1, GR_GetLighting() ? 1 : 0, 0, 0, 0);
}

}  // namespace

// Replaces the whole table; an empty chunk just leaves it empty. A bad entry stops the load with
// false, and the records added before it stay in the table. A shader that merely fails to build
// does not stop it.
bool Shader_LoadChunk(const WadChunk& chunk)
{
    Shader_FreeTable();
    if (chunk.length == 0) return true;
    const WadSpan body = Wad_BodySpan(chunk);
    uint32_t count = 0;
    if (!Wad_ReadCount(chunk, body, 0, 4, count, "shaders")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        body.Read(4 + uint64_t(i) * 4, at);
        CShader* r = new CShader();
        if (!ShaderAsset_ReadEntry(chunk, at, r)) {
            ShaderAsset_FreeRecord(r);
            return false;
        }
        // Added before it is built, so table indices follow the chunk's order whatever the build
        // results are.
        Shader_AddRecord(r);
        ShaderAsset_Build(r);
    }
    return true;
}

void Shader_RegisterChunkLoader() { Form_RegisterChunkLoader("SHDR", Shader_LoadChunk); }

void Shader_FreeTable()
{
    // The switch to the default shader must come before the records are deleted: the commit
    // flushes vertices queued under the old shader, and the two globals would otherwise point at
    // freed records. When only a pending shader was set, dirty becomes false and the commit still
    // runs.
    if (g_ShaderCurrent || g_ShaderPending) {
        g_ShaderPending = nullptr;
        g_ShaderDirty = g_ShaderCurrent != nullptr;
        Shader_CommitPending();
    }
    for (CShader* r : g_ShaderTable) ShaderAsset_FreeRecord(r);
    g_ShaderTable.clear();
    GRShader_FreeAll();
}

// The table takes ownership; Shader_FreeTable deletes the record.
int32_t Shader_AddRecord(CShader* record)
{
    record->index = static_cast<int32_t>(g_ShaderTable.size());
    g_ShaderTable.push_back(record);
    return record->index;
}

int32_t Shader_Count() { return static_cast<int32_t>(g_ShaderTable.size()); }

// The comparison is case-sensitive, and of two shaders with the same name the one with the lower
// index is found.
int32_t Shader_Find(const char* name)
{
    if (!name) return -1;
    for (size_t i = 0; i < g_ShaderTable.size(); ++i)
        if (g_ShaderTable[i] && g_ShaderTable[i]->name && strcmp(g_ShaderTable[i]->name, name) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

CShader* Shader_Get(int32_t index)
{
    return index >= 0 && size_t(index) < g_ShaderTable.size() ? g_ShaderTable[size_t(index)] : nullptr;
}

// True also for a shader that failed to build, since its record stays in the table.
bool Shader_Exists(int32_t index) { return Shader_Get(index) != nullptr; }

const char* Shader_GetName(int32_t index)
{
    const char* name = ShaderAsset_NameOrNull(index);
    return name ? name : "<undefined>";
}

// Switches nothing by itself. With A current, choosing B and then A again clears the dirty flag,
// so the pair costs no flush or commit.
void Shader_SetPending(CShader* shader)
{
    if (shader == g_ShaderPending) return;
    g_ShaderPending = shader;
    g_ShaderDirty = shader != g_ShaderCurrent;
}

CShader* Shader_GetPending() { return g_ShaderPending; }
bool Shader_IsDirty() { return g_ShaderDirty; }

// Null means either the default shader or one that failed to build; Shader_GetPending tells them
// apart.
CShader* Shader_GetPendingBuilt()
{
    CShader* shader = Shader_GetPending();
    return shader && !shader->errorText ? shader : nullptr;
}

void Shader_CommitPending()
{
    // Vertices already queued were meant for the old shader, so they are drawn before the switch.
    GR_Batch_Flush();
    g_ShaderCurrent = g_ShaderPending;
    g_ShaderDirty = false;
    ++g_ShaderCommits;
    g_ShaderBaseSlot = g_ShaderCurrent ? g_ShaderCurrent->baseTextureSlot : 0;
    // Reports a shader that could not be built (it stays selected).
    Shader_MakeCurrent(g_ShaderCurrent);
    CShader* r = g_ShaderCurrent;
    if (!r || r->errorText) return;
    // The uniforms are sent after Shader_MakeCurrent and only to a shader that built. The pointer
    // covers all five matrices, which lie one after another in the table.
    Shader_SetUniformMatrix(r->uMatrices, 5, &g_Render.matrices.table[0][0]);
    ShaderAsset_SetLights(r);
}

int32_t Shader_BaseTextureSlot() { return g_ShaderBaseSlot; }
int32_t Shader_CommitCount() { return g_ShaderCommits; }

// -1 selects the default shader. Any other index without a record reports an error and leaves the
// selection as it was. Choosing the shader already in use does not flush.
void Shader_Set(int32_t index)
{
    CShader* shader = nullptr;
    if (index != -1) {
        shader = Shader_Get(index);
        if (!shader) {
            Error_Report("Illegal shader handle");
            return;
        }
    }
    Shader_SetPending(shader);
    if (g_ShaderDirty) Shader_CommitPending();
}

// Unlike Shader_Set(-1), this flushes the batch even when the default shader is already selected.
void Shader_Reset()
{
    GR_Batch_Flush();
    Shader_SetPending(nullptr);
    if (g_ShaderDirty) Shader_CommitPending();
}

// Registers the lookup that returns null for a missing index, not Shader_GetName, whose
// placeholder text would look like a real name.
void Shader_RegisterAssetKind() { Asset_RegisterKind(ASSET_SHADER, {Shader_Find, ShaderAsset_NameOrNull}); }
