// A saved game loaded in another room than the one it was saved in, with a
// persistent room left and entered again around it, and instances made in
// the step that asked for the load: the loaded game counts, finds and keeps
// each instance once, as saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "SaveRoomGame.h"
#include "core/Struct.h"
#include "core/Variable_BuiltIn.h"
#include "Square16Sprite.h"
#include "library/Buffer_Manager.h"
#include "objects/CollisionTree.h"
#include "objects/Command_Instance.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "rooms/Layer.h"
#include "runner/Run_Frame.h"
#include "runner/Run_Room.h"
#include "runner/Run_RoomTable.h"
#include "runner/Run_SaveGame.h"

namespace {

using Check21SaveRooms = SaveRoomGameTest;

RValue Check21SaveNum(double v)
{
    RValue r;
    RValue_InitReal(&r, v);
    return r;
}

double Check21SaveCall(const char* name, std::vector<RValue> args)
{
    RValue r = CallBuiltin(name, std::move(args));
    const int32_t kind = KindOf(&r);
    const double v = kind == VALUE_NUMBER || kind == VALUE_BOOL || kind == VALUE_REF ? RValue_AsReal(&r) : -1;
    RValue_Release(&r);
    return v;
}

// Collision events met, as "self>other".
std::vector<std::string> g_check21SaveHits;

void Check21SaveHit(CInstance* self, CInstance* other)
{
    g_check21SaveHits.push_back(std::to_string(self->m_id) + ">" + std::to_string(other->m_id));
}

void Check21SaveGoto(int32_t room)
{
    Command_RoomGoto(room);
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, room);
}

}  // namespace

TEST_F(Check21SaveRooms, PersistentRoomLeftAndEnteredAroundALoadInAnotherRoom)
{
    objtest::ObjectDef a("obj_a", -1, {});
    objtest::ObjectDef b("obj_b", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}, true));
    Run_Start();
    ASSERT_NO_FATAL_FAILURE(Check21SaveGoto(1));
    Instance_FindById(100003)->SetPosition(55, 66);
    ASSERT_NO_FATAL_FAILURE(Check21SaveGoto(0));
    const int32_t save = Buffer_Create(16, buffer_grow, 1);
    Check21SaveCall("game_save_buffer", {Check21SaveNum(save)});

    // In the persistent room when the save made in room 0 is loaded; one
    // more instance made in the step that asked for the load.
    ASSERT_NO_FATAL_FAILURE(Check21SaveGoto(1));
    Instance_FindById(100003)->SetPosition(1, 2);
    Check21SaveCall("game_load_buffer", {Check21SaveNum(save)});
    CInstance* made = Command_Create(1, 5, 5, 0, nullptr, nullptr, -1);
    ASSERT_NE(made, nullptr);
    const int32_t madeId = made->m_id;
    {
        ConsoleCapture consoles;
        Run_Frame();
        EXPECT_EQ(std::string(consoles.error.Text()), "");
    }
    ASSERT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(Check21SaveCall("instance_exists", {Check21SaveNum(madeId)}), 0);
    EXPECT_EQ(Check21SaveCall("instance_number", {Check21SaveNum(0)}), 1);
    EXPECT_EQ(Check21SaveCall("instance_number", {Check21SaveNum(1)}), 1);
    EXPECT_EQ(Check21SaveCall("instance_exists", {Check21SaveNum(100003)}), 0);

    ASSERT_NO_FATAL_FAILURE(Check21SaveGoto(1));
    CInstance* back = Instance_FindById(100003);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_x, 55);
    EXPECT_EQ(back->m_y, 66);
    EXPECT_EQ(Check21SaveCall("instance_number", {Check21SaveNum(1)}), 1);
    int32_t inRoom = 0;
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) ++inRoom;
    EXPECT_EQ(inRoom, 1);

    // Saved in the persistent room, loaded back from room 0.
    back->SetPosition(70, 80);
    Buffer_Get(save)->Seek(0, 0);
    Check21SaveCall("game_save_buffer", {Check21SaveNum(save)});
    ASSERT_NO_FATAL_FAILURE(Check21SaveGoto(0));
    Check21SaveCall("game_load_buffer", {Check21SaveNum(save)});
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(Check21SaveCall("instance_number", {Check21SaveNum(0)}), 0);
    EXPECT_EQ(Check21SaveCall("instance_number", {Check21SaveNum(1)}), 1);
    back = Instance_FindById(100003);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_x, 70);
    ASSERT_NO_FATAL_FAILURE(Check21SaveGoto(0));
    EXPECT_EQ(Check21SaveCall("instance_number", {Check21SaveNum(0)}), 1);
    ASSERT_NO_FATAL_FAILURE(Check21SaveGoto(1));
    EXPECT_EQ(Check21SaveCall("instance_number", {Check21SaveNum(1)}), 1);
    EXPECT_EQ(Instance_FindById(100003)->m_x, 70);
    Buffer_Free(save);
}

