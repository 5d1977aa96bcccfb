// The splash image shown while the game loads.
#include "render/Graphics_Splash.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/MemoryManager.h"
#include "platform/Paths.h"
#include "platform/Window_State.h"

namespace {

// Loads an image file once, turns it into a texture through installed hooks and draws it centred
// in the window. Splash_Draw drives everything: it reads the file, makes the texture, builds the
// fan from the fitted rectangle and hands it to the draw hook. All progress is kept in g_splash,
// so later frames go straight to drawing. The hooks must be installed before the first frame that
// finds the file, because the single texture attempt is spent even without them. Frame -1 frees
// file and texture and allows a fresh start.
struct SplashState {
    SplashRenderer renderer;
    std::string path;
    // Owned block from MEM_ALLOC, freed in Release. It stays after the texture is made, since a
    // non-null pointer is what marks the file as loaded.
    uint8_t* data = nullptr;
    size_t size = 0;
    // Stops a file that exists but cannot be read from being tried every frame. A missing file
    // does not set it and is looked for again on the next frame.
    bool readFailed = false;
    void* texture = nullptr;
    bool textureTried = false;
    int32_t width = 0, height = 0;
    // Release leaves this count alone, so a splash started again after frame -1 waits before its
    // first frame too.
    int32_t framesDrawn = 0;
};
SplashState g_splash;

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Reads the whole file into a memory-manager block; false when it cannot.
bool ReadFile(const char* path, uint8_t** data, size_t* size) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(f) : -1;
    // An empty file fails here, so no zero-sized block is requested.
    ok = ok && length > 0 && std::fseek(f, 0, SEEK_SET) == 0;
    uint8_t* block = ok ? static_cast<uint8_t*>(MEM_ALLOC(static_cast<uint64_t>(length))) : nullptr;
    ok = block && std::fread(block, 1, static_cast<size_t>(length), f) == static_cast<size_t>(length);
    std::fclose(f);
    if (!ok) {
        // On failure the block is freed and the outputs stay untouched, so g_splash.data remains
        // null.
        if (block) MEM_FREE(block);
        return false;
    }
    *data = block;
    *size = static_cast<size_t>(length);
    return true;
}

void Release() {
    if (g_splash.data) MEM_FREE(g_splash.data);
    g_splash.data = nullptr;
    g_splash.size = 0;
    g_splash.readFailed = false;
    // The hook installed now frees the texture, so release with frame -1 before changing to
    // another renderer's hooks.
    if (g_splash.texture && g_splash.renderer.freeTexture) g_splash.renderer.freeTexture(g_splash.texture);
    g_splash.texture = nullptr;
    g_splash.textureTried = false;
    g_splash.width = g_splash.height = 0;
}

}  // namespace

SplashRect Splash_FitRect(int32_t windowWidth, int32_t windowHeight, int32_t imageWidth, int32_t imageHeight) {
    const float W = static_cast<float>(windowWidth), H = static_cast<float>(windowHeight);
    SplashRect r{0.0f, 0.0f, W, H};
    if (windowWidth <= 0 || windowHeight <= 0 || imageWidth <= 0 || imageHeight <= 0) return r;
    // With a window of 1920 x 1080 and an image of 800 x 600 the aspects are 1.778 and 1.333. The
    // margin is (1 - 0.75) / 2 * 1920 = 240, giving left 240 and right 1680. Equal aspects take
    // neither branch and fill the window.
    const double windowAspect = static_cast<double>(windowWidth) / windowHeight;
    const double imageAspect = static_cast<double>(imageWidth) / imageHeight;
    if (windowAspect > imageAspect) {
        const float margin = static_cast<float>((1.0 - imageAspect / windowAspect) / 2.0 * windowWidth);
        r.left = margin;
        r.right = W - margin;
    } else if (windowAspect < imageAspect) {
        const float margin = static_cast<float>((1.0 - windowAspect / imageAspect) / 2.0 * windowHeight);
        r.top = margin;
        r.bottom = H - margin;
    }
    return r;
}

void Splash_BuildVertices(int32_t windowWidth, int32_t windowHeight, int32_t imageWidth, int32_t imageHeight,
                          SplashVertex out[4]) {
    const SplashRect r = Splash_FitRect(windowWidth, windowHeight, imageWidth, imageHeight);
    // The projection has no translation: window pixel (0, 0) sits at (-W/2, -H/2).
    const float ox = static_cast<float>(windowWidth) / 2.0f, oy = static_cast<float>(windowHeight) / 2.0f;
    const float left = r.left - ox, right = r.right - ox, top = r.top - oy, bottom = r.bottom - oy;
    out[0] = SplashVertex{0.0f, 0.0f, 0xFFFFFFFFu, left, top, 1.0f};
    out[1] = SplashVertex{1.0f, 0.0f, 0xFFFFFFFFu, right, top, 1.0f};
    out[2] = SplashVertex{1.0f, 1.0f, 0xFFFFFFFFu, right, bottom, 1.0f};
    out[3] = SplashVertex{0.0f, 1.0f, 0xFFFFFFFFu, left, bottom, 1.0f};
}

void Splash_SetRenderer(const SplashRenderer* renderer) {
    // The hooks are copied, so the caller's struct need not outlive the call. Null removes them
    // all.
    g_splash.renderer = renderer ? *renderer : SplashRenderer{};
}

const char* Splash_Path() {
    // Only the game's own folder: a splash.png that happens to lie in the
    // folder the game was started from is not the game's. The working folder
    // stands for the game's only while that is not known.
    const std::string inGame = std::string(GetGameDirectory()) + SPLASH_FILE_NAME;
    // The name is joined on directly, so the directory must end in a separator. The returned
    // pointer is good until the next call, which assigns the string again.
    g_splash.path = GetGameDirectory()[0] != '\0' ? inGame : std::string(SPLASH_FILE_NAME);
    return g_splash.path.c_str();
}

bool Splash_Available() { return IsFile(Splash_Path()); }

void Splash_Draw(int32_t frame) {
    if (frame == -1) {
        Release();
        return;
    }
    if (!g_splash.data) {
        if (g_splash.readFailed || !Splash_Available()) return;
        if (!ReadFile(Splash_Path(), &g_splash.data, &g_splash.size)) {
            g_splash.readFailed = true;
            return;
        }
    }
    if (!g_splash.textureTried) {
        // Set before the attempt so that an image that fails to decode is not decoded again every
        // frame.
        g_splash.textureTried = true;
        if (g_splash.renderer.createTexture) {
            g_splash.texture = g_splash.renderer.createTexture(g_splash.data, g_splash.size, &g_splash.width, &g_splash.height);
        }
    }
    // An undecodable image (or no renderer) draws nothing.
    if (!g_splash.texture || !g_splash.renderer.draw) return;

    // Read on each frame, so the fit follows a window that changes size.
    const int32_t W = g_SharedRunnerBlock.clientWidth, H = g_SharedRunnerBlock.clientHeight;
    SplashVertex fan[4];
    Splash_BuildVertices(W, H, g_splash.width, g_splash.height, fan);
    // The wait comes before the draw and blocks the calling thread. Five frames therefore take
    // four pauses, about two seconds.
    if (g_splash.framesDrawn > 0) std::this_thread::sleep_for(std::chrono::milliseconds(SPLASH_FRAME_PAUSE_MS));
    ++g_splash.framesDrawn;
    g_splash.renderer.draw(g_splash.texture, fan, W, H);
}

int32_t Splash_FramesDrawn() { return g_splash.framesDrawn; }
