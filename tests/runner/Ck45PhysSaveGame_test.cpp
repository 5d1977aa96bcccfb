// Saving a game whose rooms have physics worlds: the save is refused with a
// report for a room whose data turns physics on, and not for a room whose
// world the game made itself with physics_world_create.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../core/ValueTest.h"
#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "library/Buffer_Manager.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "physics/Physics_World.h"
#include "runner/Run_State.h"

namespace Ck45PhysSaveGame {

using testval::Num;
using testval::Str;

constexpr EventRowKind kEvents[] = {{EVENT_CREATE, 0}};
constexpr const char* kObjects[] = {"obj_ck45ps"};
constexpr const char* kUnavailable = "ERROR: game_save unavailable for rooms using physics";

void Ck45PhysSave_Event(CInstance*, CInstance*) {}

std::vector<std::string>& Ck45PhysSave_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kObjects, kEvents);
    return names;
}

// Turns physics on in the data of room record `room` of the data file at path.
void Ck45PhysSave_TurnPhysicsOn(const std::string& path, uint32_t room)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    bool patched = false;
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t size = 0;
        memcpy(&size, &file[at + 4], 4);
        if (memcmp(&file[at], "ROOM", 4) == 0) {
            uint32_t record = 0;
            memcpy(&record, &file[at + 12 + 4 * room], 4);
            const int32_t on = 1;
            memcpy(&file[record + 56], &on, 4);
            patched = true;
            break;
        }
        at += 8 + size;
    }
    ASSERT_TRUE(patched);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// Room 0 has no physics in its data, room 1 (persistent) turns it on.
struct Ck45PhysSaveGameTest : RunnerEventGameTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck45ps"));
        PackGame g = EventGame_Make("Ck45PhysSave", 320, 240, 2, Ck45PhysSave_RowNames());
        EventGame_AddObjects(g, kObjects, kEvents, nullptr);
        g.rooms = {EventGame_Room("ck45ps_plain", 320, 240, {{10, 20, 0, 100001}}),
                   EventGame_Room("ck45ps_physics", 320, 240, {{30, 40, 0, 100002}})};
        g.rooms[1]->persistent = true;
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck45PhysSave_RowNames, Ck45PhysSave_Event>));
        ASSERT_NO_FATAL_FAILURE(Ck45PhysSave_TurnPhysicsOn(folder + "/data.win", 1));
        ASSERT_NO_FATAL_FAILURE(Begin());
        ASSERT_EQ(g_RunState.roomIndex, 0);
    }
    void TearDown() override
    {
        Buffer_FreeAll();
        RunnerEventGameTest::TearDown();
    }
    // The message of the report the built-in raised ("" when none).
    static std::string Ck45PhysSave_Report(const char* name, std::vector<RValue> args)
    {
        return ReportOf([&] {
            RValue r = CallBuiltin(name, std::move(args));
            RValue_Release(&r);
        });
    }
    bool Saved(const char* file) const { return std::filesystem::exists(folder + "/save/" + file); }
};

// A world the game made at run time: the save is made without a report, and
// it loads back.
TEST_F(Ck45PhysSaveGameTest, AWorldMadeAtRunTimeDoesNotRefuseTheSave)
{
    EXPECT_EQ(Ck45PhysSave_Report("physics_world_create", {Num(0.1)}), "");
    ASSERT_NE(Physics_CurrentWorld(), nullptr);
    EXPECT_EQ(Ck45PhysSave_Report("game_save", {Str("made.sav")}), "");
    EXPECT_TRUE(Saved("made.sav"));
    const int32_t buffer = int32_t(Real("buffer_create", {Num(16), Num(buffer_grow), Num(1)}));
    ASSERT_GE(buffer, 0);
    EXPECT_EQ(Ck45PhysSave_Report("game_save_buffer", {Num(buffer)}), "");
    EXPECT_GT(Buffer_Get(buffer)->Position(), 0);

    CInstance* placed = Instance_FindById(100001);
    ASSERT_NE(placed, nullptr);
    placed->SetPosition(200, 150);
    EXPECT_EQ(Ck45PhysSave_Report("game_load", {Str("made.sav")}), "");
    ASSERT_NO_FATAL_FAILURE(Step(1));
    ASSERT_EQ(g_RunState.roomIndex, 0);
    placed = Instance_FindById(100001);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->m_x, 10);
    EXPECT_EQ(placed->m_y, 20);
}

// A room whose data turns physics on refuses the save, running or kept as a
// persistent room; nothing is written.
TEST_F(Ck45PhysSaveGameTest, ARoomWhoseDataTurnsPhysicsOnRefusesTheSave)
{
    Real("room_goto", {Num(1)});
    ASSERT_NO_FATAL_FAILURE(Step(1));
    ASSERT_EQ(g_RunState.roomIndex, 1);
    ASSERT_NE(Physics_CurrentWorld(), nullptr);
    EXPECT_EQ(Ck45PhysSave_Report("game_save", {Str("running.sav")}), kUnavailable);
    EXPECT_FALSE(Saved("running.sav"));

    Real("room_goto", {Num(0)});
    ASSERT_NO_FATAL_FAILURE(Step(1));
    ASSERT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(Ck45PhysSave_Report("game_save", {Str("kept.sav")}), kUnavailable);
    EXPECT_FALSE(Saved("kept.sav"));
    const int32_t buffer = int32_t(Real("buffer_create", {Num(16), Num(buffer_grow), Num(1)}));
    ASSERT_GE(buffer, 0);
    EXPECT_EQ(Ck45PhysSave_Report("game_save_buffer", {Num(buffer)}), kUnavailable);
    EXPECT_EQ(Buffer_Get(buffer)->Position(), 0);
}

}  // namespace Ck45PhysSaveGame
