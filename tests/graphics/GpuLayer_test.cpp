// The GPU layer on its own: uploads, read-back, buffer mapping, input layouts, shaders.
#include <cstring>
#include <initializer_list>

#include "GraphicsTestEnv.h"

namespace {

// Drives the GPU device and context directly and checks result codes, buffer bytes and pixels. The
// fixture hands out the device and context that TestGL keeps for the whole program; a test makes
// objects through the device, works on them through the context, and reads textures back through a
// staging copy. Created objects are released by hand. Bindings live in the shared context, so the
// test that sets up full draw state clears it when it ends.
class GpuLayerTest : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so no test reaches the
    // device or context when setup failed.
    void SetUp() override { ASSERT_TRUE(TestGL::Ensure()) << TestGL::error; }
    GpuDevice* dev() { return TestGL::device; }
    GpuContext* ctx() { return TestGL::context; }

    // Returns the texture as tightly packed 32-bit pixels, so pixel (x, y) is at y * width + x. It
    // suits formats of four bytes per pixel only. The copy goes through the context, so it can
    // also disturb GL state between draws.
    std::vector<uint32_t> ReadBack(GpuTexture2D* t)
    {
        // Starting from the texture's own description keeps size and format equal for the copy;
        // only what makes it readable by the CPU changes.
        GpuTexture2DDesc d = t->desc;
        d.usage = GPU_USAGE_STAGING;
        d.bindFlags = 0;
        d.cpuAccess = GPU_CPU_ACCESS_READ;
        GpuTexture2D* s = nullptr;
        // The non-fatal checks are needed because the framework's fatal ones return without a
        // value, which this function cannot do.
        EXPECT_EQ(dev()->CreateTexture2D(d, nullptr, &s), GPU_OK);
        ctx()->CopyResource(s, t);
        GpuMapped m;
        std::vector<uint32_t> out(size_t(d.width) * d.height);
        EXPECT_EQ(ctx()->Map(s, 0, GPU_MAP_READ, 0, &m), GPU_OK);
        // The single memcpy below relies on rows without padding: a width of 3 must give a pitch
        // of exactly 12 bytes.
        EXPECT_EQ(m.rowPitch, d.width * 4);
        memcpy(out.data(), m.data, out.size() * 4);
        ctx()->Unmap(s, 0);
        s->Release();
        return out;
    }
};

