// A particle system whose element a script moved to another layer, through a
// game load of the running room: played by the runner in an off-screen window
// and read back through the built-ins and the drawn pixels.
#include <string>
#include <vector>

#include "ParticleRoomsGame.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "core/Array.h"
#include "runner/Run_State.h"

namespace Ck41PartLoad {

using testval::Bool;
using testval::Num;
using testval::Str;

constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kRoom = 0xFF000000u | runnerroom::kRoomColour;
constexpr int32_t kX = 60, kY = 30;

// Room 0 has two assets layers, "Sky" (id 2, depth 100) and "Front" (id 3,
// depth -100); room 1 has none.
struct Ck41PartLoad_MovedElement : particlerooms::ParticleRoomsTest {
    Ck41PartLoad_MovedElement() { projectName = "ParticleMovedElement"; }
    void AdjustGame(PackGame& g) override
    {
        using particlerooms::AssetsLayer;
        PackRoom& room = particlerooms::SkyAndPlainRooms(g, AssetsLayer("Sky", 2, 100));
        room.layers.push_back(AssetsLayer("Front", 3, -100));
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

// The element moved from "Sky" to "Front" with layer_element_move, the game
// saved before or after the move and loaded: the system is on "Front" as it
// was when the load came, not back on the layer it was made on, as after a
// move by part_system_layer. "Sky" is hidden (in the saved state too), so
// only a system on "Front" shows.
TEST_F(Ck41PartLoad_MovedElement, ALoadKeepsASystemOnTheLayerItsElementWasMovedTo)
{
    struct Case {
        const char* name;
        const char* file;
        bool saveAfterMove;
        bool bySystem;  // part_system_layer, not layer_element_move
    };
    const Case cases[] = {{"saved after the move", "after.sav", true, false},
                          {"saved before the move", "before.sav", false, false},
                          {"moved by part_system_layer", "system.sav", false, true}};
    const double green = GreenSquare();
    const double sky = Call("layer_get_id", {Str("Sky")});
    const double front = Call("layer_get_id", {Str("Front")});
    Call("layer_set_visible", {Num(sky), Bool(false)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double ps = Call("part_system_create_layer", {Str("Sky"), Bool(true)});
        Call("part_particles_create", {Num(ps), Num(kX), Num(kY), Num(green), Num(1)});
        Step(1);
        ASSERT_EQ(Pixel(kX, kY), kRoom) << "drawn on the hidden layer";
        const std::vector<double> onSky = Elements(sky);
        ASSERT_EQ(onSky.size(), 1u);
        if (!c.saveAfterMove) Call("game_save", {Str(c.file)});
        if (c.bySystem) Call("part_system_layer", {Num(ps), Num(front)});
        else Call("layer_element_move", {Num(onSky[0]), Num(front)});
        Step(1);
        ASSERT_EQ(Elements(front).size(), 1u);
        if (!c.bySystem) {
            ASSERT_EQ(Call("layer_get_element_layer", {Num(onSky[0])}), front);
        }
        ASSERT_EQ(Call("part_system_get_layer", {Num(ps)}), front);
        ASSERT_EQ(Pixel(kX, kY), kGreen);
        if (c.saveAfterMove) Call("game_save", {Str(c.file)});
        Step(1);
        Call("game_load", {Str(c.file)});
        Step(2);
        ASSERT_EQ(g_RunState.roomIndex, 0);
        EXPECT_EQ(Call("part_system_get_layer", {Num(ps)}), front);
        EXPECT_EQ(Elements(sky).size(), 0u) << "an element left on the layer it was made on";
        const std::vector<double> onFront = Elements(front);
        ASSERT_EQ(onFront.size(), 1u);
        EXPECT_EQ(Call("layer_get_element_layer", {Num(onFront[0])}), front);
        EXPECT_EQ(Pixel(kX, kY), kGreen) << "the system went back to the hidden layer";
        Call("part_system_destroy", {Num(ps)});
        Step(1);
        EXPECT_EQ(Pixel(kX, kY), kRoom);
    }
    EXPECT_EQ(std::string(consoles.error.Text()).find("part_"), std::string::npos) << consoles.error.Text();
    EXPECT_EQ(std::string(consoles.error.Text()).find("layer_"), std::string::npos) << consoles.error.Text();
}

}  // namespace Ck41PartLoad
