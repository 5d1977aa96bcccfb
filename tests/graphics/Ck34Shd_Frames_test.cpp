// A shader that a Draw event selects and never resets stays selected over
// the following frames, with the uniform values it was given, through the
// application surface's trip to the screen in between; its reset in a later
// frame gives the built-in shaders back.
#include <cstring>
#include <vector>

#include "BuiltinCalls.h"
#include "Device_Support.h"
#include "LayerDrawTest.h"
#include "Pack_Shaders.h"
#include "Pack_Strings.h"
#include "data/Wad.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_UserShader.h"
#include "scene/Graphics_RoomDraw.h"
#include "window/Graphics_Display.h"

namespace ck34shdframes {

using namespace drawtest;
using builtincalls::Real;
using testval::Num;
using testval::Str;

// Untextured vertices drawn in u_tint times their colour.
const char* const kCk34ShdFramesVertex = R"(#version 330 core
#pragma gpu_cbuffer(Matrices, 0)
layout(std140) uniform Matrices {
  mat4 tx_Matrices[5];
} m;
in vec3 POSITION0;
in vec4 COLOR0;
out vec4 v_colour;
void main() {
  gl_Position = m.tx_Matrices[4] * vec4(POSITION0, 1.0);
  v_colour = COLOR0;
}
)";
const char* const kCk34ShdFramesPixel = R"(#version 330 core
#pragma gpu_cbuffer(Tint, 0)
layout(std140) uniform Tint {
  vec4 u_tint;
} t;
in vec4 v_colour;
out vec4 SV_Target0;
void main() { SV_Target0 = t.u_tint * v_colour; }
)";

constexpr int32_t kCk34ShdFramesAt = 4, kCk34ShdFramesSide = 4;

// What the Draw event does in the frame: select the shader and tint it red,
// only draw, or reset the shader first.
enum class Ck34ShdFrameStep { Select, DrawOnly, Reset };
Ck34ShdFrameStep s_ck34ShdStep = Ck34ShdFrameStep::Select;

void Ck34ShdFramesCall(const char* name, std::vector<RValue> args = {})
{
    RValue r = CallBuiltin(name, std::move(args));
    RValue_Release(&r);
}

void Ck34ShdFramesPaint(CInstance*, CInstance*)
{
    if (s_ck34ShdStep == Ck34ShdFrameStep::Select) {
        Ck34ShdFramesCall("shader_set", {Num(0)});
        const double tint = Real("shader_get_uniform", {Num(0), Str("u_tint")});
        Ck34ShdFramesCall("shader_set_uniform_f", {Num(tint), Num(1), Num(0), Num(0), Num(1)});
    }
    if (s_ck34ShdStep == Ck34ShdFrameStep::Reset) Ck34ShdFramesCall("shader_reset");
    DisplayTest_DrawRect(kCk34ShdFramesAt, kCk34ShdFramesAt, kCk34ShdFramesAt + kCk34ShdFramesSide,
                         kCk34ShdFramesAt + kCk34ShdFramesSide, PackRGBA(255, 255, 255));
}

struct Ck34ShdFrames : LayerDrawTest {
    void SetUp() override
    {
        LayerDrawTest::SetUp();
        StartGame({objtest::ObjectDef{"painter", -1, {objtest::EventDef{8, 0, Ck34ShdFramesPaint}}}});
        if (Function_FindBuiltin("shader_set") < 0) Function_AddArea(BUILTIN_AREA_SHADERS);
        g_RenderStateManager.InitDefaults();
        GR_RenderState_InstallHooks();
        RoomDraw_Register();
        Command_Create(0, 0, 0, 0, nullptr, nullptr, Layer_Create(room, 0, "Things")->m_id);
        g_RunRoom = room;
        s_ck34ShdStep = Ck34ShdFrameStep::Select;
        PackShader s;
        s.name = "sh_frames";
        s.vertexSource = kCk34ShdFramesVertex;
        s.pixelSource = kCk34ShdFramesPixel;
        s.attributes = {"in_Position", "in_Colour"};
        PackForm form;
        Pack_WriteSHDR(form, {s});
        Pack_WriteSTRG(form);
        std::string error;
        ASSERT_TRUE(form.Finish(shaderFile, &error)) << error;
        const WadFile saved = g_WadFile;
        g_WadFile = {shaderFile.data(), uint32_t(shaderFile.size())};
        uint32_t length = 0;
        memcpy(&length, shaderFile.data() + 12, 4);
        const bool loaded = Shader_LoadChunk(WadChunk{Wad_Tag("SHDR"), 16, length, shaderFile.data() + 16});
        g_WadFile = saved;
        ASSERT_TRUE(loaded);
        ASSERT_EQ(Real("shader_is_compiled", {Num(0)}), 1);
    }
    void TearDown() override
    {
        Shader_Reset();
        g_RunRoom = nullptr;
        Surface_PopAll();
        Surface_FreeAll();
        g_Render.surfaces.appId = RenderSurfaces{}.appId;
        g_Render.surfaces.app = AppSurfaceState();
        LayerDrawTest::TearDown();
    }
    // One frame; the colour in the middle of the square in the application
    // surface.
    uint32_t FrameColour()
    {
        Start_Frame();
        DrawRoom();
        GR_D3D_FrameEnd();
        const int32_t app = g_Render.surfaces.appId;
        room->m_width = Surface_GetWidth(app);
        room->m_height = Surface_GetHeight(app);
        const int32_t middle = kCk34ShdFramesAt + kCk34ShdFramesSide / 2;
        uint8_t* bytes = Surface_ReadPixels(app, middle, middle, 1, 1);
        if (!bytes) return 0;
        uint32_t v;
        memcpy(&v, bytes, 4);
        MEM_FREE(bytes);
        return v;
    }
    std::vector<uint8_t> shaderFile;
};

TEST_F(Ck34ShdFrames, AShaderLeftSelectedDrawsTheNextFramesUntilItsReset)
{
    s_ck34ShdStep = Ck34ShdFrameStep::Reset;
    FrameColour();  // the application surface made, and the room sized to it
    EXPECT_EQ(FrameColour(), PackRGBA(255, 255, 255));
    s_ck34ShdStep = Ck34ShdFrameStep::Select;
    EXPECT_EQ(FrameColour(), PackRGBA(255, 0, 0));
    s_ck34ShdStep = Ck34ShdFrameStep::DrawOnly;
    for (int32_t frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(FrameColour(), PackRGBA(255, 0, 0));
        EXPECT_EQ(Real("shader_current"), 0);
    }
    s_ck34ShdStep = Ck34ShdFrameStep::Reset;
    EXPECT_EQ(FrameColour(), PackRGBA(255, 255, 255));
    EXPECT_EQ(Real("shader_current"), -1);
}

}  // namespace ck34shdframes
