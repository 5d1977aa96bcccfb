// Light indices past the int32 range (2^32 and up, -2^32 and down) and not a
// number name no light: the definers and the switch report the range and
// leave every light as it was, rather than changing the light their low 32
// bits would name; draw_light_get reports its own range text.
#include <cmath>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "ConsoleCapture.h"
#include "GraphicsTestEnv.h"
#include "LightTableTest.h"
#include "TestValues.h"
#include "data/Header.h"
#include "render/Graphics_Lights.h"
#include "render/Graphics_RenderState.h"
#include "render/Render_State.h"

namespace Ck46Render {

using builtincalls::Array;
using builtincalls::Real;
using testval::Num;

constexpr double kCk46Two32 = 4294967296.0;

class Ck46RenderLightIndex : public LightTableTest {
protected:
    static void Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
};

TEST_F(Ck46RenderLightIndex, IndicesPastTheRangeNameNoLight)
{
    const std::vector<double> untouched{0, 0, 0, 0, 0, 0, 0};
    const double indices[] = {kCk46Two32 + 1, kCk46Two32 + 3, 3 * kCk46Two32, -kCk46Two32 + 2, NAN, INFINITY};
    for (double index : indices) {
        SCOPED_TRACE(index);
        Call("draw_light_define_point", {Num(index), Num(10), Num(20), Num(30), Num(100), Num(0xFFFFFF)});
        EXPECT_TRUE(Reported("Light index out of range - must be between 0 and 7 (inclusive)"));
        Call("draw_light_define_direction", {Num(index), Num(0), Num(0), Num(1), Num(0xFF)});
        EXPECT_TRUE(Reported("Light index out of range - must be between 0 and 7 (inclusive)"));
        Call("draw_light_enable", {Num(index), Num(1)});
        EXPECT_TRUE(Reported("Light index out of range - must be between 0 and 7 (inclusive)"));
        EXPECT_TRUE(Array("draw_light_get", {Num(index)}).empty());
        EXPECT_TRUE(Reported("draw_light_get() - light index out of range"));
        for (int32_t light = 0; light < 8; ++light)
            EXPECT_EQ(Array("draw_light_get", {Num(light)}), untouched) << light;
        for (const GR_DeviceLight& light : g_Render.lights.device.lights) {
            EXPECT_FALSE(light.enabled);
            EXPECT_EQ(light.posRange[3], 0.0f);
        }
    }
    // An index in range is still the light it names.
    Call("draw_light_define_point", {Num(3), Num(10), Num(20), Num(30), Num(100), Num(0xFFFFFF)});
    EXPECT_EQ(Array("draw_light_get", {Num(3)}), (std::vector<double>{0, 1, 10, 20, 30, 100, 4294967295.0}));
}

}  // namespace Ck46Render
