// The texture load manager: page, group and image requests with their state
// machines, the per-frame step, loading and unloading whole groups, and the
// reads and decodes that run as jobs and store their results by request id.
#include "render/Texture_LoadManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Kinds.h"
#include "platform/Console.h"
#include "platform/JobManager.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "platform/Mutex.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_ImageJobs.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Graphics_TextureStages.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "render/Texture_Groups.h"

TextureLoadManager g_TextureLoadManager;
TextureSpriteHooks g_TextureSpriteHooks;
std::atomic<int32_t> g_TextureLoadJobs{0};
void (*g_pTextureGroupDebugWindow)(bool show) = nullptr;

// Page request states.
enum : int32_t {
    TLR_NEW = 0, TLR_LOCATE = 1, TLR_READING = 2, TLR_DECODE = 3, TLR_WAITING = 4, TLR_CREATE = 5,
    TLR_CREATE_DECODED = 6, TLR_FETCH = 7, TLR_LOADED = 8, TLR_CANCELLED = 9, TLR_DONE = 10,
    TLR_NO_ENTRY = 11, TLR_NO_DATA = 12, TLR_BAD_DECODE = 13,
};

struct TextureLoadRequest {
    int32_t id = 0;
    int32_t textureId = -1;
    uint8_t kind = 1;  // 1 fetch to the GPU after loading, 0 load only
    char* fileName = nullptr;
    uint8_t* data = nullptr;
    int32_t size = 0;
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    int32_t decoder = -1;
    std::atomic<int32_t> state{TLR_NEW};
    std::atomic<bool> cancelled{false};
    bool succeeded = false;
    TextureLoadRequest* next = nullptr;
};

struct GroupLoadRequest {
    int32_t id = 0;
    int32_t group = -1;
    uint8_t kind = 1;
    std::atomic<int32_t> state{0};
    std::atomic<bool> cancelled{false};
    bool succeeded = false;
    bool fetchTried = false;  // the pages, all in, were fetched by the request itself
    GroupLoadRequest* next = nullptr;
};

