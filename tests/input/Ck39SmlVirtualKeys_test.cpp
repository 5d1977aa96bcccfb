// A shader the game leaves set stays set from frame to frame, for the game's
// own drawing: the shown virtual keys are drawn without it, and it is set
// again after them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Builtins.h"
#include "HitFlashShader.h"
#include "PackedGameFile.h"
#include "RunnerRoomGame.h"
#include "ScreenPixel.h"
#include "TestValues.h"
#include "input/IO_State.h"

namespace Ck39SmlVirtualKeys {

using namespace runnerroom;
using testval::Num;

// Every pixel it draws is opaque red.
const char* const kSolidRedPixels =
    "#version 330 core\n"
    "#pragma gpu_texture(tx_BaseTexture, 0)\n"
    "uniform sampler2D tx_BaseTexture;\n"
    "in vec4 v_colour;\n"
    "in vec2 v_uv;\n"
    "out vec4 SV_Target0;\n"
    "void main() { SV_Target0 = vec4(1.0, 0.0, 0.0, 1.0); }\n";
constexpr uint32_t kWhite = 0xFFFFFF;

struct Ck39SmlVirtualKeys : RunnerRoomGameTest {
    Ck39SmlVirtualKeys() { projectName = "KeysShader"; }
    void AdjustGame(PackGame& g) override
    {
        PackShader red = HitFlashShader();
        red.name = "sh_solid_red";
        red.pixelSource = kSolidRedPixels;
        g.shaders = {red};
    }
    void SetUp() override
    {
        RunnerRoomGameTest::SetUp();
        if (HasFatalFailure()) return;
        Run_Step();
    }
    void TearDown() override
    {
        RunnerRoomGameTest::TearDown();
        g_IO.gui = GUISettings{};
    }
    static double Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = KindOf(&r) == VALUE_UNDEFINED ? 0.0 : RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
};

// The key covers window (10, 10) to (50, 30): white with or without the
// shader, and the room around it keeps its colour.
TEST_F(Ck39SmlVirtualKeys, AShaderLeftSetDoesNotPaintTheKeys)
{
    const double handle = Real("virtual_key_add", {Num(10), Num(10), Num(40), Num(20), Num('A')});
    ASSERT_GT(handle, 0.0);
    Real("virtual_key_show", {Num(handle)});
    ASSERT_EQ(Real("shader_is_compiled", {Num(0)}), 1.0);
    for (const double shader : {-1.0, 0.0}) {
        if (shader >= 0) Real("shader_set", {Num(shader)});
        for (int32_t i = 0; i < 2; ++i) Run_Step();
        EXPECT_EQ(Real("shader_current", {}), shader) << "the game's shader stays set";
        struct Pixel {
            int32_t x, y;
            uint32_t colour;
        };
        const Pixel pixels[] = {{10, 10, kWhite}, {30, 20, kWhite}, {49, 29, kWhite}, {9, 20, kRoomColour},
                                {50, 20, kRoomColour}};
        for (const Pixel& p : pixels)
            EXPECT_EQ(ScreenPixelAt(p.x, p.y), p.colour) << "shader " << shader << " at " << p.x << ", " << p.y;
    }
}

}  // namespace Ck39SmlVirtualKeys
