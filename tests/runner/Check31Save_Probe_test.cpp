// Saved games through the built-in table: names that climb out of the save
// area, saves into fixed and wrapping buffers at an offset, a load asked for
// with a room change, deactivated, persistent and just-made instances around
// a load, and the instance id counter of a damaged save.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../platform/Services_TestUtil.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "SaveRoomGame.h"
#include "library/Buffer_Manager.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "platform/LoadSave.h"
#include "rooms/Layer.h"
#include "runner/Run_Frame.h"
#include "runner/Run_Room.h"
#include "runner/Run_RoomTable.h"
#include "runner/Run_SaveGame.h"

namespace {

// Runs the save and load builtins against a small game of two objects and checks the result
// through other builtins and the runner's global state. A save is written during the call itself,
// while a load is only asked for and takes effect in the next Run_Frame or a direct
// Game_ApplyPendingLoad, so a test must do one of these before it looks at loaded state. Object 0
// is obj_a and object 1 is obj_b, and their placed instances 100001 and 100002 are the ids the
// tests follow. The run state, the id counters and the room slots are globals, so each step builds
// on what the earlier ones left.
struct Check31SaveProbe : SaveRoomGameTest {
    svc_test::TempDir area, bundle;
    // Starts the game with a save folder one level below the temporary area, so a name with one
    // "../" still lands inside the area, where a test can look for it. A failed assertion here
    // only leaves this method, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void Play()
    {
        objtest::ObjectDef a("obj_a", -1, {});
        objtest::ObjectDef b("obj_b", -1, {});
        ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}, true));
        LoadSave_SetSaveFolder((area.path + "/saves").c_str());
        std::filesystem::create_directories(area.path + "/saves");
        LoadSave_SetBundleFolder(bundle.path.c_str());
        Run_Start();
        ASSERT_EQ(g_RunState.running, 1);
    }
};

RValue Check31SaveNum(double v)
{
    RValue r;
    RValue_InitReal(&r, v);
    return r;
}

RValue Check31SaveText(const char* t)
{
    RValue r;
    RValue_InitString(&r, t);
    return r;
}

// Measures a save by writing it into a growing buffer and reading the position it ends at. The
// answer holds for the game as it is now: creating instances or changing rooms before the real
// save could change the length.
int32_t Check31SaveSize()
{
    const int32_t index = Buffer_Create(16, buffer_grow, 1);
    EXPECT_TRUE(Game_SaveBuffer(index));
    const int32_t size = Buffer_Get(index)->Position();
    Buffer_Free(index);
    return size;
}

}  // namespace

TEST_F(Check31SaveProbe, NamesThatClimbOutOfTheSaveAreaWriteNothingThere)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    {
        // The inner scope ends this capture before the next one begins, so the text searched below
        // comes from the load alone and not from the refused save.
        ConsoleCapture consoles;
        Call("game_save", {Check31SaveText("../escape.sav")});
        Call("game_save", {Check31SaveText("inside.sav")});
    }
    EXPECT_FALSE(std::filesystem::exists(area.path + "/escape.sav"));
    EXPECT_TRUE(std::filesystem::exists(area.path + "/saves/inside.sav"));
    ConsoleCapture consoles;
    Call("game_load", {Check31SaveText("../escape.sav")});
    // Applying directly gives the outcome as a return value, which a whole frame would not show.
    EXPECT_FALSE(Game_ApplyPendingLoad());
    EXPECT_NE(std::string(consoles.error.Text()).find("not found"), std::string::npos) << consoles.error.Text();
}

TEST_F(Check31SaveProbe, FixedAndWrappingBuffersAtAnOffset)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    const int32_t size = Check31SaveSize();
    for (int32_t type : {buffer_fixed, buffer_wrap}) {
        for (int32_t spare : {0, -1}) {
            SCOPED_TRACE(std::to_string(type) + " spare " + std::to_string(spare));
            // With a save of S bytes written from offset 10, a spare of 0 leaves exactly S bytes
            // and must fit, while -1 leaves S - 1 and must fail. The pair pins the limit to the
            // byte and shows that the space is counted from the seek position, not from the
            // buffer's start.
            const int32_t index = Buffer_Create(size + 10 + spare, type, 1);
            IBuffer* b = Buffer_Get(index);
            // The fill makes untouched bytes recognisable: any byte that no longer reads 0xAB was
            // written by the save.
            memset(b->Data(), 0xAB, b->Size());
            b->Seek(0, 10);
            ConsoleCapture consoles;
            Call("game_save_buffer", {Check31SaveNum(index)});
            if (spare == 0) {
                // The save begins with the low byte of 852, which is 852 - 768 = 84, or 0x54, and
                // so differs from the fill. The byte just before the offset must keep the fill.
                EXPECT_EQ(b->Data()[10], 852 & 0xFF);
                EXPECT_EQ(b->Data()[9], 0xAB);
            } else {
                // A save that does not fit must write nothing at all, rather than a cut-off part.
                // For the wrapping buffer this also shows that the end of the save does not run on
                // over the bytes at the front.
                for (int32_t k = 0; k < b->Size(); ++k) ASSERT_EQ(b->Data()[k], 0xAB) << k;
                EXPECT_NE(std::string(consoles.error.Text()).find("too short"), std::string::npos);
            }
            Buffer_Free(index);
        }
    }
}

