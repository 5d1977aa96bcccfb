// The room draw of a stage-sized room: a 640x4880 room written with the
// packer's writers, seen through a 640x360 view at its bottom, with three
// tiled background layers, a tilemap layer (mirrored, flipped and rotated
// tiles among them) and four instance layers holding 6,000 instances of 12
// sprites whose frames lie on two texture pages. The runner runs each frame
// (step, room draw, present) and a pixel is read back, so the GPU's work is
// inside the time. Reported per frame: draw calls and the instances in view.
// The comparison row draws the same room with the batch flushed after every
// sprite. The LÖVE rows need the `love` program; without it they are skipped
// with a note. Runs on SDL's off-screen video (llvmpipe) and dummy audio.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Pack_Game.h"
#include "core/Code_Link.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Graphics_RenderState.h"
#include "render/PNG_Write.h"
#include "render/Render_State.h"
#include "runner/Run_Frame.h"
#include "runner/Run_Main.h"
#include "runner/Run_Startup.h"
#include "sys/gpu/GpuObjects.h"

namespace {

// The view has the room's full width, so only y decides whether something is seen. The room is
// 152.5 tiles high: the map gets 152 rows and the last 16 pixels of the room stay without tiles.
constexpr int32_t kRoomW = 640, kRoomH = 4880, kViewH = 360;
constexpr int32_t kInstances = 6000;
constexpr int32_t kSprites = 12;
constexpr int32_t kSpriteSize = 32;
constexpr int32_t kPageSize = 1024;
constexpr int32_t kTile = 32;
constexpr int32_t kInstanceLayers = 4;
// Set while the scene is built, which happens once per process at the first request for it; the
// runner's rows read it only after Start has asked for the scene.
int32_t s_roomBenchInView = 0;  // instances whose sprite reaches into the view

// A texture page of RGBA pixels the writers turn into a "RAW " image.
struct RoomBenchPage {
    std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t(kPageSize) * kPageSize * 4, 0);
    // Paints one rectangle with a pattern that depends on seed, so that neighbouring images
    // differ. Nothing is clipped: the rectangle must lie inside the 1024x1024 page, or the index
    // runs past the vector. The pattern is counted from the rectangle's own corner, not the
    // page's.
    void Fill(int32_t x0, int32_t y0, int32_t w, int32_t h, uint32_t seed, bool holes)
    {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint8_t* p = &rgba[(size_t(y0 + y) * kPageSize + size_t(x0 + x)) * 4];
                // Kept to 0-255 by the mask: x = 1, y = 2, seed = 3 gives 7 + 26 + 153 = 186 for
                // red, and 255 - 186 = 69 for blue two lines below.
                const uint32_t v = (uint32_t(x) * 7u + uint32_t(y) * 13u + seed * 51u) & 0xFFu;
                p[0] = uint8_t(v);
                p[1] = uint8_t(seed * 40u + uint32_t(y));
                p[2] = uint8_t(255u - v);
                // The condition groups as (holes and odd block) ? 0 : 255. With holes, 8x8 blocks
                // alternate like a chessboard: pixel (8, 0) is in block 1 + 0, odd, so
                // transparent; pixel (8, 8) is in block 1 + 1, even, so opaque.
                p[3] = holes && ((x / 8 + y / 8) & 1) ? 0 : 255;
            }
    }
};

// Adds a rectangle of a page and returns its index, which is what sprite frames and the tile set
// store. Source, target and bounding sizes are equal, so the image is neither trimmed nor scaled.
// Indices stay valid because entries are only ever appended.
uint32_t RoomBench_Entry(PackGame& g, int16_t page, int32_t x, int32_t y, int32_t w, int32_t h)
{
    PackTPageEntry e;
    e.sourceX = int16_t(x);
    e.sourceY = int16_t(y);
    e.sourceWidth = e.targetWidth = e.boundingWidth = int16_t(w);
    e.sourceHeight = e.targetHeight = e.boundingHeight = int16_t(h);
    e.page = page;
    g.texturePageEntries.push_back(e);
    return uint32_t(g.texturePageEntries.size() - 1);
}

