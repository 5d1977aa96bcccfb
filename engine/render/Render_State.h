// The render folder's state in one record, g_Render: the device and the
// display, the 2D view with its projection and transform table, the textures,
// the surfaces, the render-target stack, the draw modes, the lights, the
// shaders, the state block and the draw counters. The modules of the folder
// (and the window's display code) own the operations; what they keep between
// calls lives here. Only plain data and the types of its members: nothing here
// includes a module of the folder, so every module may include this header.
#pragma once

#include <cstdint>
#include <vector>

class GpuContext;
class GpuDepthStencilView;
class GpuDevice;
class GpuPixelShader;
class GpuRenderTargetView;
class GpuSwapChain;
class GpuTexture2D;
class GpuVertexShader;
struct GRTexture;
struct GR_UserShader;

// ---- device and display ----------------------------------------------------------------------

// What the back-end was attached with (GR_Device_Attach, Graphics_DeviceLife).
struct GR_DeviceInfo {
    uint32_t featureLevel = 0;
    int32_t multisampleCount = 0;    // below 1: no multisampling
    int32_t generation = 0;          // changes each time a device is attached
    bool deviceLost = false;
    GpuRenderTargetView* backBufferView = nullptr;
    GpuDepthStencilView* backBufferDepthView = nullptr;
    int32_t backBufferWidth = 0, backBufferHeight = 0;
    int32_t viewportX = 0, viewportY = 0, viewportW = 0, viewportH = 0;
};

// The device every draw, target and viewport call goes through; until the
// display module hands one over, those calls do nothing.
struct RenderDevice {
    GpuDevice* gpu = nullptr;      // null before the display makes a device and after it is released
    GpuContext* context = nullptr; // the device's immediate context
    GR_DeviceInfo info;            // what the back-end was attached with
    // Sum of the multisample counts 2, 4, 8 and 16 supported for both the colour
    // and the depth format (a script-readable capability).
    int32_t aaSampleSum = 0;
};

// Where the frame is drawn (render/Graphics_Frame): straight into the back
// buffer, or into the frame texture that the present copies in.
struct GR_FramePath {
    bool inBackBuffer = false;       // the frame begun last lives in the back buffer
    bool textureNeeded = false;      // it needed the frame texture (the next one starts there)
    bool depthClearPending = false;  // a depth clear asked for while in the back buffer
    bool textureAhead = false;       // the frame texture holds a frame the back buffer has not had
    int8_t backBufferUsable = -1;    // the probe's answer: keeps its pixels over a present, has alpha; -1 not probed
    int32_t probedWidth = 0, probedHeight = 0;  // the back buffer size last probed
    bool wholeFrameFits = false;     // the window's drawable holds all of it
    int32_t probeIn = 0, probeGap = 1;  // frames until it is probed again, and the gap after that
};

// The game window's swap chain and back buffer as the display code
// (window/Graphics_Display) keeps them, their sizes, the display settings and
// the frame texture every frame is drawn into. It sits here so that the lower
// modules that only read a size or the frame texture need not know the window.
struct GR_DisplayState {
    void* window = nullptr;
    GpuSwapChain* swapChain = nullptr;
    GpuTexture2D* backBuffer = nullptr;  // buffer 0 of the swap chain
    GpuRenderTargetView* backBufferView = nullptr;
    // False while the device objects are released or rebuilt, true once they exist.
    bool objectsValid = false;
    uint32_t createFlags = 0;            // DISPLAY_* bits
    int32_t backBufferWidth = 0, backBufferHeight = 0;
    int32_t displayWidth = 0, displayHeight = 0;    // the monitor's size
    int32_t windowedWidth = 0, windowedHeight = 0;  // last windowed client size
    int32_t restoreWidth = -1, restoreHeight = -1;  // windowed size kept while full screen; -1 none
    bool keepWindowPosition = false;     // the next display change does not centre the window
    bool swapChainResizing = false;
    bool fullscreenStyleActive = false;
    bool windowNotShown = true;          // the first present shows the window
    uint32_t supportedAAMask = 0;        // bit 1: 2 samples, bit 2: 4, bit 3: 8, bit 4: 16
    int32_t aaLevel = 0;
    bool keepAspect = false;
    // The texture every frame is drawn into (client size, RGBA8, with depth).
    GRTexture* frameTexture = nullptr;
    bool frameBegun = false;
    GR_FramePath framePath;  // whether the frame is drawn into the back buffer (render/Graphics_Frame)
};