// Members of each plain kind, alarms and the path record of an instance come
// back with their kinds and values.
TEST_F(Check21SaveRooms, MembersOfEveryPlainKindAlarmsAndPathComeBack)
{
    objtest::ObjectDef a("obj_a", -1, {});
    objtest::ObjectDef b("obj_b", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}, true));
    Run_Start();
    CInstance* i = Instance_FindById(100001);
    ASSERT_NE(i, nullptr);
    struct Member {
        const char* name;
        RValue value;
    };
    std::vector<Member> members(6);
    members[0].name = "m_int64";
    RValue_InitInt64(&members[0].value, (int64_t{1} << 53) + 1);
    members[1].name = "m_bool";
    RValue_InitBool(&members[1].value, 1);
    members[2].name = "m_undef";
    RValue_InitUndefined(&members[2].value);
    members[3].name = "m_text";
    RValue_InitString(&members[3].value, "h\xc3\xa9llo");
    members[4].name = "m_int32";
    RValue_InitInt32(&members[4].value, -7);
    members[5].name = "m_real";
    RValue_InitReal(&members[5].value, -0.125);
    for (Member& m : members) i->AddRValue(m.name, &m.value, PROP_DEFAULT);
    i->m_alarms[0] = -1;
    i->m_alarms[11] = 123456;
    i->SetPathIndex(-1);
    i->SetPathPosition(1);
    i->SetPathScale(2.5f);
    i->SetTimelineSpeed(0.25f);
    const int32_t save = Buffer_Create(16, buffer_grow, 1);
    Check21SaveCall("game_save_buffer", {Check21SaveNum(save)});
    Check21SaveCall("game_load_buffer", {Check21SaveNum(save)});
    Run_Frame();
    CInstance* back = Instance_FindById(100001);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back, i);
    for (Member& m : members) {
        SCOPED_TRACE(m.name);
        const RValue* v = back->FindValue(m.name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(KindOf(v), KindOf(&m.value));
        if (KindOf(v) == VALUE_STRING) {
            EXPECT_STREQ(RValue_GetText(v), RValue_GetText(&m.value));
        } else if (KindOf(v) == VALUE_INT64) {
            EXPECT_EQ(v->v64, m.value.v64);
        } else if (KindOf(v) != VALUE_UNDEFINED) {
            EXPECT_EQ(RValue_AsReal(v), RValue_AsReal(&m.value));
        }
        RValue_Release(&m.value);
    }
    EXPECT_EQ(back->m_alarms[0], -1);
    EXPECT_GE(back->m_alarms[11], 123455);
    ASSERT_NE(back->m_pathTimeline, nullptr);
    EXPECT_EQ(back->m_pathTimeline->pathPosition, 1);
    EXPECT_EQ(back->m_pathTimeline->pathScale, 2.5f);
    EXPECT_EQ(back->m_pathTimeline->timelineSpeed, 0.25f);
    Buffer_Free(save);
}

// A solid instance of a persistent room that is not running when the game is
// loaded takes no entry in the running room's collision tree and meets none
// of its instances; entered again, its room finds it where it was saved.
TEST_F(Check21SaveRooms, SolidInstanceOfARoomNotRunningStaysOutOfTheCollisionTree)
{
    objtest::ObjectDef a("obj_a", -1, {{EVENT_COLLISION, 1, Check21SaveHit}});
    objtest::ObjectDef b("obj_b", -1, {});
    b.solid = true;
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}, true));
    square16::Install();
    struct SpriteGuard {
        ~SpriteGuard() { square16::Remove(); }
    } spriteGuard;
    g_check21SaveHits.clear();
    Run_Start();
    // In room 0 one of each object, apart; in room 1 one of each, together.
    Instance_FindById(100001)->SetSpriteIndex(0);
    Instance_FindById(100002)->SetSpriteIndex(0);
    Instance_FindById(100002)->SetPosition(500, 500);
    ASSERT_NO_FATAL_FAILURE(Check21SaveGoto(1));
    CInstance* far = Instance_FindById(100003);
    far->SetSpriteIndex(0);
    far->SetPosition(10, 20);
    CInstance* seeker = Command_Create(0, 500, 500, 0, nullptr, nullptr, -1);
    ASSERT_NE(seeker, nullptr);
    seeker->SetSpriteIndex(0);
    ASSERT_NO_FATAL_FAILURE(Check21SaveGoto(0));
    const int32_t save = Buffer_Create(16, buffer_grow, 1);
    Check21SaveCall("game_save_buffer", {Check21SaveNum(save)});
    Check21SaveCall("game_load_buffer", {Check21SaveNum(save)});
    g_check21SaveHits.clear();
    Run_Frame();
    Run_Frame();
    EXPECT_EQ(g_check21SaveHits, std::vector<std::string>{});
    CRoom* other = Run_RoomSlots()[1];
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other->m_active.first, nullptr);
    EXPECT_FALSE(other->m_active.first->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
    // Entered again, it is found where it was saved.
    ASSERT_NO_FATAL_FAILURE(Check21SaveGoto(1));
    EXPECT_EQ(Check21SaveCall("collision_point", {Check21SaveNum(10), Check21SaveNum(20), Check21SaveNum(-3),
                                                  Check21SaveNum(0), Check21SaveNum(0)}),
              100003);
    Buffer_Free(save);
}

