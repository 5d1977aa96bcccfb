// The skeleton built-ins called through the table with an argument whose
// conversion runs script code (a struct's toString or valueOf) that deletes
// the skeletal sprite the call found: the state and the sprite are found
// again once the arguments are read, never used after they went.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "../skeleton/SkeletonFixtures.h"
#include "../skeleton/SkeletonSprites.h"
#include "Builtins.h"
#include "NativeMember.h"
#include "core/Builtin_Names.h"
#include "core/Code_Variable.h"
#include "core/ZBObjectBase.h"
#include "library/DsMap.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_SkeletonRun.h"

namespace vmed7_skeleton_args_test {

using namespace objtest;

TPageEntry g_VMed7SkelPage{};
int32_t g_VMed7SkelSprite = -1;         // the sprite the conversion below deletes
int32_t g_VMed7SkelOther = -1;          // the sprite it gives the instance instead
CInstance* g_VMed7SkelSelf = nullptr;  // that instance

// The conversion's body: gives the instance the other sprite, deletes the
// first and asks the instance for its animation (which lets go of the state
// made over the first sprite).
void VMed7Skel_DeleteSprite()
{
    g_VMed7SkelSelf->SetSpriteIndex(g_VMed7SkelOther);
    Sprite_Delete(g_VMed7SkelSprite);
    RValue r = CallBuiltin("skeleton_animation_get", {}, g_VMed7SkelSelf, g_VMed7SkelSelf);
    RValue_Release(&r);
}

// toString and valueOf: delete the sprite, give "walk" or 1.
void F_VMed7SkelDeleteToString(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    VMed7Skel_DeleteSprite();
    RValue_InitString(&r, "walk");
}

void F_VMed7SkelDeleteValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    VMed7Skel_DeleteSprite();
    RValue_SetReal(&r, 1);
}

// valueOf: the same, giving the other sprite.
void F_VMed7SkelDeleteGiveSprite(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    VMed7Skel_DeleteSprite();
    RValue_SetReal(&r, g_VMed7SkelOther);
}

// A struct converting through the toString above and one of the valueOfs.
RValue VMed7Skel_Deleting(bool givesSprite = false)
{
    RValue v;
    ZBObjectBase* o = RValue_SetNewStruct(&v);
    using Body = void (*)(RValue&, CInstance*, CInstance*, int32_t, RValue*);
    const struct {
        const char* name;
        Body body;
    } members[] = {{"toString", F_VMed7SkelDeleteToString}, {"valueOf", givesSprite ? F_VMed7SkelDeleteGiveSprite : F_VMed7SkelDeleteValueOf}};
    for (const auto& [name, body] : members) {
        TestStruct_PutNative(o, name, body);
    }
    return v;
}

RValue VMed7Skel_Real(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

RValue VMed7Skel_Text(const char* s)
{
    RValue v;
    RValue_InitString(&v, s);
    return v;
}

struct VMed7SkeletonArgs : GameTest {
    void SetUp() override
    {
        m_namesWere = Code_Variable_NameMapExists();
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"skel"}}));
        room->m_speed = 30;
        Sprite_InstallHooks();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        g_ErrorSuppress = true;
        Skel_SetYDown(true);
        g_pSkeletonGameFps = [] { return 30.0; };
    }
    void TearDown() override
    {
        g_ErrorSuppress = false;
        // Errors reported outside a running game ask for the game to end: forget that.
        g_ErrorAbortRequested = false;
        g_pSkeletonGameFps = nullptr;
        Function_Free();
        GameTest::TearDown();
        // The game's variable names go with it (with them errors are thrown, not shown).
        if (!m_namesWere && Code_Variable_NameMapExists()) Code_Variable_Free();
        Sprite_Init();
        Skel_SetYDown(false);
        SkelAtlas_SetHooks(nullptr, nullptr);
    }
    bool m_namesWere = false;
};

