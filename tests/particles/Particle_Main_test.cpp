// The particle core: emission over regions with the generator's draws in
// their fixed order, the per-step motion, colour and alpha, spawns, emitter
// slots and the countdowns, and the frame hook that steps every system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "ConsoleCapture.h"
#include "core/Error.h"
#include "particles/Function_Particle.h"
#include "particles/Particle_Layer.h"
#include "particles/Particle_Main.h"
#include "platform/Random.h"
#include "render/Graphics_Colour.h"

namespace {

// Each test starts and ends with no particle types or systems, so ids begin from the same values
// and nothing leaks into the next test. The fixed seed makes tests that don't seed the generator
// themselves repeatable.
struct Particles : testing::Test {
    void SetUp() override
    {
        Particle_ResetAll();
        Random_SetSeed(1234);
    }
    void TearDown() override { Particle_ResetAll(); }

    // A system with one emitter over the given region emitting type 0.
    int32_t System(float xmin, float xmax, float ymin, float ymax, int32_t shape = PART_REGION_RECTANGLE)
    {
        // Overwrites the fixture's type and emitter, so the helpers always refer to the latest
        // call. A test that resets everything inside a loop has to call this again, because the
        // old ids no longer stand for anything.
        type = ParticleType_Create();
        const int32_t ps = ParticleSystem_NewInstance(false);
        emitter = ParticleEmitter_Create(ps);
        ParticleEmitter_SetRegion(ps, emitter, xmin, xmax, ymin, ymax, shape, PART_DIST_LINEAR);
        return ps;
    }
    // Looks only at the fixture's emitter and does no bounds check. Where particles may have died,
    // tests assert the count before they index.
    const CParticle& At(int32_t ps, int32_t i) { return *ParticleEmitter_Get(ps, emitter)->particles[i]; }

    int32_t type = -1;
    int32_t emitter = -1;
};

// What one emission must produce, predicted by drawing from a copy of the
// generator's state in the documented order.
int32_t PredictCount(float n)
{
    // A negative number is a chance: -4 draws Random_Int(4) and emits one particle only when it
    // gives 0. The number then becomes 1, whose fraction is 0, so no second draw follows.
    if (n < 0) {
        const int32_t k = static_cast<int32_t>(-n);
        // The cast truncates, so -0.5 gives k = 0 and returns before Random_Int is reached,
        // leaving the generator untouched.
        if (k == 0 || Random_Int(k) != 0) return 0;
        n = 1;
    }
    int32_t m = static_cast<int32_t>(n);
    const float f = n - static_cast<float>(m);
    // The fraction is the chance of one more: 2.5 gives 2 or 3. A whole number stops at the first
    // test and takes no draw, which matters because one extra draw would shift every later value.
    if (f > 0 && Random_Real(1) <= f) ++m;
    return m;
}

TEST_F(Particles, EmissionCountsFollowTheGeneratorOverManySeeds)
{
    struct Case {
        float number;
        bool relative;
        float effective;  // the number the draws see
    } cases[] = {{2.5f, false, 2.5f}, {-4, false, -4}, {1, true, 100 * 100 * 0.00003f}, {3, false, 3}};
    // In the relative case the 100 by 100 region turns the number 1 into 0.3, so an emission gives
    // either no particle or one. The other cases pass their number through unchanged.
    for (const Case& c : cases) {
        int32_t seen[4] = {};
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            // The count is taken over the whole system, so particles left from the previous seed
            // would be added to this one's.
            Particle_ResetAll();
            const int32_t ps = System(0, 100, 0, 100);
            ParticleEmitter_SetRelative(ps, emitter, c.relative);
            Random_SetSeed(seed);
            RandomState state;
            // The prediction and the emission must start from the same state: save it, predict,
            // put it back, then emit. The comparison also relies on the count being drawn before
            // anything else in the emission, such as positions.
            Random_GetState(&state);
            const int32_t expected = PredictCount(c.effective);
            Random_SetState(&state);
            ParticleEmitter_EmitStream(ps, emitter, type, c.number);
            ASSERT_EQ(ParticleSystem_CountParticles(ps), expected) << c.number << " seed " << seed;
            ++seen[expected];
        }
        // These tallies show that the seeds reached both outcomes of a draw; without them the
        // comparison could pass on one branch alone. For 0.3, one particle must also be rarer than
        // none.
        if (c.number == 2.5f) {
            EXPECT_TRUE(seen[2] > 0 && seen[3] > 0);
        }
        if (c.number == -4) {
            EXPECT_TRUE(seen[0] > 0 && seen[1] > 0);
        }
        if (c.relative) {
            EXPECT_TRUE(seen[0] > 0 && seen[1] > 0 && seen[1] < seen[0]);
        }
        if (c.number == 3) {
            EXPECT_EQ(seen[3], 200);
        }
    }
}