TEST_F(Check31SaveProbe, LoadAskedForWithARoomChangeTakesTheSavedRoom)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    ASSERT_EQ(g_RunState.roomIndex, 0);
    const int32_t save = Buffer_Create(16, buffer_grow, 1);
    Call("game_save_buffer", {Check31SaveNum(save)});
    Call("game_load_buffer", {Check31SaveNum(save)});
    // Both requests are now waiting for the same frame: the load wants room 0 and the change wants
    // room 1.
    Call("room_goto", {Check31SaveNum(1)});
    Run_Frame();
    // The second frame gives a room change left over from the first the chance to show itself.
    Run_Frame();
    EXPECT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(g_RoomSwitchCode, ROOM_SWITCH_NONE);
}

TEST_F(Check31SaveProbe, DeactivatedInstancesAndTheIdCounterComeBackAsSaved)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    const double made =
        Call("instance_create_depth", {Check31SaveNum(5), Check31SaveNum(6), Check31SaveNum(0), Check31SaveNum(0)});
    ASSERT_GE(made, 100010);
    Call("instance_deactivate_object", {Check31SaveNum(1)});
    Run_Frame();
    ASSERT_EQ(Call("instance_exists", {Check31SaveNum(100002)}), 0);
    ASSERT_EQ(Call("instance_number", {Check31SaveNum(0)}), 2);
    // Taken after the creation and just before the save, so it is the value the save must carry.
    const int32_t counter = g_InstanceIdCounter;
    const int32_t save = Buffer_Create(16, buffer_grow, 1);
    Call("game_save_buffer", {Check31SaveNum(save)});
    Call("instance_activate_all", {});
    // These three exist only after the save. With 100002 active again they bring object 1 to four
    // instances, and the load must take it back to none active.
    for (int k = 0; k < 3; ++k)
        Call("instance_create_depth", {Check31SaveNum(0), Check31SaveNum(0), Check31SaveNum(0), Check31SaveNum(1)});
    Run_Frame();
    ASSERT_EQ(Call("instance_number", {Check31SaveNum(1)}), 4);
    Call("game_load_buffer", {Check31SaveNum(save)});
    Run_Frame();
    EXPECT_EQ(g_InstanceIdCounter, counter);
    EXPECT_EQ(Call("instance_exists", {Check31SaveNum(100002)}), 0);
    EXPECT_EQ(Call("instance_number", {Check31SaveNum(1)}), 0);
    EXPECT_EQ(Call("instance_number", {Check31SaveNum(0)}), 2);
    EXPECT_EQ(Call("instance_exists", {Check31SaveNum(made)}), 1);
    Call("instance_activate_all", {});
    Run_Frame();
    EXPECT_EQ(Call("instance_exists", {Check31SaveNum(100002)}), 1);
    EXPECT_EQ(Call("instance_number", {Check31SaveNum(1)}), 1);
    // The three ids handed out after the save are free again, so the next one follows the saved
    // counter directly.
    const double next =
        Call("instance_create_depth", {Check31SaveNum(0), Check31SaveNum(0), Check31SaveNum(0), Check31SaveNum(1)});
    EXPECT_EQ(next, counter + 1);
    EXPECT_EQ(Instance_FindById(static_cast<int32_t>(made))->m_x, 5);
}

