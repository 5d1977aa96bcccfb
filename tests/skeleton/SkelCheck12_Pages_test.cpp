// Atlas pages and clipped meshes: what the skeleton draw takes its texture
// coordinates and triangles from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "SkeletonFixtures.h"
#include "sys/skeleton/Skeleton.h"

namespace {

// The page hook the engine installs gives a page the size of its image
// (here 32 x 64) when it makes its texture.
void SkelCheck12Pages_Create(SkelAtlas*, SkelAtlasPage* page, const char*)
{
    page->width = 32;
    page->height = 64;
}

}  // namespace

// A page whose text states no size takes its image's size: the regions'
// texture coordinates are fractions of that size (they were taken over a
// page of 1 x 1, in pixels), as they are for a page the text gives a size.
TEST(SkelCheck12Pages, RegionsOfAPageWithoutSizeTakeTheImagesSize)
{
    SkelAtlas_SetHooks(SkelCheck12Pages_Create, nullptr);
    const struct {
        const char* size;
        float u, v, u2, v2;
    } cases[] = {
        {"", 0.25f, 0.25f, 0.75f, 0.5f},                  // the image's 32 x 64
        {"size: 64, 64\n", 0.125f, 0.25f, 0.375f, 0.5f},  // the text's, as before
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string text = std::string("\npage.png\n") + c.size + "head\n  xy: 8, 16\n  size: 16, 16\n";
        std::string error;
        SkelAtlas* atlas = SkelAtlas_Read(text.data(), text.size(), "", nullptr, &error);
        ASSERT_NE(atlas, nullptr) << error;
        const SkelAtlasRegion* r = SkelAtlas_FindRegion(atlas, "head");
        ASSERT_NE(r, nullptr);
        EXPECT_FLOAT_EQ(r->u, c.u);
        EXPECT_FLOAT_EQ(r->v, c.v);
        EXPECT_FLOAT_EQ(r->u2, c.u2);
        EXPECT_FLOAT_EQ(r->v2, c.v2);
        SkelAtlas_Free(atlas);
    }
    SkelAtlas_SetHooks(nullptr, nullptr);
}

// A big mesh under a clipping attachment: every triangle clipped on its own
// gives its own vertices, past what 16-bit indices reach; the triangles past
// 65536 vertices named vertices near the start (wrapped indices).
TEST(SkelCheck12Pages, ClippedMeshesPastSixteenBitIndicesKeepTheirVertices)
{
    const char json[] = R"({"bones": [{"name": "root"}],
      "slots": [{"name": "clip", "bone": "root", "attachment": "c"}],
      "skins": {"default": {"clip": {"c": {"type": "clipping", "vertexCount": 4,
        "vertices": [-1000, -1000, 1000, -1000, 1000, 1000, -1000, 1000]}}}}})";
    std::string error;
    SkelData* data = SkelData_Read(nullptr, json, strlen(json), &error);
    ASSERT_NE(data, nullptr) << error;
    Skel* skeleton = Skel_Create(data);
    SkelClipping clipping;
    SkelClipping_Start(&clipping, skeleton, skeleton->slots[0], skeleton->slots[0].attachment);
    ASSERT_TRUE(SkelClipping_IsClipping(&clipping));

    // A 150 x 150 grid of unit cells inside the clip: 44402 triangles.
    constexpr int32_t n = 150;
    std::vector<float> xy, uvs;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            xy.insert(xy.end(), {float(x), float(y)});
            uvs.insert(uvs.end(), {float(x) / n, float(y) / n});
        }
    std::vector<uint16_t> triangles;
    for (int32_t y = 0; y + 1 < n; ++y)
        for (int32_t x = 0; x + 1 < n; ++x) {
            const auto i = uint16_t(y * n + x);
            triangles.insert(triangles.end(), {i, uint16_t(i + 1), uint16_t(i + n), uint16_t(i + 1),
                                               uint16_t(i + n + 1), uint16_t(i + n)});
        }
    SkelClipping_ClipTriangles(&clipping, xy.data(), n * n, triangles.data(), int32_t(triangles.size()),
                               uvs.data());
    ASSERT_EQ(clipping.triangles.size(), triangles.size());
    ASSERT_GT(clipping.vertices.size() / 2, size_t(65536));
    // Each triangle drawn stands where the mesh's stands.
    size_t wrong = 0;
    for (size_t t = 0; t < triangles.size(); ++t) {
        const size_t out = clipping.triangles[t];
        ASSERT_LT(out, clipping.vertices.size() / 2);
        float cx = 0, cy = 0;
        for (size_t k = t - t % 3; k < t - t % 3 + 3; ++k) {
            cx += xy[triangles[k] * 2u];
            cy += xy[triangles[k] * 2u + 1];
        }
        // The clipped vertex lies on the triangle it came from (within its cell).
        const float px = clipping.vertices[out * 2], py = clipping.vertices[out * 2 + 1];
        if (std::fabs(px - cx / 3) > 1 || std::fabs(py - cy / 3) > 1) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
    SkelClipping_End(&clipping);
    Skel_Free(skeleton);
    SkelData_Free(data);
}

// A concave clipping polygon (an L) keeps what lies inside it: clipped
// against each of its edges in turn, only its convex core (the corner
// square) was kept, and what the arms held went.
TEST(SkelCheck12Pages, ConcaveClippingPolygonsKeepAllTheyCover)
{
    const char json[] = R"({"bones": [{"name": "root"}],
      "slots": [{"name": "clip", "bone": "root", "attachment": "c"}],
      "skins": {"default": {"clip": {"c": {"type": "clipping", "vertexCount": 6,
        "vertices": [0, 0, 20, 0, 20, 10, 10, 10, 10, 20, 0, 20]}}}}})";
    std::string error;
    SkelData* data = SkelData_Read(nullptr, json, strlen(json), &error);
    ASSERT_NE(data, nullptr) << error;
    Skel* skeleton = Skel_Create(data);
    SkelClipping clipping;
    SkelClipping_Start(&clipping, skeleton, skeleton->slots[0], skeleton->slots[0].attachment);
    ASSERT_TRUE(SkelClipping_IsClipping(&clipping));
    const struct {
        const char* where;
        float xy[6];
        float area;
    } cases[] = {
        {"in the corner", {1, 1, 9, 1, 5, 9}, 32},
        {"in an arm", {2, 12, 8, 12, 5, 18}, 18},
        {"in the notch", {12, 12, 18, 12, 15, 18}, 0},
        {"over the whole L", {-10, -10, 50, -10, -10, 50}, 300},
    };
    const uint16_t triangle[3] = {0, 1, 2};
    const float uvs[6] = {0, 0, 1, 0, 0, 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        SkelClipping_ClipTriangles(&clipping, c.xy, 3, triangle, 3, uvs);
        float area = 0;
        const std::vector<float>& v = clipping.vertices;
        for (size_t t = 0; t + 2 < clipping.triangles.size(); t += 3) {
            const size_t a = clipping.triangles[t], b = clipping.triangles[t + 1], d = clipping.triangles[t + 2];
            area += std::fabs((v[b * 2] - v[a * 2]) * (v[d * 2 + 1] - v[a * 2 + 1]) -
                              (v[b * 2 + 1] - v[a * 2 + 1]) * (v[d * 2] - v[a * 2])) /
                    2;
        }
        EXPECT_NEAR(area, c.area, 0.01f);
    }
    SkelClipping_End(&clipping);
    Skel_Free(skeleton);
    SkelData_Free(data);
}
