// shader_reset as game code calls it: without arguments. The default shader
// then draws again, with nothing reported.
#include <cstring>

#include "BuiltinCalls.h"
#include "DrawReport.h"
#include "GraphicsTestEnv.h"
#include "HitFlashShader.h"
#include "Pack_Strings.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "data/Wad.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using builtincalls::Real;
using testval::Num;

// Every texel drawn blue, whatever the texture and colour.
const char kBluePS[] =
    "#version 330 core\n"
    "out vec4 SV_Target0;\n"
    "void main() { SV_Target0 = vec4(0.0, 0.0, 1.0, 1.0); }\n";

// One shader that paints everything blue and one white sprite make the result readable from a
// single pixel: blue means the packed shader is selected, white means the default one is.
class Audit20Gfx_ShaderReset : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // The areas are added only while shader_set cannot be found, so a later test in the same
        // process does not add them again.
        if (Function_FindBuiltin("shader_set") < 0) {
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
            Function_AddArea(BUILTIN_AREA_SHADERS);
        }
        Sprite_Init();
        g_Render.draw.cullingDisabled = true;
        Draw_SetAlpha(1);
        PackShader blue = HitFlashShader();
        blue.name = "sh_blue";
        blue.pixelSource = kBluePS;
        PackForm form;
        Pack_WriteSHDR(form, {blue});
        Pack_WriteSTRG(form);
        std::string error;
        ASSERT_TRUE(form.Finish(file, &error)) << error;
        // Only a pointer into the member file is handed over, so that vector must stay alive and
        // unchanged until TearDown.
        g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
        // SHDR is written first, so its length is at byte 12 and its contents start at byte 16; a
        // chunk packed ahead of it would break both offsets.
        uint32_t length = 0;
        memcpy(&length, file.data() + 12, 4);
        ASSERT_TRUE(Shader_LoadChunk(WadChunk{Wad_Tag("SHDR"), 16, length, file.data() + 16}));
        std::vector<SpriteBitmap> frames;
        frames.emplace_back(4, 4, RGBA(255, 255, 255));
        auto* sprite = new CSprite();
        sprite->SetBitmapFrames(std::move(frames), 0, 0);
        spr = Sprite_Add(sprite);
    }
    void TearDown() override
    {
        // The shaders go before the data file is cleared, because they point into its bytes.
        Shader_Reset();
        Shader_FreeTable();
        g_WadFile = WadFile();
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
        g_ErrorAbortRequested = false;
    }
    // The white sprite drawn 8 x 8 at (x, 4); the colour at its middle.
    uint32_t DrawAt(double x)
    {
        CallBuiltin("draw_sprite_ext", {Num(spr), Num(0), Num(x), Num(4), Num(2), Num(2), Num(0), Num(0xFFFFFF), Num(1)});
        // Scaled by 2, the sprite covers x to x + 8 and rows 4 to 12, so DrawAt(10) reads (14, 8).
        return Pixel(int(x) + 4, 8);
    }
    std::vector<uint8_t> file;
    int32_t spr = -1;
};

TEST_F(Audit20Gfx_ShaderReset, WithoutArgumentsSelectsTheDefaultShader)
{
    // Seeing blue first proves that the shader takes effect; otherwise the white checks below
    // could pass with no shader ever selected.
    CallBuiltin("shader_set", {Num(0)});
    ASSERT_EQ(Real("shader_current"), 0);
    ASSERT_EQ(DrawAt(0), RGBA(0, 0, 255));
    // With no argument, as scripts write it; and with one, as some pass it.
    for (int32_t given : {0, 1}) {
        CallBuiltin("shader_set", {Num(0)});
        std::vector<RValue> args;
        if (given) args.push_back(Num(0));
        const std::string report = DrawReportOf([&] { CallBuiltin("shader_reset", std::move(args)); });
        EXPECT_EQ(report, "") << given << " arguments";
        EXPECT_EQ(Real("shader_current"), -1) << given << " arguments";
        // The draws at 10 and 20 cover columns 10 to 18 and 20 to 28, clear of the blue square at
        // 0 to 8.
        EXPECT_EQ(DrawAt(10 + 10 * given), RGBA(255, 255, 255)) << given << " arguments";
    }
}

}  // namespace
