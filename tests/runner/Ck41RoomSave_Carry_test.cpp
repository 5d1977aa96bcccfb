// A game saved while it leaves a room: from the CleanUp event of an instance
// of the room being left, the persistent instances are on their way to the
// next room. The save holds them as a save made just before the room change
// does, and a load brings them back with their variables.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "rooms/Layer.h"
#include "runner/Run_Main.h"
#include "runner/Run_State.h"

namespace Ck41RoomSave {

using testval::Num;
using testval::Str;

// What an event does: self, event type, sub-kind.
std::function<void(CInstance*, int32_t, int32_t)> g_act;

void Event(CInstance* self, CInstance*)
{
    if (g_act) g_act(self, g_CurrentEventType, g_CurrentEventNumber);
}

constexpr EventRowKind kEvents[] = {
    {EVENT_CREATE, 0},
    {EVENT_CLEANUP, 0},
    {EVENT_STEP, 0},
    {EVENT_OTHER, OTHER_ROOM_START},
    {EVENT_OTHER, OTHER_ROOM_END},
};
// Object 0 is not persistent, object 1 is.
constexpr const char* kObjects[] = {"obj_ck41_plain", "obj_ck41_keep"};
constexpr int32_t kPlain = 100001, kKeep = 100002, kOther = 100011;

std::vector<std::string>& RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kObjects, kEvents);
    return names;
}

// Room 0 holds 100001 (plain) and 100002 (keep); room 1, persistent, holds
// 100011 (plain).
struct Ck41RoomSaveGame : RunnerEventGameTest {
    void SetUp() override
    {
        g_act = nullptr;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck41rs"));
        PackGame g = EventGame_Make("RoomSave", 320, 240, 2, RowNames());
        EventGame_AddObjects(g, kObjects, kEvents, kObjects[1]);
        g.rooms = {EventGame_Room("ck41_r0", 320, 240, {{10, 20, 0, kPlain}, {50, 60, 1, kKeep}}),
                   EventGame_Room("ck41_r1", 320, 240, {{10, 20, 0, kOther}})};
        g.rooms[1]->persistent = true;
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<RowNames, Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    void TearDown() override
    {
        g_act = nullptr;
        RunnerEventGameTest::TearDown();
    }
    static double Member(int32_t id, const char* name)
    {
        return Real("variable_instance_get", {Num(id), Str(name)});
    }
};

// How the save is made and loaded back.
struct SaveWay {
    const char* name;
    bool buffer;
};

struct Ck41RoomSaveCarried : Ck41RoomSaveGame, testing::WithParamInterface<SaveWay> {};

TEST_P(Ck41RoomSaveCarried, ASaveFromACleanUpOfTheRoomLeftHoldsThePersistentInstance)
{
    const bool toBuffer = GetParam().buffer;
    const int32_t buffer = toBuffer ? static_cast<int32_t>(Real("buffer_create", {Num(1024), Num(1), Num(1)})) : -1;
    Real("variable_instance_set", {Num(kKeep), Str("hp"), Num(7)});
    ASSERT_EQ(Member(kKeep, "hp"), 7);

    bool once = false;
    g_act = [&](CInstance* self, int32_t type, int32_t) {
        if (type != EVENT_CLEANUP || self->m_id != kPlain || once) return;
        once = true;
        if (toBuffer) Real("game_save_buffer", {Num(buffer)});
        else Real("game_save", {Str("carry.sav")});
    };
    Real("room_goto", {Num(1)});
    ASSERT_NO_FATAL_FAILURE(Step(1));
    ASSERT_TRUE(once);
    EXPECT_EQ(std::string(consoles.error.Text()).find("game_save"), std::string::npos) << consoles.error.Text();
    ASSERT_EQ(g_RunState.roomIndex, 1);

    // Changed in the next room, then the save is loaded: it holds the room
    // left with its pending change to room 1, which the loaded game carries
    // out again, bringing the persistent instance along as saved.
    Real("variable_instance_set", {Num(kKeep), Str("hp"), Num(9)});
    if (toBuffer) Real("game_load_buffer", {Num(buffer)});
    else Real("game_load", {Str("carry.sav")});
    ASSERT_NO_FATAL_FAILURE(Step(1));
    EXPECT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(Real("instance_exists", {Num(kKeep)}), 1);
    EXPECT_EQ(Real("instance_number", {Num(1)}), 1);
    EXPECT_EQ(Member(kKeep, "hp"), 7);
    EXPECT_EQ(Real("instance_exists", {Num(kOther)}), 1);
    // Back on the layer of its name, not on one made for its depth.
    const CInstance* keep = Instance_FindById(kKeep);
    ASSERT_NE(keep, nullptr);
    const CLayer* layer = Room_FindLayer(g_RunRoom, keep->m_layerId);
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->m_name, "Field");
    if (toBuffer) Real("buffer_delete", {Num(buffer)});
}