TEST_F(Particles, ANumberBetweenMinusOneAndZeroEmitsNothingAndDrawsNothing)
{
    const int32_t ps = System(0, 10, 0, 10);
    // This is the value the generator gives next when nothing has been emitted. Seeding again with
    // SetUp's seed rewinds it, so a draw taken inside the emission would make the later comparison
    // differ.
    const uint32_t before = Random_Next();
    Random_SetSeed(1234);
    ParticleEmitter_EmitStream(ps, emitter, type, -0.5f);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 0);
    EXPECT_EQ(Random_Next(), before);
}

TEST_F(Particles, RegionShapesKeepTheirParticlesInside)
{
    for (int32_t shape : {PART_REGION_ELLIPSE, PART_REGION_DIAMOND, PART_REGION_LINE, PART_REGION_RECTANGLE}) {
        for (int32_t dist : {PART_DIST_LINEAR, PART_DIST_GAUSSIAN, PART_DIST_INVGAUSSIAN}) {
            Particle_ResetAll();
            const int32_t ps = System(10, 110, 20, 60, shape);
            // System sets the linear distribution, so the region is set again here to bring in the
            // distribution under test.
            ParticleEmitter_SetRegion(ps, emitter, 10, 110, 20, 60, shape, dist);
            ParticleEmitter_EmitStream(ps, emitter, type, 2000);
            ASSERT_EQ(ParticleSystem_CountParticles(ps), 2000);
            // The region is 100 wide and 40 high, so its centre (60, 40) maps to (0, 0) and its
            // corner (110, 60) to (0.5, 0.5). The ellipse becomes a circle of radius 0.5, the
            // diamond |a| + |b| <= 0.5, and the line the diagonal a = b.
            for (int32_t i = 0; i < 2000; ++i) {
                // Normalised to the unit square around its centre.
                const float a = (At(ps, i).x - 10) / 100 - 0.5f, b = (At(ps, i).y - 20) / 40 - 0.5f;
                const float eps = 1e-5f;
                if (shape == PART_REGION_ELLIPSE) {
                    ASSERT_LE(a * a + b * b, 0.25f + eps);
                }
                if (shape == PART_REGION_DIAMOND) {
                    ASSERT_LE(std::fabs(a) + std::fabs(b), 0.5f + eps);
                }
                if (shape == PART_REGION_LINE) {
                    ASSERT_NEAR(a, b, eps);
                }
                ASSERT_TRUE(a >= -0.5f - eps && a <= 0.5f + eps && b >= -0.5f - eps && b <= 0.5f + eps);
                // A new particle's previous position is its starting position, not zero, so it
                // shows no jump before its first step.
                ASSERT_EQ(At(ps, i).xprevious, At(ps, i).x);
            }
        }
    }
}

