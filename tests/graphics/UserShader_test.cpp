// A game's own shaders, built by the packer's stage-blob writer: the name lookups, the
// packing of uniforms, records that report their error when first made current, and the
// game's hit-flash program drawing a sprite quad, again after a device reset.
#include <cstring>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "GraphicsTestEnv.h"
#include "HitFlashShader.h"
#include "Pack_ShaderBlob.h"
#include "core/Error.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_DeviceLife.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_UserShader.h"
#include "render/Render_State.h"

namespace {

// The game's hit-flash vertex stage.
const std::string kFlashVSText = HitFlashShader().vertexSource;
// Points into the string defined just above, which is initialised first because globals in one
// file are set up in order; keep the two lines in that order.
const char* const kFlashVS = kFlashVSText.c_str();

// The hit flash: the vertex colour, with the texel's alpha times the vertex alpha.
const char kFlashPS[] =
    "#version 330 core\n"
    "#pragma gpu_cbuffer(Flash, 1)\n"
    "#pragma gpu_texture(tx_BaseTexture, 0)\n"
    "#pragma gpu_texture(sampler__u_mask, 1)\n"
    "layout(std140) uniform Flash {\n"
    "  float u_strength;\n"
    "  vec4 _u_flash;\n"
    "  vec2 u_offsets[4];\n"
    "  float u_after;\n"
    "} f;\n"
    "uniform sampler2D tx_BaseTexture;\n"
    "uniform sampler2D sampler__u_mask;\n"
    "in vec4 v_colour;\n"
    "in vec2 v_uv;\n"
    "out vec4 SV_Target0;\n"
    "void main() {\n"
    "  SV_Target0 = vec4(v_colour.rgb, texture(tx_BaseTexture, v_uv).a * v_colour.a);\n"
    "}\n";

// A failed pack is a non-fatal expectation: the writer's message is printed and whatever bytes
// exist are still returned, so the calling test carries on.
std::vector<uint8_t> UserShaderTest_Blob(const char* source, bool vertex)
{
    std::vector<uint8_t> blob;
    std::string error;
    EXPECT_TRUE(Pack_ShaderStageBlob(source, vertex, blob, &error)) << error;
    return blob;
}

// Keeps the stage bytes next to the record that points into them. The record holds raw pointers to
// the two vectors' storage, so neither vector may be resized, nor the struct copied, while the
// record is in use.
struct UserShaderRecord {
    std::vector<uint8_t> vs, ps;
    CShader record;
    UserShaderRecord(std::vector<uint8_t> v, std::vector<uint8_t> p) : vs(std::move(v)), ps(std::move(p))
    {
        record.name = "sh_flash";
        // An empty vector becomes a null blob of size 0, which is how a record with one stage
        // missing is made.
        record.vertexBlob = vs.empty() ? nullptr : vs.data();
        record.vertexBlobSize = uint32_t(vs.size());
        record.pixelBlob = ps.empty() ? nullptr : ps.data();
        record.pixelBlobSize = uint32_t(ps.size());
    }
    // The destructor body runs before the members are destroyed, so the record is released while
    // its blob pointers are still valid.
    ~UserShaderRecord() { Shader_FreeRecord(&record); }
};

// Leaves no shader state for the next test. The current shader is unset before all shaders are
// freed, so the renderer is not left pointing at a freed one, and the global abort flag is lowered
// last for the sake of tests that provoke an error.
class UserShaderTest : public RenderTest {
protected:
    void TearDown() override
    {
        Shader_MakeCurrent(nullptr);
        GRShader_FreeAll();
        RenderTest::TearDown();
        g_ErrorAbortRequested = false;
    }
};

// Reads a float at a byte offset, not a float index; memcpy avoids any alignment or aliasing
// demand on the byte buffer.
float UserShaderTest_Float(const uint8_t* bytes, int32_t at)
{
    float v;
    memcpy(&v, bytes + at, 4);
    return v;
}

}  // namespace

