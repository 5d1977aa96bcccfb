// Particle system asset arguments given a handle of another kind: the
// creation built-ins report the kind they were given, as every other handle
// argument does, and make no system.
#include "ParticleGame.h"

using namespace parttest;
using testval::Bool;
using testval::Num;
using testval::Str;

namespace {

RValue Check28PrtRef(uint32_t type, int32_t id)
{
    RValue v;
    RValue_InitRef(&v, type, id);
    return v;
}

struct Check28Prt_AssetArgs : ParticleGame {};

TEST_F(Check28Prt_AssetArgs, AnAssetArgumentOfAnotherKindIsReportedAsSuch)
{
    const int32_t t = Handle("part_type_create", {});
    ASSERT_EQ(t, 1);  // type 0 is the star emitter asset's
    Layer_CreateInRoom(room, 30, "Stars");
    const struct {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {"part_system_create",
         {Check28PrtRef(REFTYPE_PARTICLE_TYPE, 0)},
         "part_system_create argument 1 incorrect type (particle type) expecting a particle system resource"},
        {"part_system_create_layer",
         {Str("Stars"), Bool(false), Check28PrtRef(REFTYPE_PARTICLE_TYPE, t)},
         "part_system_create_layer argument 3 incorrect type (particle type) expecting a particle system resource"},
        // Missing assets are still told by their index.
        {"part_system_create", {Num(4)}, "part_system_create particle system resource 4 does not exist"},
        {"part_system_create_layer",
         {Str("Stars"), Bool(true), Check28PrtRef(REFTYPE_PARTICLE_SYSTEM_ASSET, 7)},
         "part_system_create_layer particle system resource 7 does not exist"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReportOf([&] { Call(c.name, c.args); }), c.message) << c.name;
    EXPECT_EQ(ParticleSystem_Count(), 0) << "no refused creation made a system";
    // The asset itself, by reference or by number, still makes its system.
    EXPECT_EQ(Handle("part_system_create", {Check28PrtRef(REFTYPE_PARTICLE_SYSTEM_ASSET, 0)}), 0);
    EXPECT_EQ(Handle("part_system_create_layer", {Str("Stars"), Bool(false), Num(0)}), 1);
    EXPECT_EQ(ParticleSystem_Get(1)->asset, 0);
}

}  // namespace