TEST_F(GpuLayerTest, TextureRowsKeepTheirOrderThroughUploadAndReadBack)
{
    // Unequal sides and a different value in each pixel make flipped rows or swapped axes show:
    // pixel (1, 2) holds index 2 * 3 + 1 = 7, so 0xFF000007.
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
    // The box runs from its first corner up to, but not including, its second: columns 1 and 2 of
    // rows 2 and 3. The source pitch of 8 bytes is two pixels, so row 3 starts at patch[2].
    GpuBox box{1, 2, 0, 3, 4, 1};
    ctx()->UpdateSubresource(t, 0, &box, patch, 8, 0);
    back = ReadBack(t);
    EXPECT_EQ(back[2 * w + 1], patch[0]);
    EXPECT_EQ(back[2 * w + 2], patch[1]);
    EXPECT_EQ(back[3 * w + 1], patch[2]);
    EXPECT_EQ(back[3 * w + 2], patch[3]);
    // Column 0 lies just outside the box and must keep its uploaded value.
    EXPECT_EQ(back[2 * w + 0], pixels[2 * w + 0]);

    // Clears reach the whole texture.
    GpuRenderTargetView* rtv = nullptr;
    ASSERT_EQ(dev()->CreateRenderTargetView(t, &rtv), GPU_OK);
    // Red is the lowest byte and alpha the highest, so this colour reads back as 0xFF0000FF.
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
    // This mode must keep what the buffer already holds: only bytes 8 to 15 are rewritten, and 0
    // to 7 stay 0x11.
    ASSERT_EQ(ctx()->Map(b, 0, GPU_MAP_WRITE_NO_OVERWRITE, 0, &m), GPU_OK);
    memset(static_cast<uint8_t*>(m.data) + 8, 0x22, 8);
    ctx()->Unmap(b, 0);
    // The buffer was created with write access only, so mapping it for reading is refused.
    EXPECT_EQ(ctx()->Map(b, 0, GPU_MAP_READ, 0, &m), GPU_E_INVALIDARG);

    // The contents are therefore read through a staging buffer of the same size.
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
    // Bytes 7 and 8 sit on either side of the border between the two writes.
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
    // The CPU access is still 0 from the case before, which is what makes this description
    // invalid.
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
    // The length leaves out the terminating zero of the array.
    ASSERT_EQ(dev()->CreateVertexShader(vs, sizeof vs - 1, &shader), GPU_OK);
    // An element feeds the shader input named by its semantic plus its index, so COLOR with 0
    // feeds COLOR0. Offsets follow the sizes: three floats end at 12, four colour bytes at 16.
    GpuInputElementDesc both[] = {{"POSITION", 0, GPU_FORMAT_R32G32B32_FLOAT, 0, 0, 0, 0},
                                  {"COLOR", 0, GPU_FORMAT_R8G8B8A8_UNORM, 0, 12, 0, 0},
                                  {"NORMAL", 0, GPU_FORMAT_R32G32B32_FLOAT, 0, 16, 0, 0}};
    GpuInputLayout* layout = nullptr;
    EXPECT_EQ(dev()->CreateInputLayout(both, 3, shader, &layout), GPU_OK);  // extra elements are fine
    Gpu_SafeRelease(layout);
    // With a count of 1 only the position is described, and COLOR0 is left without a source.
    EXPECT_EQ(dev()->CreateInputLayout(both, 1, shader, &layout), GPU_E_INVALIDARG);
    EXPECT_EQ(layout, nullptr);
    // Index 1 names COLOR1, so COLOR0 is still unfed although the semantic matches.
    GpuInputElementDesc wrongIndex[] = {{"POSITION", 0, GPU_FORMAT_R32G32B32_FLOAT, 0, 0, 0, 0},
                                        {"COLOR", 1, GPU_FORMAT_R8G8B8A8_UNORM, 0, 12, 0, 0}};
    EXPECT_EQ(dev()->CreateInputLayout(wrongIndex, 2, shader, &layout), GPU_E_INVALIDARG);
    shader->Release();
}

TEST_F(GpuLayerTest, BadShaderSourceIsRefusedWithTheCompilerLog)
{
    // The capture has to exist before the compile, since the log is read from it afterwards.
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
    // One description is reused, so each bad field is put right before the next is tried;
    // otherwise a refusal could come from the earlier fault.
    d.width = 0;
    EXPECT_EQ(dev()->CreateTexture2D(d, nullptr, &t), GPU_E_INVALIDARG);
    d.width = dev()->MaxTextureSize() + 1;
    EXPECT_EQ(dev()->CreateTexture2D(d, nullptr, &t), GPU_E_INVALIDARG);
    d.width = 4;
    d.format = GPU_FORMAT_R32G32B32_FLOAT;
    d.bindFlags = GPU_BIND_RENDER_TARGET;
    EXPECT_EQ(dev()->CreateTexture2D(d, nullptr, &t), GPU_E_INVALIDARG);
    EXPECT_EQ(t, nullptr);
    // The starting 7 differs from the expected 1, so the check passes only if the call writes its
    // result.
    uint32_t quality = 7;
    EXPECT_EQ(dev()->CheckMultisampleQualityLevels(GPU_FORMAT_R8G8B8A8_UNORM, 1, &quality), GPU_OK);
    EXPECT_EQ(quality, 1u);
}

