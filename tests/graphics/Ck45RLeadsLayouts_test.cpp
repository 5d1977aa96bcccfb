// A game that makes a vertex format, draws with it and deletes it every frame
// keeps no input layout for the deleted formats: the layouts made for a format
// are released with it, from the batch's caches and from every other cache.
#include "VertexBufferTest.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Shaders.h"
#include "render/Graphics_VertexFormat.h"

namespace Ck45RLeadsLayouts {

class Ck45RLeadsLayoutsRun : public VertexBufferTest {
protected:
    // A position-and-colour format with one red triangle over the target.
    static double Ck45RLeadsTriangle(int32_t format)
    {
        const double vb = Call("vertex_create_buffer", {});
        Call("vertex_begin", {vb, double(format)});
        const double corners[3][2] = {{0, 0}, {2 * W, 0}, {0, 2 * H}};
        for (const auto& c : corners) {
            Call("vertex_position", {vb, c[0], c[1]});
            Call("vertex_colour", {vb, double(0x0000FF), 1});
        }
        Call("vertex_end", {vb});
        return vb;
    }
};

TEST_F(Ck45RLeadsLayoutsRun, FormatsMadeAndDeletedEachFrameLeaveNoCachedLayouts)
{
    const int32_t before = GR_Batch_GetInfo().layoutEntries;
    for (int frame = 0; frame < 20; ++frame) {
        SCOPED_TRACE(frame);
        Call("vertex_format_begin", {});
        Call("vertex_format_add_position", {});
        Call("vertex_format_add_colour", {});
        const int32_t format = int32_t(Call("vertex_format_end", {}));
        const double vb = Ck45RLeadsTriangle(format);
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        Call("vertex_submit", {vb, 4, -1});
        GR_Batch_Flush();
        ASSERT_EQ(Pixel(4, 4), RGBA(255, 0, 0));
        ASSERT_EQ(GR_Batch_GetInfo().layoutEntries, before + 1);
        Call("vertex_delete_buffer", {vb});
        Call("vertex_format_delete", {double(format)});
        ASSERT_EQ(GR_Batch_GetInfo().layoutEntries, before);
    }
    EXPECT_FALSE(Reported("invalid input layout"));
}

TEST_F(Ck45RLeadsLayoutsRun, DeletingAFormatReleasesOnlyItsOwnLayoutsFromAnyCache)
{
    // A cache as a shader keeps one, with layouts for two formats.
    static const InputSignatureItem kSignature[] = {{1, 0}, {2, 0}};
    GpuVertexShader* vs = g_Render.shaders.builtinVS[GR_PAIR_COLOUR];
    ASSERT_NE(vs, nullptr);
    const int32_t first = VertexBufferTest::Format();
    const int32_t second = VertexBufferTest::Format();
    struct ClearedCache {
        InputLayoutCache cache;
        ~ClearedCache() { cache.Clear(); }
    } owned;
    InputLayoutCache& cache = owned.cache;
    GpuInputLayout* firstLayout = GR_GetInputLayout(uint32_t(first), &cache, kSignature, 2, vs);
    GpuInputLayout* secondLayout = GR_GetInputLayout(uint32_t(second), &cache, kSignature, 2, vs);
    ASSERT_NE(firstLayout, nullptr);
    ASSERT_NE(secondLayout, nullptr);
    ASSERT_EQ(cache.count, 2);

    Call("vertex_format_delete", {double(first)});
    ASSERT_EQ(cache.count, 1);
    // The other format's layout is still the cached one.
    EXPECT_EQ(GR_GetInputLayout(uint32_t(second), &cache, kSignature, 2, vs), secondLayout);
    EXPECT_EQ(cache.count, 1);
    Call("vertex_format_delete", {double(second)});
    EXPECT_EQ(cache.count, 0);
}

}  // namespace Ck45RLeadsLayouts
