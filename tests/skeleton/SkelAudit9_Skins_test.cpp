// Skin objects made by skeleton_skin_create and shown with
// skeleton_skin_set: a skin name the skeleton lacks afterwards (from
// skeleton_skin_set, or a draw_skeleton of the instance's sprite) keeps the
// skin object shown, as it keeps a named skin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "SkeletonFixtures.h"
#include "SkeletonSprites.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

// Gives instances a skin object called "mine", built from the skin name "alt", then puts a name
// the skeleton lacks through a set or draw call and reads back which skin is shown. The fixture
// loads a one-object game, registers the built-ins and sets process-wide state that its teardown
// puts back. Tests reach the skeleton through built-ins called by name, with the instance as both
// self and other, so the sprite has to be assigned before the first skin call.
TPageEntry g_SkelAudit9SkinPage{0, 0, 64, 32, 0, 0, 64, 32, 64, 32, TPAGE_NO_TEXTURE};

RValue SkelAudit9Skin_Real(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

RValue SkelAudit9Skin_Text(const char* s)
{
    RValue v;
    RValue_InitString(&v, s);
    return v;
}

struct SkelAudit9Skins : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        // The room is dereferenced on the next line, so a failed load has to end the setup here.
        ASSERT_TRUE(LoadGame({ObjectDef{"skel"}}));
        room->m_speed = 30;
        Sprite_InstallHooks();
        // The function table is freed before the two areas are entered, so that what they register
        // is still there when the tests call by name.
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        g_ErrorSuppress = true;
        Skel_SetYDown(true);
        // A fixed rate, equal to the room speed above. The lambda captures nothing, so it converts
        // to the plain function pointer the hook holds.
        g_pSkeletonGameFps = [] { return 30.0; };
    }
    void TearDown() override
    {
        g_ErrorSuppress = false;
        g_pSkeletonGameFps = nullptr;
        Function_Free();
        GameTest::TearDown();
        Sprite_Init();
        Skel_SetYDown(false);
        SkelAtlas_SetHooks(nullptr, nullptr);
    }
    // Returns a string result as a copy made before the value is released. A result of another
    // kind, or a null text, comes back as an empty string instead of failing.
    std::string Text(const char* name, std::vector<RValue> args, CInstance* i)
    {
        RValue r = CallBuiltin(name, std::move(args), i, i);
        const char* t = KindOf(&r) == VALUE_STRING ? RValue_GetText(&r) : nullptr;
        std::string s = t ? t : "";
        RValue_Release(&r);
        return s;
    }
    void Call(const char* name, std::vector<RValue> args, CInstance* i)
    {
        RValue r = CallBuiltin(name, std::move(args), i, i);
        RValue_Release(&r);
    }
};

}  // namespace

