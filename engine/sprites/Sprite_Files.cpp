#include "sprites/Sprite_Files.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <strings.h>
#include <vector>

#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Kinds.h"
#include "objects/Function_ObjectAssets.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "platform/Mutex.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Graphics_TextureStages.h"
#include "render/Graphics_TextureTable.h"
#include "render/Texture_LoadManager.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Skeleton.h"

bool (*g_pSpriteHttpGet)(const char* url, AsyncCompletion completion, AsyncCleanup cleanup, void* user) = nullptr;

namespace {

// False (and a console line) when no HTTP module is there to download.
bool SpriteFiles_CanDownload(const char* url)
{
    if (g_pSpriteHttpGet != nullptr) return true;
    ErrorConsole_Output("Cannot download %s: no HTTP support\n", url);
    return false;
}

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

// True for a vector-sprite file: the extension ".zbs" in any case.
bool SpriteFiles_IsVector(const char* name)
{
    const char* dot = strrchr(name, '.');
    return dot != nullptr && strcasecmp(dot, ".zbs") == 0;
}

bool SpriteFiles_Load(CSprite* sprite, const char* name, int32_t frames, bool precise, bool removeBackground,
                      bool smooth, int32_t xOrigin, int32_t yOrigin)
{
    if (!LoadSave_SaveFileExists(name) && !LoadSave_BundleFileExists(name)) {
        ErrorConsole_Output("Sprite_Add: %s is in neither the save area nor the game's folder\n", name);
        return false;
    }
    // Whatever a file makes of the sprite, a skeleton it was goes (as its data
    // does for instances still posing it); an image's frames drop it when the
    // sprite is reset for them.
    if (SpriteFiles_IsVector(name)) {
        if (!sprite->LoadVectorFile(name, xOrigin, yOrigin)) return false;
        Sprite_ForgetSkeleton(sprite);
        return true;
    }
    // A ".json" name is tried as a skeleton first, then read as an image.
    if (Sprite_IsSkeletonName(name) && Sprite_LoadSkeletonFile(sprite, name, xOrigin, yOrigin)) return true;
    int32_t size = 0;
    uint8_t* bytes = SpriteFiles_Read(name, &size);
    if (bytes == nullptr) return false;
    int32_t w = -1, h = -1;
    uint8_t* pixels = SpriteFiles_Decode(bytes, size, smooth, &w, &h);
    MEM_FREE(bytes);
    if (pixels == nullptr) {
        ErrorConsole_Output("Failed to decode data in Sprite_Add %s\n", name);
        return false;
    }
    const bool ok = sprite->LoadFromPixels(pixels, w, h, frames, precise, removeBackground, smooth, xOrigin, yOrigin);
    MEM_FREE(pixels);
    return ok;
}

}  // namespace

void SpriteAdd_FreeRequest(HTTP_REQ_CONTEXT* record)
{
    delete static_cast<SpriteAddRequest*>(record->m_userData);
    record->m_userData = nullptr;
}

// A finished download (main thread, from the asynchronous step): the image
// event goes out whatever follows. "status" is 0 only when the answer was 200
// and its body went into the sprite as an image; a 404 page or a body that
// does not decode posts -1 beside the real "http_status".
int32_t SpriteAdd_OnHttpImage(HTTP_REQ_CONTEXT* record, void* user, int32_t* asyncLoad)
{
    const auto* request = static_cast<const SpriteAddRequest*>(user);
    const char* url = record->m_url ? record->m_url : "";
    const bool empty = record->m_data == nullptr || record->m_received <= 0;
    CSprite* sprite = Sprite_Data(request->sprite);
    bool filled = false;
    if (record->m_httpStatus == 200 && !empty && sprite != nullptr) {
        int32_t w = -1, h = -1;
        uint8_t* pixels = SpriteFiles_Decode(record->m_data, record->m_received, request->smooth, &w, &h);
        filled = pixels != nullptr && sprite->LoadFromPixels(pixels, w, h, request->frames, request->precise,
                                                             request->removeBackground, request->smooth,
                                                             request->xOrigin, request->yOrigin);
        if (!filled) ErrorConsole_Output("Failed to decode data in Sprite_Add %s\n", url);
        MEM_FREE(pixels);
        Run_MarkSpriteUsersDirty(request->sprite);
    }
    const char* noText = nullptr;
    *asyncLoad = DsMap_CreateWithPairs(4, "filename", 0.0, url, "id", double(request->sprite), noText, "http_status",
                                       double(record->m_httpStatus), noText, "status", filled ? 0.0 : -1.0, noText);
    return ASYNC_IMAGE_LOADED;
}

