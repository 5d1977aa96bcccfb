// Track, bounding-box, list, map, subimage and instance numbers past the
// int32 range given to the skeleton built-ins: such a number names no track,
// box, structure or instance (it is held at the range's end, as the
// structure built-ins hold it), so it neither reaches the track, list or map
// its low word names nor changes what they hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "objects/Instance.h"

namespace Ck40Skel {

using testval::Num;
using testval::Str;

// Adds 2^32 to a number that is in use and hands the sum to a skeleton built-in, so a conversion
// keeping just the low 32 bits would hit the thing in use. The map, list and track tests then read
// that thing back under its plain number to see that it is unchanged; the bounds, instance and
// subimage tests go by the answer or the console message. SetUp leaves one instance showing the
// fixture skeleton, and the calls are made on its behalf through Text and Call.
TPageEntry g_Ck40SkelHeldPage{0, 0, 64, 32, 0, 0, 64, 32, 64, 32, TPAGE_NO_TEXTURE};

// A double holds whole numbers exactly up to 2^53, so a small index added to this is not rounded
// away: 4294967296 + 1 stays 4294967297, whose low word is 1.
constexpr double kPastRange = 4294967296.0;  // 2^32: adding it keeps the low word

struct Ck40SkelHeld : skelgame::OneObjectSkeletonTest {
    CInstance* inst = nullptr;
    int32_t sprite = -1;
    void SetUp() override
    {
        skelgame::OneObjectSkeletonTest::SetUp();
        EnterBuiltinArea(BUILTIN_AREA_DS);
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        inst = Create(0, 100, 50);
        sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_Ck40SkelHeldPage);
        inst->SetSpriteIndex(sprite);
    }
    // The text is copied before the release, because the pointer belongs to the value. A result of
    // another kind gives "<no string>", so a check against "" fails unless a string really came
    // back.
    std::string Text(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args), inst, inst);
        const char* t = KindOf(&r) == VALUE_STRING ? RValue_GetText(&r) : nullptr;
        std::string s = t ? t : "<no string>";
        RValue_Release(&r);
        return s;
    }
    double Call(const char* name, std::vector<RValue> args) { return Number(name, std::move(args), inst); }
};

TEST_F(Ck40SkelHeld, AMapNumberPastTheRangeLeavesTheMapItsLowWordNamesAsItWas)
{
    const double map = Call("ds_map_create", {});
    Call("ds_map_add", {Num(map), Str("keep"), Num(7)});
    // 99 differs from the bone's own x of 10, so a set call that read this map would move the bone
    // and show up in the second map below.
    Call("ds_map_add", {Num(map), Str("x"), Num(99)});
    for (const char* name :
         {"skeleton_bone_data_get", "skeleton_bone_data_set", "skeleton_bone_state_get", "skeleton_bone_state_set"}) {
        SCOPED_TRACE(name);
        // A refused call answers 0, where the calls with a real map further down answer 1.
        EXPECT_EQ(Call(name, {Str("b1"), Num(kPastRange + map)}), 0);
        EXPECT_EQ(Call("ds_map_size", {Num(map)}), 2);
        EXPECT_EQ(Call("ds_map_find_value", {Num(map), Str("keep")}), 7);
    }
    // Nor did the set calls take map 0's "x" for the bone.
    const double other = Call("ds_map_create", {});
    ASSERT_EQ(Call("skeleton_bone_data_get", {Str("b1"), Num(other)}), 1);
    EXPECT_EQ(Call("ds_map_find_value", {Num(other), Str("x")}), 10);
    ASSERT_EQ(Call("skeleton_bone_state_get", {Str("b1"), Num(other)}), 1);
    EXPECT_EQ(Call("ds_map_find_value", {Num(other), Str("x")}), 10);
}

