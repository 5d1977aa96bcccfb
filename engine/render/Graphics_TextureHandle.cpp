/*
 * Turns texture-page entries into pointer values for scripts, and script values back into a
 * texture id or an entry. Addresses outside the data file's entry array are recorded when handed
 * out. Resolving checks a value against the table's id range, then against that array and the
 * recorded set, and casts it to a pointer only after a match.
 */
#include "render/Graphics_TextureHandle.h"

#include <cmath>
#include <cstddef>
#include <unordered_set>

#include "core/Code_Function.h"
#include "core/RValue.h"
#include "data/TexturePages.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"

namespace {

std::unordered_set<uintptr_t> g_TextureHandleKnown;

// Whether the address is the entry of one of the data file's records; only
// the address is compared, nothing is read through it.
bool TextureHandle_IsFileEntry(uintptr_t address)
{
    if (g_TPageEntries.empty()) return false;
    const uintptr_t first = reinterpret_cast<uintptr_t>(&g_TPageEntries.front().entry);
    const uintptr_t last = reinterpret_cast<uintptr_t>(&g_TPageEntries.back().entry);
    // The remainder rejects addresses inside a record: were records 40 bytes long, first + 80
    // would pass and first + 84 would not.
    return address >= first && address <= last && (address - first) % sizeof(TPageEntryRecord) == 0;
}

}  // namespace

int64_t TextureHandle_FromEntry(TPageEntry* entry)
{
    if (!entry) return -1;
    const uintptr_t address = reinterpret_cast<uintptr_t>(entry);
    if (!TextureHandle_IsFileEntry(address)) g_TextureHandleKnown.insert(address);
    return static_cast<int64_t>(address);
}

void TextureHandle_Forget(const TPageEntry* entry) { g_TextureHandleKnown.erase(reinterpret_cast<uintptr_t>(entry)); }

void TextureHandle_ForgetAll() { g_TextureHandleKnown.clear(); }

int64_t TextureHandle_Argument(RValue* args, int32_t i)
{
    // INT64_MIN is neither -1 nor positive, so resolving it gives TEXTURE_HANDLE_INVALID.
    if (KindOf(&args[i]) == VALUE_NUMBER && std::isnan(args[i].val)) return INT64_MIN;
    return ZBGetPointer(args, i);
}

TextureHandleKind TextureHandle_Resolve(int64_t value, int32_t* id, TPageEntry** entry)
{
    if (value == -1) return TEXTURE_HANDLE_NONE;
    // Ids are tried before addresses, so a number below the table's count is read as an id.
    if (value >= 0 && value < g_Render.textures.count) {
        if (id) *id = static_cast<int32_t>(value);
        return TEXTURE_HANDLE_ID;
    }
    const uintptr_t address = static_cast<uintptr_t>(value);
    if (value > 0 && (TextureHandle_IsFileEntry(address) || g_TextureHandleKnown.count(address) != 0)) {
        if (entry) *entry = reinterpret_cast<TPageEntry*>(address);
        return TEXTURE_HANDLE_ENTRY;
    }
    return TEXTURE_HANDLE_INVALID;
}
