// skeleton_collision_draw_set on a skeletal instance drawn by the runner: its
// bounding polygon is drawn over the skeleton as lines in the draw colour
// while the flag is on, a copy of the instance draws its own, and nothing of
// it shows once the flag is off again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "ScreenPixel.h"
#include "SkeletonScreenGame.h"
#include "TestValues.h"
#include "core/Conversions.h"
#include "objects/Instance.h"

namespace ck36skelcollisiondraw {

using namespace runnerroom;
using testval::Num;
using testval::Str;

// A 16 x 16 red region on the root inside a 40 x 40 bounding box.
struct Ck36SkelCollisionDraw : skelscreen::SkeletonScreenGameTest {
    Ck36SkelCollisionDraw() { projectName = "Ck36SkelCollisionDraw"; }
    int32_t AddBoxed()
    {
        std::string page = "RAW ";
        const int32_t w = 16, h = 16;
        page.append(reinterpret_cast<const char*>(&w), 4);
        page.append(reinterpret_cast<const char*>(&h), 4);
        page.append(4, '\0');
        for (int32_t p = 0; p < w * h; ++p) page.append("\xFF\x00\x00\xFF", 4);
        Write("boxed.png", page);
        Write("boxed.atlas", "\nboxed.png\nsize: 16, 16\nhead\n  xy: 0, 0\n  size: 16, 16\n");
        Write("boxed.json", R"({"bones": [{"name": "root"}],
          "slots": [{"name": "s", "bone": "root", "attachment": "head"},
                    {"name": "b", "bone": "root", "attachment": "box"}],
          "skins": [{"name": "default", "attachments": {"s": {"head": {"width": 16, "height": 16}},
            "b": {"box": {"type": "boundingbox", "vertexCount": 4,
                          "vertices": [-20, -20, 20, -20, 20, 20, -20, 20]}}}}],
          "animations": {"idle": {}}})");
        return int32_t(Real("sprite_add", {Str("boxed.json"), Num(1), Num(0), Num(0), Num(0), Num(0)}));
    }
    // Whether a line of the box's left edge (x about cx - 20) shows at row cy.
    static bool LeftEdgeShows(int32_t cx, int32_t cy)
    {
        for (int32_t x = cx - 22; x <= cx - 18; ++x)
            if (ScreenPixelAt(x, cy) != kRoomColour) return true;
        return false;
    }
};


TEST_F(Ck36SkelCollisionDraw, TheBoundsAreDrawnWhileTheFlagIsOn)
{
    Step(2);
    const int32_t sprite = AddBoxed();
    ASSERT_GE(sprite, 0) << consoles.error.Text();
    CInstance* i = Instance_FindById(int32_t(Real("instance_create_depth", {Num(100), Num(100), Num(0), Num(0)})));
    ASSERT_NE(i, nullptr);
    i->SetSpriteIndex(sprite);
    Step(2);
    ASSERT_EQ(ScreenPixelAt(100, 100), 0x0000FFu);  // the region
    EXPECT_FALSE(LeftEdgeShows(100, 100));

    EXPECT_EQ(Real("skeleton_collision_draw_set", {Num(1)}, i), 1);
    Step(2);
    EXPECT_TRUE(LeftEdgeShows(100, 100));
    EXPECT_EQ(ScreenPixelAt(100, 100), 0x0000FFu);   // drawn over, not instead
    EXPECT_EQ(ScreenPixelAt(90, 100), kRoomColour);  // lines only

    // A copy moved aside draws its own bounds where it stands.
    CInstance* copy = Instance_FindById(int32_t(Real("instance_copy", {Num(0)}, i)));
    ASSERT_NE(copy, nullptr);
    copy->SetPosition(220, 100);
    Step(2);
    EXPECT_TRUE(LeftEdgeShows(220, 100));

    EXPECT_EQ(Real("skeleton_collision_draw_set", {Num(0)}, i), 1);
    Step(2);
    EXPECT_FALSE(LeftEdgeShows(100, 100));
    EXPECT_TRUE(LeftEdgeShows(220, 100));
    EXPECT_FALSE(g_ErrorAbortRequested) << consoles.release.Text();
}

}  // namespace ck36skelcollisiondraw