PackSprite RoomBench_Sprite(const std::string& name, int32_t w, int32_t h, std::vector<std::optional<uint32_t>> frames)
{
    PackSprite s;
    s.name = name;
    s.width = w;
    s.height = h;
    // The box edges are inclusive: a sprite 32 wide has its right edge at 31.
    s.bboxRight = w - 1;
    s.bboxBottom = h - 1;
    s.bboxMode = 1;
    s.collisionKind = 0;
    s.playbackSpeed = 15;
    s.frames = std::move(frames);
    return s;
}

// What both renderers draw: the game as the writers take it and the pages' pixels.
struct RoomBenchScene {
    PackGame game;
    RoomBenchPage pages[2];
};

// Sprites 0-11 (two frames each, 0-5 on page 0 and 6-11 on page 1), the three
// background images (sprites 12-14) and the tile set's image on page 0.
void RoomBench_BuildScene(RoomBenchScene& scene)
{
    PackGame& g = scene.game;
    RoomBenchPage* pages = scene.pages;
    g.header.projectName = "RoomDrawBench";
    g.header.windowWidth = 640;
    g.header.windowHeight = 360;
    g.header.roomOrder = {0};
    // The loop keeps sprite, object type and index equal, which the instances and the Lua scene
    // both build on. Sprite 8, for example, goes to page 8 / 6 = 1 at x = (8 % 6) * 64 = 128, with
    // its frames at 128 and 160 and seeds 16 and 17. On page 0 the sprites start at y = 512, below
    // the 256-pixel-high backgrounds and tile set.
    for (int32_t s = 0; s < kSprites; ++s) {
        const int16_t page = int16_t(s / 6);
        const int32_t x = (s % 6) * 2 * kSpriteSize, y = page == 0 ? 512 : 0;
        std::vector<std::optional<uint32_t>> frames;
        for (int32_t f = 0; f < 2; ++f) {
            pages[page].Fill(x + f * kSpriteSize, y, kSpriteSize, kSpriteSize, uint32_t(s * 2 + f), true);
            frames.push_back(RoomBench_Entry(g, page, x + f * kSpriteSize, y, kSpriteSize, kSpriteSize));
        }
        g.sprites.push_back(RoomBench_Sprite("spr_" + std::to_string(s), kSpriteSize, kSpriteSize, frames));
        PackObjectType o;
        o.name = "obj_" + std::to_string(s);
        o.sprite = s;
        g.objects.push_back(o);
    }
    // These must follow the twelve sprites, since the background layers find them as kSprites + b.
    // Only the third has holes; its layer has the lowest depth of the three and the Lua driver
    // draws it last of them, so the other two show through.
    for (int32_t b = 0; b < 3; ++b) {
        pages[0].Fill(b * 256, 0, 256, 256, uint32_t(40 + b), b == 2);
        g.sprites.push_back(RoomBench_Sprite("spr_bg_" + std::to_string(b), 256, 256, {RoomBench_Entry(g, 0, b * 256, 0, 256, 256)}));
    }
    // A tile set of 8 x 8 tiles of 32 pixels; tile 0 is the empty tile.
    pages[0].Fill(768, 0, 256, 256, 60, false);
    PackBackground tiles;
    tiles.name = "ts_ground";
    tiles.pageEntry = RoomBench_Entry(g, 0, 768, 0, 256, 256);
    PackTileSet set;
    set.tileWidth = set.tileHeight = kTile;
    set.columns = 8;
    set.tileCount = 64;
    // An identity table: tile t shows image t, one frame for each of the 64 tiles that fit in
    // 256x256 pixels.
    for (uint32_t t = 0; t < 64; ++t) set.frameTable.push_back(t);
    tiles.tileSet = set;
    g.backgrounds.push_back(tiles);
    for (const RoomBenchPage& p : scene.pages) {
        PackTexturePage page;
        page.kind = PackImageKind::Raw;
        // Both renderers get the same pixels: these bytes go into the data file here, and the LÖVE
        // side writes the same arrays out as PNG files.
        page.image = Pack_RawImage(kPageSize, kPageSize, 0, p.rgba);
        g.texturePages.push_back(page);
    }

    PackRoom room;
    room.name = "room_stage";
    room.width = kRoomW;
    room.height = kRoomH;
    room.version = 2;
    room.flags = 1;  // views on
    PackRoomView view;
    // 4880 - 360 = 4520, so the view ends exactly at the room's bottom edge.
    view.y = kRoomH - kViewH;
    view.width = view.portWidth = 640;
    view.height = view.portHeight = kViewH;
    room.views = {view};
    for (int32_t b = 0; b < 3; ++b) {
        PackLayer l;
        l.name = "background_" + std::to_string(b);
        l.id = b;
        l.type = 1;
        l.depth = 1000 - b * 10;
        l.bgSprite = kSprites + b;
        l.bgHtiled = l.bgVtiled = true;
        // The layers move at 0.4, 0.8 and 1.2, so their tiling offsets differ from frame to frame.
        // The Lua scene takes the same value and multiplies it by the step number.
        l.vspeed = 0.4f * float(b + 1);
        room.layers.push_back(l);
    }
    PackLayer ground;
    ground.name = "ground";
    ground.id = 3;
    ground.type = 4;
    ground.depth = 900;
    ground.tileset = 0;
    ground.tilemapWidth = kRoomW / kTile;
    ground.tilemapHeight = kRoomH / kTile;
    for (int32_t i = 0; i < ground.tilemapWidth * ground.tilemapHeight; ++i) {
        // 7 and 64 share no factor, so any 64 cells in a row use each tile once, the empty tile 0
        // among them.
        const uint32_t word = uint32_t(i * 7 % 64);
        // i % 5 puts 0 to 4 into the bits from 28 up: 1 mirrors, 2 flips, 3 does both and 4
        // rotates, so rotation is not combined with the others here. Cell 11 gets tile 77 % 64 =
        // 13 with value 1, mirrored; cell 14 gets tile 98 % 64 = 34 with value 4, rotated.
        ground.cells.push_back(word | (uint32_t(i % 5) << 28));  // mirror, flip, rotate bits among them
    }
    room.layers.push_back(ground);
    for (int32_t k = 0; k < kInstanceLayers; ++k) {
        PackLayer l;
        l.name = "instances_" + std::to_string(k);
        // Ids follow on from the backgrounds (0-2) and the ground (3), so a layer's id is also its
        // place in room.layers. The instance loop below indexes the layers as 4 + k and relies on
        // this order of pushes.
        l.id = 4 + k;
        l.type = 2;
        l.depth = 400 - k * 100;
        room.layers.push_back(l);
    }
    // A fixed seed gives the same 6,000 places in each run, so figures can be compared between
    // runs and between the two renderers.
    uint32_t seed = 12345;
    s_roomBenchInView = 0;
    for (int32_t i = 0; i < kInstances; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The unsigned product wraps at 32 bits, as this kind of generator needs. The low eight
        // bits are dropped because they repeat after short periods.
        const int32_t x = int32_t((seed >> 8) % uint32_t(kRoomW));
        seed = seed * 1103515245u + 12345u;
        const int32_t y = int32_t((seed >> 8) % uint32_t(kRoomH));
        // Ids count up from 100001 in the order of room.instances; the Lua writer takes 100000 off
        // to get an index that starts at 1, so the two numbers must change together.
        const int32_t id = 100001 + i;
        // With y as the sprite's top, one at 4488 ends just above the view's first row, 4520, and
        // is not counted; one at 4489 shows a single row and is. No test for the lower edge is
        // needed, since y stays below the room's height. The Lua driver culls by the same bounds.
        if (y > kRoomH - kViewH - kSpriteSize) ++s_roomBenchInView;
        room.instances.push_back({x, y, i % kSprites, id});
        // As 4 divides 12, a layer holds three object types only: layer 0 gets 0, 4, 8 in turn,
        // whose sprites lie on pages 0, 0, 1. Within each layer the texture page thus keeps
        // changing, which is what makes batching work for its result.
        room.layers[size_t(4 + i % kInstanceLayers)].instanceIds.push_back(id);
    }
    g.rooms.push_back(room);
}