namespace {

int32_t s_pageRequestIds = 0, s_groupRequestIds = 0, s_imageRequestIds = 0;

// How long Clear waits, at most, for reads and decodes on worker threads.
constexpr int kTextureLoadClearWaitMs = 5000;

int32_t TextureLoad_NextId(int32_t& counter)
{
    counter = counter == INT32_MAX ? 0 : counter + 1;
    return counter;
}

CTexture* TextureLoad_Entry(int32_t id)
{
    const RenderTextures& textures = g_Render.textures;
    return (id >= 0 && id < textures.count && textures.table[id]->inUse) ? textures.table[id] : nullptr;
}

bool TextureLoad_HasOwnTexture(const CTexture* t) { return t->texture != nullptr && !t->borrowed; }

bool TextureLoad_Scaled(const CTexture* t)
{
    return t->pageNumber >= 0 && size_t(t->pageNumber) < g_TexturePages.size() &&
           (g_TexturePages[size_t(t->pageNumber)].flags & 1) != 0;
}

void TextureLoad_Adopt(int32_t id, CTexture* t, GRTexture* texture)
{
    texture->textureId = id;
    GR_Texture_MarkMipLevels(texture, t->mipLevels);
    t->texture = texture;
    t->borrowed = false;
    t->loadFailed = 0;
    t->width = t->textureWidth = uint16_t(texture->width);
    t->height = t->textureHeight = uint16_t(texture->height);
    t->texelWidth = texture->width > 0 ? 1.0f / float(texture->width) : 1.0f;
    t->texelHeight = texture->height > 0 ? 1.0f / float(texture->height) : 1.0f;
}

template <typename T>
void TextureLoad_Append(T*& head, T* r)
{
    T** at = &head;
    while (*at) at = &(*at)->next;
    *at = r;
}

void TextureLoad_FreePage(TextureLoadRequest* r)
{
    MEM_FREE(r->fileName);
    MEM_FREE(r->data);
    MEM_FREE(r->pixels);
    delete r;
}

void TextureLoad_FreeImage(ImageLoadRequest* r)
{
    for (ImageLoadRequest::File& f : r->files) {
        MEM_FREE(f.name);
        MEM_FREE(f.data);
        MEM_FREE(f.pixels);
    }
    MEM_FREE(r->fileName);
    if (r->loader && r->freeLoader) r->freeLoader(r->loader);
    delete r;
}

TextureLoadRequest* TextureLoad_FindPage(TextureLoadRequest* head, int32_t id)
{
    for (TextureLoadRequest* r = head; r; r = r->next)
        if (r->id == id) return r;
    return nullptr;
}

// ---- job completions (any thread) -------------------------------------------------------------

void TextureLoad_PageRead(uint8_t* bytes, int32_t size, void* value)
{
    const int32_t id = int32_t(reinterpret_cast<intptr_t>(value));
    {
        MutexGuard guard(g_TextureLoadManager.Lock());
        TextureLoadRequest* r = g_TextureLoadManager.FindPageRequest(id);
        if (r && r->state == TLR_READING) {
            if (bytes) {
                r->data = bytes;
                r->size = size;
                bytes = nullptr;
                r->state = r->kind == 1 ? TLR_DECODE : TLR_CREATE;
            } else {
                r->state = TLR_NO_DATA;
            }
        }
    }
    MEM_FREE(bytes);
    --g_TextureLoadJobs;
}

void TextureLoad_PageDecoded(uint8_t* pixels, int32_t width, int32_t height, uint64_t user, bool)
{
    {
        MutexGuard guard(g_TextureLoadManager.Lock());
        TextureLoadRequest* r = g_TextureLoadManager.FindPageRequest(int32_t(user));
        if (r && r->state == TLR_WAITING) {
            if (pixels) {
                r->pixels = pixels;
                r->width = width;
                r->height = height;
                pixels = nullptr;
                r->state = TLR_CREATE_DECODED;
            } else {
                r->state = TLR_BAD_DECODE;
            }
        }
    }
    MEM_FREE(pixels);
    --g_TextureLoadJobs;
}

// The decode job for the image's kind; false when none could be queued.
bool TextureLoad_QueueDecode(const uint8_t* data, int32_t size, ImageDecodeCallback done, uint64_t user, bool scaled,
                             int32_t* decoder)
{
    if (data == nullptr || size < 4) return false;
    bool queued = false;
    ++g_TextureLoadJobs;
    if (memcmp(data, "GIF8", 4) == 0) {
        *decoder = 3;
        queued = Image_QueueDecodeGIF(data, size_t(size), done, user, -1, false);
    } else if (size >= 8 && memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) {
        *decoder = 1;
        queued = Image_QueueDecodePNG(data, size_t(size), done, user, -1, scaled);
    } else if (memcmp(data, "fioq", 4) == 0 || memcmp(data, "2zoq", 4) == 0) {
        *decoder = 2;
        queued = Image_QueueDecodeQOI(data, size_t(size), done, user, -1, false);
    } else if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        *decoder = 4;
        queued = Image_QueueDecodeJPEG(data, size_t(size), done, user, -1, false);
    }
    if (!queued) --g_TextureLoadJobs;
    return queued;
}

void TextureLoad_ImageFileRead(uint8_t* bytes, int32_t size, void* value);
void TextureLoad_ImageDecoded(uint8_t* pixels, int32_t width, int32_t height, uint64_t user, bool);

}  // namespace

// The page request's steps, a friend of the manager for its list.
struct TextureLoadPageSteps {
    // One step; a synchronous run repeats it until the request is done.
    static void Step(TextureLoadRequest* r, bool sync)
    {
        CTexture* t = TextureLoad_Entry(r->textureId);
        switch (r->state.load()) {
        case TLR_NEW:
            r->state = t ? TLR_LOCATE : TLR_NO_ENTRY;
            break;
        case TLR_LOCATE: Locate(r, t, sync); break;
        case TLR_READING:
        case TLR_WAITING: break;  // a job completes these
        case TLR_DECODE:
            if (!Settled(r, t, Ready(r))) {
                r->state = TLR_WAITING;
                if (!TextureLoad_QueueDecode(r->data, r->size, TextureLoad_PageDecoded, uint64_t(uint32_t(r->id)),
                                             TextureLoad_Scaled(t), &r->decoder))
                    r->state = TLR_CREATE;
            }
            if (r->state != TLR_WAITING && r->state != TLR_CREATE) {
                MEM_FREE(r->data);
                r->data = nullptr;
            }
            break;
        case TLR_CREATE: Create(r, t); break;
        case TLR_CREATE_DECODED:
            if (!Settled(r, t, TLR_LOADED)) {
                // The texture keeps the encoded file (no copy) to rebuild its GPU object from;
                // the decoded pixels go straight to the GPU and are freed.
                ReleaseConsole_Output("Loaded texture - %s - %d(%08x)\n", r->fileName ? r->fileName : "", r->size,
                                      uint32_t(r->size));
                GRTexture* texture = GR_Texture_AdoptBlob(r->data, size_t(r->size), nullptr, nullptr, TextureLoad_Scaled(t));
                r->data = nullptr;
                if (texture) {
                    TextureLoad_Adopt(r->textureId, t, texture);
                    GR_Texture_EnsureGPU(texture, true, GR_Texture_StageMipMode(0), r->pixels, r->width, r->height);
                    r->state = TLR_LOADED;
                } else {
                    Undecodable(r, t);
                }
            }
            MEM_FREE(r->data);
            MEM_FREE(r->pixels);
            r->data = r->pixels = nullptr;
            break;
        case TLR_FETCH:
            if (r->cancelled) {
                r->state = TLR_CANCELLED;
                break;
            }
            if (t && TextureLoad_HasOwnTexture(t)) GR_Texture_Prefetch(t->texture);
            r->state = TLR_LOADED;
            break;
        case TLR_LOADED:
        case TLR_CANCELLED:
            r->succeeded = true;
            Finish(r, t);
            break;
        // A page that could not be read or decoded is failed (said once, as it
        // fails): its group reports the error.
        case TLR_NO_DATA:
            if (t) NoData(r, t);
            Finish(r, t);
            break;
        case TLR_BAD_DECODE:
            if (t) Undecodable(r, t);
            Finish(r, t);
            break;
        case TLR_DONE: break;
        default: Finish(r, t); break;
        }
    }

