// The GPU layer on its own: uploads, read-back, buffer mapping, input layouts, shaders.
#include <cstring>

#include "GraphicsTestEnv.h"

namespace {

class GpuLayerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(TestGL::Ensure()) << TestGL::error; }
    GpuDevice* dev() { return TestGL::device; }
    GpuContext* ctx() { return TestGL::context; }

    std::vector<uint32_t> ReadBack(GpuTexture2D* t)
    {
        GpuTexture2DDesc d = t->desc;
        d.usage = GPU_USAGE_STAGING;
        d.bindFlags = 0;
        d.cpuAccess = GPU_CPU_ACCESS_READ;
        GpuTexture2D* s = nullptr;
        EXPECT_EQ(dev()->CreateTexture2D(d, nullptr, &s), GPU_OK);
        ctx()->CopyResource(s, t);
        GpuMapped m;
        std::vector<uint32_t> out(size_t(d.width) * d.height);
        EXPECT_EQ(ctx()->Map(s, 0, GPU_MAP_READ, 0, &m), GPU_OK);
        EXPECT_EQ(m.rowPitch, d.width * 4);
        memcpy(out.data(), m.data, out.size() * 4);
        ctx()->Unmap(s, 0);
        s->Release();
        return out;
    }
};

TEST_F(GpuLayerTest, TextureRowsKeepTheirOrderThroughUploadAndReadBack)
{
    const uint32_t w = 3, h = 4;
    uint32_t pixels[w * h];
    for (uint32_t i = 0; i < w * h; ++i)
        pixels[i] = 0xFF000000u | i;
    GpuTexture2DDesc d;
    d.width = w;
    d.height = h;
    d.format = GPU_FORMAT_R8G8B8A8_UNORM;
    d.bindFlags = GPU_BIND_SHADER_RESOURCE | GPU_BIND_RENDER_TARGET;
    GpuSubresourceData init{pixels, w * 4};
    GpuTexture2D* t = nullptr;
    ASSERT_EQ(dev()->CreateTexture2D(d, &init, &t), GPU_OK);
    auto back = ReadBack(t);
    EXPECT_EQ(memcmp(back.data(), pixels, sizeof pixels), 0);

    // A region update with its own row pitch.
    const uint32_t patch[4] = {0xFFAA0000u, 0xFFBB0000u, 0xFFCC0000u, 0xFFDD0000u};
    GpuBox box{1, 2, 0, 3, 4, 1};
    ctx()->UpdateSubresource(t, 0, &box, patch, 8, 0);
    back = ReadBack(t);
    EXPECT_EQ(back[2 * w + 1], patch[0]);
    EXPECT_EQ(back[2 * w + 2], patch[1]);
    EXPECT_EQ(back[3 * w + 1], patch[2]);
    EXPECT_EQ(back[3 * w + 2], patch[3]);
    EXPECT_EQ(back[2 * w + 0], pixels[2 * w + 0]);

    // Clears reach the whole texture.
    GpuRenderTargetView* rtv = nullptr;
    ASSERT_EQ(dev()->CreateRenderTargetView(t, &rtv), GPU_OK);
    const float c[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    ctx()->ClearRenderTargetView(rtv, c);
    for (uint32_t v : ReadBack(t))
        ASSERT_EQ(v, 0xFF0000FFu);
    rtv->Release();
    t->Release();
}

TEST_F(GpuLayerTest, DynamicBuffersMapWithDiscardAndNoOverwrite)
{
    GpuBufferDesc d;
    d.byteWidth = 16;
    d.usage = GPU_USAGE_DYNAMIC;
    d.bindFlags = GPU_BIND_VERTEX_BUFFER;
    d.cpuAccess = GPU_CPU_ACCESS_WRITE;
    GpuBuffer* b = nullptr;
    ASSERT_EQ(dev()->CreateBuffer(d, nullptr, &b), GPU_OK);
    GpuMapped m;
    ASSERT_EQ(ctx()->Map(b, 0, GPU_MAP_WRITE_DISCARD, 0, &m), GPU_OK);
    memset(m.data, 0x11, 16);
    ctx()->Unmap(b, 0);
    ASSERT_EQ(ctx()->Map(b, 0, GPU_MAP_WRITE_NO_OVERWRITE, 0, &m), GPU_OK);
    memset(static_cast<uint8_t*>(m.data) + 8, 0x22, 8);
    ctx()->Unmap(b, 0);
    EXPECT_EQ(ctx()->Map(b, 0, GPU_MAP_READ, 0, &m), GPU_E_INVALIDARG);

    GpuBufferDesc sd;
    sd.byteWidth = 16;
    sd.usage = GPU_USAGE_STAGING;
    sd.cpuAccess = GPU_CPU_ACCESS_READ;
    GpuBuffer* s = nullptr;
    ASSERT_EQ(dev()->CreateBuffer(sd, nullptr, &s), GPU_OK);
    ctx()->CopyResource(s, b);
    ASSERT_EQ(ctx()->Map(s, 0, GPU_MAP_READ, 0, &m), GPU_OK);
    const uint8_t* p = static_cast<const uint8_t*>(m.data);
    EXPECT_EQ(p[0], 0x11);
    EXPECT_EQ(p[7], 0x11);
    EXPECT_EQ(p[8], 0x22);
    ctx()->Unmap(s, 0);
    s->Release();
    b->Release();

    // A default buffer cannot be mapped; a dynamic one needs CPU write access.
    d.usage = GPU_USAGE_DEFAULT;
    d.cpuAccess = 0;
    ASSERT_EQ(dev()->CreateBuffer(d, nullptr, &b), GPU_OK);
    EXPECT_EQ(ctx()->Map(b, 0, GPU_MAP_WRITE_DISCARD, 0, &m), GPU_E_INVALIDARG);
    b->Release();
    d.usage = GPU_USAGE_DYNAMIC;
    EXPECT_EQ(dev()->CreateBuffer(d, nullptr, &b), GPU_E_INVALIDARG);
}

TEST_F(GpuLayerTest, InputLayoutsMustFeedEveryShaderInput)
{
    const char vs[] =
        "#version 330 core\n"
        "in vec3 POSITION0;\n"
        "in vec4 COLOR0;\n"
        "out vec4 c;\n"
        "void main() { gl_Position = vec4(POSITION0, 1.0); c = COLOR0; }\n";
    GpuVertexShader* shader = nullptr;
    ASSERT_EQ(dev()->CreateVertexShader(vs, sizeof vs - 1, &shader), GPU_OK);
    GpuInputElementDesc both[] = {{"POSITION", 0, GPU_FORMAT_R32G32B32_FLOAT, 0, 0, 0, 0},
                                  {"COLOR", 0, GPU_FORMAT_R8G8B8A8_UNORM, 0, 12, 0, 0},
                                  {"NORMAL", 0, GPU_FORMAT_R32G32B32_FLOAT, 0, 16, 0, 0}};
    GpuInputLayout* layout = nullptr;
    EXPECT_EQ(dev()->CreateInputLayout(both, 3, shader, &layout), GPU_OK);  // extra elements are fine
    Gpu_SafeRelease(layout);
    EXPECT_EQ(dev()->CreateInputLayout(both, 1, shader, &layout), GPU_E_INVALIDARG);
    EXPECT_EQ(layout, nullptr);
    GpuInputElementDesc wrongIndex[] = {{"POSITION", 0, GPU_FORMAT_R32G32B32_FLOAT, 0, 0, 0, 0},
                                        {"COLOR", 1, GPU_FORMAT_R8G8B8A8_UNORM, 0, 12, 0, 0}};
    EXPECT_EQ(dev()->CreateInputLayout(wrongIndex, 2, shader, &layout), GPU_E_INVALIDARG);
    shader->Release();
}

TEST_F(GpuLayerTest, BadShaderSourceIsRefusedWithTheCompilerLog)
{
    ErrorCapture errors;
    const char bad[] = "#version 330 core\nvoid main() { this is not glsl; }\n";
    GpuPixelShader* ps = nullptr;
    EXPECT_EQ(dev()->CreatePixelShader(bad, sizeof bad - 1, &ps), GPU_E_INVALIDARG);
    EXPECT_EQ(ps, nullptr);
    EXPECT_NE(errors.Text().find("pixel shader compile failed"), std::string::npos);
}

TEST_F(GpuLayerTest, TextureCreationChecksItsDescription)
{
    GpuTexture2DDesc d;
    d.width = 4;
    d.height = 4;
    d.format = GPU_FORMAT_R8G8B8A8_UNORM;
    d.bindFlags = GPU_BIND_SHADER_RESOURCE;
    GpuTexture2D* t = nullptr;
    d.width = 0;
    EXPECT_EQ(dev()->CreateTexture2D(d, nullptr, &t), GPU_E_INVALIDARG);
    d.width = dev()->MaxTextureSize() + 1;
    EXPECT_EQ(dev()->CreateTexture2D(d, nullptr, &t), GPU_E_INVALIDARG);
    d.width = 4;
    d.format = GPU_FORMAT_R32G32B32_FLOAT;
    d.bindFlags = GPU_BIND_RENDER_TARGET;
    EXPECT_EQ(dev()->CreateTexture2D(d, nullptr, &t), GPU_E_INVALIDARG);
    EXPECT_EQ(t, nullptr);
    uint32_t quality = 7;
    EXPECT_EQ(dev()->CheckMultisampleQualityLevels(GPU_FORMAT_R8G8B8A8_UNORM, 1, &quality), GPU_OK);
    EXPECT_EQ(quality, 1u);
}

}  // namespace
