// The values scripts hold for textures: a texture id, or a pointer value naming
// a texture-page entry. A pointer value is only ever taken for an entry the
// engine knows (one of the data file's entries, or one handed out through
// TextureHandle_FromEntry and not forgotten since), so a stray number is
// refused and never read as an address.
#pragma once

#include <cstdint>

struct RValue;
struct TPageEntry;

enum TextureHandleKind : int32_t {
    TEXTURE_HANDLE_NONE = 0,     // -1
    TEXTURE_HANDLE_ID = 1,       // a texture id in the table
    TEXTURE_HANDLE_ENTRY = 2,    // a known texture-page entry
    TEXTURE_HANDLE_INVALID = 3,  // anything else
};

// The value to hand to scripts as a pointer for the entry; the entry stays
// known until it is forgotten.
int64_t TextureHandle_FromEntry(TPageEntry* entry);
// Owners of entries made at run time call this before freeing them.
void TextureHandle_Forget(const TPageEntry* entry);
void TextureHandle_ForgetAll();

// A texture argument of a built-in: the number or pointer it holds, where NaN
// is the most negative number (no texture for the built-ins that take a
// negative one as none, a stray value for the others), not texture 0.
int64_t TextureHandle_Argument(RValue* args, int32_t i);
// What a script value names; `id` and `entry` are filled for their kinds.
TextureHandleKind TextureHandle_Resolve(int64_t value, int32_t* id, TPageEntry** entry);