    // A page file missing or empty: the page fails with a line naming the
    // file, said only by the read that fails it first (a page drawn again
    // and again while it stays missing says it once).
    static void NoData(TextureLoadRequest* r, CTexture* t)
    {
        if (t->loadFailed == 0)
            ErrorConsole_Output("Texture page file %s could not be read\n", r->fileName ? r->fileName : "");
        t->loadFailed = -1;
        r->state = TLR_NO_DATA;
    }

    // A page file that is there but gives no image (damaged, or of no kind the
    // decoders know): named once, as NoData names a missing one; the
    // decoder's own line says what was wrong with it.
    static void Undecodable(TextureLoadRequest* r, CTexture* t)
    {
        if (t->loadFailed == 0)
            ErrorConsole_Output("Texture page file %s could not be decoded\n", r->fileName ? r->fileName : "");
        t->loadFailed = -1;
        r->state = TLR_BAD_DECODE;
    }

    static void Finish(TextureLoadRequest* r, CTexture* t)
    {
        if (t) TextureGroup_UpdateStatus(t->group);
        r->state = TLR_DONE;
    }

    // The checks before a step's own work (locate, decode, create): a
    // cancelled request, an entry gone and a texture made by another path
    // each settle the next state (the last: ownTexture). False leaves the step
    // its work.
    static bool Settled(TextureLoadRequest* r, CTexture* t, int32_t ownTexture)
    {
        if (r->cancelled) r->state = TLR_CANCELLED;
        else if (!t) r->state = TLR_NO_ENTRY;
        else if (TextureLoad_HasOwnTexture(t)) r->state = ownTexture;
        else return false;
        return true;
    }

    // Where a request whose texture is in place goes on to: the GPU fetch
    // when it asks for one, else loaded.
    static int32_t Ready(const TextureLoadRequest* r) { return r->kind == 1 ? TLR_FETCH : TLR_LOADED; }

    static void Locate(TextureLoadRequest* r, CTexture* t, bool sync)
    {
        if (Settled(r, t, Ready(r))) return;
        // A page whose image is in the data file (listed by a group that names
        // files of its own) is decoded from there, as its draws decode it: it
        // has no file to read.
        if (t->pageNumber >= 0 && size_t(t->pageNumber) < g_TexturePages.size() &&
            g_TexturePages[size_t(t->pageNumber)].image) {
            if (!GR_Texture_LoadPage(r->textureId)) {
                r->state = TLR_BAD_DECODE;
                return;
            }
            if (r->kind == 1) GR_Texture_Prefetch(t->texture);
            r->state = Ready(r);
            return;
        }
        char name[260];
        if (!TextureGroup_PageFileName(r->textureId, name, sizeof name)) {
            t->loadFailed = -1;
            r->state = TLR_NO_DATA;
            return;
        }
        MEM_FREE(r->fileName);
        r->fileName = static_cast<char*>(MEM_ALLOC(strlen(name) + 1));
        memcpy(r->fileName, name, strlen(name) + 1);
        if (LoadSave_SaveFileExists(name)) {
            r->data = LoadSave_ReadSaveFile(name, &r->size);
        } else if (!sync) {
            r->state = TLR_READING;
            ++g_TextureLoadJobs;
            if (!LoadSave_ReadBundleFileAsync(name, TextureLoad_PageRead, reinterpret_cast<void*>(intptr_t(r->id)))) {
                --g_TextureLoadJobs;
                NoData(r, t);
            }
            return;
        } else {
            r->data = LoadSave_ReadBundleFile(name, &r->size);
        }
        if (r->data) {
            r->state = (sync || r->kind == 0) ? TLR_CREATE : TLR_DECODE;
        } else {
            NoData(r, t);
        }
    }

