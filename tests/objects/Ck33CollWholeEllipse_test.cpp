// A circle reaching diagonally into each corner pixel of a plain box meets
// it, and one that stops short of each corner misses it, alike at the four
// corners and in float and whole-pixel box modes.
#include <gtest/gtest.h>

#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "objects/Instance.h"

namespace {

using namespace runnerroom;
using testval::Num;

struct Ck33CollEllipseGame : RunnerRoomGameTest {
    bool whole = false;
    Ck33CollEllipseGame()
    {
        projectName = "CornerCircles";
        PackObjectType box;
        box.name = "obj_box";
        box.sprite = 0;
        objects = {box};
    }
    void AdjustGame(PackGame& g) override
    {
        if (whole) g.options.flags |= PackOption_InclusiveBoundingBoxes;
        PackTexturePage page;
        page.kind = PackImageKind::Raw;
        page.image = Pack_RawImage(16, 16, 0, std::vector<uint8_t>(size_t(16) * 16 * 4, 0xFF));
        g.texturePages.push_back(page);
        PackTPageEntry entry;
        entry.sourceWidth = entry.targetWidth = entry.boundingWidth = 16;
        entry.sourceHeight = entry.targetHeight = entry.boundingHeight = 16;
        g.texturePageEntries = {entry};
        PackSprite box;
        box.name = "spr_box";
        box.width = box.height = 16;
        box.bboxRight = box.bboxBottom = 15;
        box.bboxMode = 1;
        box.collisionKind = 0;
        box.frames.push_back(0);
        box.masks.push_back(std::vector<uint8_t>(Pack_MaskSize(16, 16), 0xFF));
        g.sprites = {box};
    }
    static double Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = r.kind == VALUE_REF ? static_cast<double>(static_cast<int32_t>(r.bits & 0xFFFFFFFFu)) : r.val;
        RValue_Release(&r);
        return v;
    }
    // The box covers pixels 100..115 on both axes. A circle of radius 6 whose
    // centre lies d pixels beyond an outer corner on both axes is 5.66 from
    // it for d = 4 (it reaches into the corner pixel) and 7.07 for d = 5.
    void ExpectCornerCircles()
    {
        Step(1);
        const double id = Real("instance_create_depth", {Num(100), Num(100), Num(0), Num(0)});
        ASSERT_GE(id, 100000);
        struct Corner {
            double x, y, sx, sy;  // the box's outer corner and the way out of it
        };
        const Corner corners[] = {{100, 100, -1, -1}, {116, 100, 1, -1}, {100, 116, -1, 1}, {116, 116, 1, 1}};
        for (const Corner& c : corners)
            for (const double d : {4.0, 5.0}) {
                const double cx = c.x + c.sx * d, cy = c.y + c.sy * d;
                EXPECT_EQ(Real("collision_circle", {Num(cx), Num(cy), Num(6), Num(0), Num(0), Num(0)}),
                          d == 4 ? id : -4)
                    << "centre " << cx << "," << cy;
                EXPECT_EQ(Real("collision_ellipse",
                               {Num(cx - 6), Num(cy - 6), Num(cx + 6), Num(cy + 6), Num(0), Num(0), Num(0)}),
                          d == 4 ? id : -4)
                    << "centre " << cx << "," << cy;
            }
    }
};
struct Ck33CollEllipseWhole : Ck33CollEllipseGame {
    Ck33CollEllipseWhole() { whole = true; }
};

TEST_F(Ck33CollEllipseGame, ACircleReachingIntoACornerPixelMeetsTheBoxAtEveryCorner) { ExpectCornerCircles(); }
TEST_F(Ck33CollEllipseWhole, ACircleReachingIntoACornerPixelMeetsTheBoxAtEveryCorner) { ExpectCornerCircles(); }

}  // namespace