// Built on the first call and shared from then on, so the data file and the LÖVE files describe
// one scene. The second static exists only to run the builder once.
const RoomBenchScene& RoomBench_Scene()
{
    static RoomBenchScene scene;
    static bool built = (RoomBench_BuildScene(scene), true);
    (void)built;
    return scene;
}

// A writer's error goes to stderr; Start treats an empty result as a failure to start.
std::vector<uint8_t> RoomBench_File()
{
    std::vector<uint8_t> file;
    std::string error;
    if (!Pack_WriteDataFile(RoomBench_Scene().game, file, &error)) fprintf(stderr, "bench_room_draw: %s\n", error.c_str());
    return file;
}

// A temporary folder, removed with what was written into it.
struct RoomBenchFolder {
    std::string path;
    std::vector<std::string> files;
    RoomBenchFolder()
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a string literal. When it fails, path stays empty, which callers test before writing.
        char name[] = "/tmp/ostrel_bench_room_XXXXXX";
        if (mkdtemp(name)) path = name;
    }
    ~RoomBenchFolder()
    {
        // The files go first because rmdir removes only an empty folder.
        for (const std::string& f : files) unlink(f.c_str());
        if (!path.empty()) rmdir(path.c_str());
    }
    // Records the path before anything is written, so a file left half written is removed too. The
    // PNG writer is given its path from here for the same reason.
    std::string Add(const char* name)
    {
        files.push_back(path + "/" + name);
        return files.back();
    }
    bool Write(const char* name, const void* bytes, size_t size)
    {
        FILE* f = fopen(Add(name).c_str(), "wb");
        const bool ok = f && fwrite(bytes, 1, size, f) == size;
        // The file is closed even after a short write, and a failing fclose counts as a failure,
        // since buffered bytes may reach the disk only then.
        return (f ? fclose(f) == 0 : false) && ok;
    }
};

