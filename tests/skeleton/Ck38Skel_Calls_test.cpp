// The skeleton built-ins called as a game might misuse them: unknown names,
// tracks, slots, bones and lists, arguments of every kind (no number,
// infinities, arrays, skin objects), on instances whose sprite changes or is
// deleted under them, with key and Animation Update events that call the
// built-ins again (drawing copies, finding slots, replacing attachments,
// dropping sprites). A seeded run of such calls ends without a fault.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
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
#include "core/Code_Function.h"
#include "objects/Instance.h"
#include "sprites/Sprite_SkeletonRun.h"

namespace Ck38Skel {

using testval::Num;
using testval::Str;

// Fires 30000 random built-in calls at three skeletal instances, with random callers and
// arguments, and passes if the run gets to its end with enough events counted. Poses and built-in
// calls can raise the object's events, whose shared handler makes further random changes in the
// middle of the call that raised them. The test body and the handler share one run state through a
// global pointer and draw from the same generator, so an event also shifts the calls that come
// after it.
TPageEntry g_Ck38SkelCallsPage{0, 0, 64, 32, 0, 0, 64, 32, 64, 32, TPAGE_NO_TEXTURE};

struct Ck38SkelCallsRun {
    // The seed fixes the sequence, and taking it with % rather than a standard distribution keeps
    // the numbers the same across standard libraries. One draw more or less changes everything
    // after it.
    std::mt19937 rng{38};
    // Plain pointers, held for the whole run. Copies made by instance_copy are not added.
    std::vector<CInstance*> instances;
    // Deleted sprites stay listed, so later calls are also handed indices that no longer exist.
    std::vector<int32_t> sprites;
    // How many handlers are running inside one another.
    int32_t depth = 0;
    int32_t events = 0;
};
// Null except while a test runs; the handler does nothing then.
Ck38SkelCallsRun* g_Ck38SkelCalls = nullptr;

void Ck38SkelCalls_Call(const char* name, std::vector<RValue> args, CInstance* self)
{
    RValue r = CallBuiltin(name, std::move(args), self, self);
    RValue_Release(&r);
}

// What an event's code does to the instance and its skeleton, at random.
void Ck38SkelCalls_InEvent(CInstance* self)
{
    // Both lists must hold something before an event gets here, since the picks below take a
    // remainder by their sizes.
    Ck38SkelCallsRun& run = *g_Ck38SkelCalls;
    const int32_t sprite = run.sprites[run.rng() % run.sprites.size()];
    const CInstance* other = run.instances[run.rng() % run.instances.size()];
    // The two drawing built-ins share this argument order; only the first differs, an instance id
    // for draw_skeleton_instance and a sprite index for draw_skeleton.
    auto draw = [](double target, const char* animation, double frame) {
        return std::vector<RValue>{Num(target), Str(animation), Str("alt"), Num(frame), Num(0), Num(0),
                                   Num(1),      Num(1),         Num(0),     Num(-1),    Num(1)};
    };
    // Eleven of the 24 values do something, so 13 in 24 events leave the skeleton alone.
    switch (run.rng() % 24) {
    case 0: self->SetSpriteIndex(sprite); break;
    case 1:
        // The second draw makes a deletion rare, one in 96 events. The sprite may be the one the
        // instance is being posed with.
        if (run.rng() % 4 == 0) Ck38SkelCalls_Call("sprite_delete", {Num(sprite)}, self);
        break;
    case 2: Ck38SkelCalls_Call("skeleton_animation_set", {Str(run.rng() % 2 ? "walk" : "jump")}, self); break;
    case 3: Ck38SkelCalls_Call("skeleton_animation_clear", {Num(run.rng() % 2)}, self); break;
    case 4: Ck38SkelCalls_Call("skeleton_attachment_destroy", {Str("a")}, self); break;
    case 5: Ck38SkelCalls_Call("draw_skeleton_instance", draw(other->m_id, "walk", 3), self); break;
    // List 0 is the one the test body creates before its loop, and (100, 50) is where the first
    // instance is created.
    case 6: Ck38SkelCalls_Call("skeleton_find_slot", {Num(100), Num(50), Num(0)}, self); break;
    case 7: Ck38SkelCalls_Call("draw_skeleton", draw(self->m_spriteIndex, "walk", run.rng() % 60), self); break;
    case 8: Ck38SkelCalls_Call("instance_copy", {Num(0)}, self); break;
    case 9:
        Ck38SkelCalls_Call("skeleton_attachment_replace",
                           {Str("a"), Num(run.sprites[0]), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0)}, self);
        break;
    case 10: Ck38SkelCalls_Call("skeleton_skin_set", {Str("alt"), Num(0)}, self); break;
    default: break;
    }
}

