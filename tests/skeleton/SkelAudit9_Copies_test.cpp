// instance_copy of a skeletal instance: the copy's state plays what the
// source's plays on track 0 (looping or not, or nothing) and shows nothing
// in the slots where the source shows nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SkeletonFixtures.h"
#include "SkeletonSprites.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "objects/Instance.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

// Puts a source instance into one of three states, copies it with instance_copy, then asks source
// and copy the same questions about track 0 and the "face" slot. The fixture loads a game with a
// single object and sets the global hooks and flags that the skeleton code reads, which TearDown
// puts back. Call runs a built-in with the instance as both self and other, and Number and Text
// turn its result into a plain value and release it.
TPageEntry g_SkelAudit9CopyPage{};

RValue SkelAudit9Copy_Real(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

RValue SkelAudit9Copy_Text(const char* s)
{
    RValue v;
    RValue_InitString(&v, s);
    return v;
}

struct SkelAudit9Copies : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"skel"}}));
        room->m_speed = 30;
        Sprite_InstallHooks();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        g_ErrorSuppress = true;
        Skel_SetYDown(true);
        // A lambda without captures converts to the plain function pointer this hook takes. Its
        // rate matches the room speed of 30 set above.
        g_pSkeletonGameFps = [] { return 30.0; };
    }
    void TearDown() override
    {
        // These settings are global and outlive the fixture, so whatever stayed set would carry
        // over into the next test in the same process.
        g_ErrorSuppress = false;
        g_pSkeletonGameFps = nullptr;
        Function_Free();
        GameTest::TearDown();
        Sprite_Init();
        Skel_SetYDown(false);
        SkelAtlas_SetHooks(nullptr, nullptr);
    }
    RValue Call(const char* name, std::vector<RValue> args, CInstance* i) { return CallBuiltin(name, std::move(args), i, i); }
    double Number(const char* name, std::vector<RValue> args, CInstance* i)
    {
        RValue r = Call(name, std::move(args), i);
        const double d = RValue_ToReal(&r);
        RValue_Release(&r);
        return d;
    }
    // A result that is not a string reads as "", the same as an empty name.
    std::string Text(const char* name, std::vector<RValue> args, CInstance* i)
    {
        RValue r = Call(name, std::move(args), i);
        const char* t = KindOf(&r) == VALUE_STRING ? RValue_GetText(&r) : nullptr;
        std::string s = t ? t : "";
        RValue_Release(&r);
        return s;
    }
};

}  // namespace

TEST_F(SkelAudit9Copies, TheCopyPlaysAndShowsWhatTheSourceDoes)
{
    const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_SkelAudit9CopyPage);
    // Setting the sprite already starts "walk" and shows "head", so a copy that merely started
    // afresh from its sprite would fail the cleared cases.
    const struct {
        const char* name;
        const char* animation;  // null: track 0 cleared
        bool loop;
        bool clearFace;
    } cases[] = {
        {"walk once, no face", "walk", false, true},
        {"walk looping", "walk", true, false},
        {"nothing playing", nullptr, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* i = Create(0, 100, 50);
        i->SetSpriteIndex(sprite);
        if (c.animation) {
            Number("skeleton_animation_set", {SkelAudit9Copy_Text(c.animation), SkelAudit9Copy_Real(c.loop)}, i);
        } else {
            Number("skeleton_animation_clear", {SkelAudit9Copy_Real(0)}, i);
        }
        // -1 in place of an attachment name empties the slot.
        if (c.clearFace) Number("skeleton_attachment_set", {SkelAudit9Copy_Text("face"), SkelAudit9Copy_Real(-1)}, i);
        // The built-in returns the copy's id, which has to be looked up; the assert stops the test
        // before a null copy is used.
        CInstance* copy = Instance_FindById(int32_t(Number("instance_copy", {SkelAudit9Copy_Real(0)}, i)));
        ASSERT_NE(copy, nullptr);
        // The source is asked too, which shows that the setup calls took effect and that copying
        // left it alone.
        for (CInstance* x : {i, copy}) {
            SCOPED_TRACE(x == i ? "source" : "copy");
            EXPECT_EQ(Text("skeleton_animation_get", {}, x), c.animation ? c.animation : "");
            // The animation has to be part of the condition: the last case has loop true but
            // nothing playing, so null && true gives false and 0 is expected.
            EXPECT_EQ(Number("skeleton_animation_is_looping", {SkelAudit9Copy_Real(0)}, x), c.animation && c.loop);
            EXPECT_EQ(Text("skeleton_attachment_get", {SkelAudit9Copy_Text("face"), SkelAudit9Copy_Real(0)}, x),
                      c.clearFace ? "" : "head");
        }
    }
}