// The game's object types have no events, so the link source leaves the link as it is.
void RoomBench_NoCode(CompiledCodeLink*) {}

// Every draw its own batch: render states always pending, applied at each flush.
bool RoomBench_AlwaysPending() { return true; }
void RoomBench_ApplyStates() { g_RenderStateManager.FlushDirty(); }

// Owns one run of the runner from the data file to shutdown. The members are destroyed after the
// destructor's body, so the folder and clock outlive Run_End.
struct RoomBenchRun {
    RoomBenchFolder folder;
    VirtualFrameClock clock;
    bool started = false;

    bool Start()
    {
        // The last argument 0 keeps a driver already set in the environment, so a caller can
        // choose another one.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        const std::vector<uint8_t> bytes = RoomBench_File();
        if (bytes.empty() || folder.path.empty() || !folder.Write("data.win", bytes.data(), bytes.size())) return false;
        Run_SetCompiledLinkSource(RoomBench_NoCode);
        Run_SetFrameClock(&clock);
        // The link source and clock are given before the runner begins. The file's path is in
        // quotes because all arguments travel in one string.
        started = Run_Begin((folder.path + "/ostrel").c_str(), "-game \"" + folder.path + "/data.win\" -noaudio");
        return started;
    }
    ~RoomBenchRun()
    {
        // Run_End is called only if Run_Begin succeeded, and before the clock is detached, so that
        // the runner has its clock throughout shutdown.
        if (started) Run_End();
        Run_SetFrameClock(nullptr);
    }
    // One frame, until its first pixel is read back.
    static void Frame()
    {
        Run_Step();
        int32_t format = 0;
        // Reading a pixel back makes the CPU wait for the frame's drawing; without it the loop
        // could time little more than the queuing of commands. The result can be null and is
        // otherwise freed here.
        uint8_t* pixel = GR_Screen_ReadPixels(0, 0, 1, 1, &format);
        if (pixel) MEM_FREE(pixel);
    }
};