TEST_F(Check31SaveProbe, PersistentInstanceIsThereOnceAroundALoad)
{
    objtest::ObjectDef a("obj_a", -1, {});
    a.persistent = true;
    objtest::ObjectDef b("obj_b", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}, true));
    Run_Start();
    const int32_t save = Buffer_Create(16, buffer_grow, 1);
    const int32_t save1 = Buffer_Create(16, buffer_grow, 1);
    Call("game_save_buffer", {Check31SaveNum(save)});
    // The walk ends in room 1, so the first save holds room 0 and the second holds room 1, each
    // with the persistent instance in it.
    for (int32_t step : {1, 0, 1}) {
        Call("room_goto", {Check31SaveNum(step)});
        Run_Frame();
        ASSERT_EQ(g_RunState.roomIndex, step);
        EXPECT_EQ(Call("instance_number", {Check31SaveNum(0)}), 1) << step;
    }
    Call("game_save_buffer", {Check31SaveNum(save1)});
    struct Case {
        int32_t buffer, room, then;
    };
    // The order mixes the starting points: the first and last loads come from the other room, the
    // middle two from the room the save holds. The last two cases then go to the room already
    // running, which must not double the instance either.
    for (const Case c : {Case{save, 0, 1}, Case{save1, 1, 0}, Case{save, 0, 0}, Case{save1, 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.buffer) + " then " + std::to_string(c.then));
        Call("game_load_buffer", {Check31SaveNum(c.buffer)});
        Run_Frame();
        ASSERT_EQ(g_RunState.roomIndex, c.room);
        EXPECT_EQ(Call("instance_number", {Check31SaveNum(0)}), 1);
        EXPECT_EQ(Call("instance_exists", {Check31SaveNum(100001)}), 1);
        Call("room_goto", {Check31SaveNum(c.then)});
        Run_Frame();
        Run_Frame();
        EXPECT_EQ(Call("instance_number", {Check31SaveNum(0)}), 1);
        // Counts over both lists of each room slot, since a stale copy could sit in a room that is
        // not running. Slots can be null.
        int32_t everywhere = 0;
        for (CRoom* room : Run_RoomSlots())
            if (room)
                for (const RoomInstanceList* list : {&room->m_active, &room->m_inactive})
                    for (CInstance* i = list->first; i; i = i->m_roomNext)
                        if (i->m_id == 100001) ++everywhere;
        EXPECT_EQ(everywhere, 1);
    }
}

TEST_F(Check31SaveProbe, SaveRightAfterAnActivationChangeLoadsThatChange)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    // Each pass must end as it began, with 100002 active and the only instance of object 1,
    // because the next pass counts from there.
    for (const char* change : {"deactivate", "activate", "create"}) {
        SCOPED_TRACE(change);
        int32_t made = -1;
        if (std::string(change) == "activate") {
            Call("instance_deactivate_object", {Check31SaveNum(1)});
            // This frame settles the deactivation, so that only the activation is still fresh when
            // the save is made.
            Run_Frame();
            Call("instance_activate_object", {Check31SaveNum(1)});
        } else if (std::string(change) == "deactivate") {
            Call("instance_deactivate_object", {Check31SaveNum(1)});
        } else {
            made = static_cast<int32_t>(Call(
                "instance_create_depth", {Check31SaveNum(1), Check31SaveNum(2), Check31SaveNum(0), Check31SaveNum(1)}));
        }
        // Read before any frame has run on the change. The counts of object 1 are 0 after the
        // deactivation, 1 after the activation and 2 after the creation, and they must hold both
        // in the running game and in the loaded one.
        const double before = Call("instance_number", {Check31SaveNum(1)});
        const double exists = Call("instance_exists", {Check31SaveNum(100002)});
        const int32_t save = Buffer_Create(16, buffer_grow, 1);
        Call("game_save_buffer", {Check31SaveNum(save)});
        Run_Frame();
        EXPECT_EQ(Call("instance_number", {Check31SaveNum(1)}), before);
        Call("game_load_buffer", {Check31SaveNum(save)});
        Run_Frame();
        EXPECT_EQ(Call("instance_number", {Check31SaveNum(1)}), before);
        EXPECT_EQ(Call("instance_exists", {Check31SaveNum(100002)}), exists);
        if (made >= 0) {
            EXPECT_EQ(Call("instance_exists", {Check31SaveNum(made)}), 1);
        }
        Call("instance_activate_all", {});
        Run_Frame();
        EXPECT_EQ(Call("instance_exists", {Check31SaveNum(100002)}), 1);
        EXPECT_EQ(Call("instance_number", {Check31SaveNum(1)}), made >= 0 ? 2 : 1);
        if (made >= 0) Call("instance_destroy", {Check31SaveNum(made)});
        Run_Frame();
        Buffer_Free(save);
    }
}

