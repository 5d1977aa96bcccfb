// The splash image shown while the game loads: "splash.png" from the game's
// folder, fitted into the window with its aspect ratio kept, drawn for five
// frames about half a second apart. The drawing itself belongs to the renderer,
// which installs its hooks with Splash_SetRenderer; without them the splash
// loads its file and draws nothing.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr const char* SPLASH_FILE_NAME = "splash.png";
constexpr int32_t SPLASH_FRAME_PAUSE_MS = 500;

// The fitted image in window pixels (origin top-left).
struct SplashRect {
    float left, top, right, bottom;
};

// Textured vertex of the renderer's 24-byte format.
struct SplashVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

// Fits an image of w x h into a window of W x H keeping the image's aspect:
// a wider window gets equal left and right margins of (1 - (w/h)/(W/H))/2 of
// its width, a taller one equal top and bottom margins of (1 - (W/H)/(w/h))/2
// of its height. Any size of 0 or less gives the whole window.
SplashRect Splash_FitRect(int32_t windowWidth, int32_t windowHeight, int32_t imageWidth, int32_t imageHeight);

// The triangle fan of the fitted image for an orthographic projection of
// W by -H (near 1, far 32000): window-centred coordinates, depth 1, white,
// corners top-left, top-right, bottom-right, bottom-left with texture
// coordinates (0,0), (1,0), (1,1), (0,1).
void Splash_BuildVertices(int32_t windowWidth, int32_t windowHeight, int32_t imageWidth, int32_t imageHeight,
                          SplashVertex out[4]);

// Renderer hooks: make a texture from the encoded file (null when it cannot
// be decoded; the image size is reported), free it, and draw the fan with the
// projection set.
struct SplashRenderer {
    void* (*createTexture)(const uint8_t* data, size_t size, int32_t* width, int32_t* height) = nullptr;
    void (*freeTexture)(void* texture) = nullptr;
    void (*draw)(void* texture, const SplashVertex vertices[4], int32_t windowWidth, int32_t windowHeight) = nullptr;
};
void Splash_SetRenderer(const SplashRenderer* renderer);

// Path of "splash.png": in the game's folder, else the working folder.
const char* Splash_Path();
bool Splash_Available();
// Draws splash frame i (0-4), or with -1 releases the file and the texture.
// From the second frame drawn on, it first waits SPLASH_FRAME_PAUSE_MS.
void Splash_Draw(int32_t frame);
int32_t Splash_FramesDrawn();
