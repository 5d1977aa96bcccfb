// How reservations become draws: merging, splitting, the staging block and the ring.
#include <cstring>
#include <vector>

#include "GraphicsTestEnv.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureStages.h"
#include "render/Graphics_VertexFormat.h"
#include "render/Render_State.h"
#include "sys/gpu/Gpu.h"

namespace {

class BatchTest : public RenderTest {
protected:
    uint64_t GpuDraws() { return TestGL::context->DrawCount(); }
};

TEST_F(BatchTest, CompatibleReservationsShareOneDrawAndIncompatibleOnesSplit)
{
    uint64_t before = GpuDraws();
    DrawRect(0, 0, 8, 8, RGBA(255, 0, 0));    // two triangle-list reservations
    DrawRect(8, 8, 16, 16, RGBA(0, 255, 0));  // two more
    GR_Batch_Flush();
    EXPECT_EQ(g_Render.stats.batches, 1);
    EXPECT_EQ(GpuDraws() - before, 1u);
    EXPECT_EQ(Pixel(4, 4), RGBA(255, 0, 0));
    EXPECT_EQ(Pixel(12, 12), RGBA(0, 255, 0));

    // Strips are drawn one reservation at a time.
    g_Render.stats.batches = 0;
    for (int i = 0; i < 2; ++i) {
        uint8_t* v = static_cast<uint8_t*>(GR_Batch_AllocVertices(PR_TRIANGLESTRIP, nullptr, 16, 4));
        float x = 16.0f + 8 * i;
        SetColourVertex(v, x, 0, 0.5f, RGBA(0, 0, 255));
        SetColourVertex(v + 16, x + 8, 0, 0.5f, RGBA(0, 0, 255));
        SetColourVertex(v + 32, x, 8, 0.5f, RGBA(0, 0, 255));
        SetColourVertex(v + 48, x + 8, 8, 0.5f, RGBA(0, 0, 255));
    }
    GR_Batch_Flush();
    EXPECT_EQ(g_Render.stats.batches, 2);
    EXPECT_EQ(Pixel(20, 4), RGBA(0, 0, 255));
    EXPECT_EQ(Pixel(28, 4), RGBA(0, 0, 255));

    // A texture change splits.
    g_Render.stats.batches = 0;
    GRTexture* a = MakeTexture(2, 2, RGBA(255, 255, 255));
    GRTexture* b = MakeTexture(2, 2, RGBA(255, 255, 255));
    DrawTexturedRect(a, 0, 16, 8, 24, RGBA(255, 255, 255));
    DrawTexturedRect(a, 8, 16, 16, 24, RGBA(255, 255, 255));
    DrawTexturedRect(b, 16, 16, 24, 24, RGBA(255, 255, 255));
    GR_Batch_Flush();
    EXPECT_EQ(g_Render.stats.batches, 2);
}

// Batches one after another in the ring buffer: each draws its own vertices
// (from its place further on in the buffer), and one of the same layout as
// the batch before costs no call that sets the attributes again.
TEST_F(BatchTest, BatchesFurtherOnInTheRingDrawTheirOwnVerticesWithTheSameAttributes)
{
    const uint32_t colours[3] = {RGBA(255, 0, 0), RGBA(0, 255, 0), RGBA(0, 0, 255)};
    uint64_t calls[3] = {};
    for (int i = 0; i < 3; ++i) {
        uint8_t* v = static_cast<uint8_t*>(GR_Batch_AllocVertices(PR_TRIANGLESTRIP, nullptr, 16, 4));
        const float x = 8.0f * float(i);
        SetColourVertex(v, x, 0, 0.5f, colours[i]);
        SetColourVertex(v + 16, x + 8, 0, 0.5f, colours[i]);
        SetColourVertex(v + 32, x, 8, 0.5f, colours[i]);
        SetColourVertex(v + 48, x + 8, 8, 0.5f, colours[i]);
        const uint64_t before = Gpu_GetStats().glCalls;
        GR_Batch_Flush();
        calls[i] = Gpu_GetStats().glCalls - before;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Pixel(8 * i + 4, 4), colours[i]) << "batch " << i;
    // Map, copy, unmap and draw: bind, map, bind, unmap, draw.
    EXPECT_EQ(calls[1], calls[2]);
    EXPECT_LE(calls[2], 5u);
    EXPECT_LT(calls[1], calls[0]);
}

TEST_F(BatchTest, SameLayoutAsIdAndAsStrideStartsANewBatch)
{
    // Position 3D and colour: 16 bytes, like the plain colour vertex.
    VertexFormat_Begin(0);
    VertexFormat_AddFixed(VFA_POSITION_3D);
    VertexFormat_AddFixed(VFA_COLOUR);
    int32_t id = VertexFormat_End();
    ASSERT_EQ(VertexFormat_Find(id)->stride, 16u);
    DrawTriangle(0, 0, 16, 0, 0, 16, RGBA(255, 0, 0));
    uint8_t* v = static_cast<uint8_t*>(GR_Batch_AllocVertices(4, nullptr, uint32_t(id), 3));
    SetColourVertex(v, 32, 32, 0.5f, RGBA(0, 255, 0));
    SetColourVertex(v + 16, 16, 32, 0.5f, RGBA(0, 255, 0));
    SetColourVertex(v + 32, 32, 16, 0.5f, RGBA(0, 255, 0));
    GR_Batch_Flush();
    EXPECT_EQ(g_Render.stats.batches, 2);
    // The format id draws through the colour pair with a layout made from the format.
    EXPECT_EQ(Pixel(2, 2), RGBA(255, 0, 0));
    EXPECT_EQ(Pixel(29, 29), RGBA(0, 255, 0));
}

TEST_F(BatchTest, RenderStateChangeSplitsAndTheFirstPartKeepsTheOldState)
{
    DrawRect(0, 0, 16, 16, RGBA(255, 0, 0));
    TestStates_Set(24, 0);  // no colour writes from now on
    DrawRect(16, 16, 32, 32, RGBA(0, 255, 0));
    GR_Batch_Flush();
    EXPECT_EQ(g_Render.stats.batches, 2);
    EXPECT_EQ(Pixel(4, 4), RGBA(255, 0, 0));
    EXPECT_EQ(Pixel(20, 20), RGBA(0, 0, 0));
}

TEST_F(BatchTest, StagingBlockGrowth)
{
    // A single reservation bigger than the keep limit is served whole.
    uint8_t* v = static_cast<uint8_t*>(GR_Batch_AllocVertices(4, nullptr, 24, 20000));
    ASSERT_NE(v, nullptr);
    memset(v, 0, 20000 * 24);
    EXPECT_EQ(GR_Batch_GetInfo().count, 20000);
    EXPECT_GE(GR_Batch_GetInfo().capacityBytes, 20000u * 24);
    GR_Batch_EndFrame();

    // A fresh block: 10,000 vertices, then 4,000 more overflow it; the new batch starts
    // empty but the block is sized for both.
    GR_Batch_FreeStaging();
    GR_Batch_AllocVertices(4, nullptr, 24, 10000);
    EXPECT_EQ(GR_Batch_GetInfo().capacityBytes, 262144u);  // next power of two of 240,000
    GR_Batch_AllocVertices(4, nullptr, 24, 4000);
    GR_BatchInfo info = GR_Batch_GetInfo();
    EXPECT_EQ(info.count, 4000);
    EXPECT_EQ(info.capacityBytes, 524288u);  // next power of two of 14,000 x 24
    EXPECT_EQ(info.capacityVertices, 524288 / 24);
    EXPECT_EQ(g_Render.stats.batches, 1);
}

TEST_F(BatchTest, RingBufferSizes)
{
    // Stride 20 (a format id): the smallest ring buffer rounded down to whole vertices.
    VertexFormat_Begin(0);
    VertexFormat_AddFixed(VFA_POSITION);
    VertexFormat_AddFixed(VFA_COLOUR);
    VertexFormat_AddFixed(VFA_TEXCOORD);
    int32_t id = VertexFormat_End();
    ASSERT_EQ(VertexFormat_Find(id)->stride, 20u);
    GR_Batch_ReleaseBuffers();
    GR_CreateBuiltinInputLayouts();
    memset(GR_Batch_AllocVertices(4, nullptr, uint32_t(id), 3), 0, 60);
    GR_Batch_Flush();
    ASSERT_NE(GR_Batch_GetInfo().ringCurrent, nullptr);
    EXPECT_EQ(GR_Batch_GetInfo().ringCurrent->capacity, 589820);
    EXPECT_EQ(GR_Batch_GetInfo().ringCount, 1);

    // A batch larger than every buffer gets a buffer of exactly its size.
    memset(GR_Batch_AllocVertices(4, nullptr, 24, 30000), 0, 30000 * 24);
    GR_Batch_Flush();
    EXPECT_EQ(GR_Batch_GetInfo().ringCount, 2);
    EXPECT_EQ(GR_Batch_GetInfo().ringCurrent->capacity, 720000);

    // Buffers used this frame are not reused; after the frame end they are.
    memset(GR_Batch_AllocVertices(4, nullptr, 24, 30000), 0, 30000 * 24);
    GR_Batch_Flush();
    EXPECT_EQ(GR_Batch_GetInfo().ringCount, 3);
    GR_Batch_EndFrame();
    memset(GR_Batch_AllocVertices(4, nullptr, 24, 30000), 0, 30000 * 24);
    GR_Batch_Flush();
    EXPECT_EQ(GR_Batch_GetInfo().ringCount, 3);
}

TEST_F(BatchTest, EndFrameDropsAnUnflushedBatch)
{
    DrawRect(0, 0, 32, 32, RGBA(255, 0, 0));
    GR_Batch_EndFrame();
    GR_Batch_Flush();
    EXPECT_EQ(g_Render.stats.batches, 0);
    EXPECT_EQ(Pixel(16, 16), RGBA(0, 0, 0));
}

// A texture freed while the open batch and a sampler stage still hold it leaves both:
// the batch then draws untextured (white) and the stage falls back to the white texture.
TEST_F(BatchTest, FreedTextureLeavesTheOpenBatchAndTheStages)
{
    GRTexture* t = MakeTexture(2, 2, RGBA(255, 0, 0));
    GR_Texture_SetStage(1, t);
    DrawTexturedRect(t, 0, 0, 16, 16, RGBA(255, 255, 255));
    ASSERT_EQ(GR_Batch_GetInfo().texture, t);
    ASSERT_EQ(GR_Texture_GetStage(1), t);
    GR_Texture_FreeNative(t);
    std::erase(textures, t);  // freed here, not in TearDown
    EXPECT_EQ(GR_Batch_GetInfo().texture, nullptr);
    EXPECT_EQ(GR_Texture_GetStage(1), nullptr);
    GR_Batch_Flush();
    EXPECT_EQ(g_Render.stats.batches, 1);
    EXPECT_EQ(Pixel(8, 8), RGBA(255, 255, 255));
}

TEST_F(BatchTest, FormatDescriptionsAndTheirFailures)
{
    ErrorCapture errors;
    // An id not in the table: reported, drawn with stride 1.
    GR_Batch_AllocVertices(4, nullptr, VERTEX_FORMAT_ID_BIT | 0x7777, 3);
    EXPECT_NE(errors.Text().find("Invalid vertex format: 0x1007777\n"), std::string::npos);
    GR_Batch_EndFrame();

    // Position, colour and normal without texture coordinates: the 36-byte layout with
    // the colour pair; the draw goes ahead.
    errors.console.Clear();
    VertexFormat_Begin(0);
    VertexFormat_AddFixed(VFA_POSITION_3D);
    VertexFormat_AddFixed(VFA_COLOUR);
    VertexFormat_AddFixed(VFA_NORMAL);
    int32_t id = VertexFormat_End();
    EXPECT_EQ(VertexFormat_Find(id)->usageMask, 14u);
    uint64_t before = TestGL::context->DrawCount();
    memset(GR_Batch_AllocVertices(4, nullptr, uint32_t(id), 3), 0, 3 * 28);
    GR_Batch_Flush();
    EXPECT_EQ(TestGL::context->DrawCount() - before, 1u);
    EXPECT_EQ(errors.Text(), "");

    // Two texture-coordinate elements become TEXCOORD0 and TEXCOORD1; the textured pair
    // reads the first.
    VertexFormat_Begin(0);
    VertexFormat_AddFixed(VFA_POSITION_3D);
    VertexFormat_AddFixed(VFA_COLOUR);
    VertexFormat_AddCustom(VET_FLOAT2, VU_TEXCOORD);
    VertexFormat_AddCustom(VET_FLOAT2, VU_TEXCOORD);  // TEXCOORD1 as well
    int32_t textured = VertexFormat_End();
    EXPECT_EQ(VertexFormat_Find(textured)->usageMask, 22u);
    memset(GR_Batch_AllocVertices(4, nullptr, uint32_t(textured), 3), 0, 3 * 32);
    GR_Batch_Flush();
    EXPECT_EQ(errors.Text(), "");
    EXPECT_EQ(VertexFormat_Find(textured)->inputElements[3].semanticIndex, 1u);
}

}  // namespace
