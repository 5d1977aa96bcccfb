// Numbers that no int32 holds given to the particle built-ins: a shape, life,
// count, unit or layer id of 2^32 + n is not the one of its low word n, and a
// depth past the range (or NaN) puts the system at the nearest end, not in
// front of everything.
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>

#include "ConsoleCapture.h"
#include "ParticleGame.h"

namespace Ck40Part {

using testval::Num;

// Adding 2^32 to a small n leaves n in the low 32 bits, and a double holds the sum exactly. A
// plain cut to 32 bits would therefore give n, which looks valid, while holding the number at the
// int32 range gives INT32_MAX. The two outcomes can't be confused.
constexpr double kCk40Two32 = 4294967296.0;

struct Ck40PartHeld : parttest::ParticleGame {};

// Calls each setter with an outsized number and reads the stored field back from the type,
// expecting the end of the int32 range.
TEST_F(Ck40PartHeld, TypeSettersHoldNumbersPastTheRange)
{
    const int32_t t = Handle("part_type_create", {});
    // A real second type for the step and death cases, so that the count is the only odd argument
    // there.
    const int32_t other = Handle("part_type_create", {});
    // Fetches the type anew on each use and returns a copy, so a check made after a setter sees
    // what that call stored.
    const auto type = [&] { return *ParticleType_Get(t); };
    const struct {
        const char* name;
        std::vector<RValue> args;
        std::function<int32_t(const CParticleType&)> field;
    } cases[] = {
        {"part_type_shape", {Num(t), Num(kCk40Two32 + 2)}, [](const CParticleType& p) { return p.shape; }},
        {"part_type_shape",
         {Num(t), testval::I64((int64_t{1} << 32) + 3)},
         [](const CParticleType& p) { return p.shape; }},
        {"part_type_subimage", {Num(t), Num(kCk40Two32 + 1)}, [](const CParticleType& p) { return p.frame; }},
        {"part_type_life",
         {Num(t), Num(kCk40Two32 + 2), Num(kCk40Two32 + 3)},
         [](const CParticleType& p) { return p.lifeMin; }},
        {"part_type_step",
         {Num(t), Num(kCk40Two32 + 1), Num(other)},
         [](const CParticleType& p) { return p.stepNumber; }},
        {"part_type_death",
         {Num(t), Num(kCk40Two32 + 1), Num(other)},
         [](const CParticleType& p) { return p.deathNumber; }},
        {"part_type_colour_rgb",
         {Num(t), Num(kCk40Two32 + 10), Num(kCk40Two32 + 20), Num(0), Num(0), Num(0), Num(0)},
         [](const CParticleType& p) { return p.colour[0]; }},
    };
    for (const auto& c : cases) {
        Real(c.name, c.args);
        EXPECT_EQ(c.field(type()), INT32_MAX) << c.name;
    }
    // Nor below the range: -2^32 - 2 is no shape -2... nor 2.
    Real("part_type_shape", {Num(t), Num(-kCk40Two32 + 2)});
    // The number passed is -4294967294, with low word 2. It lies below the int32 range, so it is
    // held at -2147483648.
    EXPECT_EQ(type().shape, INT32_MIN);
    EXPECT_EQ(Errors(), "");
}

TEST_F(Ck40PartHeld, CountsPastTheRangeCreateNoParticles)
{
    const int32_t t = Handle("part_type_create", {});
    const struct {
        const char* name;
        // The arguments are built by a function because the system and emitter handles exist only
        // once the loop has made them.
        std::function<std::vector<RValue>(int32_t ps, int32_t e)> args;
    } cases[] = {
        {"part_particles_create",
         [&](int32_t ps, int32_t) { return std::vector<RValue>{Num(ps), Num(0), Num(0), Num(t), Num(kCk40Two32 + 5)}; }},
        {"part_particles_create_colour",
         [&](int32_t ps, int32_t) {
             return std::vector<RValue>{Num(ps), Num(0), Num(0), Num(t), Num(0xFF), Num(kCk40Two32 + 5)};
         }},
        {"part_emitter_burst",
         [&](int32_t ps, int32_t e) { return std::vector<RValue>{Num(ps), Num(e), Num(t), Num(kCk40Two32 + 3)}; }},
    };
    for (const auto& c : cases) {
        // A new system for each case, so that the count of 0 below speaks for that one call.
        const int32_t ps = Handle("part_system_create", {});
        const int32_t e = Handle("part_emitter_create", {Num(ps)});
        // Captured inside the loop, so that an earlier case's message can't satisfy this one's
        // check.
        ConsoleCapture console;
        Real(c.name, c.args(ps, e));
        EXPECT_EQ(Real("part_particles_count", {Num(ps)}), 0) << c.name;
        EXPECT_NE(std::strstr(console.error.Text(), "Particles not created"), nullptr) << c.name;
        Real("part_system_destroy", {Num(ps)});
    }
    // A stream of 2^32 + 1 a step is refused as well, at the step.
    const int32_t ps = Handle("part_system_create", {});
    const int32_t e = Handle("part_emitter_create", {Num(ps)});
    Real("part_emitter_region", {Num(ps), Num(e), Num(0), Num(10), Num(0), Num(10), Num(0), Num(0)});
    Real("part_emitter_stream", {Num(ps), Num(e), Num(t), Num(kCk40Two32 + 1)});
    // Setting the stream makes no particles; the update does. Read by its low word, the stream
    // would add 1 here.
    Real("part_system_update", {Num(ps)});
    EXPECT_EQ(Real("part_particles_count", {Num(ps)}), 0);
    // An ordinary count still works.
    Real("part_particles_create", {Num(ps), Num(0), Num(0), Num(t), Num(5)});
    // Creation acts at once and no update runs in between, so the stream still set on the emitter
    // adds nothing to the 5.
    EXPECT_EQ(Real("part_particles_count", {Num(ps)}), 5);
}

TEST_F(Ck40PartHeld, EmitterKindsAndUnitsPastTheRangeAreNotTheirLowWord)
{
    const int32_t ps = Handle("part_system_create", {});
    const int32_t e = Handle("part_emitter_create", {Num(ps)});
    Real("part_emitter_region",
         {Num(ps), Num(e), Num(0), Num(10), Num(0), Num(10), Num(kCk40Two32 + 1), Num(kCk40Two32 + 1)});
    EXPECT_EQ(ParticleEmitter_Get(ps, e)->shape, INT32_MAX);  // acts as the rectangle, not the ellipse
    EXPECT_EQ(ParticleEmitter_Get(ps, e)->distribution, INT32_MAX);
    for (const char* name : {"part_emitter_delay", "part_emitter_interval"}) {
        // The low word here is 0, the unit for seconds, so a cut number would pass as a valid unit
        // and raise no report.
        EXPECT_EQ(ReportOf([&] { Real(name, {Num(ps), Num(e), Num(1), Num(2), Num(kCk40Two32 + 0)}); }),
                  std::string(name) + " invalid argument 5 expecting a time source unit");
    }
    // Both units are still frames, so the refused calls did not switch them to seconds.
    EXPECT_EQ(ParticleEmitter_Get(ps, e)->delayUnit, PART_UNIT_FRAMES);
    EXPECT_EQ(ParticleEmitter_Get(ps, e)->intervalUnit, PART_UNIT_FRAMES);
}

TEST_F(Ck40PartHeld, LayerIdsThatNoInt32HoldsNameNoLayer)
{
    const int32_t ps = Handle("part_system_create", {});
    const int32_t layer = static_cast<int32_t>(Real("part_system_get_layer", {Num(ps)}));
    // The ids below are built from this one, so it must be a real layer for their low words to
    // name something.
    ASSERT_GE(layer, 0);
    const int32_t systems = ParticleSystem_Count();
    // The first two and the last have the real layer's id as their low word; NaN and infinity have
    // no integer value at all.
    const RValue ids[] = {Num(kCk40Two32 + layer), Num(-kCk40Two32 + layer), Num(NAN), Num(INFINITY),
                          testval::I64((int64_t{1} << 32) + layer)};
    for (size_t k = 0; k < std::size(ids); ++k) {
        const RValue id = ids[k];
        const std::string report = ReportOf([&] { Call("part_system_create_layer", {id}); });
        EXPECT_NE(report.find("part_system_create_layer invalid argument 1 layer ID"), std::string::npos) << k;
        // A refused creation must not leave a system behind without a layer.
        EXPECT_EQ(ParticleSystem_Count(), systems) << k;
        EXPECT_NE(ReportOf([&] { Real("part_system_layer", {Num(ps), id}); }), "") << k;
        // The refused move leaves the system on the layer it had.
        EXPECT_EQ(Real("part_system_get_layer", {Num(ps)}), layer) << k;
        EXPECT_EQ(ReportOf([&] {
                      Real("effect_create_layer", {id, Num(6), Num(1), Num(1), Num(1), Num(0xFFFFFF)});
                  }),
                  "Specified layer does not exist")
            << k;
    }
    // The id in the message is INT32_MAX, which shows that the number was held at the range's end
    // before it was reported.
    EXPECT_EQ(ReportOf([&] { Call("part_system_create_layer", {Num(kCk40Two32 + layer)}); }),
              "part_system_create_layer invalid argument 1 layer ID (2147483647) does not exist");
    // The layer's own id still names it.
    const int32_t onLayer = Handle("part_system_create_layer", {Num(layer)});
    EXPECT_EQ(Real("part_system_get_layer", {Num(onLayer)}), layer);
}

TEST_F(Ck40PartHeld, DepthsPastTheRangeSitAtTheNearestEnd)
{
    const int32_t ps = Handle("part_system_create", {});
    const struct {
        double depth;
        const char* placement;
    } cases[] = {
        {3e9, "dynamic 2147483647"},   // behind everything
        {-3e9, "dynamic -2147483648"}, // in front of everything
        {NAN, "dynamic 0"},
        {490.7, "dynamic 490"},
    };
    // One system takes the depths in turn. NaN follows -3e9, so its expected 0 is a real move away
    // from the front end and not a depth left unchanged.
    for (const auto& c : cases) {
        Real("part_system_depth", {Num(ps), Num(c.depth)});
        // No frame runs in this test, so the new depth is applied by hand before the placement is
        // read.
        ParticleSystem_ApplyPendingDepths();
        EXPECT_EQ(Placement(ps), c.placement) << c.depth;
    }
}

}  // namespace Ck40Part
