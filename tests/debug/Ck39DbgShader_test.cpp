// A shader the game leaves set stays set from frame to frame, for the game's
// own drawing: the overlay and the screen-space debug text are drawn without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "HitFlashShader.h"
#include "OverlayGame.h"
#include "debug/Debug_OverlayFlags.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_PixelCopy.h"

namespace Ck39DbgShader {

using namespace overlaygame;
using testval::Bool;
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
constexpr uint32_t kRed = 0x0000FFu;

struct Ck39DbgShader : OverlayGameTest {
    void AdjustGame(PackGame& g) override
    {
        PackShader red = HitFlashShader();
        red.name = "sh_ck39_red";
        red.pixelSource = kSolidRedPixels;
        g.shaders = {red};
    }
    static uint32_t Pixel(int32_t x, int32_t y)
    {
        int32_t format = 0;
        uint8_t* p = GR_Screen_ReadPixels(x, y, 1, 1, &format);
        EXPECT_NE(p, nullptr) << x << "," << y;
        if (!p) return 0;
        const uint32_t c = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        MEM_FREE(p);
        return c;
    }
    // The pixels of a row of the window from x 0 to w.
    static std::vector<uint32_t> Row(int32_t y, int32_t w)
    {
        std::vector<uint32_t> row;
        for (int32_t x = 0; x < w; ++x) row.push_back(Pixel(x, y));
        return row;
    }
};

TEST_F(Ck39DbgShader, AShaderLeftSetDoesNotPaintTheOverlay)
{
    ShowOverlay(true);
    DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;  // the menu bar alone
    Discard(CallBuiltin("texturegroup_set_mode", {Bool(false), Bool(true)}));
    Step(3);
    const std::vector<uint32_t> bar = Row(8, kRoomW), list = Row(104, 120);
    ASSERT_NE(bar[kRoomW / 2], kRoomColour) << "the menu bar is drawn";
    ASSERT_NE(std::count(list.begin(), list.end(), kRoomColour), 120) << "the texture-group list is drawn";

    Discard(CallBuiltin("shader_set", {Num(0)}));
    Step(3);
    EXPECT_EQ(CallBuiltinResult("shader_current", {}), 0) << "the game's shader stays set";
    EXPECT_EQ(Row(8, kRoomW), bar);
    EXPECT_EQ(Row(104, 120), list);
    EXPECT_NE(Pixel(kRoomW / 2, 8), kRed);
}

}  // namespace Ck39DbgShader