// Follows uniforms from name to handle to stored bytes. The setters work on the current shader,
// while the results are read straight from the shader's uniform storage, so nothing has to be
// drawn.
TEST_F(UserShaderTest, LookupsAndUniformPacking)
{
    ConsoleCapture capture;
    UserShaderRecord s(UserShaderTest_Blob(kFlashVS, true), UserShaderTest_Blob(kFlashPS, false));
    ASSERT_TRUE(Shader_Create(&s.record)) << (s.record.errorText ? s.record.errorText : "");
    EXPECT_EQ(s.record.errorText, nullptr);
    EXPECT_EQ(s.record.baseTextureSlot, 0);
    EXPECT_EQ(s.record.uMatrices, 0);
    EXPECT_EQ(s.record.uLightsColour, -1);
    EXPECT_EQ(Shader_GetSamplerIndex(&s.record, "u_mask"), 1);  // reflected as "sampler__u_mask"
    EXPECT_EQ(Shader_GetSamplerIndex(&s.record, "nothing"), -1);
    const int32_t flash = Shader_GetUniform(&s.record, "u_flash");  // reflected as "_u_flash"
    const int32_t offsets = Shader_GetUniform(&s.record, "u_offsets");
    const int32_t strength = Shader_GetUniform(&s.record, "u_strength");
    ASSERT_GE(flash, 0);
    ASSERT_GE(offsets, 0);
    EXPECT_EQ(Shader_GetUniform(&s.record, "missing"), -1);
    EXPECT_EQ(Shader_GetUniform(nullptr, "u_flash"), -1);

    // Setters need the shader to be current.
    EXPECT_FALSE(Shader_SetUniformF(flash, 4, 1, 2, 3, 4));
    Shader_MakeCurrent(&s.record);
    // A failed lookup yields -1, so a handle of -1 must be refused without harm, as must one past
    // the end of the uniforms.
    EXPECT_FALSE(Shader_SetUniformF(-1, 1, 1, 0, 0, 0));
    EXPECT_FALSE(Shader_SetUniformF(99, 1, 1, 0, 0, 0));
    // Fills all four components with 9 first, so the zeros found after the next call prove that a
    // two-component write clears the rest. The 7s lie beyond its count of 2 and must not arrive.
    ASSERT_TRUE(Shader_SetUniformF(flash, 4, 9, 9, 9, 9));
    ASSERT_TRUE(Shader_SetUniformF(flash, 2, 0.5, 0.25, 7, 7));
    int32_t size = 0;
    const uint8_t* bytes = GRShader_UniformBytes(s.record.shaderIndex, flash, &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 16);
    EXPECT_EQ(UserShaderTest_Float(bytes, 0), 0.5f);
    EXPECT_EQ(UserShaderTest_Float(bytes, 4), 0.25f);
    EXPECT_EQ(UserShaderTest_Float(bytes, 8), 0.0f);  // z and w zeroed
    EXPECT_EQ(UserShaderTest_Float(bytes, 12), 0.0f);
    // The integer setter truncates 3.9 to 3 and stores integer bits, although u_strength is
    // declared float; hence the bytes are copied into an int32_t below.
    ASSERT_TRUE(Shader_SetUniformI(strength, 1, 3.9, 0, 0, 0));
    bytes = GRShader_UniformBytes(s.record.shaderIndex, strength, &size);
    int32_t asInt = 0;
    memcpy(&asInt, bytes, 4);
    EXPECT_EQ(asInt, 3);

    // float2[4]: eight floats go to registers 0-3, 8 bytes each, 16 apart.
    const double eight[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_TRUE(Shader_SetUniformFArray(offsets, 8, eight));
    bytes = GRShader_UniformBytes(s.record.shaderIndex, offsets, &size);
    // Four elements 16 bytes apart with 8 used in the last: 3 * 16 + 8 = 56.
    EXPECT_EQ(size, 56);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(UserShaderTest_Float(bytes, k * 16), float(2 * k + 1));
        EXPECT_EQ(UserShaderTest_Float(bytes, k * 16 + 4), float(2 * k + 2));
        EXPECT_EQ(UserShaderTest_Float(bytes, k * 16 + 8), 0.0f);  // the register's unused half
    }
    // A marker in the member after the array. Under std140 the array starts at byte 32 and u_after
    // at 32 + 4 * 16 = 96, exactly where a fifth pair (9, 10) would land if the oversized write
    // below were let through.
    const int32_t after = Shader_GetUniform(&s.record, "u_after");
    ASSERT_TRUE(Shader_SetUniformF(after, 1, 42, 0, 0, 0));
    capture.release.m_text.clear();
    EXPECT_FALSE(Shader_SetUniformFArray(offsets, 10, eight));
    EXPECT_NE(capture.release.m_text.find("Trying to set too much data for shader uniform u_offsets...\n"), std::string::npos);
    // One float does not fill even a single vec2 element.
    EXPECT_FALSE(Shader_SetUniformFArray(offsets, 1, eight));
    EXPECT_NE(capture.release.m_text.find("Trying to set too little data for shader uniform u_offsets...\n"), std::string::npos);
    bytes = GRShader_UniformBytes(s.record.shaderIndex, after, &size);
    EXPECT_EQ(UserShaderTest_Float(bytes, 0), 42.0f);  // the refused writes left their neighbour alone
}

