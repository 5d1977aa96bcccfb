// The texture load manager: three lists of pending work (page loads, group
// loads, image loads for sprites made from files), stepped once a frame by
// Update or run through at once when a load is synchronous. Reading and
// decoding run as jobs; every list walk and every store into a request
// happens under "TextureLoadMutex", and only the main thread frees requests.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

class Mutex;
struct TextureLoadRequest;
struct GroupLoadRequest;

// One asynchronous image for a sprite (sprite_add_ext). The sprite code fills
// `files` and moves the request to state 2; `apply` rebuilds the sprite's
// frames from the decoded files once they are all in.
struct ImageLoadRequest {
    struct File {
        char* name = nullptr;
        uint8_t* data = nullptr;
        int32_t size = 0;
        uint8_t* pixels = nullptr;
        int32_t width = 0, height = 0;
    };
    int32_t id = 0;
    int32_t sprite = -1;
    int32_t frameCount = 0;
    int32_t create[3] = {0, 0, 0};  // the sprite code's creation values; create[2] 0: no decoding
    char* fileName = nullptr;
    int32_t httpStatus = 200;
    std::vector<File> files;
    std::atomic<int32_t> outstanding{0};
    std::atomic<int32_t> state{0};
    bool dropped = false;
    std::atomic<bool> cancelled{false};
    bool (*apply)(ImageLoadRequest* request) = nullptr;
    void* loader = nullptr;                       // the sprite code's own state
    void (*freeLoader)(void* loader) = nullptr;   // frees it with the request
    ImageLoadRequest* next = nullptr;
};

// Fills a new image request (state 0, HTTP status 200, id from its counter).
ImageLoadRequest* TextureLoadRequest_Init(ImageLoadRequest* request, const char* fileName, int32_t sprite,
                                          int32_t frameCount, int32_t create0, int32_t create1, int32_t create2);

class TextureLoadManager {
public:
    TextureLoadManager() = default;
    ~TextureLoadManager();
    TextureLoadManager(const TextureLoadManager&) = delete;
    TextureLoadManager& operator=(const TextureLoadManager&) = delete;

    void CreateMutex();
    // Frees every request (shut-down, tests); waits for running jobs first.
    void Clear();

    // Once a frame: steps every page, image and group request once.
    void Update();

    // false for a bad index or when nothing started; an asynchronous load
    // that was queued, or a synchronous one that completed, gives true.
    bool LoadGroup(int32_t group, bool fetch, bool asynchronous);
    bool UnloadGroup(int32_t group);
    void FlushQueued(int32_t group, bool markPages);
    void CancelPending(int32_t textureId, bool withGroup);
    // Loads one page that has no texture of its own (automatic loading).
    // True when the page is ready on return.
    bool RequestPage(int32_t textureId, bool fetch, bool synchronous);

    // -1 when no live request for the group (of that kind when non-zero; 1 fetch, 2 load only) is
    // queued; a cancelled one is not counted.
    int32_t FindGroupRequest(int32_t group, int32_t kind);
    bool HasPageRequest(int32_t textureId);
    TextureLoadRequest* FindPageRequest(int32_t id);
    ImageLoadRequest* FindRequest(int32_t id);
    // Cancels every image request of the sprite (sprite_delete).
    void FindRequestForSprite(int32_t sprite);
    // Queues an image request (state 0 -> 1); the manager owns it from now on.
    void AddImageRequest(ImageLoadRequest* request);
    // The image requests, for the sprite code's own walks (under the lock).
    ImageLoadRequest* ImageRequests() { return m_imageHead; }

    Mutex* Lock();
    // The texture of the fallback sprite's first frame, -1 without one.
    int32_t FallbackTexture() const;

    bool m_automatic = true;
    bool m_debug = false;
    bool m_asynchronous = true;
    int32_t m_fallbackSprite = -1;

private:
    friend struct TextureLoadPageSteps;
    TextureLoadRequest* m_pageHead = nullptr;
    ImageLoadRequest* m_imageHead = nullptr;
    GroupLoadRequest* m_groupHead = nullptr;
    Mutex* m_lock = nullptr;
};

// A manager object, its own global: as a member of g_Render it would make an include cycle with the record.
extern TextureLoadManager g_TextureLoadManager;

// What texture loading asks of the sprite table, which sits above it: whether
// a sprite is there, and the texture page of a sprite's first frame (-1 when
// it has none). The sprite module fills them when it is linked in; unset, no
// sprite is there.
struct TextureSpriteHooks {
    bool (*exists)(int32_t sprite) = nullptr;
    int32_t (*firstTexture)(int32_t sprite) = nullptr;
};
// Filled by sprites/Sprite_Main.cpp at start-up (SpriteHook_Exists, SpriteHook_FirstTexture).
// A hook (wiring, not state): stays out of g_Render.
extern TextureSpriteHooks g_TextureSpriteHooks;
// Jobs that still hold a request's data (read or decode); Clear waits for 0.
// Not in g_Render: job threads count it down, and a reset must never write it while one runs.
extern std::atomic<int32_t> g_TextureLoadJobs;
// The debug overlay's texture-group window (texturegroup_set_mode); empty: no overlay.
// Filled by debug/Debug_Module.cpp (DebugModule_Hooks).
// A hook (wiring, not state): stays out of g_Render.
extern void (*g_pTextureGroupDebugWindow)(bool show);
