// Saved games in a game run by the runner's frame (version-2 data, two rooms,
// one instance each, events that can act): what game code sees after a
// game_load against what it saved, around the rooms that game code makes and
// the room changes and game ends asked for around the load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
#include "runner/Run_Main.h"
#include "runner/Run_State.h"
#include "scene/Graphics_Camera.h"

namespace {

using testval::Num;
using testval::Str;

constexpr EventRowKind kCk34SaveEvents[] = {{EVENT_CREATE, 0}, {EVENT_STEP, 0}};
constexpr const char* kCk34SaveObjects[] = {"obj_ck34_a", "obj_ck34_b"};

// What an event does: self, event type, sub-kind (nothing when empty).
std::function<void(CInstance*, int32_t, int32_t)> g_ck34SaveAct;

void Ck34Save_Event(CInstance* self, CInstance*)
{
    if (g_ck34SaveAct) g_ck34SaveAct(self, g_CurrentEventType, g_CurrentEventNumber);
}

std::vector<std::string>& Ck34Save_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kCk34SaveObjects, kCk34SaveEvents);
    return names;
}

double Ck34Save_Real(const char* name, std::vector<RValue> args)
{
    RValue r = CallBuiltin(name, std::move(args));
    const double v = KindOf(&r) == VALUE_UNDEFINED ? -1.0 : RValue_AsReal(&r);
    RValue_Release(&r);
    return v;
}

// Room 0 holds 100001 (obj_ck34_a), room 1 holds 100011 (obj_ck34_b).
struct Ck34SaveLoad : RunnerEventGameTest {
    void SetUp() override
    {
        g_ck34SaveAct = nullptr;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck34s"));
        PackGame g = EventGame_Make("Ck34Save", 320, 240, 2, Ck34Save_RowNames());
        EventGame_AddObjects(g, kCk34SaveObjects, kCk34SaveEvents, nullptr);
        g.rooms = {EventGame_Room("ck34s_r0", 320, 240, {{10, 20, 0, 100001}}),
                   EventGame_Room("ck34s_r1", 320, 240, {{10, 20, 1, 100011}})};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck34Save_RowNames, Ck34Save_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
        ASSERT_TRUE(Camera_SystemOn());
    }
    void TearDown() override
    {
        g_ck34SaveAct = nullptr;
        RunnerEventGameTest::TearDown();
    }
};

}  // namespace

// A room that room_duplicate or room_assign makes after the save has view
// cameras of its own, which the saved game does not hold: after the load its
// views still name those cameras, a camera made after the load takes none of
// their ids, and the room entered shows its own view, not that camera's.
TEST_F(Ck34SaveLoad, CamerasOfARoomMadeAfterTheSaveOutliveTheLoad)
{
    for (const char* make : {"room_duplicate", "room_assign"}) {
        SCOPED_TRACE(make);
        Ck34Save_Real("game_save", {Str("ck34s.sav")});
        // room_assign fills room 1 anew from room 0; room_duplicate adds a room.
        const double room = std::string(make) == "room_duplicate" ? Ck34Save_Real(make, {Num(1)}) : 1;
        if (std::string(make) == "room_assign") Ck34Save_Real(make, {Num(1), Num(0)});
        ASSERT_GE(room, 1);
        std::vector<double> cameras, widths;
        for (int32_t v = 0; v < 8; ++v) {
            cameras.push_back(Ck34Save_Real("room_get_camera", {Num(room), Num(v)}));
            ASSERT_GE(cameras.back(), 0) << v;
            widths.push_back(Ck34Save_Real("camera_get_view_width", {Num(cameras.back())}));
            ASSERT_GT(widths.back(), 0) << v;
        }
        Ck34Save_Real("game_load", {Str("ck34s.sav")});
        ASSERT_TRUE(Run_Step());
        ASSERT_EQ(g_RunState.roomIndex, 0);
        const double made = Ck34Save_Real("camera_create_view", {Num(0), Num(0), Num(17), Num(13)});
        ASSERT_GE(made, 0);
        for (int32_t v = 0; v < 8; ++v) {
            EXPECT_EQ(Ck34Save_Real("room_get_camera", {Num(room), Num(v)}), cameras[v]) << v;
            EXPECT_EQ(Ck34Save_Real("camera_get_view_width", {Num(cameras[v])}), widths[v]) << v;
            EXPECT_NE(made, cameras[v]) << v;
        }
        Ck34Save_Real("room_goto", {Num(room)});
        ASSERT_TRUE(Run_Step());
        ASSERT_EQ(g_RunState.roomIndex, room);
        const double shown = Ck34Save_Real("view_get_camera", {Num(0)});
        EXPECT_NE(shown, made);
        EXPECT_EQ(Ck34Save_Real("camera_get_view_width", {Num(shown)}), widths[0]);
        Ck34Save_Real("room_goto", {Num(0)});
        ASSERT_TRUE(Run_Step());
        Ck34Save_Real("camera_destroy", {Num(made)});
    }
}

