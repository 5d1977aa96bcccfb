// Vector sprite drawing: 200 draws a frame of a 50-shape frame (squares of
// two triangles and four edges each, solid fills), anti-aliasing off and on,
// against the same triangles written straight into the batch as the
// baseline. Aim: within 1.5x of the baseline without anti-aliasing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BenchGL.h"
#include "Pack_Vector.h"
#include "render/Graphics_RenderState.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Vector.h"

namespace {

// 200 draws of 50 squares come to 10,000 squares, or 20,000 triangles, a frame.
constexpr int kVecDraws = 200;
constexpr int kVecShapes = 50;

// Square k of the frame in twentieths: 10 columns of 5 rows of 6-pixel squares.
void VecBenchSquare(int k, float out[8])
{
    // The pitch of 160 is 8 pixels and the side of 120 is 6, leaving a 2-pixel gap. Square 13 is
    // in column 3, row 1, so it starts at (480, 160), which is pixel (24, 8).
    const float x = float(k % 10) * 160, y = float(k / 10) * 160, s = 120;
    const float p[8] = {x, y, x + s, y, x + s, y + s, x, y + s};
    memcpy(out, p, sizeof p);
}

// Builds one frame of 50 objects, each with its own single-fill item, and packs it into the bytes
// that LoadVectorData reads.
std::vector<uint8_t> VecBenchBlock()
{
    PackVector v;
    v.version = 6;
    PackVectorFrame frame;
    for (int k = 0; k < kVecShapes; ++k) {
        PackVectorItem shape;
        // Ids count from 1, while an object's item below is the index into v.items and counts from
        // 0.
        shape.id = k + 1;
        PackVectorGroup g;
        PackVectorFill fill;
        // Opaque alpha over a low byte that differs per square; the last, 49 * 5 = 245, still fits
        // the byte.
        fill.colour = 0xFF000000u | uint32_t(k * 5);
        g.fills.push_back(fill);
        PackVectorSubShape s;
        s.fillStyle = 0;
        float p[8];
        VecBenchSquare(k, p);
        s.fillPoints.assign(p, p + 8);
        s.fillTriangles = {0, 1, 2, 0, 2, 3};
        s.fillEdges = {0, 1, 1, 2, 2, 3, 3, 0};
        // One x, y pair per corner, in the order of fillPoints, each pointing away from the
        // square's centre.
        s.fillEdgeOffsets = {-1, -1, 1, -1, 1, 1, -1, 1};
        g.subShapes.push_back(s);
        shape.groups.push_back(g);
        v.items.push_back(shape);
        PackVectorObject o;
        o.item = k;
        o.depth = k + 1;
        frame.objects.push_back(o);
    }
    // 10 columns and 5 rows at a pitch of 160, in the same twentieths as the points.
    v.bounds[1] = 1600;
    v.bounds[3] = 800;
    v.frames.push_back(frame);
    std::vector<uint8_t> out;
    Pack_VectorBlock(v, out, nullptr);
    return out;
}

// Setup, positions and flushing are shared, so the two benchmarks differ only in the draw
// callable.
template <typename DrawOne>
void VecBenchRun(benchmark::State& state, DrawOne draw)
{
    BenchScene scene;
    if (!scene.Open()) {
        state.SkipWithError("no OpenGL context");
        scene.Close();
        return;
    }
    GR_RenderState_InstallHooks();
    g_RenderStateManager.InitDefaults();
    const std::vector<uint8_t> block = VecBenchBlock();
    auto* sprite = new CSprite();
    sprite->LoadVectorData(block.data(), block.size(), 0, 0);
    Sprite_Add(sprite);
    auto frame = [&] {
        // Spreads the draws over the target: draw 30 lands at (210 % 160, 390 % 200) = (50, 190).
        for (int i = 0; i < kVecDraws; ++i) draw(sprite, float((i * 7) % 160), float((i * 13) % 200));
        GR_Batch_Flush();
        GR_Batch_EndFrame();
        scene.context->Flush();
    };
    // One untimed frame keeps first-use costs out of the measurement.
    frame();
    for (auto _ : state) frame();
    state.SetItemsProcessed(int64_t(state.iterations()) * kVecDraws);
    // Sprites are freed while the scene is still open.
    Sprite_FreeAll();
    scene.Close();
}

void BM_VectorDraw(benchmark::State& state)
{
    const bool aa = state.range(0) != 0;
    VecBenchRun(state, [aa](CSprite* s, float x, float y) {
        Vector_DrawFrame(s, 0, 0, 0, x, y, 1, 1, 0, 0xFFFFFF, 1, aa, 1);
    });
}
BENCHMARK(BM_VectorDraw)->Arg(0)->Arg(1)->ArgName("aa")->Unit(benchmark::kMicrosecond);

// The same 100 triangles a draw, placed and written as 16-byte vertices.
void BM_VectorTrianglesDirect(benchmark::State& state)
{
    VecBenchRun(state, [](CSprite*, float x, float y) {
        for (int k = 0; k < kVecShapes; ++k) {
            float p[8];
            VecBenchSquare(k, p);
            // Room for 6 vertices of 16 bytes, filled exactly by the loop below; a null result
            // abandons the rest of this draw.
            auto* v = static_cast<uint8_t*>(GR_Batch_AllocVertices(4, nullptr, 16, 6));
            if (v == nullptr) return;
            // Scales the colour byte by 254/256 in integers: for square 49, 245 becomes 243.
            const uint32_t colour = 0xFE000000u | uint32_t(k * 5 * 254 / 256);
            for (int i : {0, 1, 2, 0, 2, 3}) {
                // 0.05 turns twentieths into pixels before the draw position is added, so 480
                // becomes 24 + x.
                const float f[3] = {p[2 * i] * 0.05f + x, p[2 * i + 1] * 0.05f + y, 0};
                memcpy(v, f, sizeof f);
                memcpy(v + 12, &colour, 4);
                v += 16;
            }
        }
    });
}
BENCHMARK(BM_VectorTrianglesDirect)->Unit(benchmark::kMicrosecond);

}  // namespace