namespace {

// Starts the download that fills the sprite at the index.
void SpriteAdd_StartDownload(const char* url, const SpriteAddRequest& request)
{
    if (SpriteFiles_CanDownload(url))
        g_pSpriteHttpGet(url, SpriteAdd_OnHttpImage, SpriteAdd_FreeRequest, new SpriteAddRequest(request));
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
        // The slot exists (empty) at once; the download fills it.
        const int32_t index = Sprite_Add(new CSprite(), false);
        SpriteAdd_StartDownload(fileName, {index, frames, xOrigin, yOrigin, precise, removeBackground, smooth});
        return index;
    }
    auto* sprite = new CSprite();
    const int32_t index = Sprite_Add(sprite, false);
    if (!SpriteFiles_Load(sprite, fileName, frames, precise, removeBackground, smooth, xOrigin, yOrigin)) {
        Sprite_DropLast();
        return -1;
    }
    return index;
}

namespace {

// Copies a name for a request file (MEM_ALLOC, freed with the request).
char* SpriteAddExt_CopyName(const char* name)
{
    const size_t n = strlen(name) + 1;
    char* copy = static_cast<char*>(MEM_ALLOC(n));
    memcpy(copy, name, n);
    return copy;
}

// The image-loaded event of a load that never reached the load manager.
void SpriteAddExt_PostFailure(const char* name, int32_t status)
{
    const char* noText = nullptr;
    const int32_t map = DsMap_CreateWithPairs(4, "filename", 0.0, name, "id", -1.0, noText, "http_status", 0.0, noText,
                                              "status", double(status), noText);
    Async_PostEvent(map, ASYNC_IMAGE_LOADED);
}

// Each frame's page entry is cropped to its opaque pixels (a frame without any
// keeps its whole entry), and the sprite's box is the union of those crops,
// in frame coordinates.
void SpriteAddExt_CropFrames(CSprite* sprite, const uint8_t* rgba, int32_t w, int32_t h, int32_t frames)
{
    const int32_t fw = w / frames;
    int32_t left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
    for (int32_t i = 0; i < frames; ++i) {
        int32_t x0 = INT32_MAX, x1 = -1, y0 = INT32_MAX, y1 = -1;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < fw; ++x) {
                if (rgba[(size_t(y) * size_t(w) + size_t(i * fw + x)) * 4 + 3] == 0) continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        if (x1 < 0) continue;
        left = std::min(left, x0);
        right = std::max(right, x1);
        top = std::min(top, y0);
        bottom = std::max(bottom, y1);
        if (size_t(i) >= sprite->m_ownedEntries.size()) continue;
        TPageEntry& e = sprite->m_ownedEntries[size_t(i)];
        e.sourceX = e.targetX = int16_t(x0);
        e.sourceY = e.targetY = int16_t(y0);
        e.sourceWidth = e.targetWidth = int16_t(x1 - x0 + 1);
        e.sourceHeight = e.targetHeight = int16_t(y1 - y0 + 1);
    }
    if (right < 0) return;
    sprite->m_bboxLeft = float(left);
    sprite->m_bboxRight = float(right);
    sprite->m_bboxTop = float(top);
    sprite->m_bboxBottom = float(bottom);
}

// Rebuilds the sprite from the decoded strip (main thread, from the load
// manager's step): frames side by side, the file's alpha kept, collisions by
// box; with prefetch (creation value 2) the new textures go to the GPU at once.
bool SpriteAddExt_Apply(ImageLoadRequest* r)
{
    CSprite* sprite = Sprite_Data(r->sprite);
    if (sprite == nullptr || r->files.empty() || r->files[0].pixels == nullptr) return false;
    const ImageLoadRequest::File& f = r->files[0];
    const int32_t frames = r->frameCount > 0 ? r->frameCount : 1;
    if (!sprite->LoadFromPixels(f.pixels, f.width, f.height, frames, false, false, false, r->create[0], r->create[1]))
        return false;
    SpriteAddExt_CropFrames(sprite, f.pixels, f.width, f.height, frames);
    if (r->create[2] == 2) {
        for (int32_t id : sprite->m_textures) {
            CTexture* t = GR_Texture_GetLoaded(id);
            if (t != nullptr && t->texture != nullptr) GR_Texture_Prefetch(t->texture);
        }
    }
    Run_MarkSpriteUsersDirty(r->sprite);
    return true;
}

// A download's end (main thread, from the asynchronous step): the body goes to
// the request for decoding, or the request fails with the HTTP status. The
// load manager posts the event, the HTTP layer none.
int32_t SpriteAddExt_OnHttp(HTTP_REQ_CONTEXT* record, void* user, int32_t*)
{
    const int32_t id = int32_t(reinterpret_cast<intptr_t>(user));
    MutexGuard guard(g_TextureLoadManager.Lock());
    ImageLoadRequest* r = g_TextureLoadManager.FindRequest(id);
    if (r == nullptr || r->state != 1 || r->files.empty()) return -1;
    r->httpStatus = record->m_httpStatus;
    if (r->cancelled) {
        r->state = 8;  // the sprite was deleted meanwhile: "status" -2
        return -1;
    }
    if (record->m_httpStatus != 200 || record->m_data == nullptr || record->m_received <= 0 || !Sprite_Exists(r->sprite)) {
        r->state = 13;
        return -1;
    }
    ImageLoadRequest::File& f = r->files[0];
    f.data = static_cast<uint8_t*>(MEM_ALLOC(size_t(record->m_received)));
    memcpy(f.data, record->m_data, size_t(record->m_received));
    f.size = record->m_received;
    r->state = 4;
    return -1;
}

}  // namespace

