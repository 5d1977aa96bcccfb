// A run without a drawing device (headless): the game's shaders load as
// records that draw nothing, selecting one reports nothing, and the GPU state
// built-ins still keep their state; a malformed blob is still refused.
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "HitFlashShader.h"
#include "Pack_ShaderBlob.h"
#include "TestValues.h"
#include "core/Error.h"
#include "data/Header.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_UserShader.h"
#include "render/Render_State.h"

namespace {

using testval::Num;

// Packs one stage of shader source into a blob. A packing failure is recorded with the packer's
// error text but doesn't stop the test, so the caller still gets whatever the vector holds.
std::vector<uint8_t> HeadlessTest_Blob(const std::string& source, bool vertex)
{
    std::vector<uint8_t> blob;
    std::string error;
    EXPECT_TRUE(Pack_ShaderStageBlob(source, vertex, blob, &error)) << error;
    return blob;
}

class GPUStateHeadlessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, so nothing below runs against a real device,
        // where expectations such as a shader index of -1 would not apply. TearDown still runs.
        ASSERT_EQ(g_Render.device.gpu, nullptr);
        g_ErrorAbortRequested = false;
    }
    void TearDown() override
    {
        // The selected shader, the render states and the abort flag are shared by the whole
        // process, so they are put back however the test ended.
        Shader_MakeCurrent(nullptr);
        g_RenderStateManager.InitDefaults();
        g_ErrorAbortRequested = false;
    }
    ConsoleCapture capture;
};

TEST_F(GPUStateHeadlessTest, TheHitFlashShaderLoadsAndIsSelectedWithoutAnError)
{
    const PackShader flash = HitFlashShader();
    std::vector<uint8_t> vs = HeadlessTest_Blob(flash.vertexSource, true);
    std::vector<uint8_t> ps = HeadlessTest_Blob(flash.pixelSource, false);
    CShader record;
    record.name = "sh_hit_flash";
    // The record points into the local vectors, which must stay alive and keep their size while
    // Shader_Create reads them.
    record.vertexBlob = vs.data();
    record.vertexBlobSize = uint32_t(vs.size());
    record.pixelBlob = ps.data();
    record.pixelBlobSize = uint32_t(ps.size());

    EXPECT_TRUE(Shader_Create(&record));
    EXPECT_EQ(record.errorText, nullptr);
    EXPECT_EQ(record.shaderIndex, -1);  // nothing built on a device
    EXPECT_NO_THROW(Shader_MakeCurrent(&record));
    EXPECT_FALSE(g_ErrorAbortRequested);
    EXPECT_EQ(capture.error.m_text.find("not compatible"), std::string::npos) << capture.error.m_text;
    EXPECT_EQ(Shader_GetUniform(&record, "u_strength"), -1);
    GR_Batch_Flush();  // draws nothing, fails on nothing
    Shader_MakeCurrent(nullptr);
    Shader_FreeRecord(&record);

    // A malformed blob is refused with or without a device.
    std::vector<uint8_t> cut(vs.begin(), vs.begin() + 12);
    // The record is used again with only its vertex fields replaced, now by the first 12 bytes of
    // the blob. The expected message names the vertex stage.
    record.vertexBlob = cut.data();
    record.vertexBlobSize = uint32_t(cut.size());
    EXPECT_FALSE(Shader_Create(&record));
    ASSERT_NE(record.errorText, nullptr);
    EXPECT_STREQ(record.errorText, "Vertex shader not compatible with this device");
    Shader_FreeRecord(&record);
}

TEST_F(GPUStateHeadlessTest, StateBuiltInsKeepTheirStateWithoutADevice)
{
    // The flag is global and put back by hand on the last line. That line is always reached
    // because only non-fatal checks stand in between.
    const bool version2 = g_GameHeader.version2;
    g_GameHeader.version2 = true;
    if (Function_FindBuiltin("gpu_set_blendmode") < 0) EnterBuiltinArea(BUILTIN_AREA_3D);
    g_RenderStateManager.InitDefaults();
    RValue r = CallBuiltin("gpu_set_blendmode", {Num(1)});
    RValue_Release(&r);
    // Flushing between the set and the get shows that the blend mode survives a flush that has no
    // device to draw on.
    r = CallBuiltin("draw_flush", {});
    RValue_Release(&r);
    r = CallBuiltin("gpu_get_blendmode", {});
    EXPECT_EQ(RValue_AsReal(&r), 1);
    RValue_Release(&r);
    g_GameHeader.version2 = version2;
}

}  // namespace
