// The skeleton built-ins read their arguments in script order: with two
// arguments of a wrong kind, the report names the first one.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../objects/Event_TestGame.h"
#include "../SkeletonFixtures.h"
#include "Builtins.h"
#include "core/Error.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Skeleton.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

// Static storage keeps this entry's address valid for the whole run, whatever sprite is loaded
// with a pointer to it.
TPageEntry g_ArgumentOrderPage{};

// A skeleton sprite of the fixture chain.
int32_t ArgumentOrder_SkeletonSprite()
{
    // The lengths leave out the terminators, so the atlas text begins right after the last JSON
    // byte and jsonSize alone marks the boundary.
    const size_t jsonSize = strlen(kSkelFixtureJson), atlasSize = strlen(kSkelFixtureAtlas);
    std::vector<uint8_t> record(kSkelFixtureJson, kSkelFixtureJson + jsonSize);
    record.insert(record.end(), kSkelFixtureAtlas, kSkelFixtureAtlas + atlasSize);
    // Each text is converted in place and from its own start, before the load reads the record;
    // the lengths here must match those given to the load.
    Skeleton_UnscrambleText(record.data(), jsonSize, true);
    Skeleton_UnscrambleText(record.data() + jsonSize, atlasSize, true);
    auto skeleton = std::make_unique<CSkeletonSprite>();
    TPageEntry* entries[1] = {&g_ArgumentOrderPage};
    const int32_t sizes[3] = {64, 32, 0};
    // An EXPECT, since ASSERT macros need a function returning void; after a failed load the
    // sprite is still built and its index returned.
    EXPECT_TRUE(skeleton->LoadFromMemoryPages(record.data(), jsonSize, atlasSize, sizes, 1, entries))
        << skeleton->m_error;
    auto* sprite = new CSprite();
    const int32_t index = Sprite_Add(sprite);
    Sprite_SetSkeleton(sprite, std::move(skeleton), 0, 0);
    // The same 30 as the room speed and the frame rate hook in SetUp.
    sprite->m_playbackSpeed = 30;
    return index;
}

RValue Num(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

RValue Text(const char* s)
{
    RValue v;
    RValue_InitString(&v, s);
    return v;
}

// Wrong for a number or a flag; a string argument takes almost anything, not null.
RValue Bad() { return Text("bad"); }
RValue BadText()
{
    RValue v;
    // Initialised as undefined first, then only the kind is changed to null.
    RValue_InitUndefined(&v);
    v.kind = VALUE_NULL;
    return v;
}

// Each test gets a loaded game with one object and a function table filled from two built-in
// areas; the globals set here are put back in TearDown.
struct SkeletonArgumentOrder : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"skel"}}));
        room->m_speed = 30;
        Sprite_InstallHooks();
        // The table is emptied before the areas are entered; the other way round, the entries just
        // added would be lost.
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        // The test compares the text of reported errors, so reporting must not be suppressed.
        g_ErrorSuppress = false;
        Skel_SetYDown(true);
        g_pSkeletonGameFps = [] { return 30.0; };
    }
    void TearDown() override
    {
        // The cases provoke script errors, so a pending abort request is cleared before later
        // tests run.
        g_ErrorAbortRequested = false;
        g_pSkeletonGameFps = nullptr;
        Function_Free();
        GameTest::TearDown();
        Sprite_Init();
        Skel_SetYDown(false);
        // The sprites' page hooks stay out of the atlases the kit's own tests read.
        SkelAtlas_SetHooks(nullptr, nullptr);
    }
};

}  // namespace

TEST_F(SkeletonArgumentOrder, TheFirstBadArgumentIsReported)
{
    const int32_t skeleton = ArgumentOrder_SkeletonSprite();
    // A valid bitmap sprite for the attachment cases, so that their sprite argument is not itself
    // a wrong one.
    auto* bitmap = new CSprite();
    bitmap->SetBitmapFrames({SpriteBitmap(4, 4, 0xFFFFFFFFu)}, 0, 0);
    const int32_t sprite = Sprite_Add(bitmap);
    CInstance* i = Create(0, 10, 10);
    i->SetSpriteIndex(skeleton);
    ASSERT_NE(SkeletonRun_Get(i), nullptr);

    struct Case {
        const char* name;
        std::vector<RValue> args;
        int32_t firstBad;  // from 0
    };
    const double c = 0xFFFFFF;
    // Each row holds at least two wrong arguments. In skeleton_attachment_create_colour they are
    // at 3 and 9: reading in order reports argument 4, while reading from the end would report
    // argument 10.
    Case cases[] = {
        {"skeleton_animation_set", {BadText(), Bad()}, 0},
        {"skeleton_animation_set_ext", {BadText(), Bad(), Bad()}, 0},
        {"skeleton_animation_mix", {BadText(), Text("jump"), Bad()}, 0},
        {"skeleton_animation_set_frame", {Bad(), Bad()}, 0},
        {"skeleton_animation_get_event_frames", {BadText(), BadText()}, 0},
        {"skeleton_attachment_create", {BadText(), Num(sprite), Num(0), Num(0), Num(0), Num(1), Num(1), Bad()}, 0},
        {"skeleton_attachment_create_colour",
         {Text("att"), Num(sprite), Num(0), Bad(), Num(0), Num(1), Num(1), Num(0), Num(c), Bad()},
         3},
        {"skeleton_attachment_replace", {BadText(), Num(sprite), Num(0), Num(0), Num(0), Num(1), Num(1), Bad()}, 0},
        {"draw_skeleton",
         {Num(skeleton), BadText(), Text(""), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0), Num(c), Bad()},
         1},
        {"draw_skeleton_time",
         {Num(skeleton), BadText(), Text(""), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0), Num(c), Bad()},
         1},
        {"draw_skeleton_collision",
         {Num(skeleton), BadText(), Num(0), Num(0), Num(0), Num(1), Num(1), Bad(), Num(c)},
         1},
        {"draw_skeleton_instance",
         {Num(i->m_id), BadText(), Text(""), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0), Num(c), Bad()},
         1},
    };
    for (Case& k : cases) {
        // The arguments are moved out, so a row can be called only once; the instance serves as
        // both self and other.
        const std::string report = ReportedScriptError([&] { CallBuiltin(k.name, std::move(k.args), i, i); });
        // Reports count from 1, so firstBad 0 becomes "argument 1 incorrect type". The space after
        // the number keeps that from matching a report on argument 10.
        const std::string expected =
            std::string(k.name) + " argument " + std::to_string(k.firstBad + 1) + " incorrect type";
        EXPECT_NE(report.find(expected), std::string::npos) << k.name << ": " << report;
    }
}
