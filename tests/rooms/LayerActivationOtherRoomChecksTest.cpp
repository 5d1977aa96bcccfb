// instance_deactivate_layer / instance_activate_layer aimed with
// layer_set_target_room at a persistent room the game has left: that room's
// instance elements hold no instance while it is away, so the call touches
// nothing there and nothing of it reaches the running room.
#include "../runner/RoomGame.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "core/Variable_Global.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "input/IO_VirtualKeys.h"
#include "rooms/Layer.h"

using testval::Num;
using testval::Str;

namespace {

// Fixture for a game of two rooms read from a pack built in memory. The test calls Load itself,
// after SetUp and before Run_Start; the static helpers then read the state of either room.
struct Check24Rooms_LayerActivation : roomtest::TwoRoomGameTest {
    void SetUp() override
    {
        TwoRoomGameTest::SetUp();
        // These globals outlive a test, so ids and the target room start from known values here.
        g_LayerIdCounter = 0;
        g_LastDataLayerId = 0;
        g_LayerTargetRoomIndex = -1;
        Room_InstallHooks();
        // One function of each area is looked up first, so an area that is already entered is not
        // entered again.
        if (Function_FindBuiltin("layer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        if (Function_FindBuiltin("instance_deactivate_object") < 0) EnterBuiltinArea(BUILTIN_AREA_GAME);
        Variable_Global_Init();
        IO_CreateVirtualKeys();
    }
    void TearDown() override
    {
        g_LayerTargetRoomIndex = -1;
        TwoRoomGameTest::TearDown();
        g_GameHeader.version2 = false;
        IO_FreeVirtualKeys();
        Variable_Global_FreeFlags();
        Variable_GlobalFree();
        g_GlobalGame = GlobalGameState{};
    }
    // Room 0 "keep" (persistent): "Field" holds instances 100001 and 100002
    // of obj_plain. Room 1 "away" holds one instance 100005 of obj_other.
    void Load()
    {
        // The order gives the object indices used below: obj_plain is 0 and obj_other is 1, the
        // third value of each room instance.
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"obj_plain"}, objtest::ObjectDef{"obj_other"}}));
        PackGame g;
        g.header.roomOrder = {0, 1};
        PackRoom r0, r1;
        r0.name = "keep";
        r0.version = 2;
        // Persistence keeps this room's instances while the game is in the other room, so they can
        // be counted there and met again on return.
        r0.persistent = true;
        r0.instances = {{10, 20, 0, 100001}, {30, 40, 0, 100002}};
        PackLayer field;
        field.name = "Field";
        field.id = 1;
        field.type = 2;
        field.depth = 20;
        // The layer names its instances by id, so these must match the ids in r0.instances.
        field.instanceIds = {100001, 100002};
        r0.layers = {field};
        r1.name = "away";
        r1.version = 2;
        r1.instances = {{50, 60, 1, 100005}};
        PackLayer own;
        own.name = "Own";
        own.id = 2;
        own.type = 2;
        own.instanceIds = {100005};
        r1.layers = {own};
        g.rooms = {r0, r1};
        // Static because g_WadFile points into this buffer and is used after Load returns; a local
        // vector would leave it dangling.
        static std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
        g_GameHeader.roomOrder = {0, 1};
        g_GameHeader.version2 = true;
        ASSERT_TRUE(roomtest::ReadChunk(file, "ROOM", Room_LoadChunk));
        // Above the highest id placed in the rooms, 100005, so an instance made at run time takes
        // none of theirs.
        Command_SetInstanceIdCounter(100010);
    }
    static double Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        // A reference carries its id in the low 32 bits, so those are read as an int32; other
        // results are read as plain numbers. Either is read before the release.
        const double v =
            ((r.kind & KIND_MASK) == VALUE_REF) ? static_cast<double>(static_cast<int32_t>(r.bits)) : r.val;
        RValue_Release(&r);
        return v;
    }
    // The ids a with (all) reaches in the running room now.
    static std::vector<int32_t> AllIds()
    {
        std::vector<int32_t> ids;
        // -3 is the keyword all, so the count and the instance_find index both run over the active
        // instances of the running room.
        const int32_t n = static_cast<int32_t>(Real("instance_number", {Num(-3)}));
        for (int32_t k = 0; k < n; ++k) ids.push_back(static_cast<int32_t>(Real("instance_find", {Num(-3), Num(k)})));
        return ids;
    }
    // Instances 100001/100002 as the left room holds them: on which list, flagged how.
    static void LeftRoomState(CRoom* room, int32_t* onActive, int32_t* onInactive, int32_t* flaggedOff)
    {
        *onActive = *onInactive = *flaggedOff = 0;
        // Flagged instances are added up over both lists, so an instance flagged but left on the
        // active list still counts.
        for (const CInstance* i = room->m_active.first; i; i = i->m_roomNext) {
            ++*onActive;
            if (i->m_instanceFlags & INSTANCE_DEACTIVATED) ++*flaggedOff;
        }
        for (const CInstance* i = room->m_inactive.first; i; i = i->m_roomNext) {
            ++*onInactive;
            if (i->m_instanceFlags & INSTANCE_DEACTIVATED) ++*flaggedOff;
        }
    }
};

}  // namespace

