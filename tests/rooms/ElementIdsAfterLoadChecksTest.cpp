// Element ids stay unique within a room when a loaded game puts the element
// id counter back: a room the save does not replace (a room definition that
// a script reached through layer_set_target_room) keeps the elements it got
// after the save, and the elements made after the load take other ids. Run
// by the runner on the off-screen driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "core/Array.h"
#include "runner/Run_State.h"

namespace {

using namespace runnerroom;
using testval::Num;
using testval::Str;

struct Check24Rooms_ElementIdsAfterLoad : RunnerRoomGameTest {
    Check24Rooms_ElementIdsAfterLoad() { projectName = "ElementIds24"; }
    void AdjustGame(PackGame& g) override
    {
        PackRoom& first = *g.rooms[0];
        first.version = 2;
        PackLayer main;
        main.name = "Main";
        main.id = 1;
        main.type = 3;
        first.layers = {main};
        PackRoom second;
        second.name = "room_far";
        second.width = kRoomW;
        second.height = kRoomH;
        second.version = 2;
        PackLayer far;
        far.name = "Far";
        far.id = 2;
        far.type = 3;
        second.layers = {far};
        g.rooms.push_back(second);
        g.header.roomOrder = {0, 1};
    }
    static double Check24Rooms_Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = r.val;
        RValue_Release(&r);
        return v;
    }
    static std::vector<double> Check24Rooms_Elements(const char* layer)
    {
        RValue r = CallBuiltin("layer_get_all_elements", {Str(layer)});
        std::vector<double> ids;
        if ((r.kind & KIND_MASK) == VALUE_ARRAY && r.pRefArray)
            for (int32_t k = 0; k < r.pRefArray->length; ++k) ids.push_back(r.pRefArray->items[k].val);
        RValue_Release(&r);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // A sprite element at x on "Far" of room 1's definition.
    static double Check24Rooms_FarSprite(double x)
    {
        Check24Rooms_Real("layer_set_target_room", {Num(1)});
        const double id = Check24Rooms_Real("layer_sprite_create", {Str("Far"), Num(x), Num(0), Num(0)});
        Check24Rooms_Real("layer_reset_target_room", {});
        return id;
    }
};

}  // namespace

TEST_F(Check24Rooms_ElementIdsAfterLoad, ElementsMadeAfterALoadTakeIdsTheRoomDoesNotHold)
{
    Step(2);
    Check24Rooms_Real("game_save", {Str("ids.sav")});
    const double before = Check24Rooms_FarSprite(11);
    ASSERT_GE(before, 0);
    Check24Rooms_Real("game_load", {Str("ids.sav")});
    Step(2);
    const double after = Check24Rooms_FarSprite(22);
    ASSERT_GE(after, 0);
    // Given one id, the two froze the next start of the room: its walk over
    // the elements, finding the other by the id, went round for ever.
    ASSERT_NE(after, before) << "one id for two elements of the room";
    // A running room of the definition holds both, each found by its id.
    Check24Rooms_Real("room_goto", {Num(1)});
    Step(2);
    ASSERT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(Check24Rooms_Elements("Far"), (std::vector<double>{std::min(before, after), std::max(before, after)}));
    EXPECT_EQ(Check24Rooms_Real("layer_sprite_get_x", {Num(before)}), 11);
    EXPECT_EQ(Check24Rooms_Real("layer_sprite_get_x", {Num(after)}), 22);
    // Destroying one by its id leaves the other.
    Check24Rooms_Real("layer_sprite_destroy", {Num(before)});
    EXPECT_EQ(Check24Rooms_Elements("Far"), (std::vector<double>{after}));
    EXPECT_EQ(Check24Rooms_Real("layer_sprite_get_x", {Num(after)}), 22);
    EXPECT_EQ(Check24Rooms_Real("layer_sprite_exists", {Str("Far"), Num(before)}), 0);
}
