// Particle systems: 10,000 live particles a frame, updated (ageing, motion
// with gravity, size, two-colour blend, alpha over the life) and written into
// the vertex batch as shape quads by the particle module; as the baseline, a
// plain structure-of-arrays loop doing the same motion, colour, alpha and
// quads with the same texture, in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BenchGL.h"
#include "particles/Function_Particle.h"
#include "particles/Particle_Draw.h"
#include "particles/Particle_Main.h"
#include "platform/Random.h"
#include "render/Graphics_Colour.h"
#include "render/Graphics_EmbeddedImages.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureDraw.h"

namespace {

// Measures the particle module against a hand-written loop, with both sides going through the same
// frame driver. Each benchmark opens a scene, prepares its particles outside the timed part and
// hands RunFrames a callable that advances them and fills the vertex batch. RunFrames then flushes
// the batch, ends the batch frame and flushes the context, so the cost of submitting the quads is
// in both results. GL objects are released before the scene is closed.
constexpr int kParticles = 10000;
constexpr int32_t kLife = 1000000000;  // none dies during the run

// The callable's type is a template parameter, so the compiler can inline the lambda and no
// indirect call is added to either side.
template <typename Frame>
void RunFrames(benchmark::State& state, BenchScene& scene, Frame frame)
{
    frame();  // grows the staging block and the particle lists
    for (auto _ : state) {
        frame();
        GR_Batch_Flush();
        GR_Batch_EndFrame();
        scene.context->Flush();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

void BM_ParticleSystem(benchmark::State& state)
{
    BenchScene scene;
    // Particle_Init runs only once the scene is open, as the short-circuit stops at a failed Open.
    if (!scene.Open() || !Particle_Init()) {
        state.SkipWithError("no OpenGL context");
        scene.Close();
        return;
    }
    Random_SetSeed(1);
    const int32_t t = ParticleType_Create();
    ParticleType_SetShape(t, 1);
    ParticleType_SetSize(t, 0.1f, 0.2f, 0.0001f, 0);
    ParticleType_SetSpeed(t, 0.5f, 1.5f, 0, 0);
    ParticleType_SetDirection(t, 0, 360, 0, 0);
    ParticleType_SetGravity(t, 0.01f, 270);
    ParticleType_SetColour2(t, 0x00FFFF, 0xFF0000);
    ParticleType_SetAlpha2(t, 1, 0);
    // Equal bounds give all particles the same life. Age stays tiny beside it: after 1,000 frames
    // the blend has gone only a millionth of the way, yet it is still worked out each frame.
    ParticleType_SetLife(t, kLife, kLife);
    const int32_t ps = ParticleSystem_NewInstance(false);
    for (int i = 0; i < kParticles; ++i)
        ParticleSystem_CreateParticles(ps, float(i % scene.size), float((i * 7) % scene.size), t, 1);
    RunFrames(state, scene, [&] {
        ParticleSystem_Update(ps, 16666);
        ParticleSystem_Draw(ps, 0xFFFFFF, 1);
    });
    Particle_ResetAll();
    // Has to come before scene.Close, while the context that owns the textures still exists.
    Particle_FreeShapeTextures();
    scene.Close();
}
BENCHMARK(BM_ParticleSystem)->Unit(benchmark::kMicrosecond);

// The same work on plain arrays: no records, no types, no spawns.
struct PlainParticles {
    // Index i is the same particle in every array, so all of them must keep the same length.
    std::vector<float> x, y, speed, direction, size;
    std::vector<int32_t> age, life;
    std::vector<uint32_t> colour;
    std::vector<float> alpha;
};

void BM_PlainArrays(benchmark::State& state)
{
    BenchScene scene;
    // A failed Open and a failed image load both end up as a null texture and share one way out.
    GRTexture* texture = scene.Open() ? GR_EmbeddedImage_Load(2) : nullptr;
    if (texture == nullptr) {
        state.SkipWithError("no OpenGL context");
        scene.Close();
        return;
    }
    PlainParticles p;
    for (auto* v : {&p.x, &p.y, &p.speed, &p.direction, &p.size, &p.alpha}) v->resize(kParticles);
    p.age.assign(kParticles, 0);
    p.life.assign(kParticles, kLife);
    p.colour.assign(kParticles, 0x00FFFF);
    Random_SetSeed(1);
    for (int i = 0; i < kParticles; ++i) {
        p.x[i] = float(i % scene.size), p.y[i] = float((i * 7) % scene.size);
        // Speed, direction and size are drawn from the same ranges as the particle type above: 0.5
        // to 1.5, 0 to 360 and 0.1 to 0.2.
        p.speed[i] = 0.5f + float(Random_Real(1));
        p.direction[i] = float(Random_Real(360));
        p.size[i] = 0.1f + 0.1f * float(Random_Real(1));
    }
    const float d2r = 3.1415927f / 180.0f, g = 0.01f;
    RunFrames(state, scene, [&] {
        for (int i = 0; i < kParticles; ++i) {
            ++p.age[i];
            const float d = p.direction[i] * d2r;
            // Angles turn anticlockwise while y grows downwards, hence the minus on the sine and
            // again in atan2. Direction 0 at speed 1 gives vx 1 and vy 0.01, so the new direction
            // is about -0.57 degrees.
            const float vx = std::cos(d) * p.speed[i], vy = -std::sin(d) * p.speed[i] + g;
            p.direction[i] = std::atan2(-vy, vx) / d2r;
            p.speed[i] = std::sqrt(vx * vx + vy * vy);
            p.x[i] += vx;
            p.y[i] += vy;
            p.size[i] += 0.0001f;
            // Runs from 0 to 2 over the life, one unit for each half. A quarter through, s is 0.5
            // and alpha 0.75; at three quarters, s is 1.5 and alpha 0.25.
            const double s = 2.0 * p.age[i] / p.life[i];
            p.colour[i] = Colour_Merge(0x00FFFF, 0xFF0000, std::min(1.0, double(p.age[i]) / p.life[i]));
            p.alpha[i] = float(s < 1 ? 1 - s * 0.5 : (2 - s) * 0.5);
        }
        for (int i = 0; i < kParticles; ++i) {
            // Two triangles share the corners v[0] and v[2], which are copied rather than worked
            // out again. The half side h is 32 times the size, so size 0.1 gives a quad 6.4 wide
            // around the truncated centre.
            GR_TexturedVertex* v = GR_Batch_AllocTextured(PR_TRIANGLELIST, texture, 6);
            const float h = 32 * p.size[i], cx = std::trunc(p.x[i]), cy = std::trunc(p.y[i]);
            const uint32_t c = Colour_PackAlpha(p.colour[i], p.alpha[i]);
            v[0] = {0, 0, c, cx - h, cy - h, 0};
            v[1] = {1, 0, c, cx + h, cy - h, 0};
            v[2] = {1, 1, c, cx + h, cy + h, 0};
            v[3] = v[2];
            v[4] = {0, 1, c, cx - h, cy + h, 0};
            v[5] = v[0];
        }
    });
    GR_Texture_FreeNative(texture);
    scene.Close();
}
BENCHMARK(BM_PlainArrays)->Unit(benchmark::kMicrosecond);

}  // namespace