// Takes three kinds of bad input in turn: an error blob from the packer, GLSL that packs but does
// not compile, and blobs with damaged bytes.
TEST_F(UserShaderTest, BrokenRecordsReportTheirTextWhenFirstMadeCurrentAndDrawWithTheBuiltIns)
{
    ConsoleCapture capture;
    // The error blob sits in the vertex place and the pixel stage is empty. The reported stage
    // follows that place, not the message: the text says "Pixel shader", yet errorStage is 0 and
    // the heading names the vertex shader.
    UserShaderRecord only(Pack_ShaderErrorBlob("Pixel shader sh_flash: unexpected token 'vec5'"), {});
    EXPECT_FALSE(Shader_Create(&only.record));
    ASSERT_NE(only.record.errorText, nullptr);
    EXPECT_STREQ(only.record.errorText, "Pixel shader sh_flash: unexpected token 'vec5'");
    EXPECT_EQ(only.record.errorStage, 0);
    EXPECT_EQ(capture.error.m_text.find("unexpected token"), std::string::npos);  // nothing said yet
    // Reporting the error may throw; the test accepts either outcome and judges by the captured
    // text and the state left behind.
    try {
        Shader_MakeCurrent(&only.record);
    } catch (const ZBTXSException&) {
    }
    EXPECT_NE(capture.error.m_text.find("FATAL ERROR in Vertex Shader compilation"), std::string::npos) << capture.error.m_text;
    EXPECT_NE(capture.error.m_text.find("unexpected token 'vec5'"), std::string::npos);
    EXPECT_EQ(g_Render.shaders.current, nullptr);  // the built-in shaders draw
    Shader_MakeCurrent(nullptr);

    // GLSL the driver refuses keeps the driver's log as its text.
    std::string bad = kFlashPS;
    // Changes the constructor call in main, not the declarations. The packer still accepts the
    // source, so the mistake surfaces when the driver compiles it.
    bad.replace(bad.find("vec4(v_colour.rgb"), 4, "vec5");
    UserShaderRecord broken(UserShaderTest_Blob(kFlashVS, true), UserShaderTest_Blob(bad.c_str(), false));
    EXPECT_FALSE(Shader_Create(&broken.record));
    ASSERT_NE(broken.record.errorText, nullptr);
    EXPECT_EQ(broken.record.errorStage, 1);
    EXPECT_NE(std::string(broken.record.errorText).find("vec5"), std::string::npos) << broken.record.errorText;
    // Neither failed record may leave a shader registered, even though the second had a good
    // vertex stage.
    EXPECT_EQ(GRShader_Count(), 0);

    // Every count, offset and name of a blob is checked.
    std::vector<uint8_t> blob = UserShaderTest_Blob(kFlashPS, false);
    // Each row overwrites four bytes at one offset and names the words the complaint must contain.
    // 0xFFFFFFF0 is 16 short of 2^32, so a 32-bit sum of offset and length could wrap to a small
    // number and seem to fit.
    const struct {
        uint32_t at, value;
        const char* fault;
    } faults[] = {{8, 1000, "variable table"}, {36, 0xFFFFFFF0u, "sampler table"}, {24, 1u << 30, "source"},
                  {48, 0, "source"}};
    for (const auto& f : faults) {
        // Starts from the intact blob each time, so that one fault is tested at once; clearing the
        // captured text keeps an earlier row's message from matching.
        std::vector<uint8_t> b = blob;
        memcpy(&b[f.at], &f.value, 4);
        capture.error.m_text.clear();
        EXPECT_FALSE(Shader_CheckBlob(b.data(), b.size(), "pixel")) << f.fault;
        EXPECT_NE(capture.error.m_text.find(f.fault), std::string::npos) << capture.error.m_text;
    }
    std::vector<uint8_t> unterminated = blob;
    unterminated.resize(Shader_CheckBlob(blob.data(), blob.size(), "pixel") ? blob.size() : 0);
    uint32_t nameAt = 0;
    // Two hops: the word at byte 28 is the offset of a table, and that table's first word is the
    // offset of a name. Cutting the blob two bytes into the name removes its terminating zero.
    memcpy(&nameAt, &blob[28], 4);
    memcpy(&nameAt, &blob[nameAt], 4);  // the first buffer's name
    unterminated.resize(nameAt + 2);
    EXPECT_FALSE(Shader_CheckBlob(unterminated.data(), unterminated.size(), "pixel"));
    // Twenty bytes end before several of the header offsets patched above, so the size has to be
    // checked before those fields are read.
    EXPECT_FALSE(Shader_CheckBlob(blob.data(), 20, "pixel"));
}