TEST_F(Check24Rooms_LayerActivation, ALeftRoomsLayerReachesNoInstanceOfThatRoom)
{
    // A failed ASSERT inside Load returns only from Load; this wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(Load());
    // Captures from before the start, so the last check covers errors of the whole run.
    ConsoleCapture consoles;
    Run_Start();
    ASSERT_EQ(g_RunState.roomIndex, 0);
    // One of the two deactivated before the room is left.
    Real("instance_deactivate_object", {Num(100002)});
    Run_Frame();
    Command_RoomGotoNext();
    // The room change is carried out in this frame, so the index is checked only after it.
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, 1);
    ASSERT_EQ(AllIds(), std::vector<int32_t>{100005});

    Real("layer_set_target_room", {Num(0)});
    CRoom* keep = Room_GetTargetRoom();
    ASSERT_NE(keep, g_RunRoom);
    int32_t onActive = 0, onInactive = 0, flaggedOff = 0;
    // 100001 is on the active list and 100002 on the inactive one with its flag set, which gives
    // 1, 1 and 1.
    LeftRoomState(keep, &onActive, &onInactive, &flaggedOff);
    EXPECT_EQ(onActive, 1);
    EXPECT_EQ(onInactive, 1);
    EXPECT_EQ(flaggedOff, 1);
    // Only instance elements may be cast to CLayerInstanceElement, so the other types are passed
    // over first.
    for (const CLayer* l = keep->m_layers.first; l; l = l->m_next)
        for (const CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next) {
            if (e->m_type != eLayerElementType_Instance) continue;
            EXPECT_EQ(static_cast<const CLayerInstanceElement*>(e)->m_instance, nullptr)
                << "an element of a left room holds no instance";
        }

    // Both directions are tried because each would show differently: a deactivation that reached
    // the room would give 0 active, 2 inactive and 2 flagged, an activation 2, 0 and 0. The third
    // pass deactivates again after an activation.
    for (const bool deactivate : {true, false, true}) {
        Real(deactivate ? "instance_deactivate_layer" : "instance_activate_layer", {Str("Field")});
        EXPECT_EQ(AllIds(), std::vector<int32_t>{100005}) << "same step, deactivate " << deactivate;
        // The running room has no obj_plain, so a count above 0 would mean an instance of the left
        // room had leaked in.
        EXPECT_EQ(Real("instance_number", {Num(0)}), 0.0);
        LeftRoomState(keep, &onActive, &onInactive, &flaggedOff);
        EXPECT_EQ(onActive, 1);
        EXPECT_EQ(onInactive, 1);
        EXPECT_EQ(flaggedOff, 1) << "the left room's instances keep their state";
    }
    Real("layer_reset_target_room", {});
    // A change held back until the next frame would escape the same-step checks in the loop and
    // show here.
    Run_Frame();
    EXPECT_EQ(AllIds(), std::vector<int32_t>{100005});

    Command_RoomGotoPrevious();
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, 0);
    // Back in the first room, 100001 is still active and 100002 still deactivated, so the latter
    // is neither listed nor reported by instance_exists.
    EXPECT_EQ(AllIds(), std::vector<int32_t>{100001});
    EXPECT_EQ(Real("instance_exists", {Num(100001)}), 1.0);
    EXPECT_EQ(Real("instance_exists", {Num(100002)}), 0.0);
    EXPECT_EQ(Real("instance_number", {Num(0)}), 1.0);
    EXPECT_EQ(std::string(consoles.error.Text()), "");
}