// Display creation flag bits (the header's window flags), GR_DisplayState::createFlags.
enum : uint32_t {
    DISPLAY_FULLSCREEN = 0x1, DISPLAY_VSYNC = 0x2, DISPLAY_INTERPOLATE = 0x8, DISPLAY_KEEP_ASPECT = 0x10,
    DISPLAY_SHOW_ONCE = 0x4000,
};

// ---- view, projection and transforms ---------------------------------------------------------

// What all 2D drawing uses: the area drawn into, the viewport, the view of the room
// and the depth of 2D drawing.
struct GR_ViewState {
    // Size of the area drawn into; never larger than the window's client size.
    int32_t displayWidth = 0, displayHeight = 0;
    int32_t viewportX = 0, viewportY = 0, viewportW = 0, viewportH = 0;
    float x = 0, y = 0, w = 0, h = 0, angle = 0;  // the view rectangle, angle in degrees
    float bounds[4] = {0, 0, 0, 0};               // left, top, right, bottom of what it can show
    float depth = 0.0f;
    bool interpolate = false;                     // texels interpolated (the display's flag)
    // The camera applied last has a 2D view and projection (a plain 2D view
    // counts as one); under a 3D one a tiled draw over the view draws once.
    bool cameraIs2D = true;
};

// The projection of the view and the frustum planes taken from it.
struct GR_ProjectionState {
    int32_t flipY = 1;
    int32_t kind = 1, zNear = 1;
    float zFar = 32000.0f;
    bool frustumDirty = true;
    float frustumPlanes[6][4] = {};
    bool frustumCullOff = false;
};

// The transform table (Graphics_MatrixMath): row-major 4x4 floats.
struct RenderMatrices {
    float table[5][16] = {};       // by GR_MatrixIndex: view, projection, world and their products
    bool viewProjChanged = false;  // raised when the view or projection matrix is set
};

// The room's views as scripts see them.
struct RenderRoomViews {
    int32_t current = 0;   // index of the view being drawn; 0 outside view drawing
    bool changed = false;  // raised when a script moves or resizes a view
};

// ---- textures -----------------------------------------------------------------------------

// One entry of the texture table (Graphics_TextureTable), named by its texture id.
struct CTexture {
    GRTexture* texture;      // null when the page is not loaded
    uint16_t width, height;  // logical size
    float texelWidth, texelHeight;
    uint16_t textureWidth, textureHeight;  // size of the GPU texture
    int32_t mipLevels;
    int32_t pageNumber;      // index in the data file's pages, -1 for run-time textures
    int32_t indexInGroup;
    int32_t group;
    int32_t loadFailed;
    bool inUse;
    bool borrowed;           // the texture belongs to another entry (fallback)
    bool internalGroup;
};

// A texture group ("TGIN", Texture_Groups).
struct TextureGroup {
    const char* name = "";           // inside the data file
    const char* directory = nullptr; // folder of the external page files, or none
    const char* extension = nullptr; // extension of the external page files, or none
    int32_t loadType = 0;            // 0 inside the data file; 1 whole group on first use
    bool loaded = false, fetched = false, loadError = false;
    std::vector<int32_t> textures;   // page numbers, texture ids once linked
    std::vector<int32_t> sprites, fonts, tilesets;
};

constexpr int GR_TEXTURE_STAGES = 8;

