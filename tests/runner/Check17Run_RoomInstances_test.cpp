// Rooms whose placed instances name an object the game does not have: a
// damaged data file, or room_instance_add given such an index by game code.
#include <gtest/gtest.h>

#include <string>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "objects/Instance.h"
#include "runner/Run_State.h"

namespace {

using testval::Num;

struct Check17RunRoomInstances : runnerroom::RunnerRoomGameTest {
    Check17RunRoomInstances()
    {
        PackObjectType a;
        a.name = "obj_a17r";
        objects = {a};
    }
    void AdjustGame(PackGame& g) override
    {
        // Instance 100001 names object 9; the game has only object 0.
        g.rooms[0]->instances = {{10, 20, 9, 100001}, {30, 40, 0, 100002}};
        PackRoom second;
        second.name = "room_a17r_two";
        g.rooms.push_back(second);
        g.header.roomOrder = {0, 1};
    }

    // A save into a fresh buffer, queued as the next step's load; the
    // buffer's index.
    static int32_t Check17Run_SaveAndQueueLoad()
    {
        RValue index = CallBuiltin("buffer_create", {Num(16), Num(1), Num(1)});
        const int32_t b = static_cast<int32_t>(index.val);
        RValue_Release(&index);
        for (const char* name : {"game_save_buffer", "game_load_buffer"}) {
            RValue r = CallBuiltin(name, {Num(b)});
            RValue_Release(&r);
        }
        return b;
    }
};

}  // namespace

// An instance of no object was made, and every save of the game was then
// written as made but refused by game_load ("no object has the index"): the
// player's progress could never be loaded. It is not made, with a line.
TEST_F(Check17RunRoomInstances, AnInstanceOfNoObjectIsNotMadeAndTheGameStillSavesAndLoads)
{
    Step(2);
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    ASSERT_NE(Instance_FindById(100002), nullptr);
    EXPECT_NE(std::string(consoles.error.Text()).find("instance 100001 is not created: no object has the index 9"),
              std::string::npos)
        << consoles.error.Text();

    // Game code adds one to the second room and goes there.
    RValue added = CallBuiltin("room_instance_add", {Num(1), Num(5), Num(5), Num(77)});
    const int32_t addedId = static_cast<int32_t>(added.v32);
    RValue_Release(&added);
    RValue go = CallBuiltin("room_goto", {Num(1)});
    RValue_Release(&go);
    Step(2);
    ASSERT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(Instance_FindById(addedId), nullptr);

    consoles.error.Clear();
    const int32_t b = Check17Run_SaveAndQueueLoad();
    Step(1);
    EXPECT_EQ(std::string(consoles.error.Text()).find("Saved game refused"), std::string::npos)
        << consoles.error.Text();
    EXPECT_EQ(g_RunState.roomIndex, 1);
    RValue freed = CallBuiltin("buffer_delete", {Num(b)});
    RValue_Release(&freed);
}