int32_t Sprite_AddExt(const char* fileName, int32_t frames, int32_t xOrigin, int32_t yOrigin, bool prefetch)
{
    if (fileName == nullptr) return -1;
    const bool remote = SpriteFiles_IsRemote(fileName);
    if (!remote && !LoadSave_SaveFileExists(fileName) && !LoadSave_BundleFileExists(fileName)) {
        SpriteAddExt_PostFailure(fileName, -3);
        return -1;
    }
    if (!remote && SpriteFiles_IsVector(fileName)) {
        // Vector files load at once and post no event; a failure posts -4.
        auto* sprite = new CSprite();
        const int32_t index = Sprite_Add(sprite, false);
        if (sprite->LoadVectorFile(fileName, xOrigin, yOrigin)) return index;
        Sprite_DropLast();
        SpriteAddExt_PostFailure(fileName, -4);
        return -1;
    }
    if (!remote && Sprite_IsSkeletonName(fileName)) return Sprite_AddSkeletonExt(fileName, xOrigin, yOrigin);
    const int32_t index = Sprite_Add(new CSprite(), false);
    auto* r = TextureLoadRequest_Init(new ImageLoadRequest(), fileName, index, frames == 0 ? 1 : frames, xOrigin,
                                      yOrigin, prefetch ? 2 : 1);
    r->files.push_back(ImageLoadRequest::File{SpriteAddExt_CopyName(fileName)});
    r->apply = SpriteAddExt_Apply;
    const int32_t id = r->id;
    g_TextureLoadManager.AddImageRequest(r);
    if (!remote) {
        // The manager reads the file (save area first, then the bundle) and decodes it on the workers.
        MutexGuard guard(g_TextureLoadManager.Lock());
        r->state = 2;
        return index;
    }
    if (!SpriteFiles_CanDownload(fileName) ||
        !g_pSpriteHttpGet(fileName, SpriteAddExt_OnHttp, nullptr, reinterpret_cast<void*>(intptr_t(id)))) {
        MutexGuard guard(g_TextureLoadManager.Lock());
        if (ImageLoadRequest* queued = g_TextureLoadManager.FindRequest(id)) queued->state = 13;
    }
    return index;
}

bool Sprite_Replace(int32_t index, const char* fileName, int32_t frames, bool precise, bool removeBackground,
                    bool smooth, int32_t xOrigin, int32_t yOrigin)
{
    CSprite* sprite = Sprite_Data(index);
    if (sprite == nullptr || fileName == nullptr) return false;
    if (SpriteFiles_IsRemote(fileName)) {
        // The download replaces the frames later; the answer now is false.
        SpriteAdd_StartDownload(fileName, {index, frames, xOrigin, yOrigin, precise, removeBackground, smooth});
        return false;
    }
    const bool ok = SpriteFiles_Load(sprite, fileName, frames, precise, removeBackground, smooth, xOrigin, yOrigin);
    // From now on the sprite is found by its name too.
    Sprite_ListName(index);
    Run_MarkSpriteUsersDirty(index);
    return ok;
}