void RoomBench_Draw(benchmark::State& state, bool flushEachSprite)
{
    RoomBenchRun run;
    if (!run.Start()) {
        state.SkipWithError("the room does not start");
        return;
    }
    if (flushEachSprite) {
        // Installed after Start and held in a static, as the batch gets a pointer to the table.
        // With states reported as always pending, sprites that would share a batch no longer do,
        // which gives the row to compare against.
        static const GR_RenderStateHooks hooks = {RoomBench_AlwaysPending, RoomBench_ApplyStates};
        GR_Batch_SetRenderStateHooks(&hooks);
    }
    for (int32_t i = 0; i < 3; ++i) RoomBenchRun::Frame();  // textures made, buffers grown
    // The device's count runs on, so the figure is the difference across the timed loop. The three
    // frames before it are left out of both the time and the count.
    const uint64_t drawsBefore = g_Render.device.context ? g_Render.device.context->DrawCount() : 0;
    for (auto _ : state) RoomBenchRun::Frame();
    const uint64_t draws = g_Render.device.context ? g_Render.device.context->DrawCount() - drawsBefore : 0;
    state.counters["draw_calls"] = double(draws) / double(state.iterations());
    state.counters["in_view"] = s_roomBenchInView;
    // Puts the usual hooks back before run is destroyed and before another row starts, since the
    // batch is shared by the whole process.
    if (flushEachSprite) GR_RenderState_InstallHooks();
}

void BM_RoomDraw(benchmark::State& state) { RoomBench_Draw(state, false); }
void BM_RoomDrawFlushEverySprite(benchmark::State& state) { RoomBench_Draw(state, true); }

// The LÖVE side: the same pages as PNG atlases, the scene as a Lua table and a
// driver that draws it each frame into a 640x360 canvas shown in the window,
// culling as the room draw does, then reads a pixel back. "batch": one
// SpriteBatch per layer and page, refilled every frame; "auto": plain draws,
// which LÖVE batches while the texture stays the same.
const char* const kRoomBenchLoveConf = R"(function love.conf(t)
  t.window.width = 640
  t.window.height = 360
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
end
)";

// Runs 5 untimed and 120 timed frames, then prints one "ms=... drawcalls=..." line that
// RoomBench_RunLove parses. A cell's low 19 bits are the tile and the bits from 28 its turns. At
// step 10 the first background is offset by 4, so its rows start at 4356, 4612 and 4868, the first
// above the view's top at 4520. Tile rows run from 141 to 151, the map's last. In batch mode a
// layer's page 0 sprites are all drawn before those of page 1.
const char* const kRoomBenchLoveMain = R"(local scene = require("scene")
local mode, pages, canvas, quads, bgQuads, tileQuads, batches = "batch", {}, nil, {}, {}, {}, {}
local V = scene.view

local function spriteQuad(s, f) return quads[s][f] end

