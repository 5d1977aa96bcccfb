// Particle systems played by the runner (RunnerRoomGame.h) in two rooms:
// room 0 "room_sky" with an assets layer "Sky" and its copy "room_plain",
// the red stream a room's particle element makes from asset 0, and the
// built-ins and pixels the checks read.
#pragma once

#include <cstring>
#include <utility>
#include <vector>

#include "Builtins.h"
#include "ParticleBuiltinCalls.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_PixelCopy.h"
#include "runner/Run_State.h"

namespace particlerooms {

// An assets layer of a room.
inline PackLayer AssetsLayer(const char* name, int32_t id, int32_t depth)
{
    PackLayer layer;
    layer.name = name;
    layer.id = id;
    layer.type = 3;
    layer.depth = depth;
    return layer;
}

// A particle element "stream" of asset 0 at (x, y) on the layer, and asset 0
// itself: a system of red squares that live long.
inline void AddRedStream(PackGame& g, PackLayer& layer, int32_t x, int32_t y)
{
    PackLayerAsset element;
    element.name = "stream";
    element.index = 0;
    element.x = x;
    element.y = y;
    layer.particles = {element};
    PackParticleEmitter e;
    e.name = "red";
    e.shape = 2;  // square
    e.sizeXMin = e.sizeXMax = e.sizeYMin = e.sizeYMax = 0.3f;
    e.lifeMin = e.lifeMax = 1000;
    e.colours[0] = e.colours[1] = e.colours[2] = 0xFF0000FFu;
    g.particleEmitters = {e};
    PackParticleSystem s;
    s.name = "ps_red";
    s.emitters = {0};
    g.particleSystems = {s};
}

// The game's one room, version 2, with the layer sky, and a copy of it made
// first, "room_plain" with plainLayers, as room 1. The first room back.
inline PackRoom& SkyAndPlainRooms(PackGame& g, const PackLayer& sky, std::vector<PackLayer> plainLayers = {})
{
    PackRoom plain = *g.rooms[0];
    plain.name = "room_plain";
    plain.version = 2;
    plain.layers = std::move(plainLayers);
    PackRoom& first = *g.rooms[0];
    first.version = 2;
    first.layers = {sky};
    g.rooms.push_back(plain);
    g.header.roomOrder = {0, 1};
    return *g.rooms[0];
}

struct ParticleRoomsTest : runnerroom::RunnerRoomGameTest, ParticleBuiltinCalls {
    ParticleRoomsTest() { roomName = "room_sky"; }

    static uint32_t Pixel(int32_t x, int32_t y)
    {
        int32_t format = 0;
        uint8_t* p = GR_Screen_ReadPixels(x, y, 1, 1, &format);
        if (p == nullptr) return 0;
        uint32_t v = 0;
        memcpy(&v, p, 4);
        MEM_FREE(p);
        return v;
    }
    static void GoTo(int32_t room)
    {
        Call("room_goto", {testval::Num(room)});
        Step(2);
        ASSERT_EQ(g_RunState.roomIndex, room);
    }
};

}  // namespace particlerooms