TEST_F(Particles, ANewTypeIsAStillWhitePixelLivingAHundredSteps)
{
    // A region of zero width and height pins the particle to exactly (5, 7), so any drift over its
    // life would show.
    const int32_t ps = System(5, 5, 7, 7);
    ParticleEmitter_EmitStream(ps, emitter, type, 1);
    const CParticle& p = At(ps, 0);
    EXPECT_EQ(p.colour, 0xFFFFFFu);
    EXPECT_EQ(p.alpha, 1);
    EXPECT_EQ(p.xsize, 1);
    EXPECT_EQ(p.life, 100);
    // A particle is removed in the update that brings its age to its life: after 99 updates it is
    // still there, and the 100th takes it away.
    for (int32_t i = 0; i < 99; ++i) ParticleSystem_Update(ps, 16666);
    ASSERT_EQ(ParticleSystem_CountParticles(ps), 1);
    EXPECT_EQ(At(ps, 0).x, 5);
    EXPECT_EQ(At(ps, 0).y, 7);
    ParticleSystem_Update(ps, 16666);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 0);
    // A new emitter emits nothing and its stream never starts.
    const int32_t quiet = ParticleEmitter_Create(ps);
    for (int32_t i = 0; i < 5; ++i) ParticleSystem_Update(ps, 16666);
    EXPECT_EQ(ParticleEmitter_Get(ps, quiet)->count, 0);
}

// A life near the largest integer becomes 2^31 as a float: it is held at the
// largest integer, not wrapped to a negative life that dies at once.
TEST_F(Particles, ALifeNearTheLargestIntegerIsKept)
{
    const struct {
        int32_t min, max;
    } cases[] = {{INT32_MAX, INT32_MAX}, {INT32_MAX - 1, INT32_MAX}, {0, INT32_MAX}, {1000, INT32_MAX}};
    for (const auto& c : cases) {
        Particle_ResetAll();
        const int32_t ps = System(0, 0, 0, 0);
        ParticleType_SetLife(type, c.min, c.max);
        ParticleEmitter_EmitStream(ps, emitter, type, 50);
        for (int32_t i = 0; i < 50; ++i) ASSERT_GE(At(ps, i).life, c.min) << c.min;
        if (c.min == INT32_MAX) {
            EXPECT_EQ(At(ps, 0).life, INT32_MAX);
        }
        // One update is enough to remove a particle whose life had wrapped to a negative number.
        // All 50 surviving shows that the large values hold up in the aging comparison too, not
        // just when they are assigned.
        ParticleSystem_Update(ps, 16666);
        EXPECT_EQ(ParticleSystem_CountParticles(ps), 50) << c.min;
    }
}

TEST_F(Particles, ColourAndAlphaFollowTheLife)
{
    const int32_t ps = System(0, 0, 0, 0);
    ParticleType_SetLife(type, 10, 10);
    ParticleType_SetColour2(type, 0x0000FF, 0xFF0000);
    ParticleType_SetAlpha2(type, 1, 0);
    const CParticleType* t = ParticleType_Get(type);
    // The two-value form stores the midpoint of 1 and 0 as the middle alpha, which keeps the fade
    // a straight line over the whole life.
    EXPECT_FLOAT_EQ(t->alpha2, 0.5f);
    ParticleEmitter_EmitStream(ps, emitter, type, 1);
    EXPECT_EQ(At(ps, 0).colour, 0x0000FFu);
    for (int32_t k = 1; k < 10; ++k) {
        ParticleSystem_Update(ps, 16666);
        ASSERT_EQ(ParticleSystem_CountParticles(ps), 1);
        // Colour depends on age over life. With a life of 10, the fifth update gives the half-way
        // mix and an alpha of 0.5; the tenth removes the particle, so the end values are never
        // read here.
        EXPECT_EQ(At(ps, 0).colour, Colour_Merge(0x0000FF, 0xFF0000, k / 10.0)) << k;
        EXPECT_NEAR(At(ps, 0).alpha, 1 - 0.1 * k, 1e-5) << k;
    }
    ParticleSystem_Update(ps, 16666);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 0);
}