void Ck38SkelCalls_OnEvent(CInstance* self, CInstance*)
{
    if (!g_Ck38SkelCalls) return;
    // Counted before the depth check, so events too deep to act are in the total as well.
    ++g_Ck38SkelCalls->events;
    // Event code can raise events again. Three handlers may act inside one another; a fourth is
    // counted and returns, which bounds the recursion.
    if (g_Ck38SkelCalls->depth >= 3) return;
    ++g_Ck38SkelCalls->depth;
    Ck38SkelCalls_InEvent(self);
    --g_Ck38SkelCalls->depth;
}

struct Ck38SkelCalls : skelgame::SkeletonGameTest {
    ConsoleCapture consoles;
    void SetUp() override
    {
        GameTest::SetUp();
        // Both event kinds go to one handler, so a key event and an Animation Update can each set
        // off the same changes. A failed load ends SetUp here, and GoogleTest then skips the test
        // body.
        ASSERT_NO_FATAL_FAILURE(
            LoadSkeletonGame({objtest::ObjectDef{"skel",
                                                 -1,
                                                 {{EVENT_OTHER, OTHER_ANIMATION_EVENT, Ck38SkelCalls_OnEvent},
                                                  {EVENT_OTHER, OTHER_ANIMATION_UPDATE, Ck38SkelCalls_OnEvent}}}}));
        EnterBuiltinArea(BUILTIN_AREA_DS);
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
    }
    void TearDown() override
    {
        // The run is a local of the test body and is gone by now, so the pointer is cleared before
        // the base class takes the game down.
        g_Ck38SkelCalls = nullptr;
        skelgame::SkeletonGameTest::TearDown();
    }
};

