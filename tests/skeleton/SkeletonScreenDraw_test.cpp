// Skeletal instances drawn by the runner into its window and read back from
// the screen: a region stands upright where the instance stands, turns
// counter-clockwise with the image angle, takes the instance's blend colour,
// shows the attachment a script sets, and a persistent instance is drawn on
// in the next room.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Builtins.h"
#include "SkeletonScreenGame.h"
#include "ScreenPixel.h"
#include "TestValues.h"
#include "core/Conversions.h"
#include "objects/Instance.h"
#include "sprites/Sprite_Main.h"

namespace {

using namespace runnerroom;

constexpr uint32_t kOnRed = 0x0000FF, kOnBlue = 0xFF0000, kOnGreen = 0x00FF00, kOnBlack = 0x000000;

struct Check25Skel_ScreenDraw : skelscreen::SkeletonScreenGameTest {
    Check25Skel_ScreenDraw()
    {
        projectName = "SkeletonScreenDraw";
        PackObjectType keep;
        keep.name = "obj_keep";
        keep.persistent = true;
        objects.push_back(keep);
    }
    void AdjustGame(PackGame& g) override
    {
        PackRoom second = *g.rooms[0];
        second.name = "room_next";
        g.rooms.push_back(second);
        g.header.roomOrder = {0, 1};
    }
    // "head" with its upper half red and its lower half blue; "eye" green.
    int32_t AddSkeleton()
    {
        return AddHeadEyeSkeleton(
            "upright", [](int32_t x, int32_t y) { return x >= 16 ? 0xFF00FF00u : (y < 8 ? 0xFF0000FFu : 0xFFFF0000u); },
            R"({"idle": {}})");
    }
};

}  // namespace

TEST_F(Check25Skel_ScreenDraw, RegionsStandUprightTurnAndTakeTheBlendColour)
{
    Step(2);
    const int32_t sprite = AddSkeleton();
    ASSERT_GE(sprite, 0) << consoles.error.Text();
    CInstance* i = Instance_FindById(int32_t(Real("instance_create_depth", {testval::Num(100), testval::Num(100), testval::Num(0), testval::Num(0)})));
    ASSERT_NE(i, nullptr);
    i->SetSpriteIndex(sprite);
    Step(2);
    // Centred on the instance, the upper half above it.
    EXPECT_EQ(ScreenPixelAt(100, 95), kOnRed);
    EXPECT_EQ(ScreenPixelAt(100, 104), kOnBlue);
    EXPECT_EQ(ScreenPixelAt(100, 112), kRoomColour);
    EXPECT_EQ(ScreenPixelAt(112, 100), kRoomColour);

    // A quarter turn counter-clockwise on screen: the upper half goes left.
    i->SetImageAngle(90);
    Step(2);
    EXPECT_EQ(ScreenPixelAt(95, 100), kOnRed);
    EXPECT_EQ(ScreenPixelAt(104, 100), kOnBlue);
    EXPECT_EQ(ScreenPixelAt(100, 95), ScreenPixelAt(100, 104));  // either half, one colour
    i->SetImageAngle(0);

    // A red blend keeps red and takes blue to black.
    i->m_imageBlend = 0x0000FF;
    i->UpdateSimpleDrawFlag();
    Step(2);
    EXPECT_EQ(ScreenPixelAt(100, 95), kOnRed);
    EXPECT_EQ(ScreenPixelAt(100, 104), kOnBlack);
    i->m_imageBlend = 0xFFFFFF;
    i->UpdateSimpleDrawFlag();

    // The attachment a script sets is the one shown: 32 pixels wide.
    EXPECT_EQ(Real("skeleton_attachment_set", {testval::Str("s"), testval::Str("eye")}, i), 1);
    Step(2);
    EXPECT_EQ(ScreenPixelAt(86, 100), kOnGreen);
    EXPECT_EQ(ScreenPixelAt(113, 100), kOnGreen);
    EXPECT_EQ(ScreenPixelAt(100, 110), kRoomColour);
    EXPECT_FALSE(g_ErrorAbortRequested) << consoles.release.Text();
}

TEST_F(Check25Skel_ScreenDraw, APersistentInstanceIsDrawnInTheNextRoom)
{
    Step(2);
    const int32_t sprite = AddSkeleton();
    ASSERT_GE(sprite, 0) << consoles.error.Text();
    const int32_t id = int32_t(Real("instance_create_depth", {testval::Num(200), testval::Num(60), testval::Num(0), testval::Num(0)}));
    CInstance* i = Instance_FindById(id);
    ASSERT_NE(i, nullptr);
    i->SetSpriteIndex(sprite);
    Real("skeleton_attachment_set", {testval::Str("s"), testval::Str("eye")}, i);
    Step(2);
    EXPECT_EQ(ScreenPixelAt(200, 60), kOnGreen);
    RValue r = CallBuiltin("room_goto", {testval::Num(1)});
    RValue_Release(&r);
    Step(3);
    ASSERT_EQ(Instance_FindById(id), i);
    // The attachment the script set before the change is still shown.
    EXPECT_EQ(ScreenPixelAt(200, 60), kOnGreen);
    EXPECT_EQ(ScreenPixelAt(213, 60), kOnGreen);
    EXPECT_FALSE(g_ErrorAbortRequested) << consoles.release.Text();
}