function love.load(args)
  mode = args[#args] or "batch"
  love.graphics.setDefaultFilter("nearest", "nearest")
  for p = 1, 2 do pages[p] = love.graphics.newImage("page" .. (p - 1) .. ".png") end
  local pw, ph = pages[1]:getDimensions()
  for s, sp in ipairs(scene.sprites) do
    quads[s] = {}
    for f, fr in ipairs(sp.frames) do quads[s][f] = love.graphics.newQuad(fr[1], fr[2], sp.w, sp.h, pw, ph) end
  end
  for b, bg in ipairs(scene.backgrounds) do bgQuads[b] = love.graphics.newQuad(bg.x, bg.y, bg.w, bg.h, pw, ph) end
  local T = scene.tileset
  for t = 0, T.count - 1 do
    tileQuads[t] = love.graphics.newQuad(T.x + (t % T.columns) * T.size, T.y + math.floor(t / T.columns) * T.size,
                                         T.size, T.size, pw, ph)
  end
  canvas = love.graphics.newCanvas(V.w, V.h)
  if mode == "batch" then
    for b = 1, #scene.backgrounds do batches["bg" .. b] = love.graphics.newSpriteBatch(pages[1], 64, "stream") end
    batches.tiles = love.graphics.newSpriteBatch(pages[1], 1024, "stream")
    for l = 1, #scene.layers do
      for p = 1, 2 do batches["l" .. l .. "p" .. p] = love.graphics.newSpriteBatch(pages[p], 2048, "stream") end
    end
  end
end

-- put(page, quad, x, y, r, sx, sy, ox, oy, key): into the layer's batch, or drawn at once.
local function put(key, page, quad, x, y, r, sx, sy, ox, oy)
  if mode == "batch" then batches[key]:add(quad, x, y, r, sx, sy, ox, oy)
  else love.graphics.draw(pages[page], quad, x, y, r, sx, sy, ox, oy) end
end

local function flush(key)
  if mode == "batch" then love.graphics.draw(batches[key]); batches[key]:clear() end
end

local function drawFrame(step)
  love.graphics.setCanvas(canvas)
  love.graphics.clear(0, 0, 0, 1)
  love.graphics.push()
  love.graphics.translate(-V.x, -V.y)
  for b, bg in ipairs(scene.backgrounds) do
    local oy = (bg.vspeed * step) % bg.h
    local top = math.floor((V.y - oy) / bg.h) * bg.h + oy
    for y = top, V.y + V.h, bg.h do
      for x = 0, V.w - 1, bg.w do put("bg" .. b, 1, bgQuads[b], x, y) end
    end
    flush("bg" .. b)
  end
  local M, T = scene.map, scene.tileset
  local r0, r1 = math.max(0, math.floor(V.y / T.size)), math.min(M.h - 1, math.floor((V.y + V.h) / T.size))
  for row = r0, r1 do
    for col = 0, M.w - 1 do
      local word = M.cells[row * M.w + col + 1]
      local t = word % 524288
      if t ~= 0 then
        local bits = math.floor(word / 268435456) % 8
        local sx = (bits % 2 == 1) and -1 or 1
        local sy = (math.floor(bits / 2) % 2 == 1) and -1 or 1
        local r = (bits >= 4) and math.pi / 2 or 0
        local h = T.size / 2
        put("tiles", 1, tileQuads[t], col * T.size + h, row * T.size + h, r, sx, sy, h, h)
      end
    end
  end
  flush("tiles")
  local frame = math.floor(step * 0.25) % 2 + 1
  for l, layer in ipairs(scene.layers) do
    for _, i in ipairs(layer) do
      local y = scene.y[i]
      if y > V.y - 32 and y < V.y + V.h then
        local s = scene.obj[i]
        put("l" .. l .. "p" .. scene.sprites[s].page, scene.sprites[s].page, spriteQuad(s, frame), scene.x[i], y)
      end
    end
    flush("l" .. l .. "p1")
    flush("l" .. l .. "p2")
  end
  love.graphics.pop()
  love.graphics.setCanvas()
  love.graphics.draw(canvas, 0, 0)
end

function love.run()
  love.load(love.arg.parseGameArguments(arg))
  local warm, frames, calls, t0 = 5, 120, 0, 0
  for step = 1, warm + frames do
    if step == warm + 1 then t0 = love.timer.getTime() end
    love.event.pump()
    drawFrame(step)
    if step > warm then calls = calls + love.graphics.getStats().drawcalls end
    love.graphics.present()
    canvas:newImageData(1, 1, 0, 0, 1, 1)
  end
  print(string.format("ms=%.4f drawcalls=%.2f", (love.timer.getTime() - t0) * 1000 / frames, calls / frames))
  return function() return 0 end
end
)";

