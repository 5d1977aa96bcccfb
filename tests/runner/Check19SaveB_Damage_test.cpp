// Saved games cut short at every length, and with each four-byte word turned
// to a value game data never holds, loaded through game_load_buffer in the
// running two-room game: a cut save is refused whole with a line and leaves
// the running game as it was; no damaged save crashes the load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "SaveRoomGame.h"
#include "core/Array.h"
#include "library/Buffer_Manager.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "runner/Run_Frame.h"
#include "runner/Run_RoomTable.h"
#include "runner/Run_SaveGame.h"

namespace {

using Check19SaveBDamage = SaveRoomGameTest;

RValue Check19SaveBNum(double v)
{
    RValue r;
    RValue_InitReal(&r, v);
    return r;
}

// The running game as text: every room's instances, their places and the
// members the test gives them.
std::string Check19SaveBSnapshot()
{
    std::string out = "room " + std::to_string(g_RunState.roomIndex) + " ids " + std::to_string(g_InstanceIdCounter) +
                      " score " + std::to_string(g_GlobalGame.score) + "\n";
    const std::vector<CRoom*>& rooms = Run_RoomSlots();
    for (size_t r = 0; r < rooms.size(); ++r) {
        out += "slot " + std::to_string(r) + ":";
        if (const CRoom* room = rooms[r])
            for (const RoomInstanceList* list : {&room->m_active, &room->m_inactive})
                for (CInstance* i = list->first; i; i = i->m_roomNext) {
                    out += " [" + std::to_string(i->m_id) + " " + std::to_string(i->m_x) + "," +
                           std::to_string(i->m_y);
                    if (room == g_RunRoom) out += Instance_FindById(i->m_id) == i ? " mapped" : " UNMAPPED";
                    out += "]";
                }
        out += "\n";
    }
    return out;
}

std::vector<uint8_t> Check19SaveBSave()
{
    const int32_t index = Buffer_Create(16, buffer_grow, 1);
    RValue none = CallBuiltin("game_save_buffer", {Check19SaveBNum(index)});
    RValue_Release(&none);
    IBuffer* b = Buffer_Get(index);
    std::vector<uint8_t> bytes(b->Data(), b->Data() + b->Position());
    Buffer_Free(index);
    return bytes;
}

int32_t Check19SaveBBufferOf(const std::vector<uint8_t>& bytes)
{
    // A buffer of no bytes is made with one: a cut just as short.
    const int32_t index = Buffer_Create(std::max<int32_t>(1, static_cast<int32_t>(bytes.size())), buffer_grow, 1);
    if (!bytes.empty()) memcpy(Buffer_Get(index)->Data(), bytes.data(), bytes.size());
    return index;
}

// Loads the bytes as the next step would; true when the load was applied.
bool Check19SaveBLoad(const std::vector<uint8_t>& bytes)
{
    const int32_t index = Check19SaveBBufferOf(bytes);
    RValue none = CallBuiltin("game_load_buffer", {Check19SaveBNum(index)});
    RValue_Release(&none);
    const bool ok = Game_ApplyPendingLoad();
    Buffer_Free(index);
    return ok;
}


}  // namespace

TEST_F(Check19SaveBDamage, ASaveCutAtAnyLengthIsRefusedAndChangesNothing)
{
    objtest::ObjectDef a("obj_a", -1, {});
    objtest::ObjectDef b("obj_b", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}, true));
    Run_Start();
    Command_RoomGoto(1);
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, 1);
    Command_RoomGoto(0);
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, 0);
    CInstance* first = g_RunRoom->m_active.first;
    ASSERT_NE(first, nullptr);
    RValue list;
    RValue_InitArray(&list);
    for (int32_t k = 0; k < 3; ++k) {
        RValue v = Check19SaveBNum(k + 0.5);
        Array_SetValue(&list, &v, nullptr, k);
    }
    first->AddRValue("list", &list, PROP_DEFAULT);
    RValue_Release(&list);
    RValue name;
    RValue_InitString(&name, "saved");
    first->AddRValue("name", &name, PROP_DEFAULT);
    RValue_Release(&name);
    first->SetPosition(31, 47);
    g_GlobalGame.score = 250;
    const std::vector<uint8_t> good = Check19SaveBSave();
    ASSERT_GT(good.size(), 200u);

    // The game moved on from the save: a load applied in pieces would show.
    first->SetPosition(5, 6);
    g_GlobalGame.score = 9;
    Command_Create(0, 60, 70, 0, nullptr, nullptr);
    const std::string before = Check19SaveBSnapshot();

    // Every length in the first and last 512 bytes (the game values, the
    // globals, the last room and the keys), every 31st between.
    for (size_t keep = 0; keep < good.size(); keep += (keep < 512 || keep + 512 > good.size()) ? 1 : 31) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(keep));
        ConsoleCapture consoles;
        EXPECT_FALSE(Check19SaveBLoad(cut)) << keep;
        EXPECT_NE(std::string(consoles.error.Text()).find("Saved game refused"), std::string::npos)
            << keep << ": " << consoles.error.Text();
        const std::string after = Check19SaveBSnapshot();
        EXPECT_EQ(after, before) << keep;
        if (after != before) break;
    }
    ConsoleCapture consoles;
    EXPECT_TRUE(Check19SaveBLoad(good)) << consoles.error.Text();
    EXPECT_EQ(g_GlobalGame.score, 250);
    // The whole save puts back the members as saved: the array and the text.
    CInstance* back = Instance_FindById(100001);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_x, 31);
    RValue* savedList = back->FindValue("list");
    ASSERT_NE(savedList, nullptr);
    ASSERT_EQ(KindOf(savedList), VALUE_ARRAY);
    ASSERT_EQ(Array_Length(savedList->pRefArray), 3);
    EXPECT_EQ(RValue_AsReal(Array_ItemPtr(savedList->pRefArray, 2)), 2.5);
    RValue* savedName = back->FindValue("name");
    ASSERT_NE(savedName, nullptr);
    ASSERT_EQ(KindOf(savedName), VALUE_STRING);
    EXPECT_STREQ(RValue_GetText(savedName), "saved");
}

