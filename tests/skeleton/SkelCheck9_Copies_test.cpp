// instance_copy of a skeletal instance: the copy's state plays what the
// source's plays on track 0 (looping or not, or nothing) and shows nothing
// in the slots where the source shows nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "objects/Instance.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

// Puts a fresh instance into the state a table row describes, copies it with instance_copy, and
// asks source and copy the same three questions: which animation plays, whether it loops, and what
// the "face" slot shows. The rows share one sprite, and expected values are worked out from the
// row, not read from the source.
TPageEntry g_SkelCheck9CopyPage{};

struct SkelCheck9Copies : skelgame::SkeletonGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSkeletonGame({ObjectDef{"skel"}}));
    }
    RValue Call(const char* name, std::vector<RValue> args, CInstance* i) { return CallBuiltin(name, std::move(args), i, i); }
    // Also used for calls made only for their effect, since it releases the result whether or not
    // the number is used.
    double Number(const char* name, std::vector<RValue> args, CInstance* i)
    {
        RValue r = Call(name, std::move(args), i);
        const double d = RValue_ToReal(&r);
        RValue_Release(&r);
        return d;
    }
    // Anything but a string reads as empty text, which is what the checks expect for a cleared
    // track or slot.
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

TEST_F(SkelCheck9Copies, TheCopyPlaysAndShowsWhatTheSourceDoes)
{
    const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_SkelCheck9CopyPage);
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
            Number("skeleton_animation_set", {testval::Str(c.animation), testval::Num(c.loop)}, i);
        } else {
            // This row has loop set to true, yet looping is expected to read 0, because the
            // expectation also needs an animation.
            Number("skeleton_animation_clear", {testval::Num(0)}, i);
        }
        // A number in place of an attachment name empties the slot.
        if (c.clearFace) Number("skeleton_attachment_set", {testval::Str("face"), testval::Num(-1)}, i);
        // The built-in copies the calling instance and returns the new id as a number, which is
        // looked up to get the object.
        CInstance* copy = Instance_FindById(int32_t(Number("instance_copy", {testval::Num(0)}, i)));
        ASSERT_NE(copy, nullptr);
        // Checking the source too shows that the setup took effect and that copying left it
        // unchanged.
        for (CInstance* x : {i, copy}) {
            SCOPED_TRACE(x == i ? "source" : "copy");
            EXPECT_EQ(Text("skeleton_animation_get", {}, x), c.animation ? c.animation : "");
            EXPECT_EQ(Number("skeleton_animation_is_looping", {testval::Num(0)}, x), c.animation && c.loop);
            EXPECT_EQ(Text("skeleton_attachment_get", {testval::Str("face"), testval::Num(0)}, x),
                      c.clearFace ? "" : "head");
        }
    }
}
