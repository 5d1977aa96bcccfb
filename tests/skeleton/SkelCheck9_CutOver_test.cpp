// skeleton_animation_set and skeleton_animation_set_ext called from a Draw
// event of an instance whose image_speed is 0: the cut-over steps the other
// tracks a hair, and a key event it fires reaches the instance, whose
// handler deletes the sprite or lets go of the state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

TPageEntry g_SkelCheck9CutPage{};
int32_t g_SkelCheck9CutSprite = -1;
bool g_SkelCheck9CutDeletes = true;  // else the handler takes the instance's sprite away
int g_SkelCheck9CutEvents = 0;

void SkelCheck9Cut_OnEvent(CInstance* self, CInstance*)
{
    if (++g_SkelCheck9CutEvents > 1) return;
    if (g_SkelCheck9CutDeletes) Sprite_Delete(g_SkelCheck9CutSprite);
    else self->SetSpriteIndex(-1);
}

// Track 1 plays "flick", whose key at its very start fires on its first step.
const char kSkelCheck9CutJson[] = R"({"bones": [{"name": "root"}],
  "slots": [{"name": "s", "bone": "root", "attachment": "head"}],
  "skins": {"default": {"s": {"head": {"width": 16, "height": 16}}}},
  "events": {"tick": {}},
  "animations": {
    "turn": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 1, "angle": 90}]}}},
    "other": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 1, "angle": 45}]}}},
    "flick": {"bones": {"root": {"scale": [{"time": 0}, {"time": 1, "x": 2}]}},
              "events": [{"time": 0, "name": "tick"}]}}})";

struct SkelCheck9CutOver : skelgame::SkeletonGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSkeletonGame({ObjectDef{"skel", -1, {{EVENT_OTHER, OTHER_ANIMATION_EVENT, SkelCheck9Cut_OnEvent}}}}));
    }
    double Call(const char* name, std::vector<RValue> args, CInstance* i)
    {
        RValue r = CallBuiltin(name, std::move(args), i, i);
        const double d = RValue_ToReal(&r);
        RValue_Release(&r);
        return d;
    }
};

}  // namespace

TEST_F(SkelCheck9CutOver, KeyEventsOfTheHairStepThatLetGoOfTheState)
{
    const struct {
        const char* name;
        int32_t track;  // -1: skeleton_animation_set
        bool deletes;
    } cases[] = {
        {"skeleton_animation_set", -1, true},  {"skeleton_animation_set", -1, false},
        {"skeleton_animation_set_ext", 0, true}, {"skeleton_animation_set_ext", 2, true},
        {"skeleton_animation_set_ext", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.track) + (c.deletes ? " deletes" : " drops"));
        g_SkelCheck9CutEvents = 0;
        g_SkelCheck9CutDeletes = c.deletes;
        g_SkelCheck9CutSprite = SkelFixture_AddSprite(kSkelCheck9CutJson, &g_SkelCheck9CutPage);
        CInstance* i = Create(0, 100, 50);
        i->SetSpriteIndex(g_SkelCheck9CutSprite);
        ASSERT_NE(SkeletonRun_Get(i), nullptr);
        i->m_imageSpeed = 0;
        i->m_imageIndex = 4;
        const int32_t track = c.track < 0 ? 0 : c.track;
        if (track != 0) Call("skeleton_animation_set_ext", {testval::Str("turn"), testval::Num(track)}, i);
        Call("skeleton_animation_set_ext", {testval::Str("flick"), testval::Num(1)}, i);
        ASSERT_EQ(g_SkelCheck9CutEvents, 0);

        g_DrawCurrentInstance = i;
        std::vector<RValue> args = {testval::Str("other")};
        if (c.track >= 0) args.push_back(testval::Num(c.track));
        EXPECT_EQ(Call(c.name, std::move(args), i), 1);
        g_DrawCurrentInstance = nullptr;
        EXPECT_EQ(g_SkelCheck9CutEvents, 1);
        // A cut-over on track 0 starts the instance's frames again (as does
        // taking its sprite away).
        EXPECT_EQ(i->m_imageIndex, track == 0 || !c.deletes ? 0 : 4);
        // The state over the deleted sprite, or taken away, is gone.
        EXPECT_EQ(SkeletonRun_Get(i), nullptr);
        EXPECT_EQ(i->m_skeleton, nullptr);
    }
}