TEST_F(Particles, GravityPullsAStillParticleDown)
{
    const int32_t ps = System(0, 0, 0, 0);
    ParticleType_SetGravity(type, 0.5f, 270);
    ParticleEmitter_EmitStream(ps, emitter, type, 1);
    ParticleSystem_Update(ps, 16666);
    // Gravity is added to the speed before the particle moves. The first step gives speed 0.5 and
    // y 0.5, the second speed 1 and y 1.5; moving first would leave y at 0 and then 0.5. Direction
    // 270 increases y.
    EXPECT_FLOAT_EQ(At(ps, 0).speed, 0.5f);
    EXPECT_NEAR(At(ps, 0).direction, 270, 1e-3);
    EXPECT_NEAR(At(ps, 0).y, 0.5f, 1e-5);
    ParticleSystem_Update(ps, 16666);
    EXPECT_FLOAT_EQ(At(ps, 0).speed, 1.0f);
    EXPECT_NEAR(At(ps, 0).y, 1.5f, 1e-5);
    EXPECT_NEAR(At(ps, 0).x, 0, 1e-5);
}

TEST_F(Particles, StepSpawnsAreAgedInTheUpdateThatMadeThem)
{
    const int32_t ps = System(0, 0, 0, 0);
    const int32_t child = ParticleType_Create();
    ParticleType_SetStep(type, 2, child);
    ParticleType_SetSpeed(child, 1, 1, 0, 0);
    ParticleEmitter_EmitStream(ps, emitter, type, 1);
    ParticleSystem_Update(ps, 16666);
    // The parent plus the two children it spawns in each update. The children are appended behind
    // it, at indexes 1 and 2, so the running pass still reaches them.
    ASSERT_EQ(ParticleSystem_CountParticles(ps), 3);
    for (int32_t i = 1; i < 3; ++i) {
        EXPECT_EQ(At(ps, i).type, child);
        EXPECT_EQ(At(ps, i).age, 1);
        EXPECT_FLOAT_EQ(At(ps, i).x, 1);  // moved in the same update
    }
}

TEST_F(Particles, SpawnsOfTheirOwnTypeAreRefusedAndCyclesAreBounded)
{
    ConsoleCapture console;
    const int32_t ps = System(0, 0, 0, 0);
    ParticleType_SetStep(type, 1, type);
    ParticleEmitter_EmitStream(ps, emitter, type, 1);
    g_ErrorSuppress = true;
    // Cleared after the type is set up and the first particle emitted, so a raised flag can only
    // come from the update. The refusal stops the spawn but leaves the parent alive.
    g_ErrorFlag = false;
    ParticleSystem_Update(ps, 16666);
    g_ErrorSuppress = false;
    EXPECT_TRUE(g_ErrorFlag);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 1);

    // A spawns B, B spawns A: the pass ends at the bound.
    const int32_t b = ParticleType_Create();
    ParticleType_SetStep(type, 1, b);
    ParticleType_SetStep(b, 1, type);
    // Since spawns are aged in the pass that made them, each new particle spawns the next one and
    // the pass would never reach the end of its list without a limit.
    ParticleSystem_Update(ps, 16666);
    const int32_t n = ParticleSystem_CountParticles(ps);
    // The test accepts a range rather than an exact total: enough to show that the chain really
    // ran, and an upper limit to show that it was cut off.
    EXPECT_GT(n, 1000);
    EXPECT_LE(n, 100001);
    EXPECT_NE(std::strstr(console.error.Text(), "Particle spawns stopped"), nullptr);
}

