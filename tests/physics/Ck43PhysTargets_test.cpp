// Instance arguments of the physics built-ins given past the 32-bit range
// (2^32 + n, 2^32 - 1, 2^32 - 3, no number, as game code holding a number of
// its own may pass): they name no instance, where their low word named
// instance n, self or every instance and bound, removed, tested or joined it.
#include <cmath>
#include <string>
#include <vector>

#include "PhysicsGame.h"

using namespace objtest;
using namespace phytest;

namespace Ck43PhysTargets {

constexpr double kWrap = 4294967296.0;  // 2^32

struct Ck43PhysTargetsTest : TwoBoxesTest {
    std::string Report(const char* name, std::vector<RValue> args, CInstance* self)
    {
        return ReportedScriptError([&] { Call(name, std::move(args), self); });
    }
    // Targets that name no instance, each with its low word naming one: a
    // by id, self, other, every instance; and no number at all.
    std::vector<double> Wrapped() const
    {
        return {kWrap + a->m_id, a->m_id - kWrap, kWrap - 1, kWrap - 2, kWrap - 3, std::nan("")};
    }
    // The density of the instance's fixture id (0 when the body has none).
    double Density(CInstance* i, int32_t fixture) { return Call("physics_get_density", {Num(fixture)}, i); }
};

TEST_F(Ck43PhysTargetsTest, ABindToATargetPastTheRangeBindsNoInstance)
{
    const int32_t heavy = Box(4, 4, 5);
    for (double target : Wrapped()) {
        EXPECT_EQ(Call("physics_fixture_bind", {Num(heavy), Num(target)}, a), -1) << target;
        EXPECT_EQ(Call("physics_fixture_bind_ext", {Num(heavy), Num(target), Num(0), Num(0)}, a), -1) << target;
    }
    // Neither body took a second fixture; bound by its id, a does.
    EXPECT_EQ(Density(a, 1), 0);
    EXPECT_EQ(Density(b, 1), 0);
    EXPECT_EQ(Call("physics_fixture_bind", {Num(heavy), Num(a->m_id)}, a), 1);
    EXPECT_EQ(Density(a, 1), 5);
}

TEST_F(Ck43PhysTargetsTest, ARemovalFromATargetPastTheRangeRemovesNothing)
{
    for (double target : Wrapped()) EXPECT_EQ(Call("physics_remove_fixture", {Num(target), Num(0)}, a), -1) << target;
    EXPECT_EQ(Density(a, 0), 1);
    EXPECT_EQ(Density(b, 0), 1);
    EXPECT_EQ(Call("physics_remove_fixture", {Num(b->m_id), Num(0)}, a), 1);
    EXPECT_EQ(Density(b, 0), 0);
}

TEST_F(Ck43PhysTargetsTest, AnOverlapTestOfATargetPastTheRangeFindsNone)
{
    // A's shape put on b overlaps b (and not a's own body).
    std::vector<double> targets = Wrapped();
    targets.push_back(kWrap + b->m_id);
    for (double target : targets)
        EXPECT_EQ(Call("physics_test_overlap", {Num(b->m_x), Num(b->m_y), Num(0), Num(target)}, a), 0) << target;
    EXPECT_EQ(Call("physics_test_overlap", {Num(b->m_x), Num(b->m_y), Num(0), Num(b->m_id)}, a), 1);
}

TEST_F(Ck43PhysTargetsTest, AJointOfAnInstancePastTheRangeJoinsNothing)
{
    auto distance = [&](double first, double second) {
        return std::vector<RValue>{Num(first), Num(second), Num(100), Num(50), Num(160), Num(50), Num(0)};
    };
    const std::string past = "Unable to find instance: " + std::to_string(int64_t(kWrap) + a->m_id);
    EXPECT_EQ(Report("physics_joint_distance_create", distance(kWrap + a->m_id, b->m_id), a), past);
    EXPECT_EQ(Report("physics_joint_distance_create", distance(b->m_id, kWrap + a->m_id), a), past);
    // 2^32 - 2 was other, and 2^32 - 1 self (both a here).
    EXPECT_EQ(Report("physics_joint_distance_create", distance(-1, kWrap - 2), a),
              "Unable to find instance: 4294967294");
    EXPECT_EQ(Report("physics_joint_distance_create", distance(kWrap - 1, b->m_id), a),
              "Unable to find instance: 4294967295");
    EXPECT_EQ(Report("physics_joint_distance_create", distance(std::nan(""), b->m_id), a)
                  .rfind("Unable to find instance: ", 0),
              0u);
    EXPECT_EQ(Physics_CurrentWorld()->m_world.GetJointCount(), 0);
    // By their ids they are joined.
    EXPECT_GT(Call("physics_joint_distance_create", distance(a->m_id, b->m_id), a), 0);
    EXPECT_EQ(Physics_CurrentWorld()->m_world.GetJointCount(), 1);
}

}  // namespace Ck43PhysTargets
