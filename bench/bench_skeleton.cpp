// Skeletal instances: 100 instances of a 20-bone, 15-slot skeleton (14
// regions and one 8-triangle mesh) posed at their own frame and batched every
// frame, against the same number of region quads (100 x 15) drawn as plain
// sprites. Aim: the pose and batch within 4x of the plain quads per instance.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchGL.h"
#include "render/Graphics_TextureTable.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Skeleton.h"
#include "sprites/Sprite_SkeletonRun.h"

namespace {

// Builds one skeleton and one plain sprite in memory, then times frames that draw one or the other
// at the same 100 places. SkelBench_Json writes the skeleton's text, which SkelBench_Run loads
// together with the atlas text and a texture page made on the spot. Both benchmarks pass through
// SkelBench_Run with a flag, so set-up, flushing and clean-up are shared and only the inner draw
// differs. The instances share one sprite, but each holds its own pose.
constexpr int kSkelInstances = 100;
constexpr int kSkelBones = 20;
constexpr int kSkelSlots = 15;

// A chain of 20 bones, 14 region slots and a mesh slot; a looping 2 s
// animation turns every bone.
std::string SkelBench_Json()
{
    std::string j = R"({"bones": [{"name": "b0"})";
    // The loop starts at 1 because b0 is the root and names no parent. Each later bone is turned 4
    // degrees from its parent, so angles add up down the chain: b14 rests at 14 x 4 = 56 degrees
    // to b0.
    for (int i = 1; i < kSkelBones; ++i)
        j += R"(, {"name": "b)" + std::to_string(i) + R"(", "parent": "b)" + std::to_string(i - 1) +
             R"(", "length": 6, "x": 6, "rotation": 4})";
    j += R"(], "slots": [)";
    // Slot i sits on bone i, so kSkelSlots must not exceed kSkelBones; b15 to b19 carry no slot.
    for (int i = 0; i < kSkelSlots; ++i) {
        if (i) j += ", ";
        j += R"({"name": "s)" + std::to_string(i) + R"(", "bone": "b)" + std::to_string(i) + R"(", "attachment": ")" +
             (i == kSkelSlots - 1 ? "m" : "r") + R"("})";
    }
    j += R"(], "skins": {"default": {)";
    for (int i = 0; i < kSkelSlots; ++i) {
        if (i) j += ", ";
        // Vertices 0 to 7 run round the edge of the square and 8 is its centre, so the triangles
        // form a fan that 7, 0, 8 closes. The keys "m" and "r" must match the attachment names
        // given to the slots above.
        if (i == kSkelSlots - 1)
            j += R"("s)" + std::to_string(i) + R"(": {"m": {"type": "mesh", "path": "r", "uvs": [0, 0, 0.5, 0, 1, 0, 1, 0.5, 1, 1, 0.5, 1, 0, 1, 0, 0.5, 0.5, 0.5],
                 "triangles": [0, 1, 8, 1, 2, 8, 2, 3, 8, 3, 4, 8, 4, 5, 8, 5, 6, 8, 6, 7, 8, 7, 0, 8],
                 "vertices": [-8, -8, 0, -8, 8, -8, 8, 0, 8, 8, 0, 8, -8, 8, -8, 0, 0, 0], "hull": 8, "width": 16, "height": 16}})";
        else
            j += R"("s)" + std::to_string(i) + R"(": {"r": {"width": 16, "height": 16}})";
    }
    j += R"(}}, "animations": {"wave": {"bones": {)";
    for (int i = 0; i < kSkelBones; ++i) {
        if (i) j += ", ";
        // The first and last keys hold the same angle, so the loop has no jump at 2 s.
        j += R"("b)" + std::to_string(i) + R"(": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 20}, {"time": 2, "angle": 0}]})";
    }
    j += "}}}}";
    return j;
}

// The region must be called r, the name used by the region attachments and by the mesh's path.
const char kSkelBenchAtlas[] = "page.png\nsize: 16, 16\nr\n  xy: 0, 0\n  size: 16, 16\n";