    // Whether the image of a page just read decodes, found now so that a
    // damaged file fails the load and not the page's first draw: a fetch makes
    // the page's GPU copy at once (the fetch step then has nothing to do), a
    // load alone decodes the image and lets the pixels go.
    static bool Decodes(const TextureLoadRequest* r, GRTexture* texture)
    {
        if (r->kind == 1) {
            GR_Texture_Prefetch(texture);
            return !(texture->flags & kGR_TextureUndecodable);
        }
        int32_t w = 0, h = 0;
        uint32_t format = 0;
        bool owned = false;
        uint8_t* pixels = GR_Texture_DecodeBlob(texture->blob, texture->blobSize, false, &w, &h, &format, &owned);
        if (owned) MEM_FREE(pixels);
        return pixels != nullptr && w > 0 && h > 0;
    }

    static void Create(TextureLoadRequest* r, CTexture* t)
    {
        if (!Settled(r, t, Ready(r))) {
            if (r->data) {
                // The image decoders name a file of no kind they know from its
                // first four bytes; a shorter one would fail without a word.
                if (r->size < 4 && t->loadFailed == 0)
                    ErrorConsole_Output("Texture page file %s: an image of %d bytes is too short to tell its kind\n",
                                        r->fileName ? r->fileName : "", r->size);
                ReleaseConsole_Output("Loaded texture - %s - %d(%08x)\n", r->fileName ? r->fileName : "", r->size,
                                      uint32_t(r->size));
                GRTexture* texture =
                    GR_Texture_AdoptBlob(r->data, size_t(r->size), nullptr, nullptr, TextureLoad_Scaled(t));
                r->data = nullptr;
                if (texture) TextureLoad_Adopt(r->textureId, t, texture);
                if (texture && !Decodes(r, texture)) {
                    t->texture = nullptr;
                    GR_Texture_FreeNative(texture);
                    texture = nullptr;
                }
                if (texture) {
                    r->state = Ready(r);
                } else {
                    Undecodable(r, t);
                }
            } else {
                NoData(r, t);
            }
        }
        MEM_FREE(r->data);
        r->data = nullptr;
    }

    static void Run(TextureLoadRequest* r, bool sync)
    {
        do Step(r, sync);
        while (sync && r->state != TLR_DONE);
    }

    // A new page request: run through at once, or queued on the page list.
    static bool Start(TextureLoadManager& m, int32_t textureId, uint8_t kind, bool sync)
    {
        auto* r = new TextureLoadRequest();
        r->id = TextureLoad_NextId(s_pageRequestIds);
        r->textureId = textureId;
        r->kind = kind;
        if (sync) {
            Run(r, true);
            const bool ok = r->succeeded;
            TextureLoad_FreePage(r);
            return ok;
        }
        Step(r, false);
        MutexGuard guard(m.Lock());
        TextureLoad_Append(m.m_pageHead, r);
        return false;
    }

    static bool ListsMissingPage(const TextureGroup& g)
    {
        return std::any_of(g.textures.begin(), g.textures.end(), [](int32_t id) { return TextureLoad_Entry(id) == nullptr; });
    }

    // A group loaded for the GPU whose pages are all in but not all resident
    // (a flush came between one page's fetch and another's arrival): nothing
    // else would fetch them, so the load does. True when all are then resident.
    static bool FetchPages(int32_t group, const TextureGroup& g)
    {
        for (int32_t id : g.textures) {
            const CTexture* t = TextureLoad_Entry(id);
            if (t && TextureLoad_HasOwnTexture(t) && !(t->texture->flags & kGR_TextureResident))
                GR_Texture_Prefetch(t->texture);
        }
        TextureGroup_UpdateStatus(group);
        return g.loaded && g.fetched;
    }