TEST_F(Ck40SkelHeld, AListNumberPastTheRangeIsReportedAndTheListItsLowWordNamesGetsNothing)
{
    const double list = Call("ds_list_create", {});
    const double past = kPastRange + list;
    // This map marks the index count: indices are handed out in turn, so the last check gets
    // mapsBefore + 1 only if none of the calls between made a map.
    const double mapsBefore = Call("ds_map_create", {});
    struct Case {
        const char* name;
        std::vector<RValue> args;
    };
    const std::vector<Case> cases = {
        {"skeleton_animation_list", {Num(sprite), Num(past)}},
        {"skeleton_skin_list", {Num(sprite), Num(past)}},
        {"skeleton_bone_list", {Num(sprite), Num(past)}},
        {"skeleton_slot_list", {Num(sprite), Num(past)}},
        {"skeleton_slot_data", {Num(sprite), Num(past)}},
        {"skeleton_slot_data_instance", {Num(past)}},
        {"skeleton_find_slot", {Num(100), Num(50), Num(past)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, or the error of the case before would pass for this one's.
        g_ErrorFlag = false;
        Call(c.name, c.args);
        EXPECT_TRUE(g_ErrorFlag);
        EXPECT_EQ(Call("ds_list_size", {Num(list)}), 0);
    }
    // No slot maps were made for the refused lists.
    EXPECT_EQ(Call("ds_map_create", {}), mapsBefore + 1);
}

TEST_F(Ck40SkelHeld, ATrackNumberPastTheRangeIsNotTheTrackOfItsLowWord)
{
    ASSERT_EQ(Text("skeleton_animation_get", {}), "walk");
    // Track and image index both start from 12 rather than 0, so a stray write of frame 3, or a
    // reset, would be seen in the checks at the end.
    Call("skeleton_animation_set_frame", {Num(0), Num(12)});
    inst->m_imageIndex = 12;
    ASSERT_EQ(Call("skeleton_animation_get_frame", {Num(0)}), 12);

    // Each getter has its own answer for a missing track: empty text, 0, false or -1. Track 0
    // would have given "walk" and 12 for the first two.
    EXPECT_EQ(Text("skeleton_animation_get_ext", {Num(kPastRange)}), "");
    EXPECT_EQ(Call("skeleton_animation_get_frame", {Num(kPastRange)}), 0);
    EXPECT_FALSE(Call("skeleton_animation_is_looping", {Num(kPastRange)}));
    EXPECT_EQ(Call("skeleton_animation_get_position", {Num(kPastRange)}), -1);
    Call("skeleton_animation_set_frame", {Num(kPastRange), Num(3)});
    Call("skeleton_animation_set_position", {Num(kPastRange), Num(0.5)});
    {
        // The capture spans this one call, so the message found can only come from the refused
        // track number.
        ConsoleCapture consoles;
        Call("skeleton_animation_set_ext", {Str("jump"), Num(kPastRange)});
        EXPECT_NE(std::string(consoles.error.Text()).find("is outside 0 to"), std::string::npos);
    }
    // Had this reached track 0, the animation name read next would be empty instead of "walk".
    Call("skeleton_animation_clear", {Num(kPastRange)});
    // Track 0 plays on where it stood, and the image index with it.
    EXPECT_EQ(Text("skeleton_animation_get", {}), "walk");
    EXPECT_EQ(Call("skeleton_animation_get_frame", {Num(0)}), 12);
    EXPECT_EQ(inst->m_imageIndex, 12);
    // 2^32 + 1 is no track 1 either.
    Call("skeleton_animation_set_ext", {Str("jump"), Num(kPastRange + 1)});
    // Had 4294967297 been cut to 1, "jump" would be playing here.
    EXPECT_EQ(Text("skeleton_animation_get_ext", {Num(1)}), "");
}

TEST_F(Ck40SkelHeld, ABoundsIndexPastTheRangeIsNoBox)
{
    // Flattens the returned array to strings, so numbers and text compare in one vector; a number
    // becomes six-decimal text such as "0.000000". A result that is no array gives an empty
    // vector, which fails both checks below.
    const auto bounds = [this](double index) {
        RValue r = CallBuiltin("skeleton_get_bounds", {Num(index)}, inst, inst);
        std::vector<std::string> out;
        if (KindOf(&r) == VALUE_ARRAY)
            for (int32_t k = 0; k < Array_Length(r.pRefArray); ++k) {
                const RValue* e = Array_ItemPtr(r.pRefArray, k);
                out.push_back(KindOf(e) == VALUE_STRING ? RValue_GetText(e) : std::to_string(RValue_ToReal(e)));
            }
        RValue_Release(&r);
        return out;
    };
    // Box 0 proves the call works for a real index: two leading entries, then four corners of x
    // and y, make 10. A missing box gives just the two leading entries, 0 and an empty text.
    ASSERT_EQ(bounds(0).size(), 10u);
    EXPECT_EQ(bounds(kPastRange), (std::vector<std::string>{std::to_string(0.0), ""}));
}

TEST_F(Ck40SkelHeld, AnInstanceIdPastTheRangeFindsNoInstance)
{
    ConsoleCapture consoles;
    // The low word is the id of an instance that does exist, so the message can appear only if the
    // whole number was looked up.
    const double id = kPastRange + inst->m_id;
    Call("draw_skeleton_instance",
         {Num(id), Str("walk"), Str("default"), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0), Num(-1), Num(1)});
    EXPECT_NE(std::string(consoles.error.Text()).find("could not find specified instance"), std::string::npos);
}

TEST_F(Ck40SkelHeld, ASubimageBeforeTheRangeIsNegativeAndMakesNoAttachment)
{
    auto* bitmap = new CSprite();
    const int32_t index = Sprite_Add(bitmap);
    bitmap->m_name = "dot";
    bitmap->m_kind = SPRITE_KIND_BITMAP;
    bitmap->m_width = bitmap->m_height = 8;
    // One frame means subimage 0 exists. -4294967296 has a low word of 0, so cutting it would find
    // that frame and create the attachment; held at the range's end it stays negative and is
    // refused with -1.
    bitmap->m_frameCount = 1;
    EXPECT_EQ(Call("skeleton_attachment_create",
                   {Str("a"), Num(index), Num(-kPastRange), Num(0), Num(0), Num(1), Num(1), Num(0)}),
              -1);
    EXPECT_FALSE(Call("skeleton_attachment_exists", {Str("a")}));
}

}  // namespace Ck40Skel
