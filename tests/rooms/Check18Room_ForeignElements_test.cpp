// Instance elements that game code put on a layer of a room that was not
// running (layer_add_instance after layer_set_target_room), holding an
// object index or a keyword where an instance id belongs, when that room
// runs later: the runner's rooms on the off-screen driver.
#include <gtest/gtest.h>

#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "runner/Run_State.h"

namespace {

using namespace runnerroom;
using testval::Num;
using testval::Str;

struct Check18RoomForeignElements : RunnerRoomGameTest {
    Check18RoomForeignElements()
    {
        projectName = "Foreign18";
        PackObjectType a;
        a.name = "obj_foreign18";
        objects = {a};
    }
    void AdjustGame(PackGame& g) override
    {
        PackRoom second;
        second.name = "room_foreign_two";
        second.width = kRoomW;
        second.height = kRoomH;
        g.rooms.push_back(second);
        g.header.roomOrder = {0, 1};
    }
    static double Check18Foreign_Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = r.kind == VALUE_REF ? static_cast<double>(static_cast<int32_t>(r.bits & 0xFFFFFFFFu)) : r.val;
        RValue_Release(&r);
        return v;
    }
};

}  // namespace

// The element holds no instance in the running room (there is none of that
// id), yet destroying it destroyed "the instances of that id": every
// instance of the object, or with the keyword all (-3) every instance of the
// room, wherever it stood. Only an instance the element holds is destroyed.
TEST_F(Check18RoomForeignElements, DestroyingThemSparesTheInstancesTheyDoNotHold)
{
    const struct {
        const char* how;
        double held;
    } cases[] = {{"layer_destroy", 0}, {"layer_destroy_instances", 0}, {"layer_destroy", -3}};
    Step(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.how << " of an element holding " << c.held);
        ASSERT_EQ(g_RunState.roomIndex, 0);
        Check18Foreign_Real("layer_set_target_room", {Num(1)});
        const double foreign = Check18Foreign_Real("layer_create", {Num(10), Str("Foreign")});
        Check18Foreign_Real("layer_add_instance", {Num(foreign), Num(c.held)});
        Check18Foreign_Real("layer_reset_target_room", {});
        Check18Foreign_Real("room_goto", {Num(1)});
        Step(1);
        ASSERT_EQ(g_RunState.roomIndex, 1);
        const double other = Check18Foreign_Real("layer_create", {Num(0), Str("Own")});
        const double instance = Check18Foreign_Real("instance_create_layer", {Num(5), Num(5), Num(other), Num(0)});
        ASSERT_GE(instance, 100000);
        Check18Foreign_Real(c.how, {Str("Foreign")});
        Step(1);
        EXPECT_EQ(Check18Foreign_Real("instance_exists", {Num(instance)}), 1.0);
        EXPECT_EQ(Check18Foreign_Real("instance_number", {Num(0)}), 1.0);
        // The definition keeps the element for the next visit: cleared there.
        Check18Foreign_Real("layer_set_target_room", {Num(1)});
        Check18Foreign_Real("layer_destroy", {Str("Foreign")});
        Check18Foreign_Real("layer_reset_target_room", {});
        Check18Foreign_Real("room_goto", {Num(0)});
        Step(1);
    }
}
