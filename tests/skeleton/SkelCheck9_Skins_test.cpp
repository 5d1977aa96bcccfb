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
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

TPageEntry g_SkelCheck9SkinPage{0, 0, 64, 32, 0, 0, 64, 32, 64, 32, TPAGE_NO_TEXTURE};

struct SkelCheck9Skins : skelgame::SkeletonGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSkeletonGame({ObjectDef{"skel"}}));
    }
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

TEST_F(SkelCheck9Skins, ANameTheSkeletonLacksKeepsTheSkinObjectShown)
{
    const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_SkelCheck9SkinPage);
    for (const bool draw : {false, true}) {
        SCOPED_TRACE(draw ? "draw_skeleton" : "skeleton_skin_set");
        CInstance* i = Create(0, 100, 50);
        i->SetSpriteIndex(sprite);
        RValue names;
        RValue_InitUndefined(&names);
        RefArray* a = RValue_InitArray(&names);
        Array_Resize(a, 1);
        RValue_InitString(Array_ItemPtr(a, 0), "alt");
        RValue skin = CallBuiltin("skeleton_skin_create", {testval::Str("mine"), names}, i, i);
        ASSERT_EQ(KindOf(&skin), uint32_t(VALUE_STRUCT));
        RValue shown;
        RValue_CopyConstruct(&shown, &skin);
        Call("skeleton_skin_set", {shown, testval::Num(0)}, i);
        ASSERT_EQ(Text("skeleton_skin_get", {testval::Num(0), testval::Num(0)}, i), "mine");

        if (draw) {
            std::vector<RValue> args = {testval::Num(sprite), testval::Str("walk"),
                                        testval::Str("")};
            for (double v : {0.0, 100.0, 50.0, 1.0, 1.0, 0.0, double(0xFFFFFF), 1.0})
                args.push_back(testval::Num(v));
            Call("draw_skeleton", std::move(args), i);
        } else {
            Call("skeleton_skin_set", {testval::Str("nothing"), testval::Num(0)}, i);
        }
        // Still shown, and attachments can still be set on it (with no skin
        // at all they were refused).
        EXPECT_EQ(Text("skeleton_skin_get", {testval::Num(0), testval::Num(0)}, i), "mine");
        Call("skeleton_attachment_set", {testval::Str("face"), testval::Str("eye")}, i);
        EXPECT_EQ(Text("skeleton_attachment_get", {testval::Str("face"), testval::Num(0)}, i), "eye");
        // A name it has shows that skin.
        Call("skeleton_skin_set", {testval::Str("default"), testval::Num(0)}, i);
        EXPECT_EQ(Text("skeleton_skin_get", {testval::Num(0), testval::Num(0)}, i), "default");
        RValue_Release(&skin);
    }
}

// draw_skeleton_instance of an instance showing a skin object, with a skin
// name the skeleton lacks: the copy drawn keeps the object (with no skin at
// all, setting the source's attachments on it was refused slot by slot on
// the error console).
TEST_F(SkelCheck9Skins, DrawSkeletonInstanceKeepsTheSourcesSkinObject)
{
    const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_SkelCheck9SkinPage);
    CInstance* i = Create(0, 100, 50);
    i->SetSpriteIndex(sprite);
    RValue names;
    RValue_InitUndefined(&names);
    RefArray* a = RValue_InitArray(&names);
    Array_Resize(a, 1);
    RValue_InitString(Array_ItemPtr(a, 0), "alt");
    RValue skin = CallBuiltin("skeleton_skin_create", {testval::Str("mine"), names}, i, i);
    RValue shown;
    RValue_CopyConstruct(&shown, &skin);
    Call("skeleton_skin_set", {shown, testval::Num(0)}, i);
    for (const char* name : {"", "mine"}) {
        SCOPED_TRACE(name);
        std::vector<RValue> args = {testval::Num(i->m_id), testval::Str("walk"),
                                    testval::Str(name)};
        for (double v : {3.0, 100.0, 50.0, 1.0, 1.0, 0.0, double(0xFFFFFF), 1.0}) args.push_back(testval::Num(v));
        ConsoleCapture capture;
        Call("draw_skeleton_instance", std::move(args), i);
        EXPECT_EQ(capture.error.m_text.find("no skin set"), std::string::npos) << capture.error.m_text;
    }
    EXPECT_EQ(Text("skeleton_skin_get", {testval::Num(0), testval::Num(0)}, i), "mine");
    RValue_Release(&skin);
}
