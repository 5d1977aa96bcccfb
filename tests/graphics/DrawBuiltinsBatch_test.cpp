// Where the batch binds the texture it draws with: the base-texture stage,
// which a user shader may place at another sampler slot than 0.
#include <vector>

#include "GraphicsTestEnv.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_TextureStages.h"

namespace {

std::vector<int32_t> g_boundStages;

void RecordStage(int32_t stage, GRTexture* texture)
{
    g_boundStages.push_back(stage);
    GR_Texture_SetStage(stage, texture);
}

class DrawBuiltinsBatchTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        static const GR_RenderStateHooks recording = {nullptr, nullptr, RecordStage};
        GR_Batch_SetRenderStateHooks(&recording);
        TestStates_Install();  // the states again; the recording binding stays
        g_boundStages.clear();
    }
    void TearDown() override
    {
        GR_Batch_SetShader(nullptr);
        static const GR_RenderStateHooks binding = {nullptr, nullptr, GR_Texture_SetStage};
        GR_Batch_SetRenderStateHooks(&binding);
        TestStates_Install();
        object.Release();
        RenderTest::TearDown();
    }
    GRVertexBuffer object;
};

// A batch and a frozen vertex buffer drawn while a user shader keeps its base
// texture at slot 2 both bind their texture there; without a shader, at 0.
TEST_F(DrawBuiltinsBatchTest, FrozenBufferBindsItsTextureAtTheShadersBaseSlot)
{
    GRTexture* texture = MakeTexture(2, 2, RGBA(255, 255, 255));
    ASSERT_TRUE(object.Create(16, 3, 0));
    for (int32_t slot : {2, -1}) {
        GR_UserShader shader{};
        shader.index = -1;  // drawn with the built-in pairs
        shader.baseTextureSlot = slot;
        GR_Batch_SetShader(&shader);
        g_boundStages.clear();
        GR_Batch_AllocVertices(PR_TRIANGLELIST, texture, 16, 3);
        GR_Batch_Flush();
        GR_Batch_DrawBuffer(PR_TRIANGLELIST, 3, 0, 16, texture, &object);
        const int32_t stage = slot < 0 ? 0 : slot;
        EXPECT_EQ(g_boundStages, (std::vector<int32_t>{stage, stage})) << slot;
        GR_Batch_SetShader(nullptr);
    }
}

}  // namespace