INSTANTIATE_TEST_SUITE_P(Ck41RoomSave, Ck41RoomSaveCarried,
                         testing::Values(SaveWay{"File", false}, SaveWay{"Buffer", true}),
                         [](const testing::TestParamInfo<SaveWay>& p) { return std::string(p.param.name); });

// As the game restarts, the CleanUp of an instance of a persistent room left
// earlier runs after the running room is gone: a save made there has no
// running room to name and could never be loaded. It is refused, said on the
// error console, and writes no file.
TEST_F(Ck41RoomSaveGame, ASaveFromACleanUpWhileTheGameRestartsIsRefused)
{
    Real("room_goto", {Num(1)});
    ASSERT_NO_FATAL_FAILURE(Step(1));
    Real("room_goto", {Num(0)});
    ASSERT_NO_FATAL_FAILURE(Step(1));
    ASSERT_EQ(g_RunState.roomIndex, 0);
    bool once = false;
    g_act = [&](CInstance* self, int32_t type, int32_t) {
        if (type != EVENT_CLEANUP || self->m_id != kOther || once) return;
        once = true;
        Real("game_save", {Str("ending.sav")});
    };
    Real("game_restart", {});
    ASSERT_NO_FATAL_FAILURE(Step(1));
    g_act = nullptr;
    ASSERT_TRUE(once);
    EXPECT_NE(std::string(consoles.error.Text()).find("game_save: the game cannot be saved"), std::string::npos)
        << consoles.error.Text();
    EXPECT_FALSE(std::filesystem::exists(folder + "/save/ending.sav"));
    EXPECT_EQ(g_RunState.roomIndex, 0);
}

// A save from a Room End or Room Start event, which run with the room change
// under way held back: it holds the change the frame carries out, so that the
// loaded game goes where the saving one went.
struct BatchSave {
    const char* name;
    int32_t type, sub;  // the event that saves
    int32_t self;       // and the instance it runs for
    int32_t askFirst;   // a room the event asks for first (-1: none)
    int32_t whereAfterLoad;
};

struct Ck41RoomSaveBatch : Ck41RoomSaveGame, testing::WithParamInterface<BatchSave> {};