TEST_F(Ck38SkelCalls, ASeededRunOfMisusedCallsEndsWithoutAFault)
{
    Ck38SkelCallsRun run;
    g_Ck38SkelCalls = &run;
    // Two separate sprites from the same skeleton, and -1 for no sprite at all.
    run.sprites = {SkelFixture_AddSprite(kSkelFixtureJson, &g_Ck38SkelCallsPage),
                   SkelFixture_AddSprite(kSkelFixtureJson, &g_Ck38SkelCallsPage), -1};
    for (int32_t k = 0; k < 3; ++k) {
        CInstance* i = Create(0, 100.0f + float(k), 50);
        i->SetSpriteIndex(run.sprites[0]);
        run.instances.push_back(i);
    }
    Ck38SkelCalls_Call("ds_list_create", {}, run.instances[0]);
    Ck38SkelCalls_Call("ds_map_create", {}, run.instances[0]);
    // The order and number of names decide which calls the seed gives. None of them destroys an
    // instance outright, and one that did would leave run.instances with dangling pointers.
    static const char* const kNames[] = {"skeleton_animation_set",
                                         "skeleton_animation_get",
                                         "skeleton_animation_mix",
                                         "skeleton_animation_set_ext",
                                         "skeleton_animation_get_ext",
                                         "skeleton_animation_get_duration",
                                         "skeleton_animation_get_frames",
                                         "skeleton_animation_clear",
                                         "skeleton_skin_set",
                                         "skeleton_skin_get",
                                         "skeleton_skin_create",
                                         "skeleton_attachment_set",
                                         "skeleton_attachment_get",
                                         "skeleton_attachment_create",
                                         "skeleton_attachment_create_colour",
                                         "skeleton_attachment_replace",
                                         "skeleton_attachment_replace_colour",
                                         "skeleton_attachment_destroy",
                                         "skeleton_attachment_exists",
                                         "skeleton_collision_draw_set",
                                         "skeleton_bone_data_get",
                                         "skeleton_bone_data_set",
                                         "skeleton_bone_state_get",
                                         "skeleton_bone_state_set",
                                         "draw_skeleton",
                                         "draw_skeleton_time",
                                         "draw_skeleton_instance",
                                         "draw_skeleton_collision",
                                         "skeleton_animation_list",
                                         "skeleton_skin_list",
                                         "skeleton_bone_list",
                                         "skeleton_slot_list",
                                         "skeleton_slot_data",
                                         "skeleton_slot_data_instance",
                                         "skeleton_slot_colour_set",
                                         "skeleton_slot_colour_get",
                                         "skeleton_slot_alpha_get",
                                         "skeleton_animation_get_frame",
                                         "skeleton_animation_set_frame",
                                         "skeleton_animation_is_looping",
                                         "skeleton_animation_is_finished",
                                         "skeleton_animation_get_position",
                                         "skeleton_animation_set_position",
                                         "skeleton_animation_get_event_frames",
                                         "skeleton_get_minmax",
                                         "skeleton_get_num_bounds",
                                         "skeleton_get_bounds",
                                         "skeleton_find_slot",
                                         "collision_point",
                                         "collision_rectangle",
                                         "collision_line",
                                         "collision_circle",
                                         "instance_copy"};
    // Order matters: one kind of argument picks from the first five only and the array's name
    // comes from the first four, so these turn up more often than the rest.
    static const char* const kTexts[] = {"walk", "jump", "default", "alt",   "face",  "box", "empty",
                                         "b1",   "b2",   "root",    "step",  "head",  "eye", "",
                                         "nope", "x",    "y",       "angle", "worldX"};
    // Holds its own reference to the last skin struct created. Until there is one, the skin kind
    // of argument is just undefined.
    RValue skin;
    RValue_InitUndefined(&skin);
    auto argument = [&run, &skin]() -> RValue {
        switch (run.rng() % 12) {
        // The cast comes before the subtraction because the generator is unsigned: 1 - 2 would
        // wrap to a huge number instead of giving -1. The range is -2 to 4.
        case 0: return Num(double(run.rng() % 7) - 2);
        case 1: return Num(double(run.rng() % 2000) / 100.0 - 5);
        case 2: return Str(kTexts[run.rng() % std::size(kTexts)]);
        case 3: return Str(kTexts[run.rng() % 5]);
        case 4: return Num(double(run.sprites[run.rng() % run.sprites.size()]));
        case 5: return Num(std::nan(""));
        // Finite, but far past what a 64-bit integer can hold.
        case 6: return Num(run.rng() % 2 ? 1e30 : -1e30);
        case 7: return testval::Undef();
        // Widened before multiplying, so the product, at most about 4.3e15, fits 64 bits while
        // most values are far beyond 32.
        case 8: return testval::Bool(int(run.rng() % 2));
        case 9: return testval::I64(int64_t(run.rng()) * 1000000);
        case 10: {
            RValue copy;
            RValue_CopyConstruct(&copy, &skin);
            return copy;
        }
        // An array with a name first and a number second, so code that expects names throughout
        // meets an item of another kind.
        default: {
            RValue a;
            RValue_InitUndefined(&a);
            RefArray* names = RValue_InitArray(&a);
            Array_Resize(names, 2);
            RValue_InitString(Array_ItemPtr(names, 0), kTexts[run.rng() % 4]);
            RValue_SetReal(Array_ItemPtr(names, 1), 3);
            return a;
        }
        }
    };
    for (int32_t n = 0; n < 30000; ++n) {
        const char* name = kNames[run.rng() % std::size(kNames)];
        const int32_t index = Function_FindBuiltin(name);
        // A name that is not registered stops the test here, before the index is used on the
        // function table.
        ASSERT_GE(index, 0) << name;
        int32_t argc = g_BuiltinFunctions[index].argc;
        // A negative count stands for a built-in with a variable number of arguments; it gets 0 to
        // 3, or up to 4 with the extra one below.
        if (argc < 0) argc = int32_t(run.rng() % 4);
        if (run.rng() % 4 == 0) ++argc;  // one more than it reads
        std::vector<RValue> args;
        for (int32_t a = 0; a < argc; ++a) args.push_back(argument());
        // One call in 50 has no instance, neither as self nor as other.
        CInstance* self = run.rng() % 50 == 0 ? nullptr : run.instances[run.rng() % run.instances.size()];
        RValue r = CallBuiltin(name, std::move(args), self, self);
        // The old skin is let go of before the new one is copied over it; r keeps its own
        // reference, released below as for other calls.
        if (std::string(name) == "skeleton_skin_create" && KindOf(&r) == VALUE_STRUCT) {
            RValue_Release(&skin);
            RValue_CopyConstruct(&skin, &r);
        }
        RValue_Release(&r);
        // Runs 60 times, from n = 0 to 29500. Without new sprites, deletions and index -1 could
        // leave the instances with no skeleton, and few events would follow.
        if (n % 500 == 0) {
            run.sprites.push_back(SkelFixture_AddSprite(kSkelFixtureJson, &g_Ck38SkelCallsPage));
            for (CInstance* i : run.instances)
                if (run.rng() % 2) i->SetSpriteIndex(run.sprites.back());
        }
        // 97 and 500 share no factor, so after n = 0 a pose never falls in the same pass as the
        // new sprites above.
        if (n % 97 == 0) {  // a frame's pose, at some place, turned and mirrored at times
            CInstance* i = run.instances[run.rng() % run.instances.size()];
            // Thirds of a frame from 0 to 33, so most poses fall between whole frames, and the
            // index can jump forwards or back.
            i->m_imageIndex = float(run.rng() % 100) / 3.0f;
            i->m_imageAngle = float(run.rng() % 360);
            i->m_imageXScale = run.rng() % 5 == 0 ? -1.5f : 1.0f;
            SkeletonRun_Pose(SkeletonRun_Get(i), i, nullptr, i->m_imageIndex, i->m_x, i->m_y, i->m_imageXScale,
                             i->m_imageYScale, i->m_imageAngle);
        }
        // Emptied after each call, so messages from thousands of bad calls do not pile up.
        consoles.error.Clear();
        consoles.release.Clear();
    }
    RValue_Release(&skin);
    // Guards against a run that passes only because the handler was hardly ever reached.
    EXPECT_GT(run.events, 100);  // the events' own calls ran
}

}  // namespace Ck38Skel