TEST_F(Particles, ADestroyedEmittersSlotIsReusedOnlyAfterItsParticlesDie)
{
    const int32_t ps = System(0, 0, 0, 0);
    ParticleType_SetLife(type, 3, 3);
    ParticleEmitter_EmitStream(ps, emitter, type, 4);
    ParticleEmitter_Destroy(ps, emitter);
    // A destroyed emitter stops existing for callers at once, yet its slot can still be read by
    // index while its particles live out their time. That is why the next emitter gets slot 1
    // rather than 0.
    EXPECT_FALSE(ParticleEmitter_Exists(ps, emitter));
    EXPECT_EQ(ParticleEmitter_Create(ps), 1);
    ParticleEmitter_Destroy(ps, 1);  // no particles: free on the next update
    ParticleSystem_Update(ps, 16666);
    EXPECT_EQ(ParticleEmitter_Get(ps, emitter)->count, 4);  // still aging
    EXPECT_EQ(ParticleEmitter_Create(ps), 1);
    // These are the second and third updates, and the third ends the life of 3. The slot can be
    // reused straight after the update that removed the last particle, and the lowest free one is
    // taken.
    ParticleSystem_Update(ps, 16666);
    ParticleSystem_Update(ps, 16666);
    EXPECT_EQ(ParticleEmitter_Get(ps, emitter)->count, 0);
    EXPECT_EQ(ParticleEmitter_Create(ps), emitter);
    EXPECT_EQ(ParticleEmitter_LiveCount(), 2);
}

TEST_F(Particles, DelaysAndIntervalsCountInTheirUnits)
{
    const int32_t ps = System(0, 0, 0, 0);
    // A burst fired after a 30-frame delay.
    ParticleEmitter_SetStream(ps, emitter, type, 1);
    // The mode is set on the emitter directly, after the stream call has supplied the type and
    // number.
    ParticleEmitter_Get(ps, emitter)->mode = PART_MODE_BURST;
    // The range is one frame wide, so the draw is Random_Int(1), which can only be 0, and the
    // delay is exactly 30. Updates 1 to 29 emit nothing, the 30th fires, and 20 more add nothing
    // because a burst doesn't repeat.
    ParticleEmitter_SetDelay(ps, emitter, 30, 31, PART_UNIT_FRAMES);
    EXPECT_EQ(ParticleEmitter_Get(ps, emitter)->delay, 30);
    for (int32_t i = 1; i < 30; ++i) ParticleSystem_Update(ps, 16666);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 0);
    ParticleSystem_Update(ps, 16666);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 1);
    for (int32_t i = 0; i < 20; ++i) ParticleSystem_Update(ps, 16666);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 1);

    // A frame range of zero width counts down from its minimum.
    ParticleEmitter_SetInterval(ps, emitter, 5, 5, PART_UNIT_FRAMES);
    EXPECT_EQ(ParticleEmitter_Get(ps, emitter)->interval, 5);
    // Seconds use the frame's delta time.
    ParticleEmitter_SetStream(ps, emitter, type, 1);
    ParticleEmitter_SetInterval(ps, emitter, 0.5f, 0.5f, PART_UNIT_SECONDS);
    EXPECT_EQ(ParticleEmitter_Get(ps, emitter)->interval, 0.5);
    const int32_t before = ParticleSystem_CountParticles(ps);
    // The delta is in microseconds, so each of these updates is a quarter of a second and the
    // second one completes the 0.5 interval. The earlier particle is far from its 100-step life,
    // so the count rises by exactly one.
    ParticleSystem_Update(ps, 250000);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), before);
    ParticleSystem_Update(ps, 250000);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), before + 1);
}

