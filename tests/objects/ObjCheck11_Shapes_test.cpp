// Precise shape queries whose shape reaches far past the instance (edges
// beyond the integer range), or past an instance scaled beyond that range:
// the per-pixel test is asked about the stretch of the shape that can meet
// the mask, in whole pixels an integer holds, and a shape covering a precise
// instance meets it, as the same shape of ordinary size does.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "ObjCheckBoxes.h"
#include "TestValues.h"

using namespace objtest;
using testval::Num;

namespace {

// The shape's pixel span, as the mask tests are given it (the last call).
struct ObjCheck11Span {
    int64_t x1, y1, x2, y2;
};
std::vector<ObjCheck11Span>& ObjCheck11Spans()
{
    static std::vector<ObjCheck11Span> spans;
    return spans;
}

// A mask with every pixel of the frame's box set: a shape meets it when its
// pixel span overlaps the box (a line and an ellipse by their spans, which
// is enough for shapes that cover the whole box).
bool ObjCheck11FullMask(const MaskPlacement& m, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    ObjCheck11Spans().push_back({x1, y1, x2, y2});
    const int64_t left = std::min<int64_t>(x1, x2), right = std::max<int64_t>(x1, x2);
    const int64_t top = std::min<int64_t>(y1, y2), bottom = std::max<int64_t>(y1, y2);
    return left <= static_cast<int64_t>(m.box[2]) && right >= static_cast<int64_t>(m.box[0]) &&
           top <= static_cast<int64_t>(m.box[3]) && bottom >= static_cast<int64_t>(m.box[1]);
}

struct ObjCheck11Shapes : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"target"}}));
        g_SpriteMaskTests.rectangle = ObjCheck11FullMask;
        g_SpriteMaskTests.line = ObjCheck11FullMask;
        g_SpriteMaskTests.ellipse = ObjCheck11FullMask;
        ObjCheck11Spans().clear();
    }
};

}  // namespace

// Each shape covers the instance at (100, 100) (box 92..107): ordinary
// sizes, then edges far past the integer range; the mask test is given
// spans within reach of the box.
TEST_F(ObjCheck11Shapes, APreciseShapeReachingFarPastTheInstanceMeetsIt)
{
    CInstance* i = Make(0, 100, 100);
    i->SetSpriteIndex(objcheck::SPRITE_PRECISE);
    const int32_t id = i->m_id;
    struct Case {
        const char* name;
        std::vector<double> shape;  // the built-in's leading numbers
    };
    const double far = 1e10;
    for (const Case& c : std::vector<Case>{
             {"collision_rectangle", {50, 50, 150, 150}},
             {"collision_rectangle", {-far, -far, far, far}},
             {"collision_rectangle", {-far, 95, far, 105}},
             {"collision_rectangle", {95, -far, 105, far}},
             {"collision_line", {100, 50, 100, 150}},
             {"collision_line", {100, -far, 100, far}},
             {"collision_line", {99, -far, 101, far}},
             {"collision_line", {-far, 100, far, 100}},
             {"collision_ellipse", {40, 40, 160, 160}},
             {"collision_ellipse", {-far, -far, far, far}},
             {"collision_ellipse", {-far, 90, far, 110}},
             {"collision_circle", {100, 100, far}},
         }) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.shape[0] << "," << c.shape[1] << "," << c.shape[2]);
        std::vector<RValue> args;
        for (double v : c.shape) args.push_back(Num(v));
        for (double v : {0.0, 1.0, 0.0}) args.push_back(Num(v));  // all, precise, not notme
        ObjCheck11Spans().clear();
        EXPECT_EQ(objcheck::Hit(c.name, std::move(args)), id);
        ASSERT_FALSE(ObjCheck11Spans().empty());
        const ObjCheck11Span& s = ObjCheck11Spans().back();
        for (int64_t v : {s.x1, s.y1, s.x2, s.y2}) {
            EXPECT_GT(v, -(int64_t{1} << 25));
            EXPECT_LT(v, int64_t{1} << 25);
        }
    }
    // Beside the instance, the same far shapes still miss it.
    for (const Case& c : std::vector<Case>{{"collision_rectangle", {-far, 200, far, 300}},
                                           {"collision_line", {300, -far, 300, far}},
                                           {"collision_ellipse", {-far, 200, far, 300}}}) {
        SCOPED_TRACE(c.name);
        std::vector<RValue> args;
        for (double v : c.shape) args.push_back(Num(v));
        for (double v : {0.0, 1.0, 0.0}) args.push_back(Num(v));
        EXPECT_EQ(objcheck::Hit(c.name, std::move(args)), -4);
    }
}

// A precise instance scaled far past the integer range (its box some 1.6e10
// wide): shapes across it meet it, and the mask tests are given pixels whose
// sums and differences an integer holds.
TEST_F(ObjCheck11Shapes, APreciseInstanceScaledPastTheIntegerRangeMeetsShapesAcrossIt)
{
    CInstance* i = Make(0, 0, 0);
    i->SetSpriteIndex(objcheck::SPRITE_PRECISE);
    i->SetImageXScale(1e9f);
    const int32_t id = i->m_id;
    const double far = 1e10;
    for (const std::vector<double>& line : std::vector<std::vector<double>>{
             {-far, -2, far, 2}, {-100, -2, 100, 2}, {-far, 0, far, 0}, {0, -far, 1, far}}) {
        SCOPED_TRACE(testing::Message() << line[0] << "," << line[1] << " to " << line[2] << "," << line[3]);
        std::vector<RValue> args;
        for (double v : line) args.push_back(Num(v));
        for (double v : {0.0, 1.0, 0.0}) args.push_back(Num(v));
        ObjCheck11Spans().clear();
        EXPECT_EQ(objcheck::Hit("collision_line", std::move(args)), id);
        ASSERT_FALSE(ObjCheck11Spans().empty());
        const ObjCheck11Span& s = ObjCheck11Spans().back();
        for (int64_t v : {s.x2 - s.x1, s.x2 + s.x1, s.y2 - s.y1, s.y2 + s.y1}) {
            EXPECT_LE(v, INT32_MAX);
            EXPECT_GE(v, INT32_MIN);
        }
    }
    std::vector<RValue> args;
    for (double v : {-far, -4.0, far, 4.0, 0.0, 1.0, 0.0}) args.push_back(Num(v));
    EXPECT_EQ(objcheck::Hit("collision_rectangle", std::move(args)), id);
}