// The textures: the table every texture id names, the groups, the sizes and the
// sampler stages.
struct RenderTextures {
    CTexture** table = nullptr;     // count entries (MEM_REALLOC), each one MEM_ALLOC block
    int32_t count = 0;
    std::vector<int32_t> pageMap;   // page number -> texture id, filled by the "TXTR" reader
    // Whether pages that are not loaded are loaded when first asked for (the texture
    // load manager's automatic loading).
    bool autoLoad = true;
    int32_t whiteId = -1;           // the white 1 x 1 page made at graphics start-up; -1 before
    // The texture drawn while a page loads when its sprite names none: the first
    // embedded image whose name holds "fallbacktexture"; -1 for none.
    int32_t fallbackId = -1;
    std::vector<TextureGroup> groups;  // the "TGIN" groups
    // The largest side a texture is made with, by the device's feature level
    // (GR_Texture_UpdateSizeLimit); 16384 before a device exists.
    int32_t sizeLimit = 16384;
    int32_t globalScale = 1;        // texture_global_scale: 1 none, else a power of two
    GRTexture* stages[GR_TEXTURE_STAGES] = {};  // what each sampler stage holds; null: the white texture
};

// ---- surfaces, render targets and draw modes --------------------------------------------------

// The application surface's settings.
struct AppSurfaceState {
    bool enabled = true;      // application_surface_enable
    bool inUse = true;        // enabled as it stood when the previous draw began
    bool drawEnabled = true;  // copied to the back buffer by the room draw
    int32_t cachedWidth = 0, cachedHeight = 0;
    int32_t rememberedWidth = 0, rememberedHeight = 0;
    bool resizePending = false;
    int32_t pendingWidth = 0, pendingHeight = 0;
};

// The application surface's id while there is none (before the first draw,
// once freed): no id a surface can have, nor the -1 games keep for "no surface".
constexpr int32_t APP_SURFACE_NONE = int32_t(0xFEEEDEADu);

// The application surface: what the room is drawn into (Graphics_Surface).
struct RenderSurfaces {
    AppSurfaceState app;                // its settings; Surface_Shutdown puts them back
    int32_t appId = APP_SURFACE_NONE;  // its surface id
};

// The render-target stack (Graphics_RenderTarget): up to four colour targets and a
// depth texture per entry, the bottom entry holding the frame target.
constexpr int GR_TARGET_STACK = 9;
struct GR_TargetEntry {
    GRTexture* colour[4];
    GRTexture* depth;
};
struct RenderTargets {
    GR_TargetEntry stack[GR_TARGET_STACK] = {};
    int32_t depth = 0;  // index of the top entry
};

// How quads are drawn.
struct RenderDraw {
    // While on, the four corners of a quad carry their number in bit 0 of red
    // (n & 1) and bit 0 of blue (n >> 1), so a shader can tell them apart.
    bool cornerId = false;
    // While set, sprites are drawn without the visibility test; each target frame
    // saves it and its reset restores it.
    bool cullingDisabled = false;
};

// ---- lights ------------------------------------------------------------------------------

// The script-side light table (Function_Light): what scripts read back and what
// a user shader's built-in light uniforms receive. The ambient colour reads back
// as opaque white while the built-in shaders use black until it is defined.
struct LightTable {
    float enabled[8];        // 0 or 1; multiplies the colour handed to user shaders
    int32_t type[8];         // 0 directional, 1 point
    float direction[8][4];   // x, y, z, w (the negated unit direction, w 1)
    float posRange[8][4];    // x, y, z, range
    float colour[8][4];      // red, green, blue, alpha in 0..1
    uint32_t ambient;        // packed colour, alpha in bits 24-31
    // The lighting switch is render state 21 (GR_GetLighting).
};

// The device light table (Graphics_Lights): what the built-in lit shaders' light
// constants are packed from (Graphics_States).
struct GR_DeviceLight {
    bool enabled;
    int32_t type;          // 0 directional, 1 point
    float posRange[4];     // direction or position x, y, z, and the range
    float colour[4];
};
struct GR_DeviceLightTable {
    float ambient[4];
    GR_DeviceLight lights[8];
};