void SkelBench_Run(benchmark::State& state, bool skeleton)
{
    BenchScene scene;
    if (!scene.Open()) {
        state.SkipWithError("no OpenGL context");
        scene.Close();
        return;
    }
    std::vector<uint32_t> pixels(16 * 16, 0xFF8040C0u);
    const int32_t texture = GR_Texture_Create(16, 16, reinterpret_cast<uint8_t*>(pixels.data()), pixels.size() * 4, 6);
    // The sprite is given a pointer to this entry, so the entry is declared first and outlives it.
    TPageEntry page{};
    page.sourceWidth = page.sourceHeight = page.targetWidth = page.targetHeight = 16;
    page.boundingWidth = page.boundingHeight = 16;
    page.texturePage = int16_t(texture);

    const std::string json = SkelBench_Json();
    const std::string atlas = kSkelBenchAtlas;
    std::vector<uint8_t> texts(json.begin(), json.end());
    texts.insert(texts.end(), atlas.begin(), atlas.end());
    // The loader takes both texts as one buffer with two lengths, but each text is converted
    // separately from its own start.
    Skeleton_UnscrambleText(texts.data(), json.size(), true);
    Skeleton_UnscrambleText(texts.data() + json.size(), atlas.size(), true);
    CSkeletonSprite sprite;
    TPageEntry* entries[1] = {&page};
    const int32_t sizes[3] = {16, 16, 0};
    if (!sprite.LoadFromMemoryPages(texts.data(), json.size(), atlas.size(), sizes, 1, entries)) {
        state.SkipWithError(sprite.m_error.c_str());
        scene.Close();
        return;
    }
    std::vector<std::unique_ptr<CSkeletonInstance>> instances;
    for (int i = 0; i < kSkelInstances; ++i) instances.emplace_back(SkeletonRun_Make(&sprite));

    std::vector<SpriteBitmap> frames;
    frames.emplace_back(16, 16, 0xFF8040C0u);
    auto* plain = new CSprite();
    plain->SetBitmapFrames(std::move(frames), 8, 8);
    Sprite_Add(plain);

    float frame = 0;
    auto draw = [&] {
        frame += 1;
        for (int i = 0; i < kSkelInstances; ++i) {
            // Spreads the instances over 20 to 219 on both axes; instance 6 gets x = 222 % 200 +
            // 20 = 42 and y = 318 % 200 + 20 = 138.
            const float x = float((i * 37) % 200 + 20), y = float((i * 53) % 200 + 20);
            if (skeleton) {
                CSkeletonInstance* s = instances[size_t(i)].get();
                // Instance i runs i frames ahead of instance 0, so the instances do not all share
                // one pose.
                SkeletonRun_Pose(s, nullptr, nullptr, frame + float(i), x, y, 1, 1, 0);
                sprite.DrawSkeleton(s->m_skeleton, 0xFFFFFF, 1, 0, x, y);
            } else {
                for (int k = 0; k < kSkelSlots; ++k) plain->Draw(0, x + float(k), y + float(k), 1, 1, 0, 0xFFFFFF, 1);
            }
        }
        GR_Batch_Flush();
        GR_Batch_EndFrame();
        scene.context->Flush();
    };
    // One frame is drawn before the timed loop, to keep first-use costs out of the figures.
    draw();
    for (auto _ : state) draw();
    // An item is a whole instance, so one skeleton is compared with 15 quads, not with one.
    state.SetItemsProcessed(int64_t(state.iterations()) * kSkelInstances);
    // The instances were made from the sprite, so they go before it is freed; the scene closes
    // last, after the texture is released.
    instances.clear();
    sprite.Free();
    Sprite_FreeAll();
    GR_Texture_Free(texture);
    scene.Close();
}

void BM_SkeletonPoseAndBatch(benchmark::State& state) { SkelBench_Run(state, true); }
BENCHMARK(BM_SkeletonPoseAndBatch)->Unit(benchmark::kMicrosecond);

void BM_PlainQuadsBaseline(benchmark::State& state) { SkelBench_Run(state, false); }
BENCHMARK(BM_PlainQuadsBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