// Each call takes the converting value at one argument; `sprite` calls take the
// skeletal sprite as argument 0, the others act on the calling instance.
TEST_F(VMed7SkeletonArgs, SpriteDeletedWhileAnArgumentIsReadIsNotUsed)
{
    enum Arg { S, S_SPRITE, WALK, ONE, MAP, SPRITE, SELF };  // S_SPRITE: S converting to the other sprite
    const struct {
        const char* name;
        std::vector<Arg> args;
    } cases[] = {
        {"skeleton_animation_set", {S}},
        {"skeleton_animation_set_ext", {WALK, S}},
        {"skeleton_animation_get_ext", {S}},
        {"skeleton_animation_mix", {WALK, WALK, S}},
        {"skeleton_animation_get_duration", {S}},
        {"skeleton_animation_get_frames", {S}},
        {"skeleton_animation_clear", {S}},
        {"skeleton_animation_get_frame", {S}},
        {"skeleton_animation_set_frame", {ONE, S}},
        {"skeleton_animation_is_looping", {S}},
        {"skeleton_animation_is_finished", {S}},
        {"skeleton_animation_get_event_frames", {WALK, S}},
        {"skeleton_skin_set", {S, WALK}},
        {"skeleton_attachment_set", {WALK, S_SPRITE}},
        {"skeleton_attachment_get", {S, WALK}},
        {"skeleton_attachment_destroy", {S}},
        {"skeleton_attachment_exists", {S}},
        {"skeleton_bone_data_get", {S, MAP}},
        {"skeleton_bone_data_set", {S, MAP}},
        {"skeleton_bone_state_get", {S, MAP}},
        {"skeleton_bone_state_set", {S, MAP}},
        {"skeleton_slot_colour_set", {WALK, S, ONE}},
        {"skeleton_slot_colour_get", {S}},
        {"skeleton_slot_alpha_get", {S}},
        {"skeleton_find_slot", {ONE, ONE, S}},
        {"skeleton_attachment_create", {WALK, SPRITE, S, ONE, ONE, ONE, ONE, ONE}},
        {"draw_skeleton", {SPRITE, S, WALK, ONE, ONE, ONE, ONE, ONE, ONE, ONE, ONE}},
        {"draw_skeleton_time", {SPRITE, S, WALK, ONE, ONE, ONE, ONE, ONE, ONE, ONE, ONE}},
        {"draw_skeleton_collision", {SPRITE, S, ONE, ONE, ONE, ONE, ONE, ONE, ONE}},
        {"draw_skeleton_instance", {SELF, S, WALK, ONE, ONE, ONE, ONE, ONE, ONE, ONE, ONE}},
    };
    const int32_t map = DsMap_CreateWithPairs(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* i = Create(0, 100, 50);
        g_VMed7SkelSelf = i;
        g_VMed7SkelSprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_VMed7SkelPage);
        g_VMed7SkelOther = SkelFixture_AddSprite(kSkelFixtureJson, &g_VMed7SkelPage);
        i->SetSpriteIndex(g_VMed7SkelSprite);
        ASSERT_NE(SkeletonRun_Get(i), nullptr);
        std::vector<RValue> args;
        for (Arg a : c.args) {
            switch (a) {
            case S: args.push_back(VMed7Skel_Deleting()); break;
            case S_SPRITE: args.push_back(VMed7Skel_Deleting(true)); break;
            case WALK: args.push_back(VMed7Skel_Text("walk")); break;
            case ONE: args.push_back(VMed7Skel_Real(1)); break;
            case MAP: args.push_back(VMed7Skel_Real(map)); break;
            case SPRITE: args.push_back(VMed7Skel_Real(g_VMed7SkelSprite)); break;
            case SELF: args.push_back(VMed7Skel_Real(i->m_id)); break;
            }
        }
        RValue r = CallBuiltin(c.name, std::move(args), i, i);
        RValue_Release(&r);
        EXPECT_EQ(Sprite_Data(g_VMed7SkelSprite), nullptr);
        EXPECT_EQ(i->m_spriteIndex, g_VMed7SkelOther);
        EXPECT_NE(SkeletonRun_Get(i), nullptr);
    }
    DsMap_DestroyIndex(map);
}

}  // namespace vmed7_skeleton_args_test