    static void GroupStep(TextureLoadManager& m, GroupLoadRequest* r, bool sync)
    {
        TextureGroup* g = TextureGroup_Get(r->group);
        switch (r->state.load()) {
        case 0:
            if (!g) {
                r->state = 5;
                break;
            }
            for (int32_t id : g->textures) {
                if (id < 0 || id >= g_Render.textures.count) continue;
                // A page file that failed before is tried again: its old failure is not
                // this load's, and would end the load as failed while the page still comes.
                CTexture* t = TextureLoad_Entry(id);
                if (t && !TextureLoad_HasOwnTexture(t) && GR_Texture_IsExternalPage(id)) t->loadFailed = 0;
                Start(m, id, r->kind, sync);
            }
            TextureGroup_UpdateStatus(r->group);
            r->state = 1;
            break;
        case 1:
            if (r->cancelled) r->state = 3;
            else if (!g) r->state = 5;
            else if (g->loadError) r->state = 6;
            else if (g->loaded && (r->kind == 0 || g->fetched)) r->state = 2;
            else if (g->loaded && !sync && !r->fetchTried) {
                // Once: a page whose GPU copy cannot be made is not tried every frame.
                r->fetchTried = true;
                if (FetchPages(r->group, *g)) r->state = 2;
            }
            // Nothing more will come: a synchronous run has ended every page
            // request, and a listed page that is no texture never loads.
            else if (sync || ListsMissingPage(*g)) r->state = 6;
            break;
        case 2:
        case 3:
            r->succeeded = true;
            r->state = 4;
            break;
        case 5:
        case 6: r->state = 4; break;
        default: break;
        }
    }
};

TextureLoadManager::~TextureLoadManager() { Clear(); }

void TextureLoadManager::CreateMutex() { Mutex_GetLazy(&m_lock, "TextureLoadMutex"); }

int32_t TextureLoadManager::FallbackTexture() const
{
    if (m_fallbackSprite < 0 || g_TextureSpriteHooks.firstTexture == nullptr) return -1;
    return g_TextureSpriteHooks.firstTexture(m_fallbackSprite);
}

Mutex* TextureLoadManager::Lock() { return Mutex_GetLazy(&m_lock, "TextureLoadMutex"); }

TextureLoadRequest* TextureLoadManager::FindPageRequest(int32_t id)
{
    MutexGuard guard(Lock());
    return TextureLoad_FindPage(m_pageHead, id);
}

void TextureLoadManager::Clear()
{
    // Reads and decodes still running hold a request's data: let them land
    // first. Those queued for the main thread (no worker thread could start)
    // are run here, as nothing else runs them while this waits; without a job
    // manager none is left to land.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTextureLoadClearWaitMs);
    JobManager_WaitOnMainThread(
        [&] {
            return g_TextureLoadJobs.load() == 0 || g_pJobManager == nullptr ||
                   std::chrono::steady_clock::now() >= deadline;
        },
        "TextureLoadManager::Clear()");
    MutexGuard guard(Lock());
    while (m_pageHead) {
        TextureLoadRequest* r = m_pageHead;
        m_pageHead = r->next;
        TextureLoad_FreePage(r);
    }
    while (m_groupHead) {
        GroupLoadRequest* r = m_groupHead;
        m_groupHead = r->next;
        delete r;
    }
    while (m_imageHead) {
        ImageLoadRequest* r = m_imageHead;
        m_imageHead = r->next;
        TextureLoad_FreeImage(r);
    }
}

bool TextureLoadManager::RequestPage(int32_t textureId, bool fetch, bool synchronous)
{
    CTexture* t = TextureLoad_Entry(textureId);
    if (t == nullptr) return false;
    if (TextureLoad_HasOwnTexture(t)) return true;
    const TextureGroup* g = TextureGroup_Get(t->group);
    if (g && g->loadType == 1) {
        // A page that failed is not asked for again by the draws that follow, as
        // a page of a group loaded page by page is not: the group load would
        // read (and name) its missing file every frame. A synchronous request
        // and texturegroup_load try it again.
        if (synchronous || !t->loadFailed) LoadGroup(t->group, fetch, !synchronous);
        // A group load already in flight makes no new one: a caller that needs
        // the pixels now reads this page itself, and the load in flight finds
        // it in place.
        if (synchronous && !TextureLoad_HasOwnTexture(t) && FindGroupRequest(t->group, fetch ? 1 : 0) >= 0)
            TextureLoadPageSteps::Start(*this, textureId, fetch ? 1 : 0, true);
    } else if (synchronous) {
        TextureLoadPageSteps::Start(*this, textureId, fetch ? 1 : 0, true);
    } else if (!HasPageRequest(textureId) && !t->loadFailed) {
        TextureLoadPageSteps::Start(*this, textureId, fetch ? 1 : 0, false);
    }
    return TextureLoad_HasOwnTexture(t);
}

bool TextureLoadManager::HasPageRequest(int32_t textureId)
{
    MutexGuard guard(Lock());
    for (TextureLoadRequest* r = m_pageHead; r; r = r->next)
        if (r->textureId == textureId && !r->cancelled) return true;
    return false;
}

