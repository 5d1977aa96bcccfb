// A single-layer filter's pass draws its layer into a temporary surface of
// its own; the layer's code meanwhile still sees the view's camera (or, in a
// room drawn without views, the default camera) as the active one, with its
// position, size and matrices, as on a layer without the filter, and the
// layer lands where that camera shows it.
#include <cstring>

#include "BuiltinCalls.h"
#include "Device_Support.h"
#include "FilterPassTest.h"
#include "HitFlashShader.h"
#include "Pack_ShaderBlob.h"
#include "Pack_Strings.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "data/Header.h"
#include "data/Wad.h"
#include "objects/Event_Dispatch.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureTable.h"
#include "render/Graphics_UserShader.h"
#include "scene/Graphics_Camera.h"
#include "scene/Graphics_Effects.h"

namespace {

using builtincalls::Real;
using testval::Num;

// Passes the layer through unchanged (premultiplied, as the pass composites it).
const char* const kFxPassThroughPixel = R"(#version 330 core
#pragma gpu_texture(tx_BaseTexture, 0)
uniform sampler2D tx_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 SV_Target0;
void main() {
  vec4 c = texture(tx_BaseTexture, v_uv);
  SV_Target0 = vec4(c.rgb * c.a, c.a);
}
)";

class Check24Cam_FilterPass : public FilterPassTest {
protected:
    void SetUp() override
    {
        FilterPassTest::SetUp();
        if (Function_FindBuiltin("camera_get_active") < 0) {
            Run_AttachBuiltins();
            Function_AddNames(g_CameraBuiltinNames, g_CameraBuiltinNameCount);
        }
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        g_CameraManager.Clear();
        g_CameraManager.searchStart = 0;
        Camera_CreateDefault();
    }
    void TearDown() override
    {
        g_CameraManager.Clear();
        g_DefaultCameraId = -1;
        g_GameHeader.version2 = m_version2;
        FilterPassTest::TearDown();
    }
    bool m_version2 = false;
};

TEST_F(Check24Cam_FilterPass, TheLayerSeesTheViewsCameraActiveWhileItsPassIsOpen)
{
    ASSERT_TRUE(LoadFilterShader("_filter_pass_shader", kFxPassThroughPixel)) << capture.error.m_text;
    EffectInstance* fx = EffectsManager_CreateEffectInstance("_filter_pass");
    ASSERT_NE(fx, nullptr);
    const double on = 1;
    fx->SetParameter("txAffectsSingleLayerOnly", EFFECT_PARAM_BOOL, 1, &on, nullptr);

    // A view's own camera, and the default camera of a room drawn without
    // views; each shows room (100, 50) to (132, 82) on the 16 x 16 target.
    for (const bool viewsOff : {false, true}) {
        SCOPED_TRACE(viewsOff ? "default camera" : "view camera");
        ASSERT_TRUE(Start_Frame());
        const int32_t view = Surface_Create(16, 16, -1, 6);
        ASSERT_GE(view, 0);
        ASSERT_TRUE(Surface_SetTarget(0, view));
        GR_Clear(PackRGBA(255, 0, 0), 1.0f, 3);
        int32_t camera = g_DefaultCameraId;
        if (viewsOff) {
            Camera_SetDefaultViewArea(100, 50, 32, 32, 0);
        } else {
            camera = int32_t(Real("camera_create_view", {Num(100), Num(50), Num(32), Num(32)}));
            g_CameraManager.SetActiveCamera(camera);
            g_CameraManager.GetActiveCamera()->ApplyMatrices();
        }
        const std::vector<double> viewMat = builtincalls::Array("camera_get_view_mat", {Num(camera)});

        CallInDraw(fx, "layer_begin");
        EXPECT_NE(Surface_GetTarget(), view);  // the pass is open
        EXPECT_EQ(Real("camera_get_active"), camera);
        const int32_t active = int32_t(Real("camera_get_active"));
        EXPECT_EQ(Real("camera_get_view_x", {Num(active)}), 100);
        EXPECT_EQ(Real("camera_get_view_y", {Num(active)}), 50);
        EXPECT_EQ(Real("camera_get_view_width", {Num(active)}), 32);
        EXPECT_EQ(builtincalls::Array("camera_get_view_mat", {Num(active)}), viewMat);
        // The layer's instance at room (108, 50) to (116, 82).
        DisplayTest_DrawRect(108, 50, 116, 82, PackRGBA(0, 255, 0));
        CallInDraw(fx, "layer_end");

        EXPECT_EQ(Surface_GetTarget(), view);
        EXPECT_EQ(Real("camera_get_active"), camera);
        Surface_ResetTarget();
        GR_D3D_FrameEnd();
        const std::vector<uint32_t> p = Pixels(view);
        ASSERT_EQ(p.size(), 256u);
        EXPECT_EQ(p[8 * 16 + 3], PackRGBA(255, 0, 0)) << std::hex << p[8 * 16 + 3];
        EXPECT_EQ(p[8 * 16 + 4], PackRGBA(0, 255, 0)) << std::hex << p[8 * 16 + 4];
        EXPECT_EQ(p[8 * 16 + 7], PackRGBA(0, 255, 0)) << std::hex << p[8 * 16 + 7];
        EXPECT_EQ(p[8 * 16 + 8], PackRGBA(255, 0, 0)) << std::hex << p[8 * 16 + 8];
        Surface_Free(view, true);
    }
}

}  // namespace