// printf into the end of a string.
void RoomBench_Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void RoomBench_Append(std::string& out, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the length the text would have had, so it is capped at the 255 characters
    // that fit. Longer text is cut, which is why the scene is written in small pieces, one cell or
    // number at a time. An error or empty text adds nothing.
    if (n > 0) out.append(text, std::min(size_t(n), sizeof text - 1));
}

// The scene as Lua: sprites (page, frames), background images, the tile set,
// the map, the instance layers (indices into x, y, obj) and the view.
std::string RoomBench_LuaScene(const RoomBenchScene& scene)
{
    const PackGame& g = scene.game;
    const PackRoom& room = *g.rooms[0];
    auto entry = [&](uint32_t e) { return g.texturePageEntries[e]; };
    std::string out = "return {\n  sprites = {\n";
    for (int32_t s = 0; s < kSprites; ++s) {
        const PackSprite& sp = *g.sprites[size_t(s)];
        // Lua counts from 1, so page 0 becomes 1. The first frame's page stands for the whole
        // sprite, which holds because both frames are placed on the same page.
        RoomBench_Append(out, "    {page = %d, w = %d, h = %d, frames = {", entry(*sp.frames[0]).page + 1, sp.width, sp.height);
        for (const std::optional<uint32_t>& f : sp.frames) RoomBench_Append(out, "{%d, %d}, ", entry(*f).sourceX, entry(*f).sourceY);
        out += "}},\n";
    }
    out += "  },\n  backgrounds = {\n";
    // Backgrounds are written in layer order, which is the order the driver draws them in; each
    // image is found through its layer's sprite.
    for (const PackLayer& l : room.layers) {
        if (l.type != 1) continue;
        const PackTPageEntry e = entry(*g.sprites[size_t(l.bgSprite)]->frames[0]);
        RoomBench_Append(out, "    {x = %d, y = %d, w = %d, h = %d, vspeed = %.3f},\n", e.sourceX, e.sourceY, e.sourceWidth,
                         e.sourceHeight, double(l.vspeed));
    }
    const PackBackground& ts = *g.backgrounds[0];
    const PackTPageEntry te = entry(*ts.pageEntry);
    RoomBench_Append(out, "  },\n  tileset = {x = %d, y = %d, size = %d, columns = %d, count = %d},\n", te.sourceX, te.sourceY,
                     ts.tileSet->tileWidth, ts.tileSet->columns, ts.tileSet->tileCount);
    out += "  layers = {\n";
    for (const PackLayer& l : room.layers) {
        if (l.type != 2) continue;
        out += "    {";
        // Id 100001 becomes 1, the first place in the x, y and obj lists written below from
        // room.instances in the same order.
        for (int32_t id : l.instanceIds) RoomBench_Append(out, "%d,", id - 100000);
        out += "},\n";
    }
    out += "  },\n";
    for (const PackLayer& l : room.layers) {
        if (l.type != 4) continue;
        RoomBench_Append(out, "  map = {w = %d, h = %d, cells = {", l.tilemapWidth, l.tilemapHeight);
        for (uint32_t c : l.cells) RoomBench_Append(out, "%u,", c);
        out += "}},\n";
    }
    const char* fields[] = {"x", "y", "obj"};
    for (int32_t k = 0; k < 3; ++k) {
        RoomBench_Append(out, "  %s = {", fields[k]);
        // Positions are written as they are; the object index is raised by one and then picks a
        // row of sprites, which works because object type and sprite share their index.
        for (const PackRoomInstance& i : room.instances) RoomBench_Append(out, "%d,", k == 0 ? i.x : k == 1 ? i.y : i.objectIndex + 1);
        out += "},\n";
    }
    const PackRoomView& v = room.views[0];
    RoomBench_Append(out, "  view = {x = %d, y = %d, w = %d, h = %d},\n}\n", v.x, v.y, v.width, v.height);
    return out;
}