bool TextureLoadManager::LoadGroup(int32_t group, bool fetch, bool asynchronous)
{
    TextureGroup* g = TextureGroup_Get(group);
    if (g == nullptr) {
        ErrorConsole_Output("TextureLoadManager::LoadGroup(): Texture group with index %d not found\n", group);
        return false;
    }
    TextureGroup_UpdateStatus(group);
    if (g->loaded && (!fetch || g->fetched)) return false;
    if (FindGroupRequest(group, fetch ? 1 : 0) >= 0) return false;
    auto* r = new GroupLoadRequest();
    r->id = TextureLoad_NextId(s_groupRequestIds);
    r->group = group;
    r->kind = fetch ? 1 : 0;
    if (asynchronous) {
        TextureLoadPageSteps::GroupStep(*this, r, false);
        MutexGuard guard(Lock());
        TextureLoad_Append(m_groupHead, r);
        return true;
    }
    while (r->state != 4) TextureLoadPageSteps::GroupStep(*this, r, true);
    delete r;
    TextureGroup_UpdateStatus(group);
    return g->loaded && (!fetch || g->fetched);
}

bool TextureLoadManager::UnloadGroup(int32_t group)
{
    TextureGroup* g = TextureGroup_Get(group);
    if (g == nullptr) {
        ErrorConsole_Output("TextureLoadManager::UnloadGroup(): Texture group with index %d not found\n", group);
        return false;
    }
    if (g->loadType == 0) {
        ErrorConsole_Output("TextureLoadManager::UnloadGroup(): Texture group %s is in WAD and can't be unloaded\n", g->name);
        return false;
    }
    FlushQueued(group, true);
    GR_Batch_Flush();
    for (int32_t id : g->textures) {
        const CTexture* t = TextureLoad_Entry(id);
        if (t == nullptr) continue;
        const std::vector<int32_t>& pageMap = g_Render.textures.pageMap;
        const int32_t mapped =
            (t->pageNumber >= 0 && size_t(t->pageNumber) < pageMap.size()) ? pageMap[size_t(t->pageNumber)] : id;
        GR_Texture_Free(mapped);
    }
    TextureGroup_UpdateStatus(group);
    return true;
}

void TextureLoadManager::FlushQueued(int32_t group, bool markPages)
{
    MutexGuard guard(Lock());
    for (GroupLoadRequest* r = m_groupHead; r; r = r->next)
        if (r->group == group) r->cancelled = true;
    if (!markPages) return;
    for (TextureLoadRequest* r = m_pageHead; r; r = r->next) {
        const CTexture* t = TextureLoad_Entry(r->textureId);
        if (t && t->group == group) r->cancelled = true;
    }
}

void TextureLoadManager::CancelPending(int32_t textureId, bool withGroup)
{
    MutexGuard guard(Lock());
    for (TextureLoadRequest* r = m_pageHead; r; r = r->next)
        if (r->textureId == textureId) r->cancelled = true;
    const CTexture* t = TextureLoad_Entry(textureId);
    if (!withGroup || t == nullptr || t->group < 0) return;
    for (GroupLoadRequest* r = m_groupHead; r; r = r->next)
        if (r->group == t->group) r->cancelled = true;
}

int32_t TextureLoadManager::FindGroupRequest(int32_t group, int32_t kind)
{
    MutexGuard guard(Lock());
    // A cancelled request only waits to be swept: it loads nothing, so the
    // group is not loading and a new load of it may start.
    for (GroupLoadRequest* r = m_groupHead; r; r = r->next)
        if (r->group == group && r->state != 4 && !r->cancelled && (kind == 0 || r->kind == (kind == 1 ? 1 : 0)))
            return r->id;
    return -1;
}

// ---- image requests ---------------------------------------------------------------------------

ImageLoadRequest* TextureLoadRequest_Init(ImageLoadRequest* request, const char* fileName, int32_t sprite,
                                          int32_t frameCount, int32_t create0, int32_t create1, int32_t create2)
{
    if (request == nullptr) return nullptr;
    request->id = TextureLoad_NextId(s_imageRequestIds);
    request->sprite = sprite;
    request->frameCount = frameCount < 0 ? 0 : frameCount;
    request->create[0] = create0;
    request->create[1] = create1;
    request->create[2] = create2;
    MEM_FREE(request->fileName);
    request->fileName = nullptr;
    if (fileName) {
        const size_t n = strlen(fileName) + 1;
        request->fileName = static_cast<char*>(MEM_ALLOC(n));
        memcpy(request->fileName, fileName, n);
    }
    request->httpStatus = 200;
    request->state = 0;
    return request;
}