// The two light tables, which the light built-ins both write.
struct RenderLights {
    LightTable script = {{}, {}, {}, {}, {}, 0xFFFFFFFFu};  // ambient opaque white
    GR_DeviceLightTable device = {{0.0f, 0.0f, 0.0f, 1.0f}, {}};  // ambient black
};

// ---- shaders -------------------------------------------------------------------------------

// The four built-in shader pairs (Graphics_Shaders) that draw when no user shader is current.
enum GR_BuiltinPair {
    GR_PAIR_COLOUR = 0, GR_PAIR_TEXTURED = 1, GR_PAIR_UNLIT3D = 2, GR_PAIR_LIT3D = 3, GR_PAIR_COUNT = 4
};

struct RenderShaders {
    const GR_UserShader* current = nullptr;  // the user shader the batch draws with; null: the built-in pairs
    GpuVertexShader* builtinVS[GR_PAIR_COUNT] = {};  // by GR_BuiltinPair, made when a device is attached
    GpuPixelShader* builtinPS[GR_PAIR_COUNT] = {};
    GpuPixelShader* plainPS[GR_PAIR_COUNT] = {};  // the same without fog and alpha test
};

// ---- the state block -----------------------------------------------------------------------

// The GPU side of render state (Graphics_States): one plain block fed by the
// render-state manager, turned into state objects and constant buffers before
// each draw.
struct StateBlock {
    int32_t srcBlend, destBlend, srcBlendAlpha, destBlendAlpha;
    int32_t colourWriteMask;
    bool blendEnable;
    bool depthTestEnable;
    int32_t depthFunc;
    bool depthWriteEnable;
    bool lightingEnable;
    int32_t cullMode;
    int32_t fillMode;
    int32_t magFilter[8], minFilter[8], mipFilter[8], addressU[8], addressV[8];
    float minLOD[8], maxLOD[8], mipBias[8];
    int32_t maxAnisotropy[8];
    bool alphaTestEnable;
    int32_t alphaRef;
    bool fogEnable;
    uint32_t fogColour;
    float fogStart, fogEnd;
    bool stencilEnable;
    int32_t stencilRef;
    int32_t stencilReadMask, stencilWriteMask;
    int32_t stencilFunc;
    int32_t stencilFail, stencilDepthFail, stencilPass;
};

// ---- counters ------------------------------------------------------------------------------

// What the debug overlay's frame line shows.
struct RenderStats {
    int32_t batches = 0;       // draws submitted; the overlay clears both each frame
    int32_t textureSwaps = 0;  // textures bound to sampler stages
};

// ---- the record ------------------------------------------------------------------------------

struct RenderState {
    RenderDevice device;            // the GPU device and context, what the back-end was attached with
    GR_DisplayState display;        // the window's swap chain, sizes, display settings, frame texture
    GR_ViewState view;              // the area drawn into, viewport, view rectangle, depth of 2D drawing
    GR_ProjectionState projection;  // the view's projection and its frustum planes
    RenderMatrices matrices;        // view, projection, world and their products
    RenderRoomViews roomViews;      // the view being drawn, the views-changed mark
    RenderTextures textures;        // the texture table, page map, groups, sizes, sampler stages
    RenderSurfaces surfaces;        // the application surface
    RenderTargets targets;          // the render-target stack
    RenderDraw draw;                // corner ids, sprite culling
    RenderLights lights;            // the script-side and the device light tables
    RenderShaders shaders;          // the current user shader, the built-in pairs
    StateBlock stateBlock{};        // the render and sampler states as the GPU side keeps them
    RenderStats stats;              // draws and texture bindings
};

extern RenderState g_Render;

// Every member back to its value at start-up, except the device generation,
// which only counts on. The render module's reset, at each pass's
// pre-initialisation: the previous pass's shut-down has released what the
// members point at.
void Render_ResetState();
