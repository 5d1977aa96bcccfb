// Saved games and the effects a room's data gives its layers: the saved
// layer record keeps an effect as a number only, so a load gives each such
// layer its data's effect back, as the room's start does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "HitFlashShader.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "objects/Event_Kinds.h"
#include "objects/Room.h"
#include "rooms/Layer.h"
#include "runner/Run_Main.h"
#include "runner/Run_RoomTable.h"
#include "runner/Run_State.h"

namespace {

using testval::Num;
using testval::Str;

constexpr EventRowKind kCk35SaveGameFxEvents[] = {{EVENT_CREATE, 0}};
constexpr const char* kCk35SaveGameFxObjects[] = {"obj_ck35fx"};

void Ck35SaveGameFx_Event(CInstance*, CInstance*) {}

std::vector<std::string>& Ck35SaveGameFx_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kCk35SaveGameFxObjects, kCk35SaveGameFxEvents);
    return names;
}

double Ck35SaveGameFx_Real(const char* name, std::vector<RValue> args)
{
    RValue r = CallBuiltin(name, std::move(args));
    const double v = KindOf(&r) == VALUE_UNDEFINED ? -1.0 : RValue_AsReal(&r);
    RValue_Release(&r);
    return v;
}

// The effect a layer holds (null when none).
const ZBObjectBase* Ck35SaveGameFx_Effect(const char* layer)
{
    RValue fx = CallBuiltin("layer_get_fx", {Str(layer)});
    const ZBObjectBase* effect = KindOf(&fx) == VALUE_STRUCT ? fx.pObj : nullptr;
    RValue_Release(&fx);
    return effect;
}

std::string Ck35SaveGameFx_Name(const char* layer)
{
    RValue fx = CallBuiltin("layer_get_fx", {Str(layer)});
    RValue name = CallBuiltin("fx_get_name", {fx});
    const std::string text = KindOf(&name) == VALUE_STRING ? RValue_GetText(&name) : "";
    RValue_Release(&name);
    return text;
}

// Room 0: an effect layer "Tint" and a background layer "Back" whose effect
// the data leaves disabled, both through the filter "_filter_ck35tint"; room
// 1 has no effects.
struct Ck35SaveGameLayerFx : RunnerEventGameTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck35fx"));
        PackGame g = EventGame_Make("Ck35Fx", 320, 240, 2, Ck35SaveGameFx_RowNames());
        EventGame_AddObjects(g, kCk35SaveGameFxObjects, kCk35SaveGameFxEvents, nullptr);
        PackRoom fxRoom = EventGame_Room("ck35fx_r0", 320, 240, {{10, 20, 0, 100001}});
        PackLayer tint;
        tint.name = "Tint";
        tint.id = 5;
        tint.type = 6;
        tint.depth = -100;
        tint.effectType = "_filter_ck35tint";
        PackLayer back;
        back.name = "Back";
        back.id = 6;
        back.type = 1;
        back.depth = 100;
        back.effectEnabled = false;
        back.effectType = "_filter_ck35tint";
        fxRoom.layers.push_back(tint);
        fxRoom.layers.push_back(back);
        g.rooms = {fxRoom, EventGame_Room("ck35fx_r1", 320, 240, {{10, 20, 0, 100011}})};
        PackShader shader = HitFlashShader();
        shader.name = "_filter_ck35tint_shader";
        g.shaders = {shader};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck35SaveGameFx_RowNames, Ck35SaveGameFx_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    static void Go(int32_t room)
    {
        Ck35SaveGameFx_Real("room_goto", {Num(room)});
        ASSERT_TRUE(Run_Step());
        ASSERT_EQ(g_RunState.roomIndex, room);
    }
};

}  // namespace

// Loaded in the room that saved and from the other room: each layer holds
// the effect it held, enabled as the data says, and the frames after the
// load draw the room through it.
TEST_F(Ck35SaveGameLayerFx, DataLayerEffectsComeBackAfterALoad)
{
    ASSERT_TRUE(Run_Step());
    const ZBObjectBase* tint = Ck35SaveGameFx_Effect("Tint");
    const ZBObjectBase* back = Ck35SaveGameFx_Effect("Back");
    ASSERT_NE(tint, nullptr);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(Ck35SaveGameFx_Name("Tint"), "_filter_ck35tint");
    ASSERT_EQ(Ck35SaveGameFx_Real("layer_fx_is_enabled", {Str("Tint")}), 1);
    ASSERT_EQ(Ck35SaveGameFx_Real("layer_fx_is_enabled", {Str("Back")}), 0);
    Ck35SaveGameFx_Real("game_save", {Str("ck35fx.sav")});
    for (const bool fromOtherRoom : {false, true}) {
        SCOPED_TRACE(fromOtherRoom ? "loaded from room 1" : "loaded in room 0");
        if (fromOtherRoom) {
            ASSERT_NO_FATAL_FAILURE(Go(1));
        }
        Ck35SaveGameFx_Real("game_load", {Str("ck35fx.sav")});
        ASSERT_TRUE(Run_Step());
        ASSERT_EQ(g_RunState.roomIndex, 0);
        EXPECT_EQ(Ck35SaveGameFx_Effect("Tint"), tint);
        EXPECT_EQ(Ck35SaveGameFx_Effect("Back"), back);
        EXPECT_EQ(Ck35SaveGameFx_Name("Tint"), "_filter_ck35tint");
        EXPECT_EQ(Ck35SaveGameFx_Real("layer_fx_is_enabled", {Str("Tint")}), 1);
        EXPECT_EQ(Ck35SaveGameFx_Real("layer_fx_is_enabled", {Str("Back")}), 0);
        // The room steps and draws its effect layers as before the load.
        EXPECT_EQ(g_RunRoom->m_layers.effectLayerIds.size(), 2u);
        ASSERT_TRUE(Run_Step());
        // The next visit starts the room afresh with the same effects.
        ASSERT_NO_FATAL_FAILURE(Go(1));
        ASSERT_NO_FATAL_FAILURE(Go(0));
        EXPECT_EQ(Ck35SaveGameFx_Effect("Tint"), tint);
    }
}