namespace {

bool TextureLoad_SpriteExists(int32_t sprite) { return g_TextureSpriteHooks.exists && g_TextureSpriteHooks.exists(sprite); }

// The texture table's way to loading: a page that is not ready loads when
// forced or while automatic loading is on; pages in files of their own go
// through a page request, pages in the data file are decoded at once.
bool TextureLoad_MakeReady(int32_t id, bool force, bool synchronous)
{
    TextureLoadManager& m = g_TextureLoadManager;
    if (!force && !(g_Render.textures.autoLoad && m.m_automatic)) return false;
    if (GR_Texture_IsExternalPage(id)) return m.RequestPage(id, true, synchronous || !m.m_asynchronous);
    return GR_Texture_LoadPage(id);
}

const bool s_textureReadyHooksInstalled = [] {
    g_TextureReadyHooks.makeReady = TextureLoad_MakeReady;
    g_TextureReadyHooks.fallback = [] { return g_TextureLoadManager.FallbackTexture(); };
    return true;
}();

struct ImageFileRef {
    int32_t request;
    size_t file;
};

void TextureLoad_ImageFileRead(uint8_t* bytes, int32_t size, void* value)
{
    auto* ref = static_cast<ImageFileRef*>(value);
    {
        MutexGuard guard(g_TextureLoadManager.Lock());
        ImageLoadRequest* r = g_TextureLoadManager.FindRequest(ref->request);
        if (r && ref->file < r->files.size()) {
            r->files[ref->file].data = bytes;
            r->files[ref->file].size = size;
            bytes = nullptr;
            --r->outstanding;
        }
    }
    MEM_FREE(bytes);
    delete ref;
    --g_TextureLoadJobs;
}

void TextureLoad_ImageDecoded(uint8_t* pixels, int32_t width, int32_t height, uint64_t user, bool)
{
    {
        MutexGuard guard(g_TextureLoadManager.Lock());
        ImageLoadRequest* r = g_TextureLoadManager.FindRequest(int32_t(user >> 32));
        const size_t file = size_t(user & 0xFFFFFFFFu);
        if (r && file < r->files.size()) {
            r->files[file].pixels = pixels;
            r->files[file].width = width;
            r->files[file].height = height;
            pixels = nullptr;
            --r->outstanding;
        }
    }
    MEM_FREE(pixels);
    --g_TextureLoadJobs;
}

// The image-loaded event of a request, with its status.
void TextureLoad_PostImageEvent(const ImageLoadRequest* r, int32_t status)
{
    const char* noText = nullptr;
    const int32_t map = DsMap_CreateWithPairs(4, "filename", 0.0, r->fileName ? r->fileName : "", "id", double(r->sprite),
                                              noText, "http_status", double(r->httpStatus), noText, "status",
                                              double(status), noText);
    Async_PostEvent(map, ASYNC_IMAGE_LOADED);
}

// A dropped request ends without an event, a cancelled one with status -2.
bool TextureLoad_ImageStopped(ImageLoadRequest* r)
{
    if (r->dropped) r->state = 9;
    else if (r->cancelled) r->state = 8;
    else return false;
    return true;
}

void TextureLoad_ImageStep(ImageLoadRequest* r)
{
    switch (r->state.load()) {
    case 0: r->state = 1; break;
    case 1: break;  // the sprite code moves it on
    case 2: {
        if (TextureLoad_ImageStopped(r)) break;
        if (r->files.empty()) {
            r->state = 12;
            break;
        }
        r->outstanding = int32_t(r->files.size());
        for (size_t i = 0; i < r->files.size(); ++i) {
            ImageLoadRequest::File& f = r->files[i];
            if (f.name && LoadSave_SaveFileExists(f.name)) {
                f.data = LoadSave_ReadSaveFile(f.name, &f.size);
            } else if (f.name && LoadSave_BundleFileExists(f.name)) {
                auto* ref = new ImageFileRef{r->id, i};
                ++g_TextureLoadJobs;
                if (LoadSave_ReadBundleFileAsync(f.name, TextureLoad_ImageFileRead, ref)) continue;
                --g_TextureLoadJobs;
                delete ref;
                f.data = LoadSave_ReadBundleFile(f.name, &f.size);
            }
            --r->outstanding;
        }
        r->state = 3;
        break;
    }
    case 3:
        if (r->outstanding.load() > 0) break;
        // A sprite deleted while its files were read ends its load as
        // cancelled, whatever the reads gave.
        if (TextureLoad_ImageStopped(r)) break;
        // Nothing could be read: loading failed.
        if (std::none_of(r->files.begin(), r->files.end(), [](const ImageLoadRequest::File& f) { return f.data; }))
            r->state = 13;
        else
            r->state = r->create[2] == 0 ? 6 : 4;
        break;
    case 4: {
        if (TextureLoad_ImageStopped(r)) break;
        r->outstanding = 0;
        for (size_t i = 0; i < r->files.size(); ++i) {
            ImageLoadRequest::File& f = r->files[i];
            if (!f.data) continue;
            ++r->outstanding;
            int32_t decoder = -1;
            const uint64_t user = uint64_t(uint32_t(r->id)) << 32 | uint32_t(i);
            if (TextureLoad_QueueDecode(f.data, f.size, TextureLoad_ImageDecoded, user, false, &decoder)) continue;
            --r->outstanding;
            static const char* const kKinds[] = {"PNG", "QIOF", "GIF", "JPEG"};
            if (decoder >= 1 && decoder <= 4)
                ErrorConsole_Output("sprite_add_ext() - couldn't decompress %s\n", kKinds[decoder - 1]);
        }
        r->state = 5;
        break;
    }
    case 5:
        if (r->outstanding.load() > 0) break;
        if (TextureLoad_ImageStopped(r)) break;  // deleted while decoding: cancelled
        // A file that was read but gave no pixels (unknown kind, no job, bad data): decoding failed.
        if (std::any_of(r->files.begin(), r->files.end(), [](const ImageLoadRequest::File& f) { return f.data && !f.pixels; }))
            r->state = 14;
        else
            r->state = 6;
        break;
    case 6:
        if (TextureLoad_ImageStopped(r)) break;
        if (!TextureLoad_SpriteExists(r->sprite)) r->state = 12;
        else r->state = (r->apply && r->apply(r)) ? 7 : 15;
        break;
    // An outcome is posted at the step after it was reached: a sprite deleted
    // in between ends its load as cancelled too.
    case 7:
        if (TextureLoad_ImageStopped(r)) break;
        TextureLoad_PostImageEvent(r, 0);
        r->state = 11;
        break;
    case 8:
        TextureLoad_PostImageEvent(r, -2);
        r->state = 11;
        break;
    case 9:
    case 10: r->state = 11; break;
    case 12:
    case 13:
    case 14:
    case 15:
        if (TextureLoad_ImageStopped(r)) break;
        TextureLoad_PostImageEvent(r, -3 - (r->state - 12));
        r->state = 10;
        break;
    default: break;
    }
}

// Unlinks and frees every request the predicate calls finished.
template <typename T, typename Done, typename Free>
void TextureLoad_Sweep(T*& head, Done done, Free free)
{
    for (T** at = &head; *at;) {
        T* r = *at;
        if (done(r)) {
            *at = r->next;
            free(r);
        } else {
            at = &r->next;
        }
    }
}

}  // namespace

