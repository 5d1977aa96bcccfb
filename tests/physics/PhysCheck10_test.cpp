// Fixture templates a game leaves behind when it ends: created and never
// bound, bound, bound twice, deleted while bound, refused at binding or given
// more points than a polygon takes. None is left to the leak checker at exit.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "PhysicsGame.h"
#include "core/Error.h"

using namespace objtest;
using namespace phytest;

namespace {

struct PhysCheck10 : PhysicsTest {
    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef("obj_a"), ObjectDef("obj_b")}));
        MakeWorld(0.1f)->SetGravity(0, 10);
    }
};

using PhysCheck10DeathTest = PhysCheck10;

// A game that ends with templates it never deleted (bound or not, of each
// shape) leaves nothing behind: the leak checker finds nothing at exit.
TEST_F(PhysCheck10DeathTest, TemplatesLeftAtExitAreFreed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CInstance* i = Create(0, 50, 50);
            Box(4, 4, 1);
            Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(i->m_id)}, i);
            const double poly = Call("physics_fixture_create");
            Call("physics_fixture_set_polygon_shape", {Num(poly)});
            for (const auto& [x, y] : {std::pair{0.0, 0.0}, {8.0, 0.0}, {8.0, 8.0}})
                Call("physics_fixture_add_point", {Num(poly), Num(x), Num(y)});
            const double chain = Call("physics_fixture_create");
            Call("physics_fixture_set_chain_shape", {Num(chain), Num(1)});
            for (const auto& [x, y] : {std::pair{0.0, 0.0}, {8.0, 0.0}, {8.0, 8.0}})
                Call("physics_fixture_add_point", {Num(chain), Num(x), Num(y)});
            Call("physics_fixture_bind", {Num(chain), Num(i->m_id)}, i);
            // Bound twice, then deleted while its copies stay on the bodies.
            const double twice = Box(2, 2, 1);
            CInstance* j = Create(1, 90, 50);
            Call("physics_fixture_bind", {Num(twice), Num(j->m_id)}, j);
            Call("physics_fixture_bind", {Num(twice), Num(j->m_id)}, j);
            Call("physics_fixture_delete", {Num(twice)});
            // A polygon given more points than it takes, and one given too
            // few, whose binding is refused: each refusal is a script error.
            auto refused = [&](const char* name, std::vector<RValue> args) {
                try {
                    Call(name, std::move(args), j);
                } catch (const ZBTXSException&) {
                }
            };
            const double many = Call("physics_fixture_create");
            Call("physics_fixture_set_polygon_shape", {Num(many)});
            for (int32_t k = 0; k < 10; ++k)
                refused("physics_fixture_add_point", {Num(many), Num(8 * std::cos(k * 0.6)), Num(8 * std::sin(k * 0.6))});
            const double few = Call("physics_fixture_create");
            Call("physics_fixture_set_polygon_shape", {Num(few)});
            Call("physics_fixture_add_point", {Num(few), Num(0), Num(0)});
            refused("physics_fixture_bind", {Num(few), Num(j->m_id)});
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
