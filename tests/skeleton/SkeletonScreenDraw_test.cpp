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
#include "RunnerRoomGame.h"
#include "ScreenPixel.h"
#include "TestValues.h"
#include "core/Conversions.h"
#include "objects/Instance.h"
#include "sprites/Sprite_Main.h"

namespace {

using namespace runnerroom;

constexpr uint32_t kOnRed = 0x0000FF, kOnBlue = 0xFF0000, kOnGreen = 0x00FF00, kOnBlack = 0x000000;

struct Audit25Skel_ScreenDraw : RunnerRoomGameTest {
    Audit25Skel_ScreenDraw()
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
    static double Real(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        RValue r = CallBuiltin(name, std::move(args), self, self);
        const double v = RValue_ToReal(&r);
        RValue_Release(&r);
        return v;
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(folder + "/save");
        FILE* f = fopen((folder + "/save/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    // One bone, one slot showing "head" (16 x 16, its upper half red, its
    // lower half blue); "eye" (32 x 16) green. The page is a "RAW " image.
    int32_t AddSkeleton()
    {
        std::string page = "RAW ";
        const int32_t w = 64, h = 32;
        page.append(reinterpret_cast<const char*>(&w), 4);
        page.append(reinterpret_cast<const char*>(&h), 4);
        page.append(4, '\0');
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t c = x >= 16 ? 0xFF00FF00u : (y < 8 ? 0xFF0000FFu : 0xFFFF0000u);
                page.append(reinterpret_cast<const char*>(&c), 4);
            }
        Write("upright.png", page);
        Write("upright.atlas",
              "\nupright.png\nsize: 64, 32\nhead\n  xy: 0, 0\n  size: 16, 16\neye\n  xy: 16, 0\n  size: 32, 16\n");
        Write("upright.json", R"({"bones": [{"name": "root"}],
          "slots": [{"name": "s", "bone": "root", "attachment": "head"}],
          "skins": [{"name": "default", "attachments": {"s": {
            "head": {"width": 16, "height": 16}, "eye": {"width": 32, "height": 16}}}}],
          "animations": {"idle": {}}})");
        return int32_t(Real("sprite_add", {testval::Str("upright.json"), testval::Num(1), testval::Num(0), testval::Num(0), testval::Num(0), testval::Num(0)}));
    }
};

}  // namespace

TEST_F(Audit25Skel_ScreenDraw, RegionsStandUprightTurnAndTakeTheBlendColour)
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

TEST_F(Audit25Skel_ScreenDraw, APersistentInstanceIsDrawnInTheNextRoom)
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
