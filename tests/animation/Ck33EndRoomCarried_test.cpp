// A persistent instance that a sequence of a room plays (one its instance
// track made, or one adopted for the track) goes on to the next room: there
// no sequence plays it any more, so its layer draws it. Carried while still
// marked as played, it was drawn by nothing again and kept a link to a
// sequence instance that was gone.
#include "Builtins.h"
#include "InstanceTrackRooms.h"
#include "RunRoomDrawTest.h"
#include "SeqParticleGame.h"
#include "TestValues.h"
#include "animation/Sequence_Data.h"
#include "animation/Sequence_Draw.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "animation/Sequence_Script.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Command_Instance.h"
#include "runner/Run_SequenceHooks.h"

using namespace drawtest;

namespace {

class Ck33EndRoomCarried : public RunRoomDrawTest {
protected:
    void TearDown() override
    {
        Variable_BuiltIn_Free();
        RunRoomDrawTest::TearDown();
    }
    static CInstance* Ck33EndRoomFind(int32_t object)
    {
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
            if (i->m_objectIndex == object && !(i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING)))
                return i;
        return nullptr;
    }
    static int32_t Ck33EndRoomKind(CInstance* self, const char* name, double* value)
    {
        RValue r;
        RValue_InitUnset(&r);
        Variable_GetBuiltIn(self, Variable_BuiltIn_Find(name), NO_ARRAY_INDEX, &r);
        const int32_t kind = KindOf(&r);
        *value = kind == VALUE_NUMBER || kind == VALUE_BOOL ? RValue_AsReal(&r) : -1;
        RValue_Release(&r);
        return kind;
    }
    void Ck33EndRoomFrame()
    {
        SequenceRoom_Update(g_RunRoom, 60);
        ClearTo(RGBA(0, 0, 0));
        Room_DrawLayers(View(0, 0));
        GR_Batch_Flush();
    }
    // Two rooms, the first (persistent or not) plays a sequence whose instance
    // track shows object 0; both objects are persistent. With adopt, an
    // instance of object 1 is adopted for the track. Then to the second room,
    // where the instance the track played must be drawn by its layer.
    void Ck33EndRoomCarry(bool adopt, bool persistentRoom)
    {
        objtest::ObjectDef ghost("ghost"), guest("guest");
        ghost.persistent = guest.persistent = true;
        StartGame({ghost, guest});
        Variable_BuiltIn_Init();
        Sprite_InstallHooks();
        const int32_t red = MakeSprite(4, 4, {0xFF0000FF});
        if (Function_FindBuiltin("sequence_create") < 0) Function_AddArea(BUILTIN_AREA_RESOURCE);
        Run_InstallSequenceHooks();
        SequenceRoom_WireHooks();
        g_LayerRuntimeHooks.drawSequence = Sequence_DrawElement;
        ASSERT_NO_FATAL_FAILURE(InstanceTrackRooms_Load(persistentRoom));

        Run_StartRoom(0, true);
        int32_t played = -1;
        if (adopt) {
            CLayer* layer = Room_FindLayerByName(g_RunRoom, "Sequence");
            ASSERT_NE(layer, nullptr);
            CInstance* g1 = Command_Create(1, 10, 10, 0, nullptr, nullptr, layer->m_id);
            ASSERT_NE(g1, nullptr);
            RValue inst;
            RValue_InitUndefined(&inst);
            SequenceScript_SetValue(
                &inst, SequenceInstance_Get(static_cast<CLayerSequenceElement*>(layer->m_elementsHead)->m_instanceId));
            RValue r =
                CallBuiltin("sequence_instance_override_object", {inst, testval::Num(0), testval::Num(g1->m_id)});
            RValue_Release(&r);
            RValue_Release(&inst);
            played = g1->m_id;
        }
        for (int i = 0; i < 3; ++i) Ck33EndRoomFrame();
        CInstance* p = Ck33EndRoomFind(adopt ? 1 : 0);
        ASSERT_NE(p, nullptr);
        if (adopt) {
            ASSERT_EQ(p->m_id, played);
        }
        ASSERT_EQ(Ck33EndRoomFind(adopt ? 0 : 1), nullptr);
        double v = 0;
        Ck33EndRoomKind(p, "in_sequence", &v);
        ASSERT_EQ(v, 1) << "the track plays it";
        p->SetSpriteIndex(red);
        played = p->m_id;

        Run_EndRoom(false);
        Run_StartRoom(1, false);
        CInstance* back = Ck33EndRoomFind(adopt ? 1 : 0);
        ASSERT_NE(back, nullptr) << "carried into the second room";
        EXPECT_EQ(back->m_id, played);
        Ck33EndRoomKind(back, "in_sequence", &v);
        EXPECT_EQ(v, 0);
        EXPECT_EQ(Ck33EndRoomKind(back, "sequence_instance", &v), VALUE_UNDEFINED);
        // Its own setting stays; with no sequence playing it, it is drawn.
        Ck33EndRoomKind(back, "drawn_by_sequence", &v);
        EXPECT_EQ(v, 1);
        back->m_x = back->m_y = 10;
        Ck33EndRoomFrame();
        const auto px = LayerDrawTest::Frame(std::string("ck33endroom_") + (adopt ? "adopted" : "made") +
                                             (persistentRoom ? "_kept" : ""));
        EXPECT_EQ(At(px, 11, 11), RGBA(255, 0, 0)) << "the second room's layer draws it";
    }
};

}  // namespace

TEST_F(Ck33EndRoomCarried, AnInstanceATrackMadeIsDrawnInTheNextRoom) { Ck33EndRoomCarry(false, false); }

TEST_F(Ck33EndRoomCarried, AnInstanceAdoptedForATrackIsDrawnInTheNextRoom) { Ck33EndRoomCarry(true, false); }

// A persistent room keeps its layers, but its sequences end all the same.
TEST_F(Ck33EndRoomCarried, AnInstanceATrackMadeLeavesAPersistentRoomDrawn) { Ck33EndRoomCarry(false, true); }

TEST_F(Ck33EndRoomCarried, AnInstanceAdoptedLeavesAPersistentRoomDrawn) { Ck33EndRoomCarry(true, true); }
