// Turned text at an angle whose radians are past the float range: the angle
// names the same turn as its remainder of a full turn, and the text is drawn
// at that turn instead of not at all (a sine of infinity is no number).
#include <cmath>
#include <cstdint>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "render/Graphics_Batch.h"
#include "render/Render_State.h"
#include "text/Graphics_Text.h"

namespace Ck48FontHugeAngle {

using testval::Num;
using testval::Str;

constexpr int kW = 160, kH = 160;

class Ck48FontHugeAngle : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(kW, kH);
        Text_SetFont(-1);
    }
    void TearDown() override
    {
        StopTextBuiltins();
        RenderTest::TearDown();
    }
    // The lit pixels of the target after the built-in's draw, given its arguments.
    std::vector<bool> Drawn(const char* builtin, std::vector<RValue> args)
    {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        CallBuiltin(builtin, args);
        GR_Batch_Flush();
        const std::vector<uint32_t> p = Read(target);
        std::vector<bool> lit(p.size());
        for (size_t i = 0; i < p.size(); ++i) lit[i] = (p[i] & 0xFF) > 128;
        return lit;
    }
};

TEST_F(Ck48FontHugeAngle, TextIsDrawnAtTheRemainderOfAFullTurn)
{
    const float huge = 3.0e38f;  // times pi, past the float range
    const double folded = std::fmod(huge, 360.0f);
    const struct {
        const char* builtin;
        std::vector<RValue> (*args)(double angle);
    } cases[] = {
        {"draw_text_transformed",
         [](double a) { return std::vector<RValue>{Num(80), Num(80), Str("AbZ#7q"), Num(2), Num(2), Num(a)}; }},
        {"draw_text_ext_transformed",
         [](double a) {
             return std::vector<RValue>{Num(80), Num(80), Str("Ab\nZ#"), Num(-1), Num(200), Num(2), Num(2), Num(a)};
         }},
        {"draw_text_transformed_colour",
         [](double a) {
             return std::vector<RValue>{Num(80), Num(80), Str("AbZ#7q"), Num(2),       Num(2),
                                        Num(a),  Num(0xFFFFFF), Num(0xFFFFFF), Num(0xFFFFFF), Num(0xFFFFFF),
                                        Num(1)};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtin);
        const std::vector<bool> expected = Drawn(c.builtin, c.args(folded));
        int lit = 0;
        for (const bool b : expected) lit += b;
        ASSERT_GT(lit, 40);
        const std::vector<bool> turned = Drawn(c.builtin, c.args(huge));
        int differing = 0;
        for (size_t i = 0; i < turned.size(); ++i) differing += turned[i] != expected[i];
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace Ck48FontHugeAngle