TEST_F(SkelAudit9Skins, ANameTheSkeletonLacksKeepsTheSkinObjectShown)
{
    const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_SkelAudit9SkinPage);
    // Both ways of naming a skin share the sprite, but each pass makes its own instance and skin
    // object, so the first pass leaves no shown skin for the second.
    for (const bool draw : {false, true}) {
        SCOPED_TRACE(draw ? "draw_skeleton" : "skeleton_skin_set");
        CInstance* i = Create(0, 100, 50);
        i->SetSpriteIndex(sprite);
        RValue names;
        RValue_InitUndefined(&names);
        RefArray* a = RValue_InitArray(&names);
        // The array needs its one element before a pointer to it can be taken and filled.
        Array_Resize(a, 1);
        RValue_InitString(Array_ItemPtr(a, 0), "alt");
        RValue skin = CallBuiltin("skeleton_skin_create", {SkelAudit9Skin_Text("mine"), names}, i, i);
        ASSERT_EQ(KindOf(&skin), uint32_t(VALUE_STRUCT));
        RValue shown;
        // The argument list gets a value of its own. The original stays with the test, which
        // releases it at the end of the pass.
        RValue_CopyConstruct(&shown, &skin);
        Call("skeleton_skin_set", {shown, SkelAudit9Skin_Real(0)}, i);
        // Establishes the starting point: "mine" is the name given at creation, so reading it back
        // tells the object from "alt", the skin it was built from.
        ASSERT_EQ(Text("skeleton_skin_get", {SkelAudit9Skin_Real(0), SkelAudit9Skin_Real(0)}, i), "mine");

        if (draw) {
            std::vector<RValue> args = {SkelAudit9Skin_Real(sprite), SkelAudit9Skin_Text("walk"),
                                        SkelAudit9Skin_Text("")};
            // After sprite, animation and skin come frame 0, position (100, 50), scales 1 and 1,
            // angle 0, white and alpha 1: eleven arguments in all.
            for (double v : {0.0, 100.0, 50.0, 1.0, 1.0, 0.0, double(0xFFFFFF), 1.0})
                args.push_back(SkelAudit9Skin_Real(v));
            Call("draw_skeleton", std::move(args), i);
        } else {
            Call("skeleton_skin_set", {SkelAudit9Skin_Text("nothing"), SkelAudit9Skin_Real(0)}, i);
        }
        // Still shown, and attachments can still be set on it (with no skin
        // at all they were refused).
        EXPECT_EQ(Text("skeleton_skin_get", {SkelAudit9Skin_Real(0), SkelAudit9Skin_Real(0)}, i), "mine");
        Call("skeleton_attachment_set", {SkelAudit9Skin_Text("face"), SkelAudit9Skin_Text("eye")}, i);
        EXPECT_EQ(Text("skeleton_attachment_get", {SkelAudit9Skin_Text("face"), SkelAudit9Skin_Real(0)}, i), "eye");
        // A name it has shows that skin.
        Call("skeleton_skin_set", {SkelAudit9Skin_Text("default"), SkelAudit9Skin_Real(0)}, i);
        EXPECT_EQ(Text("skeleton_skin_get", {SkelAudit9Skin_Real(0), SkelAudit9Skin_Real(0)}, i), "default");
        RValue_Release(&skin);
    }
}

// draw_skeleton_instance of an instance showing a skin object, with a skin
// name the skeleton lacks: the copy drawn keeps the object (with no skin at
// all, setting the source's attachments on it was refused slot by slot on
// the error console).
TEST_F(SkelAudit9Skins, DrawSkeletonInstanceKeepsTheSourcesSkinObject)
{
    const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_SkelAudit9SkinPage);
    CInstance* i = Create(0, 100, 50);
    i->SetSpriteIndex(sprite);
    RValue names;
    RValue_InitUndefined(&names);
    RefArray* a = RValue_InitArray(&names);
    Array_Resize(a, 1);
    RValue_InitString(Array_ItemPtr(a, 0), "alt");
    RValue skin = CallBuiltin("skeleton_skin_create", {SkelAudit9Skin_Text("mine"), names}, i, i);
    RValue shown;
    RValue_CopyConstruct(&shown, &skin);
    Call("skeleton_skin_set", {shown, SkelAudit9Skin_Real(0)}, i);
    // "mine" names the object being shown, which does not make it a skin of the skeleton, so
    // looking it up there finds nothing.
    for (const char* name : {"", "mine"}) {
        SCOPED_TRACE(name);
        // The first argument is an instance id here, where draw_skeleton takes a sprite index.
        std::vector<RValue> args = {SkelAudit9Skin_Real(i->m_id), SkelAudit9Skin_Text("walk"),
                                    SkelAudit9Skin_Text(name)};
        for (double v : {3.0, 100.0, 50.0, 1.0, 1.0, 0.0, double(0xFFFFFF), 1.0}) args.push_back(SkelAudit9Skin_Real(v));
        // Made anew in each pass and before the call, so the text searched below comes from this
        // draw alone.
        ConsoleCapture capture;
        Call("draw_skeleton_instance", std::move(args), i);
        EXPECT_EQ(capture.error.m_text.find("no skin set"), std::string::npos) << capture.error.m_text;
    }
    // Read from the source after both draws: drawing the copy must leave the skin of the instance
    // itself alone.
    EXPECT_EQ(Text("skeleton_skin_get", {SkelAudit9Skin_Real(0), SkelAudit9Skin_Real(0)}, i), "mine");
    RValue_Release(&skin);
}
