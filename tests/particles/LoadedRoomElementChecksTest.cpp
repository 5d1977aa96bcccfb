// A persistent room's own particle element through a game load made in that
// room: played by the runner in an off-screen window and read back.
#include <cstring>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "objects/Room.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_PixelCopy.h"
#include "runner/Run_State.h"

namespace {

using testval::Num;
using testval::Str;

constexpr uint32_t kAudit23PrtRed = 0xFF0000FFu;
constexpr uint32_t kAudit23PrtRoom = 0xFF000000u | runnerroom::kRoomColour;
constexpr int32_t kAudit23PrtElementX = 200, kAudit23PrtElementY = 100;

// Room 0 is persistent with an assets layer "Sky" holding a particle element
// of asset 0, a stream of red squares; room 1 has no layers of its own.
struct Audit23Prt_PersistentElement : runnerroom::RunnerRoomGameTest {
    Audit23Prt_PersistentElement()
    {
        projectName = "ParticleRoomElement";
        roomName = "room_sky";
    }
    void AdjustGame(PackGame& g) override
    {
        PackRoom plain = *g.rooms[0];
        plain.name = "room_plain";
        plain.version = 2;
        PackRoom& sky = *g.rooms[0];
        sky.version = 2;
        sky.persistent = true;
        PackLayer layer;
        layer.name = "Sky";
        layer.id = 2;
        layer.type = 3;
        layer.depth = 100;
        PackLayerAsset element;
        element.name = "stream";
        element.index = 0;
        element.x = kAudit23PrtElementX;
        element.y = kAudit23PrtElementY;
        layer.particles = {element};
        sky.layers = {layer};
        g.rooms.push_back(plain);
        g.header.roomOrder = {0, 1};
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
    static void Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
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
        Call("room_goto", {Num(room)});
        Step(2);
        ASSERT_EQ(g_RunState.roomIndex, room);
    }
};

// The element's system goes back onto the room's layer after a load made in
// the room; the element it gets there must still name the room's asset, or
// the persistent room comes back without its particles once left.
TEST_F(Audit23Prt_PersistentElement, TheRoomsOwnParticlesComeBackAfterALoadAndARoomChange)
{
    Step(2);
    EXPECT_EQ(Pixel(kAudit23PrtElementX, kAudit23PrtElementY), kAudit23PrtRed);
    Call("game_save", {Str("element.sav")});
    Step(1);
    Call("game_load", {Str("element.sav")});
    Step(2);
    EXPECT_EQ(Pixel(kAudit23PrtElementX, kAudit23PrtElementY), kAudit23PrtRed);
    GoTo(1);
    EXPECT_EQ(Pixel(kAudit23PrtElementX, kAudit23PrtElementY), kAudit23PrtRoom);
    GoTo(0);
    EXPECT_EQ(Pixel(kAudit23PrtElementX, kAudit23PrtElementY), kAudit23PrtRed) << "the persistent room's own particles";
    EXPECT_EQ(std::string(consoles.error.Text()).find("part_"), std::string::npos) << consoles.error.Text();
}

}  // namespace
