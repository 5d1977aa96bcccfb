// The first query against all instances enters every instance into the
// collision tree: also one that changed object or was activated in the
// step, which its new type's lists take only at the step's end.
#include <string>
#include <vector>

#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "objects/Collision.h"
#include "objects/Command_Instance.h"

using namespace objtest;
using testval::Num;

namespace {

void Check31ColTrackHit(CInstance*, CInstance*) {}

enum : int32_t { TRACKALL_SHIP = 0, TRACKALL_ROCK = 1, TRACKALL_DUST = 2, TRACKALL_ASKER = 3 };

struct Check31Col_TrackAll : objcheck::BoxGameTest {
    void SetUp() override
    {
        BoxGameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            LoadBoxGame({ObjectDef{"ship", -1, {{EVENT_COLLISION, TRACKALL_ROCK, Check31ColTrackHit}}},
                         ObjectDef{"rock"}, ObjectDef{"dust"}, ObjectDef{"asker"}}));
    }
    void TearDown() override
    {
        FreeColPairs();
        BoxGameTest::TearDown();
    }
    // What the tree-backed queries against all instances find around (x, y).
    static void ExpectFound(CInstance* self, double x, double y, int32_t id)
    {
        SCOPED_TRACE(testing::Message() << "at " << x << "," << y);
        EXPECT_EQ(objcheck::Hit("collision_rectangle",
                                {Num(x - 2), Num(y - 2), Num(x + 2), Num(y + 2), Num(-3), Num(0), Num(1)}, self),
                  id);
        EXPECT_EQ(
            objcheck::Hit("collision_line", {Num(x - 20), Num(y), Num(x + 20), Num(y), Num(-3), Num(0), Num(1)}, self),
            id);
        EXPECT_EQ(objcheck::Hit("instance_place", {Num(x), Num(y), Num(-3)}, self), id);
    }
};

}  // namespace

TEST_F(Check31Col_TrackAll, AnInstanceThatChangedObjectInTheStepIsFoundByTheFirstQueryOfAll)
{
    CInstance* self = Make(TRACKALL_ASKER, 900, 900);
    CInstance* s = Make(TRACKALL_SHIP, 0, 0);
    // The ship turns to dust, a type that neither collides nor is tracked.
    objcheck::Real("instance_change", {Num(TRACKALL_DUST), Num(0)}, s);
    s->SetSpriteIndex(objcheck::SPRITE_BOX);  // (the change took the type's sprite: none)
    ExpectFound(self, 0, 0, s->m_id);
    // And after the step's end, where it stands still.
    UpdateActiveLists();
    ExpectFound(self, 0, 0, s->m_id);
}

TEST_F(Check31Col_TrackAll, AnInstanceActivatedInTheStepIsFoundByTheFirstQueryOfAll)
{
    CInstance* self = Make(TRACKALL_ASKER, 900, 900);
    CInstance* d = Make(TRACKALL_DUST, 100, 100);
    objcheck::Real("instance_deactivate_object", {Num(TRACKALL_DUST)}, self);
    UpdateActiveLists();
    objcheck::Real("instance_activate_object", {Num(TRACKALL_DUST)}, self);
    ExpectFound(self, 100, 100, d->m_id);
    UpdateActiveLists();
    ExpectFound(self, 100, 100, d->m_id);
}
