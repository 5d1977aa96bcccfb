// The collision and placement queries asked in the step an instance changed
// object or was activated, before the type lists take it at the step's end:
// they meet it for the object it is of now, as instance_number and
// instance_exists count it, and once.
#include <string>
#include <vector>

#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "library/DsList.h"
#include "objects/Command_Instance.h"

using namespace objtest;
using testval::Num;

namespace check22col_changed {

constexpr int32_t ASKER = 0, ROCK = 1, SPARK = 2, EMBER = 3;  // ember is a spark

struct Check22Col_Changed : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            LoadBoxGame({ObjectDef{"asker"}, ObjectDef{"rock"}, ObjectDef{"spark"}, ObjectDef{"ember", SPARK}}));
        list = DsList_CreateIndex();
    }
    void TearDown() override
    {
        DsList_DestroyIndex(list);
        BoxGameTest::TearDown();
    }
    void Change(CInstance* i, int32_t obj)
    {
        objcheck::Real("instance_change", {Num(obj), Num(0)}, i);
        i->SetSpriteIndex(objcheck::SPRITE_BOX);  // the new object has no sprite of its own
    }
    // Every query at the box of an instance standing at (100, 100), asked by
    // one far from it: the id each single form answers (-4 none), and the
    // number each list form lists.
    void ExpectQueries(CInstance* asker, int32_t obj, int32_t id, int32_t listed)
    {
        using objcheck::Hit;
        using objcheck::Real;
        EXPECT_EQ(Hit("collision_point", {Num(101), Num(101), Num(obj), Num(0), Num(0)}, asker), id);
        EXPECT_EQ(Hit("instance_position", {Num(101), Num(101), Num(obj)}, asker), id);
        EXPECT_EQ(Hit("collision_circle", {Num(101), Num(101), Num(3), Num(obj), Num(0), Num(0)}, asker), id);
        EXPECT_EQ(Hit("collision_rectangle", {Num(95), Num(95), Num(105), Num(105), Num(obj), Num(0), Num(0)}, asker),
                  id);
        EXPECT_EQ(Hit("collision_line", {Num(90), Num(101), Num(110), Num(101), Num(obj), Num(0), Num(0)}, asker), id);
        EXPECT_EQ(Hit("instance_place", {Num(100), Num(100), Num(obj)}, asker), id);
        const double met = id == -4 ? 0.0 : 1.0;
        EXPECT_EQ(Real("position_meeting", {Num(101), Num(101), Num(obj)}, asker), met);
        EXPECT_EQ(Real("place_meeting", {Num(100), Num(100), Num(obj)}, asker), met);
        EXPECT_EQ(Real("place_empty", {Num(100), Num(100), Num(obj)}, asker), 1.0 - met);
        const std::vector<std::pair<const char*, std::vector<RValue>>> lists = {
            {"collision_point_list", {Num(101), Num(101), Num(obj), Num(0), Num(0), Num(list), Num(0)}},
            {"collision_rectangle_list",
             {Num(95), Num(95), Num(105), Num(105), Num(obj), Num(0), Num(0), Num(list), Num(0)}},
            {"collision_line_list",
             {Num(90), Num(101), Num(110), Num(101), Num(obj), Num(0), Num(0), Num(list), Num(0)}},
            {"instance_place_list", {Num(100), Num(100), Num(obj), Num(list), Num(0)}},
        };
        for (const auto& [name, args] : lists) {
            const double n = Real(name, args, asker);
            EXPECT_EQ(n == -4.0 ? 0.0 : n, listed) << name;
            DsList_ClearLocked(list);
        }
    }
    int32_t list = -1;
};

}  // namespace check22col_changed

using namespace check22col_changed;

TEST_F(Check22Col_Changed, AnInstanceChangedInThisStepIsMetForItsNewObject)
{
    // The new object with no instance before, and with one already in the
    // tree (a query named it before the change).
    for (bool tracked : {false, true}) {
        SCOPED_TRACE(tracked ? "spark tracked" : "no spark before");
        CInstance* asker = Make(ASKER, 0, 0);
        CInstance* rock = Make(ROCK, 100, 100);
        CInstance* other = nullptr;
        if (tracked) {
            other = Make(SPARK, 300, 300);
            EXPECT_EQ(objcheck::Hit("collision_rectangle",
                                    {Num(295), Num(295), Num(305), Num(305), Num(SPARK), Num(0), Num(0)}, asker),
                      other->m_id);
        }
        Change(rock, SPARK);
        EXPECT_EQ(objcheck::Real("instance_number", {Num(SPARK)}, asker), tracked ? 2.0 : 1.0);
        ExpectQueries(asker, SPARK, rock->m_id, 1);
        ExpectQueries(asker, ROCK, -4, 0);
        // The lists updated at the step's end: the same answers.
        UpdateActiveLists();
        ExpectQueries(asker, SPARK, rock->m_id, 1);
        ExpectQueries(asker, ROCK, -4, 0);
        for (CInstance* i : {asker, rock, other})
            if (i) Command_Destroy(i);
        g_RunRoom->RemoveDestroyedInstances(false);
    }
}

TEST_F(Check22Col_Changed, AnInstanceChangedIntoAChildIsMetOnce)
{
    CInstance* asker = Make(ASKER, 0, 0);
    CInstance* spark = Make(SPARK, 100, 100);
    ExpectQueries(asker, SPARK, spark->m_id, 1);
    Change(spark, EMBER);
    // Still on the spark lists and on the change list: met once, for both.
    ExpectQueries(asker, SPARK, spark->m_id, 1);
    ExpectQueries(asker, EMBER, spark->m_id, 1);
}

TEST_F(Check22Col_Changed, AnInstanceActivatedInThisStepIsMet)
{
    CInstance* asker = Make(ASKER, 0, 0);
    CInstance* rock = Make(ROCK, 100, 100);
    objcheck::Real("instance_deactivate_object", {Num(ROCK)}, asker);
    UpdateActiveLists();
    ExpectQueries(asker, ROCK, -4, 0);
    objcheck::Real("instance_activate_object", {Num(ROCK)}, asker);
    EXPECT_EQ(objcheck::Real("instance_number", {Num(ROCK)}, asker), 1.0);
    ExpectQueries(asker, ROCK, rock->m_id, 1);
}