// A damaged id counter: the loaded game hands out no id an instance it holds
// has, and a counter (of instances or of layer elements) or an instance id
// that no id can follow is refused whole.
TEST_F(Check31SaveProbe, DamagedIdCounterHandsOutNoHeldIdAndCannotOverflow)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    const int32_t made = static_cast<int32_t>(
        Call("instance_create_depth", {Check31SaveNum(1), Check31SaveNum(2), Check31SaveNum(0), Check31SaveNum(1)}));
    Run_Frame();
    const int32_t save = Buffer_Create(16, buffer_grow, 1);
    Call("game_save_buffer", {Check31SaveNum(save)});
    IBuffer* b = Buffer_Get(save);
    // The buffer started at position 0, so the position after saving is the length of the save.
    // This copy is the undamaged source for each case.
    const std::vector<uint8_t> sound(b->Data(), b->Data() + b->Position());
    // The room count, the id counter and the tile counter begin the rooms block.
    const int32_t words[3] = {static_cast<int32_t>(Run_RoomSlots().size()), g_InstanceIdCounter, g_ElementIdCounter};
    int32_t counterAt = -1;
    // Tries each byte offset, as nothing promises alignment. Three neighbouring values make a
    // chance match unlikely, and a second match fails the test, so the damage cannot land on some
    // other field. Adding 4 steps over the room count to the id counter.
    for (size_t k = 0; k + sizeof words <= sound.size(); ++k)
        if (memcmp(sound.data() + k, words, sizeof words) == 0) {
            ASSERT_EQ(counterAt, -1);
            counterAt = static_cast<int32_t>(k) + 4;
        }
    ASSERT_GE(counterAt, 0);
    // The made instance's record begins with its id, then its flags and object 1.
    int32_t recordAt = -1;
    // Keeps the last match, because the id counter where the search starts can hold the same
    // number as the made instance's id.
    for (size_t k = static_cast<size_t>(counterAt); k + 4 <= sound.size(); ++k)
        if (memcmp(sound.data() + k, &made, 4) == 0) recordAt = static_cast<int32_t>(k);
    ASSERT_GE(recordAt, 0);
    struct Case {
        int32_t at, value;
        bool applied;
    };
    // A counter of 7 lies far below the held ids, and made - 1 is the closest trap: counting up by
    // one would hand out made again. Both load, but the next id must pass made. INT32_MAX has no
    // successor, so it is refused in either counter and in an instance record.
    const Case cases[] = {{counterAt, 7, true},
                          {counterAt, made - 1, true},
                          {counterAt, INT32_MAX, false},
                          {counterAt + 4, INT32_MAX, false},
                          {recordAt, INT32_MAX, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at) + " = " + std::to_string(c.value));
        // Restoring the whole save first keeps the cases apart, with one damaged value at a time.
        memcpy(b->Data(), sound.data(), sound.size());
        memcpy(b->Data() + c.at, &c.value, 4);
        const int32_t before = g_InstanceIdCounter;
        ConsoleCapture consoles;
        Call("game_load_buffer", {Check31SaveNum(save)});
        EXPECT_EQ(Game_ApplyPendingLoad(), c.applied);
        if (!c.applied) {
            EXPECT_NE(std::string(consoles.error.Text()).find("refused"), std::string::npos);
            // A refusal must come before anything is taken over, so the running game keeps its
            // counter.
            EXPECT_EQ(g_InstanceIdCounter, before);
        }
        EXPECT_EQ(Call("instance_exists", {Check31SaveNum(made)}), 1);
        // Made on a layer of its own, the instance takes a layer element too.
        const double layer = Call("layer_create", {Check31SaveNum(-50)});
        const double next = Call("instance_create_layer",
                                 {Check31SaveNum(1), Check31SaveNum(2), Check31SaveNum(layer), Check31SaveNum(1)});
        // A sprite element on it takes an element id.
        const double element = Call("layer_sprite_create",
                                    {Check31SaveNum(layer), Check31SaveNum(0), Check31SaveNum(0), Check31SaveNum(-1)});
        EXPECT_GE(element, 0);
        // After an applied load the new id must lie above the highest held one; after a refusal it
        // simply continues from the untouched counter.
        EXPECT_GT(next, c.applied ? made : before);
        Call("instance_destroy", {Check31SaveNum(next)});
        Run_Frame();
        EXPECT_EQ(Call("instance_exists", {Check31SaveNum(made)}), 1);
    }
    Buffer_Free(save);
}