// The layer sends a fixed-function value only when GL holds another. Clears,
// copies and the first use of a depth buffer set GL state of their own between
// draws; a draw after them that keeps its states must still get them: the
// scissor rectangle, the channels it writes and its depth writes being off.
TEST_F(GpuLayerTest, DrawsKeepTheirStatesOverClearsCopiesAndADepthBufferMadeOnFirstUse)
{
    constexpr uint32_t kSize = 8;
    const char vs[] =
        "#version 330 core\n"
        "in vec3 POSITION0;\n"
        "void main() { gl_Position = vec4(POSITION0, 1.0); }\n";
    const char ps[] =
        "#version 330 core\n"
        "out vec4 SV_Target0;\n"
        "void main() { SV_Target0 = vec4(1.0); }\n";
    GpuVertexShader* vsh = nullptr;
    GpuPixelShader* psh = nullptr;
    ASSERT_EQ(dev()->CreateVertexShader(vs, sizeof vs - 1, &vsh), GPU_OK);
    ASSERT_EQ(dev()->CreatePixelShader(ps, sizeof ps - 1, &psh), GPU_OK);
    GpuInputElementDesc position[] = {{"POSITION", 0, GPU_FORMAT_R32G32B32_FLOAT, 0, 0, 0, 0}};
    GpuInputLayout* layout = nullptr;
    ASSERT_EQ(dev()->CreateInputLayout(position, 1, vsh, &layout), GPU_OK);
    // Two full-target quads: at depth 0.25 and at depth 0.375.
    float quads[2][6][3];
    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {1, 1}, {-1, 1}, {-1, -1}};
    // Vertices 0 to 5 form the nearer quad and 6 to 11 the farther one, so a draw's start vertex
    // picks the depth.
    for (int q = 0; q < 2; ++q)
        for (int i = 0; i < 6; ++i)
            quads[q][i][0] = corners[i][0], quads[q][i][1] = corners[i][1], quads[q][i][2] = q ? 0.375f : 0.25f;
    GpuBufferDesc bd;
    bd.byteWidth = sizeof quads;
    // Immutable contents are given at creation, hence the initial data passed below.
    bd.usage = GPU_USAGE_IMMUTABLE;
    bd.bindFlags = GPU_BIND_VERTEX_BUFFER;
    GpuSubresourceData vertices{quads, 0};
    GpuBuffer* vb = nullptr;
    ASSERT_EQ(dev()->CreateBuffer(bd, &vertices, &vb), GPU_OK);

    GpuTexture2DDesc td;
    td.width = td.height = kSize;
    td.format = GPU_FORMAT_R8G8B8A8_UNORM;
    td.bindFlags = GPU_BIND_SHADER_RESOURCE | GPU_BIND_RENDER_TARGET;
    GpuTexture2D* target = nullptr;
    GpuTexture2D* other = nullptr;
    ASSERT_EQ(dev()->CreateTexture2D(td, nullptr, &target), GPU_OK);
    ASSERT_EQ(dev()->CreateTexture2D(td, nullptr, &other), GPU_OK);
    td.format = GPU_FORMAT_D24_UNORM_S8_UINT;
    td.bindFlags = GPU_BIND_DEPTH_STENCIL;
    GpuTexture2D* depth = nullptr;
    ASSERT_EQ(dev()->CreateTexture2D(td, nullptr, &depth), GPU_OK);
    GpuRenderTargetView* rtv = nullptr;
    GpuRenderTargetView* otherRtv = nullptr;
    GpuDepthStencilView* dsv = nullptr;
    ASSERT_EQ(dev()->CreateRenderTargetView(target, &rtv), GPU_OK);
    ASSERT_EQ(dev()->CreateRenderTargetView(other, &otherRtv), GPU_OK);
    ASSERT_EQ(dev()->CreateDepthStencilView(depth, &dsv), GPU_OK);

    GpuRasterizerDesc rd;
    // Without culling, the winding of the quads cannot affect the result.
    rd.cullMode = GPU_CULL_NONE;
    rd.scissorEnable = true;
    GpuRasterizerState* raster = nullptr;
    ASSERT_EQ(dev()->CreateRasterizerState(rd, &raster), GPU_OK);
    GpuBlendDesc bl;
    bl.renderTarget[0].writeMask = 1;  // red only
    GpuBlendState* redOnly = nullptr;
    ASSERT_EQ(dev()->CreateBlendState(bl, &redOnly), GPU_OK);
    GpuDepthStencilDesc dd;
    dd.depthEnable = true;
    dd.depthWriteAll = false;
    dd.depthFunc = GPU_CMP_LESS;
    GpuDepthStencilState* testOnly = nullptr;
    ASSERT_EQ(dev()->CreateDepthStencilState(dd, &testOnly), GPU_OK);

    // Alpha is 0 as well, so a red-only draw of white leaves 0x000000FF, and a stray write to
    // another channel shows.
    const float black[4] = {0, 0, 0, 0};
    ctx()->ClearRenderTargetView(rtv, black);
    ctx()->ClearRenderTargetView(otherRtv, black);
    ctx()->ClearDepthStencilView(dsv, GPU_CLEAR_DEPTH, 0.5f, 0);  // remembered: no storage yet
    ctx()->OMSetRenderTargets(1, &rtv, nullptr);
    const GpuViewport vp{0, 0, float(kSize), float(kSize), 0, 1};
    ctx()->RSSetViewports(1, &vp);
    const GpuRect left{0, 0, int32_t(kSize / 2), int32_t(kSize)};
    ctx()->RSSetScissorRects(1, &left);
    ctx()->RSSetState(raster);
    ctx()->OMSetBlendState(redOnly, nullptr, 0xFFFFFFFFu);
    ctx()->OMSetDepthStencilState(testOnly, 0);
    ctx()->IASetInputLayout(layout);
    ctx()->IASetVertexBuffers(0, vb, 12, 0);
    ctx()->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLELIST);
    ctx()->VSSetShader(vsh);
    ctx()->PSSetShader(psh);

    // A clear, then a copy, between two draws of the same states; after the
    // second draw only the left half is red, the rest black as the step left it.
    ctx()->Draw(6, 0);  // without the depth buffer: GL is told to write no depth
    ctx()->OMSetRenderTargets(1, &rtv, dsv);
    // Each step blackens the whole target, removing the first draw's red, so the pixels checked
    // come from the second draw alone.
    for (const bool copy : {false, true}) {
        const char* step = copy ? "a copy" : "a clear";
        ctx()->Draw(6, 0);  // the depth buffer is made here, at the first draw that tests depth
        if (copy) {
            // The other texture was cleared to black and never drawn into, so this copy leaves the
            // same picture as the clear.
            ctx()->CopyResource(target, other);
        } else {
            // This must reach the right half and all channels despite the scissor and mask in
            // force; the next draw must then be limited by both again.
            ctx()->ClearRenderTargetView(rtv, black);
        }
        // Had the first draw stored its 0.25, the less-than test would reject 0.375 and the left
        // half would stay black.
        ctx()->Draw(6, 6);  // 0.375 passes against 0.5: the first draw wrote no depth
        const auto pixels = ReadBack(target);
        for (uint32_t y = 0; y < kSize; ++y)
            for (uint32_t x = 0; x < kSize; ++x)
                ASSERT_EQ(pixels[y * kSize + x], x < kSize / 2 ? 0x000000FFu : 0u) << step << " at " << x << "," << y;
    }

    // The same states set again, with GL holding them all: the draw is the one call.
    ctx()->Draw(6, 6);
    // The draw just before brings GL back in step after the last read-back, so the count starts
    // with no state left to send.
    const uint64_t before = Gpu_GetStats().glCalls;
    ctx()->RSSetViewports(1, &vp);
    ctx()->RSSetScissorRects(1, &left);
    ctx()->RSSetState(raster);
    ctx()->OMSetBlendState(redOnly, nullptr, 0xFFFFFFFFu);
    ctx()->OMSetDepthStencilState(testOnly, 0);
    ctx()->Draw(6, 6);
    EXPECT_EQ(Gpu_GetStats().glCalls - before, 1u);

    for (GpuObject* o : std::initializer_list<GpuObject*>{testOnly, redOnly, raster, dsv, otherRtv, rtv, depth, other, target,
                                                          vb, layout, psh, vsh})
        o->Release();
    // The released objects were still bound; this empties the shared context for whichever test
    // runs next.
    ctx()->ClearState();
}

}  // namespace