// Runs the same draw twice with one record and one texture. Shader_Create is not called again
// after the reset, so the second pass shows that the shader was rebuilt from the record's blobs,
// which must therefore outlive creation.
TEST_F(UserShaderTest, HitFlashDrawsTheVertexColourThroughTheTexelsAlphaAlsoAfterADeviceReset)
{
    ConsoleCapture capture;
    UserShaderRecord s(UserShaderTest_Blob(kFlashVS, true), UserShaderTest_Blob(kFlashPS, false));
    ASSERT_TRUE(Shader_Create(&s.record)) << (s.record.errorText ? s.record.errorText : "");
    // A sprite whose left half is opaque blue and right half transparent.
    GRTexture* sprite = MakeTexture(4, 4, RGBA(0, 0, 255, 255));
    uint32_t* p = reinterpret_cast<uint32_t*>(sprite->pixels);
    for (int y = 0; y < 4; ++y)
        for (int x = 2; x < 4; ++x)
            p[y * 4 + x] = RGBA(0, 0, 255, 0);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        Shader_MakeCurrent(&s.record);
        ASSERT_NE(g_Render.shaders.current, nullptr);
        GR_Clear(RGBA(0, 0, 0, 255), 1.0f, 1);
        DrawTexturedRect(sprite, 8, 8, 24, 24, RGBA(255, 255, 255, 255));
        // Drawing is batched: the quad has to be flushed while the shader is still current and
        // before pixels are read.
        GR_Batch_Flush();
        // x = 10 falls in the opaque half of the quad and x = 20 in the transparent half; (4, 4)
        // is outside it and must keep the clear colour.
        const uint32_t left = Pixel(10, 16), right = Pixel(20, 16);
        EXPECT_EQ(left & 0xFFFFFF, RGBA(255, 255, 255) & 0xFFFFFF);  // white, not the texel's blue
        // Accepts both ways a transparent texel can end up: blended away, leaving black, or
        // written with zero alpha.
        EXPECT_TRUE((right & 0xFFFFFF) == 0 || (right >> 24) == 0) << std::hex << right;
        EXPECT_EQ(Pixel(4, 4) & 0xFFFFFF, 0u);
        SaveFramePNG(pass == 0 ? "hit_flash" : "hit_flash_after_reset", Read(target), W, H);
        Shader_MakeCurrent(nullptr);
        // Covers the white left by the hit flash, so blue here can come only from this second
        // draw.
        DrawTexturedRect(sprite, 8, 8, 24, 24, RGBA(255, 255, 255, 255));
        GR_Batch_Flush();
        EXPECT_EQ(Pixel(10, 16) & 0xFFFFFF, RGBA(0, 0, 255) & 0xFFFFFF);  // the built-ins show the texel
        if (pass == 0) {
            // The device goes and comes back: the shader is made again from its blobs.
            GR_Target_Reset();
            GR_Device_Detach();
            ASSERT_TRUE(GR_Device_Attach(TestGL::device, TestGL::context, nullptr, nullptr, W, H));
            // A newly attached device needs its default states, target, viewport and projection
            // set again before the next pass can draw.
            TestStates_SendDefaults();
            GR_Target_Set(0, target);
            GR_D3D_SetViewPort(0, 0, W, H);
            SetPixelProjection();
        }
    }
    EXPECT_EQ(capture.error.m_text.find("Shader could not be made again"), std::string::npos);
}