// The shell's exit status is 0 only when it finds the command, so a failed lookup and a shell that
// cannot run both count as absent.
bool RoomBench_HaveLove() { return system("command -v love >/dev/null 2>&1") == 0; }

// Runs the LÖVE driver in a child process; false with a note when it gave no figures.
bool RoomBench_RunLove(const char* mode, double* ms, double* calls, std::string* note)
{
    // Lives until the function returns, by which time pclose has waited for the child, so the
    // files are there for as long as LÖVE may read them.
    RoomBenchFolder folder;
    const RoomBenchScene& scene = RoomBench_Scene();
    const std::string lua = RoomBench_LuaScene(scene);
    // Each step runs only if those before it succeeded, and the loop over the pages stops at the
    // first failure as well.
    bool ok = !folder.path.empty() && folder.Write("conf.lua", kRoomBenchLoveConf, strlen(kRoomBenchLoveConf)) &&
              folder.Write("main.lua", kRoomBenchLoveMain, strlen(kRoomBenchLoveMain)) &&
              folder.Write("scene.lua", lua.data(), lua.size());
    for (int32_t p = 0; ok && p < 2; ++p) {
        const std::string name = "page" + std::to_string(p) + ".png";
        ok = PNG_WriteFile(folder.Add(name.c_str()).c_str(), scene.pages[p].rgba.data(), kPageSize, kPageSize);
    }
    if (!ok) {
        *note = "the LÖVE scene could not be written";
        return false;
    }
    // The same off-screen driver and renderer as the runner's rows.
    const std::string command = "cd '" + folder.path + "' && SDL_VIDEODRIVER=offscreen love . " + mode + " 2>&1";
    FILE* child = popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    // Reads until the child closes its output, before waiting for it, so a full pipe cannot block
    // the child. If popen failed, the loop ends at once and the empty output leads to the note
    // below.
    for (size_t n; child && (n = fread(buffer, 1, sizeof buffer, child)) > 0;) output.append(buffer, n);
    if (child) pclose(child);
    // Error output is mixed in by 2>&1, so the figures are searched for rather than expected at
    // the start. Both numbers must parse; otherwise the first 200 bytes of the output go into the
    // note.
    const size_t at = output.find("ms=");
    if (at == std::string::npos || sscanf(output.c_str() + at, "ms=%lf drawcalls=%lf", ms, calls) != 2) {
        *note = "LÖVE gave no figures: " + output.substr(0, 200);
        return false;
    }
    return true;
}

void RoomBench_Love(benchmark::State& state, const char* mode)
{
    if (!RoomBench_HaveLove()) {
        state.SkipWithError((std::string("LÖVE 11 (`love`) is not installed: the ") + mode + " row is skipped").c_str());
        return;
    }
    double ms = 0, calls = 0;
    std::string note;
    for (auto _ : state) {
        if (!RoomBench_RunLove(mode, &ms, &calls, &note)) {
            state.SkipWithError(note.c_str());
            return;
        }
        // The driver has already averaged over its 120 frames, so the row shows the time of one
        // frame and leaves out LÖVE's start-up: 2.5 ms is passed on as 0.0025 s.
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["draw_calls"] = calls;
}

void BM_LoveSpriteBatch(benchmark::State& state) { RoomBench_Love(state, "batch"); }
void BM_LoveAutoBatched(benchmark::State& state) { RoomBench_Love(state, "auto"); }

}  // namespace

// Wall time is used because the software renderer works in threads of its own, and the main
// thread's CPU time would miss what it spends waiting for them.
BENCHMARK(BM_RoomDraw)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RoomDrawFlushEverySprite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
// One iteration is a whole child process but counts as a single frame's time. Without the fixed
// number, the library would start LÖVE again and again until those small times added up to its
// minimum.
BENCHMARK(BM_LoveSpriteBatch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_LoveAutoBatched)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
