#include "sprites/Sprite_Files.h"

#include <cstring>
#include <vector>

#include "graphics/Graphics_TextureDecode.h"
#include "objects/Function_ObjectAssets.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

bool SpriteFiles_IsRemote(const char* name)
{
    return strncmp(name, "http://", 7) == 0 || strncmp(name, "https://", 8) == 0;
}

// The file's bytes from the save area, else the bundle; null when in neither.
uint8_t* SpriteFiles_Read(const char* name, int32_t* size)
{
    if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFile(name, size);
    if (LoadSave_BundleFileExists(name)) return LoadSave_ReadBundleFile(name, size);
    return nullptr;
}

// Decodes the image by its signature into RGBA pixels (MEM_ALLOC); null when
// it is no image of a known kind or does not decode.
uint8_t* SpriteFiles_Decode(const uint8_t* data, int32_t size, bool smooth, int32_t* w, int32_t* h)
{
    const size_t n = static_cast<size_t>(size);
    if (n >= 4 && memcmp(data, "GIF8", 4) == 0) return ReadGIF(data, n, w, h, smooth);
    if (n >= 4 && memcmp(data, "\x89PNG", 4) == 0) return GR_DecodePNG(data, n, w, h, false);
    if (n >= 3 && memcmp(data, "\xFF\xD8\xFF", 3) == 0) return ReadJPEG(data, n, w, h);
    return nullptr;
}

bool SpriteFiles_Load(CSprite* sprite, const char* name, int32_t frames, bool precise, bool removeBackground,
                      bool smooth, int32_t xOrigin, int32_t yOrigin)
{
    int32_t size = 0;
    uint8_t* bytes = SpriteFiles_Read(name, &size);
    if (bytes == nullptr) return false;
    int32_t w = -1, h = -1;
    uint8_t* pixels = SpriteFiles_Decode(bytes, size, smooth, &w, &h);
    MEM_FREE(bytes);
    if (pixels == nullptr) return false;
    const bool ok = sprite->LoadFromPixels(pixels, w, h, frames, precise, removeBackground, smooth, xOrigin, yOrigin);
    MEM_FREE(pixels);
    return ok;
}

}  // namespace

bool CSprite::LoadFromPixels(const uint8_t* rgba, int32_t w, int32_t h, int32_t frames, bool precise,
                             bool removeBackground, bool smooth, int32_t xOrigin, int32_t yOrigin)
{
    if (frames < 1) frames = 1;
    const int32_t frameWidth = w / frames;
    if (rgba == nullptr || frameWidth < 1 || h < 1) {
        ErrorConsole_Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return false;
    }
    ResetAsRuntime(frameWidth, h, xOrigin, yOrigin, removeBackground, smooth, true, precise ? 1 : 0);
    const SpriteBitmap strip = SpriteBitmap_FromRGBA(rgba, w, h, removeBackground, smooth);
    if (strip.width != w || strip.height != h) {
        ErrorConsole_Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return false;
    }
    for (int32_t i = 0; i < frames; ++i) m_bitmaps.push_back(strip.Crop(i * frameWidth, 0, frameWidth, h));
    RebuildFromBitmaps();
    return true;
}

int32_t Sprite_AddFromFile(const char* fileName, int32_t frames, bool precise, bool removeBackground, bool smooth,
                           int32_t xOrigin, int32_t yOrigin)
{
    if (fileName == nullptr) return -1;
    if (SpriteFiles_IsRemote(fileName)) {
        ErrorConsole_Output("sprite_add: loading from an address is not supported (%s)\n", fileName);
        return -1;
    }
    auto* sprite = new CSprite();
    const int32_t index = Sprite_Add(sprite);
    if (!SpriteFiles_Load(sprite, fileName, frames, precise, removeBackground, smooth, xOrigin, yOrigin)) {
        Sprite_DropLast();
        return -1;
    }
    return index;
}

int32_t Sprite_AddExt(const char* fileName, int32_t frames, int32_t xOrigin, int32_t yOrigin, bool)
{
    return Sprite_AddFromFile(fileName, frames, false, false, false, xOrigin, yOrigin);
}

bool Sprite_Replace(int32_t index, const char* fileName, int32_t frames, bool precise, bool removeBackground,
                    bool smooth, int32_t xOrigin, int32_t yOrigin)
{
    CSprite* sprite = Sprite_Data(index);
    if (sprite == nullptr || fileName == nullptr) return false;
    if (SpriteFiles_IsRemote(fileName)) {
        ErrorConsole_Output("sprite_replace: loading from an address is not supported (%s)\n", fileName);
        return false;
    }
    const bool ok = SpriteFiles_Load(sprite, fileName, frames, precise, removeBackground, smooth, xOrigin, yOrigin);
    Run_MarkSpriteUsersDirty(index);
    return ok;
}