// A frame countdown is min + Random_Int(whole width), the generator's draw
// modulo the width's size, also for a range given the wrong way round.
TEST_F(Particles, FrameCountdownsDrawFromTheWholeWidth)
{
    const struct {
        float min, max;
    } cases[] = {{10, 15}, {10, 5}, {3, -4.5f}, {5, 5}};
    const int32_t ps = System(0, 0, 0, 0);
    for (const auto& c : cases) {
        std::set<double> seen;
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            Random_SetSeed(seed);
            RandomState state;
            Random_GetState(&state);
            // The width is truncated towards zero: 3 to -4.5 is -7.5 and becomes -7. The result is
            // added to the minimum even when the range is reversed. A zero width takes no draw at
            // all.
            const int32_t whole = static_cast<int32_t>(c.max - c.min);
            const double expected = whole == 0 ? c.min : c.min + static_cast<double>(Random_Int(whole));
            // Records where the generator stands after the predicted draws, so the check below
            // catches an extra or missing draw even when the interval itself is right.
            const uint32_t next = Random_Next();
            Random_SetState(&state);
            ParticleEmitter_SetInterval(ps, emitter, c.min, c.max, PART_UNIT_FRAMES);
            ASSERT_EQ(ParticleEmitter_Get(ps, emitter)->interval, expected) << c.min << " to " << c.max;
            ASSERT_EQ(Random_Next(), next);  // the same draws, in number and order
            seen.insert(expected);
        }
        // The 60 seeds must reach each possible value: 5 for 10 to 15 and for 10 to 5, 7 for 3 to
        // -4.5, and 1 for the zero width.
        EXPECT_EQ(seen.size(), static_cast<size_t>(std::max(1, std::abs(static_cast<int32_t>(c.max - c.min)))));
    }
}

TEST_F(Particles, TheSameSeedGivesTheSameParticles)
{
    // Writes the position and colour of each live particle after each update into one text, so a
    // single changed or reordered draw makes the runs differ. The 120 updates outlast the default
    // life of 100, so removals are covered too.
    auto run = [this](uint32_t seed) {
        Particle_ResetAll();
        Random_SetSeed(seed);
        const int32_t ps = System(0, 320, -10, 0);
        ParticleType_SetSpeed(type, 0.5f, 3, 0, 0.1f);
        ParticleType_SetDirection(type, 260, 280, 0, 4);
        ParticleType_SetColourRGB(type, 100, 255, 100, 255, 200, 255);
        ParticleEmitter_SetStream(ps, emitter, type, -3);
        std::string trace;
        for (int32_t f = 0; f < 120; ++f) {
            ParticleSystem_Update(ps, 16666);
            const CParticleEmitter* e = ParticleEmitter_Get(ps, emitter);
            for (int32_t i = 0; i < e->count; ++i) {
                const CParticle* p = e->particles[i];
                trace += std::to_string(p->x) + "," + std::to_string(p->y) + "," + std::to_string(p->colour) + ";";
            }
        }
        return trace;
    };
    const std::string a = run(77);
    // Two empty traces would also be equal, so this makes sure that the one-in-three stream
    // emitted something.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(run(77), a);
    EXPECT_NE(run(78), a);
}

// The frame's particle step (after the End Step events) updates the systems
// that update themselves, and only those.
TEST_F(Particles, TheFrameStepUpdatesSystemsWithAutomaticUpdate)
{
    Particle_RegisterBuiltins();
    const int32_t a = System(0, 0, 0, 0);
    const int32_t b = ParticleSystem_NewInstance(true);
    ParticleSystem_CreateParticles(a, 1, 1, type, 1);
    ParticleSystem_CreateParticles(b, 1, 1, type, 1);
    ParticleSystem_SetAutoUpdate(b, false);
    ParticleSystem_UpdateAll(16666);
    // Both systems keep these particles in emitter 0, although the test never created an emitter
    // for b. Only a has aged; b was skipped by the frame step and not merely emptied.
    EXPECT_EQ(ParticleEmitter_Get(a, 0)->particles[0]->age, 1);
    EXPECT_EQ(ParticleEmitter_Get(b, 0)->particles[0]->age, 0);
    // Ids are reused lowest first.
    ParticleSystem_Destroy(a);
    EXPECT_FALSE(ParticleSystem_Exists(a));
    // b still holds its id, so the new system has to fill the gap that a left.
    EXPECT_EQ(ParticleSystem_NewInstance(false), a);
    ConsoleCapture console;
    // No system has id 99. The call reports this on the console and returns, and the capture
    // begins just before it so that the exact text can be compared.
    ParticleSystem_CreateParticles(99, 0, 0, type, 1);
    EXPECT_STREQ(console.error.Text(), "part_particles_create :: particle system does not exist!");
}

}  // namespace