// Each aligned word of the save set to -1 or 2^31 - 1 (no count or index a
// game holds): the load is refused or applied, never a crash or a sanitizer
// report; the game then loads its whole save again.
TEST_F(Check19SaveBDamage, AWordTurnedToAnOddValueNeverCrashesTheLoad)
{
    objtest::ObjectDef a("obj_a", -1, {});
    objtest::ObjectDef b("obj_b", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}, true));
    Run_Start();
    Command_RoomGoto(1);
    Run_Frame();
    Command_RoomGoto(0);
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, 0);
    CInstance* first = g_RunRoom->m_active.first;
    ASSERT_NE(first, nullptr);
    RValue name;
    RValue_InitString(&name, "saved");
    first->AddRValue("name", &name, PROP_DEFAULT);
    RValue_Release(&name);
    const std::vector<uint8_t> good = Check19SaveBSave();
    const int32_t odd[] = {-1, 0x7FFFFFFF};
    // Every word of the first and last 512 bytes, every 32nd between.
    for (size_t at = 0; at + 4 <= good.size(); at += (at < 512 || at + 512 > good.size()) ? 4 : 128) {
        for (const int32_t value : odd) {
            std::vector<uint8_t> bad = good;
            memcpy(bad.data() + at, &value, 4);
            ConsoleCapture consoles;
            if (Check19SaveBLoad(bad)) {
                // Applied: a step runs on what was read, then the good save
                // puts the game back.
                Run_Frame();
                ASSERT_TRUE(Check19SaveBLoad(good)) << at << " " << value << ": " << consoles.error.Text();
            }
        }
    }
}

namespace {

double Check19SaveBCall(const char* name, std::initializer_list<RValue> args)
{
    RValue r = CallBuiltin(name, args);
    const int32_t kind = KindOf(&r);
    const double v = kind == VALUE_NUMBER || kind == VALUE_BOOL || kind == VALUE_REF ? RValue_AsReal(&r) : -12345;
    RValue_Release(&r);
    return v;
}

}  // namespace

// An instance deactivated when the game was saved comes back deactivated in
// the running room, its alarms and members as saved; activated again it is
// counted once by its object, and found by id.
TEST_F(Check19SaveBDamage, ADeactivatedInstanceComesBackDeactivatedAndActivatesOnce)
{
    objtest::ObjectDef a("obj_a", -1, {});
    objtest::ObjectDef b("obj_b", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}, true));
    Run_Start();
    CInstance* second = Instance_FindById(100002);
    ASSERT_NE(second, nullptr);
    const int32_t object = second->m_objectIndex;
    second->m_alarms[3] = 40;
    second->SetPosition(12, 13);
    const double count = Check19SaveBCall("instance_number", {Check19SaveBNum(object)});
    ASSERT_GE(count, 1);
    Check19SaveBCall("instance_deactivate_object", {Check19SaveBNum(100002)});
    Run_Frame();
    ASSERT_EQ(Check19SaveBCall("instance_exists", {Check19SaveBNum(100002)}), 0);
    const std::vector<uint8_t> save = Check19SaveBSave();

    Check19SaveBCall("instance_activate_all", {});
    Run_Frame();
    ASSERT_EQ(Check19SaveBCall("instance_exists", {Check19SaveBNum(100002)}), 1);
    {
        ConsoleCapture consoles;
        ASSERT_TRUE(Check19SaveBLoad(save)) << consoles.error.Text();
    }
    Run_Frame();
    EXPECT_EQ(Check19SaveBCall("instance_exists", {Check19SaveBNum(100002)}), 0);
    EXPECT_EQ(Check19SaveBCall("instance_number", {Check19SaveBNum(object)}), count - 1);
    Check19SaveBCall("instance_activate_all", {});
    Run_Frame();
    Run_Frame();
    EXPECT_EQ(Check19SaveBCall("instance_exists", {Check19SaveBNum(100002)}), 1);
    EXPECT_EQ(Check19SaveBCall("instance_number", {Check19SaveBNum(object)}), count);
    CInstance* back = Instance_FindById(100002);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_x, 12);
    EXPECT_EQ(back->m_y, 13);
    // The saved 40 (an object without alarm events counts none down).
    EXPECT_GT(back->m_alarms[3], 30);
    EXPECT_LE(back->m_alarms[3], 40);
}