// An instance a sequence made is read back as no sequence's: sequences are
// not saved, so none drives or draws it after the load (marked, it read
// in_sequence true and its layer left its drawing to that sequence).
TEST_F(Check21SaveRooms, InstanceASequenceMadeIsNoSequencesAfterALoad)
{
    objtest::ObjectDef a("obj_a", -1, {});
    objtest::ObjectDef b("obj_b", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}, true));
    Variable_BuiltIn_Init();
    struct BuiltInGuard {
        ~BuiltInGuard() { Variable_BuiltIn_Free(); }
    } builtInGuard;
    auto read = [](const char* name, CInstance* self) {
        RValue r;
        RValue_InitUnset(&r);
        Variable_GetBuiltIn(self, Variable_BuiltIn_Find(name), NO_ARRAY_INDEX, &r);
        const double v = KindOf(&r) == VALUE_NUMBER || KindOf(&r) == VALUE_BOOL ? RValue_AsReal(&r) : -1;
        RValue_Release(&r);
        return v;
    };
    Run_Start();
    RValue owner;
    ZBObjectBase* sequence = RValue_SetNewStruct(&owner);
    // As the sequence player makes the instances of its tracks.
    CInstance* made = Command_Create(0, 40, 50, 0, sequence, nullptr, -1);
    ASSERT_NE(made, nullptr);
    const int32_t id = made->m_id;
    ASSERT_EQ(read("in_sequence", made), 1);
    ASSERT_EQ(read("drawn_by_sequence", made), 1);
    const int32_t save = Buffer_Create(16, buffer_grow, 1);
    Check21SaveCall("game_save_buffer", {Check21SaveNum(save)});
    Check21SaveCall("game_load_buffer", {Check21SaveNum(save)});
    Run_Frame();
    CInstance* back = Instance_FindById(id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(read("in_sequence", back), 0);
    // Its own setting stays; with no sequence mark its layer draws it.
    EXPECT_EQ(read("drawn_by_sequence", back), 1);
    EXPECT_EQ(back->m_instanceFlags & (INSTANCE_SEQUENCE_A | INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_B), 0u);
    EXPECT_EQ(back->m_sequenceInstance, nullptr);
    EXPECT_EQ(back->m_x, 40);
    RValue_Release(&owner);
    Buffer_Free(save);
}

// With layers: the instances of a persistent room loaded while another room
// runs go back on their layers when the room is entered again, once each,
// and the running room's instances are on theirs at once.
TEST_F(Check21SaveRooms, LoadedInstancesAreOnTheirLayersOnceInEachRoom)
{
    objtest::ObjectDef a("obj_a", -1, {});
    objtest::ObjectDef b("obj_b", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}, true));
    g_GameHeader.version2 = true;
    struct LayerGuard {
        ~LayerGuard() { g_GameHeader.version2 = false; }
    } layerGuard;
    auto layered = [](CRoom* room) {
        int32_t on = 0, elements = 0;
        for (CInstance* i = room->m_active.first; i; i = i->m_roomNext) {
            if (!(i->m_instanceFlags & INSTANCE_ON_LAYER)) continue;
            CLayer* l = Room_FindLayer(room, i->m_layerId);
            if (l && l->m_depth == static_cast<int32_t>(i->m_depth)) ++on;
        }
        for (CLayer* l = room->m_layers.first; l; l = l->m_next)
            for (CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next)
                if (e->m_type == eLayerElementType_Instance) ++elements;
        return std::to_string(on) + " on, " + std::to_string(elements) + " elements";
    };
    Run_Start();
    ASSERT_EQ(layered(g_RunRoom), "2 on, 2 elements");
    ASSERT_NO_FATAL_FAILURE(Check21SaveGoto(1));
    ASSERT_EQ(layered(g_RunRoom), "1 on, 1 elements");
    Instance_FindById(100003)->SetPosition(7, 8);
    ASSERT_NO_FATAL_FAILURE(Check21SaveGoto(0));
    const int32_t save = Buffer_Create(16, buffer_grow, 1);
    Check21SaveCall("game_save_buffer", {Check21SaveNum(save)});
    ASSERT_NO_FATAL_FAILURE(Check21SaveGoto(1));
    Check21SaveCall("game_load_buffer", {Check21SaveNum(save)});
    {
        ConsoleCapture consoles;
        Run_Frame();
        EXPECT_EQ(std::string(consoles.error.Text()), "");
    }
    ASSERT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(layered(g_RunRoom), "2 on, 2 elements");
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(Check21SaveGoto(1));
        EXPECT_EQ(layered(g_RunRoom), "1 on, 1 elements");
        EXPECT_EQ(Instance_FindById(100003)->m_x, 7);
        ASSERT_NO_FATAL_FAILURE(Check21SaveGoto(0));
        EXPECT_EQ(layered(g_RunRoom), "2 on, 2 elements");
    }
    Buffer_Free(save);
}