TEST_P(Ck41RoomSaveBatch, TheLoadedGameGoesWhereTheSavingOneWent)
{
    const BatchSave c = GetParam();
    const int32_t buffer = static_cast<int32_t>(Real("buffer_create", {Num(1024), Num(1), Num(1)}));
    bool once = false;
    g_act = [&](CInstance* self, int32_t type, int32_t sub) {
        // Room 1's Create asks to go back to room 0: the change waits for the
        // room start's end.
        if (type == EVENT_CREATE && self->m_id == kOther && c.type == EVENT_OTHER && c.sub == OTHER_ROOM_START)
            Real("room_goto", {Num(0)});
        if (type != c.type || sub != c.sub || self->m_id != c.self || once) return;
        once = true;
        if (c.askFirst >= 0) Real("room_goto", {Num(c.askFirst)});
        Real("game_save_buffer", {Num(buffer)});
    };
    Real("room_goto", {Num(1)});
    ASSERT_NO_FATAL_FAILURE(Step(1));
    ASSERT_TRUE(once);
    g_act = nullptr;
    const int32_t wentTo = g_RunState.roomIndex;
    ASSERT_NO_FATAL_FAILURE(Step(1));
    ASSERT_EQ(g_RunState.roomIndex, c.whereAfterLoad);
    ASSERT_EQ(wentTo, 1);

    Real("game_load_buffer", {Num(buffer)});
    ASSERT_NO_FATAL_FAILURE(Step(1));
    EXPECT_EQ(g_RunState.roomIndex, c.whereAfterLoad);
    EXPECT_EQ(Real("instance_exists", {Num(kKeep)}), 1);
    Real("buffer_delete", {Num(buffer)});
}

INSTANTIATE_TEST_SUITE_P(
    Ck41RoomSave, Ck41RoomSaveBatch,
    testing::Values(BatchSave{"RoomEnd", EVENT_OTHER, OTHER_ROOM_END, kPlain, -1, 1},
                    // The Room End's own change gives way to the one under way.
                    BatchSave{"RoomEndAfterRoomGoto", EVENT_OTHER, OTHER_ROOM_END, kPlain, 0, 1},
                    // Room 1's start holds the change its Create asked for.
                    BatchSave{"RoomStart", EVENT_OTHER, OTHER_ROOM_START, kOther, -1, 0}),
    [](const testing::TestParamInfo<BatchSave>& p) { return std::string(p.param.name); });

// A load asked for by an event of a room change (the room left's Room End,
// or a CleanUp as the room is freed) waits for the next step and brings back
// the game as saved before the change, each instance once.
struct LoadDuring {
    const char* name;
    int32_t type, sub;
};

struct Ck41RoomSaveLoadDuring : Ck41RoomSaveGame, testing::WithParamInterface<LoadDuring> {};

TEST_P(Ck41RoomSaveLoadDuring, TheLoadWaitsForTheNextStepAndBringsBackTheSavedRoom)
{
    const LoadDuring c = GetParam();
    const int32_t buffer = static_cast<int32_t>(Real("buffer_create", {Num(1024), Num(1), Num(1)}));
    Real("variable_instance_set", {Num(kKeep), Str("hp"), Num(7)});
    Real("game_save_buffer", {Num(buffer)});
    Real("variable_instance_set", {Num(kKeep), Str("hp"), Num(9)});
    bool once = false;
    g_act = [&](CInstance* self, int32_t type, int32_t sub) {
        if (type != c.type || sub != c.sub || self->m_id != kPlain || once) return;
        once = true;
        Real("game_load_buffer", {Num(buffer)});
    };
    Real("room_goto", {Num(1)});
    ASSERT_NO_FATAL_FAILURE(Step(1));
    ASSERT_TRUE(once);
    g_act = nullptr;
    EXPECT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(Member(kKeep, "hp"), 9);
    ASSERT_NO_FATAL_FAILURE(Step(1));
    EXPECT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(Member(kKeep, "hp"), 7);
    EXPECT_EQ(Real("instance_number", {Num(1)}), 1);
    EXPECT_EQ(Real("instance_number", {Num(0)}), 1);
    EXPECT_EQ(Real("instance_exists", {Num(kOther)}), 0);
    Real("buffer_delete", {Num(buffer)});
}

INSTANTIATE_TEST_SUITE_P(Ck41RoomSave, Ck41RoomSaveLoadDuring,
                         testing::Values(LoadDuring{"RoomEnd", EVENT_OTHER, OTHER_ROOM_END},
                                         LoadDuring{"CleanUp", EVENT_CLEANUP, 0}),
                         [](const testing::TestParamInfo<LoadDuring>& p) { return std::string(p.param.name); });

}  // namespace Ck41RoomSave