// A step queues a load and a room change; the room entered ends or restarts
// the game from its Create event, after the frame's last check. The game
// ends (it ran its game-end code and said so) or restarts (its instance where
// the room places it, not where the save has it), as when both are asked for
// in the step: the load the next step would apply, whose saved room change
// is none, does not take them back.
TEST_F(Ck34SaveLoad, AGameEndOrRestartAskedForAfterALoadWasQueuedStands)
{
    for (const char* asked : {"game_restart", "game_end"}) {
        SCOPED_TRACE(asked);
        Ck34Save_Real("variable_instance_set", {Num(100001), Str("x"), Num(55)});
        Ck34Save_Real("game_save", {Str("ck34s.sav")});
        consoles.error.Clear();
        g_ck34SaveAct = [asked](CInstance* self, int32_t type, int32_t) {
            if (self->m_id == 100001 && type == EVENT_STEP) {
                Ck34Save_Real("game_load", {Str("ck34s.sav")});
                Ck34Save_Real("room_goto", {Num(1)});
            }
            if (self->m_id == 100011 && type == EVENT_CREATE) Ck34Save_Real(asked, {});
        };
        ASSERT_TRUE(Run_Step());
        g_ck34SaveAct = nullptr;
        EXPECT_EQ(g_RunState.roomIndex, 1);
        const bool ends = std::string(asked) == "game_end";
        if (ends) {
            EXPECT_NE(std::string(consoles.release.Text()).find("###game_end###"), std::string::npos);
            EXPECT_FALSE(Run_Step());
            EXPECT_EQ(g_RunState.roomIndex, 1);
        } else {
            ASSERT_TRUE(Run_Step());
            EXPECT_EQ(g_RunState.roomIndex, 0);
            EXPECT_EQ(Ck34Save_Real("variable_instance_get", {Num(100001), Str("x")}), 10);
        }
        EXPECT_NE(std::string(consoles.error.Text()).find("Load game being ignored"), std::string::npos);
    }
}

// Files game_load finds that hold no whole save of this game (empty, text,
// the marker alone, a save cut in half) are each refused with a line; the
// game goes on with its instance where it was and its score.
TEST_F(Ck34SaveLoad, AFileThatIsNoWholeSaveIsRefusedAndTheGameGoesOn)
{
    Ck34Save_Real("game_save", {Str("ck34s_whole.sav")});
    std::string whole;
    {
        std::ifstream in(folder + "/save/ck34s_whole.sav", std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(whole.size(), 16u);
    const std::vector<std::pair<const char*, std::string>> files = {
        {"ck34s_empty.sav", ""},
        {"ck34s_text.sav", "not a saved game at all"},
        {"ck34s_marker.sav", whole.substr(0, 4)},
        {"ck34s_half.sav", whole.substr(0, whole.size() / 2)},
    };
    CInstance* kept = Instance_FindById(100001);
    ASSERT_NE(kept, nullptr);
    kept->m_x = 77;
    RValue score = Num(31);
    Variable_SetBuiltIn(nullptr, Variable_BuiltIn_Find("score"), NO_ARRAY_INDEX, &score);
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        std::ofstream(folder + "/save/" + name, std::ios::binary) << bytes;
        consoles.error.Clear();
        Ck34Save_Real("game_load", {Str(name)});
        ASSERT_TRUE(Run_Step());
        EXPECT_NE(std::string(consoles.error.Text()).find("refused"), std::string::npos);
        EXPECT_EQ(Instance_FindById(100001), kept);
        EXPECT_EQ(kept->m_x, 77);
        EXPECT_EQ(EventGame_Variable("score"), 31);
    }
}
