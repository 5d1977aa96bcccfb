// draw_arrow's head: as long as its size, at most the whole arrow, and none
// for a size that is not a number, which names no length.
#include <limits>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "Builtins.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderTarget.h"

namespace {

using testval::Num;

class Check30Shape_ArrowHead : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("draw_arrow") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        Draw_SetAlpha(1);
        Draw_SetColour(0xFFFFFF);
    }
    void TearDown() override
    {
        Draw_SetColour(0);
        RenderTest::TearDown();
    }
    // Whether each probe is lit after an arrow from (2, 15) to (28, 15).
    std::vector<bool> LitAfter(double size, const std::vector<std::pair<int, int>>& probes)
    {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        CallBuiltin("draw_arrow", {Num(2), Num(15), Num(28), Num(15), Num(size)});
        const std::vector<uint32_t> p = Read(target);
        std::vector<bool> lit;
        for (const auto& xy : probes) lit.push_back((p[size_t(xy.second) * W + xy.first] & 0xFFFFFF) != 0);
        return lit;
    }
};

TEST_F(Check30Shape_ArrowHead, TheHeadTakesItsSizeUpToTheWholeArrow)
{
    // The shaft at (10, 15); inside an 8 long head at (22, 14); far back at (6, 12).
    const std::vector<std::pair<int, int>> probes = {{10, 15}, {22, 14}, {6, 12}};
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        double size;
        std::vector<bool> lit;
    } cases[] = {
        {8, {true, true, false}},
        {inf, {true, true, true}},  // the whole arrow long
        {nan, {true, false, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(LitAfter(c.size, probes), c.lit) << c.size;
}

}  // namespace
