// A mix duration or a track position that is no finite number is refused
// with a line on the error console: an endless mix never shows the new
// animation, and a position of no number put the track back to its start.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "TestValues.h"
#include "core/Conversions.h"
#include "objects/Instance.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

TPageEntry g_Check21SkelFinitePage{};

struct Check21SkelNonFinite : skelgame::OneObjectSkeletonTest {};

}  // namespace

TEST_F(Check21SkelNonFinite, AMixOfNoFiniteLengthIsRefused)
{
    using testval::Num;
    using testval::Str;
    const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_Check21SkelFinitePage);
    for (const double mix : {double(INFINITY), std::nan("")}) {
        SCOPED_TRACE(mix);
        CInstance* i = Create(0, 100, 50);
        i->SetSpriteIndex(sprite);
        ConsoleCapture capture;
        EXPECT_EQ(Number("skeleton_animation_mix", {Str("walk"), Str("jump"), Num(mix)}, i), -1);
        EXPECT_NE(capture.error.m_text.find("skeleton_animation_mix: duration"), std::string::npos);
        // Without a mix the new animation cuts in at once: the image starts again.
        i->m_imageIndex = 5;
        Number("skeleton_animation_set", {Str("jump")}, i);
        EXPECT_EQ(i->m_imageIndex, 0);
    }
}

TEST_F(Check21SkelNonFinite, APositionOfNoFiniteNumberLeavesTheTrack)
{
    using testval::Num;
    const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_Check21SkelFinitePage);
    for (const double position : {double(INFINITY), -double(INFINITY), std::nan("")}) {
        SCOPED_TRACE(position);
        CInstance* i = Create(0, 100, 50);
        i->SetSpriteIndex(sprite);
        Number("skeleton_animation_set_position", {Num(0), Num(0.5)}, i);
        const double before = Number("skeleton_animation_get_frame", {Num(0)}, i);
        ASSERT_GT(before, 0);
        ConsoleCapture capture;
        Number("skeleton_animation_set_position", {Num(0), Num(position)}, i);
        EXPECT_NE(capture.error.m_text.find("skeleton_animation_set_position: position"), std::string::npos);
        EXPECT_EQ(Number("skeleton_animation_get_frame", {Num(0)}, i), before);
    }
}