// Sends uniforms out as colour, so a disagreement between the packer's offsets and the driver's
// std140 layout shows as a wrong channel. The members read start at bytes 0, 16, 32 and 96.
TEST_F(UserShaderTest, TheWritersOffsetsAreTheOnesTheDriverLaysOut)
{
    // Each channel reads a member that follows a differently aligned one.
    std::string ps = kFlashPS;
    // Replaces everything to the end of the source, closing brace included, so the new text brings
    // its own.
    ps.replace(ps.find("  SV_Target0 = vec4(v_colour.rgb"), std::string::npos,
               "  SV_Target0 = vec4(f.u_strength, f._u_flash.y, f.u_offsets[3].y + f.u_after, 1.0);\n}\n");
    UserShaderRecord s(UserShaderTest_Blob(kFlashVS, true), UserShaderTest_Blob(ps.c_str(), false));
    ASSERT_TRUE(Shader_Create(&s.record)) << (s.record.errorText ? s.record.errorText : "");
    Shader_MakeCurrent(&s.record);
    // Only u_offsets[3].y is set, at byte 32 + 3 * 16 + 4 = 84; an array packed without the
    // 16-byte spacing would make the shader read something else.
    const double offsets[8] = {0, 0, 0, 0, 0, 0, 0, 0.25};
    ASSERT_TRUE(Shader_SetUniformF(Shader_GetUniform(&s.record, "u_strength"), 1, 0.5, 0, 0, 0));
    ASSERT_TRUE(Shader_SetUniformF(Shader_GetUniform(&s.record, "u_flash"), 4, 0, 0.75, 0, 0));
    ASSERT_TRUE(Shader_SetUniformFArray(Shader_GetUniform(&s.record, "u_offsets"), 8, offsets));
    ASSERT_TRUE(Shader_SetUniformF(Shader_GetUniform(&s.record, "u_after"), 1, 0.5, 0, 0, 0));
    GRTexture* sprite = MakeTexture(2, 2, RGBA(255, 255, 255, 255));
    DrawTexturedRect(sprite, 0, 0, 8, 8, RGBA(255, 255, 255, 255));
    GR_Batch_Flush();
    const uint32_t p = Pixel(4, 4);
    // Red is 0.5 * 255 = 127.5, which may round either way, hence the tolerance. Green is 0.75 and
    // blue 0.25 + 0.5 = 0.75, both 191.25.
    EXPECT_NEAR(double(p & 0xFF), 128.0, 1.0);
    EXPECT_NEAR(double((p >> 8) & 0xFF), 191.0, 1.0);
    EXPECT_NEAR(double((p >> 16) & 0xFF), 191.0, 1.0);
}