ImageLoadRequest* TextureLoadManager::FindRequest(int32_t id)
{
    MutexGuard guard(Lock());
    for (ImageLoadRequest* r = m_imageHead; r; r = r->next)
        if (r->id == id) return r;
    return nullptr;
}

void TextureLoadManager::FindRequestForSprite(int32_t sprite)
{
    MutexGuard guard(Lock());
    for (ImageLoadRequest* r = m_imageHead; r; r = r->next)
        if (r->sprite == sprite) r->cancelled = true;
}

void TextureLoadManager::AddImageRequest(ImageLoadRequest* request)
{
    if (request == nullptr) return;
    MutexGuard guard(Lock());
    if (request->state == 0) request->state = 1;
    request->next = nullptr;
    TextureLoad_Append(m_imageHead, request);
}

void TextureLoadManager::Update()
{
    MutexGuard guard(Lock());
    for (TextureLoadRequest* r = m_pageHead; r; r = r->next) TextureLoadPageSteps::Step(r, false);
    TextureLoad_Sweep(m_pageHead, [](TextureLoadRequest* r) { return r->state == TLR_DONE; }, TextureLoad_FreePage);
    for (ImageLoadRequest* r = m_imageHead; r; r = r->next) TextureLoad_ImageStep(r);
    TextureLoad_Sweep(m_imageHead, [](ImageLoadRequest* r) { return r->state == 11; }, TextureLoad_FreeImage);
    for (GroupLoadRequest* r = m_groupHead; r; r = r->next) TextureLoadPageSteps::GroupStep(*this, r, false);
    TextureLoad_Sweep(m_groupHead, [](GroupLoadRequest* r) { return r->state == 4; }, [](GroupLoadRequest* r) { delete r; });
}
