// Joint, fixture, particle, group and buffer ids given past the 32-bit range
// (2^32 + n, as game code holding a number of its own may pass): they name
// nothing, where their low word named joint, template, group or buffer n and
// deleted, changed or read that one.
#include <cstring>
#include <string>

#include "PhysicsGame.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"

using namespace objtest;
using namespace phytest;

namespace Ck39PhysIds {

constexpr double kWrap = 4294967296.0;  // 2^32

struct Ck39PhysIdsTest : TwoBoxesTest {
    std::string Report(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        return ReportedScriptError([&] { Call(name, std::move(args), self); });
    }
    // The result of a call that reports nothing.
    double Value(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        double r = -999;
        EXPECT_EQ(ReportedScriptError([&] { r = Call(name, std::move(args), self); }), "") << name;
        return r;
    }
    // A 20 x 20 pixel box group at (x, 100); its slot.
    int32_t Group(double x)
    {
        Call("physics_particle_group_begin", {Num(0), Num(0), Num(x), Num(100), Num(0), Num(0), Num(0), Num(0),
                                              Num(0xFFFFFF), Num(1), Num(1), Num(0)});
        Call("physics_particle_group_box", {Num(10), Num(10), Num(0)});
        return int32_t(Call("physics_particle_group_end"));
    }
};

TEST_F(Ck39PhysIdsTest, AJointIdOrCodePastTheRangeNamesNoJointNorValue)
{
    const double j = Value("physics_joint_distance_create",
                           {Num(a->m_id), Num(b->m_id), Num(100), Num(50), Num(160), Num(50), Num(0)});
    ASSERT_GT(j, 0);
    const char* none = "A joint does not exist";
    EXPECT_EQ(Report("physics_joint_get_value", {Num(kWrap + j), Num(15)}), none);
    EXPECT_EQ(Report("physics_joint_set_value", {Num(kWrap + j), Num(15), Num(300)}), none);
    EXPECT_EQ(Report("physics_joint_enable_motor", {Num(kWrap + j), Num(1)}), none);
    EXPECT_EQ(Report("physics_joint_delete", {Num(kWrap + j)}), "");
    EXPECT_EQ(Report("physics_joint_delete", {Num(j - kWrap)}), "");
    // The joint is still there and still 60 pixels long; a code past the
    // range reads as none and writes nothing (15 is the length).
    EXPECT_NEAR(Value("physics_joint_get_value", {Num(j), Num(15)}), 60, 1e-3);
    EXPECT_EQ(Value("physics_joint_get_value", {Num(j), Num(kWrap + 15)}), 0);
    EXPECT_EQ(Report("physics_joint_set_value", {Num(j), Num(kWrap + 15), Num(300)}), "");
    EXPECT_NEAR(Value("physics_joint_get_value", {Num(j), Num(15)}), 60, 1e-3);
    // Gearing joints named past the range finds none either.
    const double h1 = Value("physics_joint_revolute_create", {Num(a->m_id), Num(b->m_id), Num(130), Num(50), Num(0),
                                                              Num(0), Num(0), Num(0), Num(0), Num(0), Num(0)});
    const double h2 = Value("physics_joint_revolute_create", {Num(b->m_id), Num(a->m_id), Num(130), Num(60), Num(0),
                                                              Num(0), Num(0), Num(0), Num(0), Num(0), Num(0)});
    ASSERT_GT(h2, h1);
    EXPECT_EQ(Report("physics_joint_gear_create", {Num(a->m_id), Num(b->m_id), Num(kWrap + h1), Num(h2), Num(1)}),
              none);
}

TEST_F(Ck39PhysIdsTest, AFixtureIdPastTheRangeNamesNoTemplateNorBodyFixture)
{
    const int32_t f = Box(4, 4, 2);
    const char* none = "The physics fixture does not exist";
    EXPECT_EQ(Report("physics_fixture_delete", {Num(kWrap + f)}), none);
    EXPECT_EQ(Report("physics_fixture_set_density", {Num(kWrap + f), Num(0)}), none);
    EXPECT_EQ(Report("physics_fixture_set_box_shape", {Num(kWrap + f), Num(50), Num(50)}), none);
    EXPECT_EQ(Report("physics_fixture_bind", {Num(kWrap + f), Num(a->m_id)}, a), none);
    EXPECT_EQ(Report("physics_fixture_bind_ext", {Num(kWrap + f), Num(a->m_id), Num(0), Num(0)}, a), none);
    // The template is whole and was bound to nothing: bound now, it gives
    // a's body its second fixture (1), of density 2.
    EXPECT_EQ(Value("physics_fixture_bind", {Num(f), Num(a->m_id)}, a), 1);
    EXPECT_EQ(Value("physics_get_density", {Num(1)}, a), 2);
    // A's fixtures 0 and 1 named past the range are none of them.
    EXPECT_EQ(Value("physics_get_density", {Num(kWrap + 1)}, a), 0);
    Report("physics_set_density", {Num(kWrap + 1), Num(7)}, a);
    EXPECT_EQ(Value("physics_get_density", {Num(1)}, a), 2);
    EXPECT_EQ(Value("physics_remove_fixture", {Num(a->m_id), Num(kWrap)}, a), 0);
    EXPECT_EQ(Value("physics_remove_fixture", {Num(a->m_id), Num(kWrap + 1)}, a), 0);
    EXPECT_EQ(Value("physics_get_density", {Num(0)}, a), 1);
    EXPECT_EQ(Value("physics_get_density", {Num(1)}, a), 2);
}

TEST_F(Ck39PhysIdsTest, ParticleIdsPastTheRangeNameNoParticleGroupNorBuffer)
{
    const int32_t g0 = Group(100), g1 = Group(300);
    ASSERT_EQ(g0, 0);
    ASSERT_EQ(g1, 1);
    const double each = Value("physics_particle_group_count", {Num(g1)});
    ASSERT_GT(each, 0);
    EXPECT_EQ(Value("physics_particle_group_count", {Num(kWrap + g1)}), 0);
    EXPECT_EQ(Value("physics_particle_group_get_x", {Num(kWrap + g1)}), 0);
    Call("physics_particle_set_group_flags", {Num(kWrap + g1), Num(2)});
    EXPECT_EQ(Value("physics_particle_get_group_flags", {Num(g1)}), 0);
    Call("physics_particle_group_join", {Num(g0), Num(kWrap + g1)});
    Call("physics_particle_group_delete", {Num(kWrap + g1)});
    Call("physics_particle_delete", {Num(kWrap)});
    Call("physics_particle_set_flags", {Num(kWrap), Num(2)});  // 2: deleted at the next step
    Step();
    EXPECT_EQ(Value("physics_particle_group_count", {Num(g0)}), each);
    EXPECT_EQ(Value("physics_particle_group_count", {Num(g1)}), each);
    EXPECT_EQ(Value("physics_particle_count", {}), 2 * each);
    // Not a buffer either: no particle data lands in buffer 0's place.
    const int32_t buf = Buffer_Create(64, buffer_fixed, 1);
    ASSERT_EQ(buf, 0);
    for (const auto& [name, args] : {std::pair<const char*, std::vector<double>>{"physics_particle_get_data", {kWrap, 2}},
                                     {"physics_particle_get_data_particle", {0, kWrap, 2}},
                                     {"physics_particle_group_get_data", {0, kWrap, 2}}}) {
        std::vector<RValue> values;
        for (double v : args) values.push_back(Num(v));
        EXPECT_EQ(Report(name, values), "Illegal Buffer Index") << name;
    }
    const uint8_t zeros[64] = {};
    EXPECT_EQ(std::memcmp(Buffer_Get(buf)->m_data, zeros, 64), 0);
    Buffer_Free(buf);
    // A maximum count past the range is no limit, not one of a few particles.
    Call("physics_particle_set_max_count", {Num(kWrap + 3)});
    EXPECT_GE(Value("physics_particle_create", {Num(0), Num(5), Num(5), Num(0), Num(0), Num(0), Num(1), Num(0)}),
              2 * each);
}

}  // namespace Ck39PhysIds
