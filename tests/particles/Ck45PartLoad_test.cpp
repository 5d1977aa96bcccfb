// Particle systems through a game load of the running room, played by the
// runner in an off-screen window and read back through the built-ins and the
// drawn pixels: a system made after the save lives on a layer the load does
// not bring back, and systems a script took off their layers stay off.
#include <string>
#include <vector>

#include "ParticleRoomsGame.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "core/Array.h"
#include "runner/Run_State.h"

namespace Ck45PartLoad {

using testval::Bool;
using testval::Num;
using testval::Str;

constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kRoom = 0xFF000000u | runnerroom::kRoomColour;
constexpr int32_t kX = 60, kY = 30;

// Room 0 has the assets layer "Sky" (id 2, depth 100); room 1 has none.
struct Ck45PartLoad : particlerooms::ParticleRoomsTest {
    Ck45PartLoad() { projectName = "ParticleLoadNewLayer"; }
    void AdjustGame(PackGame& g) override
    {
        particlerooms::SkyAndPlainRooms(g, particlerooms::AssetsLayer("Sky", 2, 100));
    }
    static std::vector<double> Elements(double layer)
    {
        RValue r = CallBuiltin("layer_get_all_elements", {Num(layer)});
        std::vector<double> out;
        if ((r.kind & KIND_MASK) == VALUE_ARRAY && r.pRefArray)
            for (int32_t k = 0; k < r.pRefArray->length; ++k) out.push_back(r.pRefArray->items[k].val);
        RValue_Release(&r);
        return out;
    }
};

// Saved before the system and its layer were made: the load builds the
// room's layers as they were then, without the system's. The system, still
// alive with its particle, is drawn at its depth again, as it was before the
// load, not kept on no layer until the room ends.
TEST_F(Ck45PartLoad, ASystemWhoseLayerTheLoadDoesNotBringBackIsDrawnAtItsDepth)
{
    struct Case {
        const char* name;
        const char* file;
        double depth;  // -1: none asked for (the depth-0 layer of a new system)
    };
    const Case cases[] = {{"a new system's own layer", "own.sav", -1}, {"a layer made for its depth", "depth.sav", 40}};
    const double green = GreenSquare();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Call("game_save", {Str(c.file)});
        Step(1);
        const double ps = Call("part_system_create", {});
        if (c.depth >= 0) Call("part_system_depth", {Num(ps), Num(c.depth)});
        Call("part_particles_create", {Num(ps), Num(kX), Num(kY), Num(green), Num(1)});
        Step(1);
        const double layer = Call("part_system_get_layer", {Num(ps)});
        ASSERT_GE(layer, 0);
        ASSERT_EQ(Call("layer_get_depth", {Num(layer)}), c.depth >= 0 ? c.depth : 0);
        ASSERT_EQ(Pixel(kX, kY), kGreen);
        Call("game_load", {Str(c.file)});
        Step(2);
        ASSERT_EQ(g_RunState.roomIndex, 0);
        ASSERT_EQ(Call("part_system_exists", {Num(ps)}), 1);
        const double after = Call("part_system_get_layer", {Num(ps)});
        EXPECT_GE(after, 0) << "the system is on no layer";
        if (after >= 0) {
            EXPECT_EQ(Call("layer_get_depth", {Num(after)}), c.depth >= 0 ? c.depth : 0);
        }
        EXPECT_EQ(Pixel(kX, kY), kGreen) << "the system is drawn nowhere";
        Call("part_system_destroy", {Num(ps)});
        Step(1);
        EXPECT_EQ(Pixel(kX, kY), kRoom);
    }
    EXPECT_EQ(std::string(consoles.error.Text()).find("part_"), std::string::npos) << consoles.error.Text();
}

// A system whose element a script removed, or whose layer a script
// destroyed, is drawn nowhere; a load of the room after that leaves it so
// (only a system the load took off its layer goes back), saved before or
// after the removal.
TEST_F(Ck45PartLoad, ASystemAScriptTookOffItsLayerStaysOffThroughALoad)
{
    struct Case {
        const char* name;
        const char* file;
        bool destroyLayer;  // else only the element goes
        bool saveAfter;
    };
    const Case cases[] = {{"element removed, saved before", "e1.sav", false, false},
                          {"element removed, saved after", "e2.sav", false, true},
                          {"layer destroyed, saved before", "l1.sav", true, false}};
    const double green = GreenSquare();
    const double sky = Call("layer_get_id", {Str("Sky")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double layer = c.destroyLayer ? Call("layer_create", {Num(20), Str("Temp")}) : sky;
        const double ps = Call("part_system_create_layer", {Num(layer), Bool(true)});
        Call("part_particles_create", {Num(ps), Num(kX), Num(kY), Num(green), Num(1)});
        Step(1);
        ASSERT_EQ(Pixel(kX, kY), kGreen);
        if (!c.saveAfter) Call("game_save", {Str(c.file)});
        if (c.destroyLayer) {
            Call("layer_destroy", {Num(layer)});
        } else {
            const std::vector<double> elements = Elements(sky);
            ASSERT_EQ(elements.size(), 1u);
            Call("layer_sprite_destroy", {Num(elements[0])});
        }
        Step(1);
        ASSERT_EQ(Pixel(kX, kY), kRoom);
        if (c.saveAfter) Call("game_save", {Str(c.file)});
        Call("game_load", {Str(c.file)});
        Step(2);
        ASSERT_EQ(g_RunState.roomIndex, 0);
        EXPECT_EQ(Call("part_system_get_layer", {Num(ps)}), -1);
        EXPECT_EQ(Pixel(kX, kY), kRoom) << "the system came back";
        Call("part_system_destroy", {Num(ps)});
    }
}

}  // namespace Ck45PartLoad
