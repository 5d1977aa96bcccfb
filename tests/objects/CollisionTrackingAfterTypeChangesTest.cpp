// Queries answered from the collision tree meet the instances of types that
// changed after the tree began tracking what they ask for: a type given a
// parent that queries already track, and a type added while every instance
// is tracked. Their instances had no entry (or one left at their first
// place), so the queries that searched the tree passed them over.
#include <string>
#include <vector>

#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "objects/Collision.h"
#include "objects/Command_Instance.h"

using namespace objtest;
using testval::Num;

namespace {

std::vector<std::string> g_check28CollHits;

void Check28CollHit(CInstance* self, CInstance* other)
{
    g_check28CollHits.push_back(std::to_string(self->m_id) + ">" + std::to_string(other->m_id));
}

enum : int32_t { TRACK_PARENT = 0, TRACK_CHILD = 1, TRACK_ASKER = 2, TRACK_OTHER = 3 };

struct Check28Coll_Tracking : objcheck::BoxGameTest {
    void Load(const std::vector<std::optional<ObjectDef>>& objects)
    {
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame(objects));
        Function_AddArea(BUILTIN_AREA_RESOURCE);  // object_set_parent, object_add
        g_check28CollHits.clear();
    }
    void TearDown() override
    {
        FreeColPairs();
        BoxGameTest::TearDown();
    }
    // What each tree-backed query finds of `target` around (x, y), self at `self`.
    void ExpectFound(CInstance* self, double x, double y, int32_t target, int32_t id)
    {
        SCOPED_TRACE(testing::Message() << "at " << x << "," << y << " target " << target);
        EXPECT_EQ(objcheck::Hit("collision_rectangle",
                                {Num(x - 2), Num(y - 2), Num(x + 2), Num(y + 2), Num(target), Num(0), Num(1)}, self),
                  id);
        EXPECT_EQ(objcheck::Hit("collision_line", {Num(x - 20), Num(y), Num(x + 20), Num(y), Num(target), Num(0), Num(1)},
                                self),
                  id);
        EXPECT_EQ(objcheck::Hit("instance_place", {Num(x), Num(y), Num(target)}, self), id);
        EXPECT_EQ(objcheck::Real("place_meeting", {Num(x), Num(y), Num(target)}, self), id > 0 ? 1.0 : 0.0);
    }
    void ExpectChildFound(bool parentHasEvents);
};

}  // namespace

// The parent is tracked by a query (0x20) or by collision events with
// another object (0x08); the child has neither until it takes the parent.
void Check28Coll_Tracking::ExpectChildFound(bool parentHasEvents)
{
    std::vector<EventDef> events;
    if (parentHasEvents) events.push_back({EVENT_COLLISION, TRACK_OTHER, Check28CollHit});
    ASSERT_NO_FATAL_FAILURE(
        Load({ObjectDef{"parent", -1, events}, ObjectDef{"child"}, ObjectDef{"asker"}, ObjectDef{"other"}}));
    CInstance* self = Make(TRACK_ASKER, 900, 900);
    CInstance* p = Make(TRACK_PARENT, 0, 0);
    CInstance* before = Make(TRACK_CHILD, 100, 100);
    ExpectFound(self, 0, 0, TRACK_PARENT, p->m_id);
    ExpectFound(self, 100, 100, TRACK_PARENT, -4);  // not a child yet
    objcheck::Real("object_set_parent", {Num(TRACK_CHILD), Num(TRACK_PARENT)});
    CInstance* after = Make(TRACK_CHILD, 300, 300);
    ExpectFound(self, 100, 100, TRACK_PARENT, before->m_id);
    ExpectFound(self, 300, 300, TRACK_PARENT, after->m_id);
    after->SetPosition(500, 300);
    ExpectFound(self, 500, 300, TRACK_PARENT, after->m_id);
    ExpectFound(self, 300, 300, TRACK_PARENT, -4);
}

TEST_F(Check28Coll_Tracking, ATypeGivenAParentTrackedByAQueryIsFoundAsItsChild) { ExpectChildFound(false); }

TEST_F(Check28Coll_Tracking, ATypeGivenAParentWithCollisionEventsIsFoundAsItsChild) { ExpectChildFound(true); }

TEST_F(Check28Coll_Tracking, AnInstanceOfATypeThatInheritsCollisionEventsByANewParentIsSearched)
{
    // Both instances stand still: the other object's instance was searched in
    // an earlier pass, so the pair is found only from the child's side.
    ASSERT_NO_FATAL_FAILURE(Load({ObjectDef{"parent", -1, {{EVENT_COLLISION, TRACK_OTHER, Check28CollHit}}},
                                  ObjectDef{"child"}, ObjectDef{"asker"}, ObjectDef{"other"}}));
    CInstance* c = Make(TRACK_CHILD, 100, 100);
    CInstance* o = Make(TRACK_OTHER, 104, 100);
    HandleCollision();
    HandleCollision();
    EXPECT_TRUE(g_check28CollHits.empty());
    objcheck::Real("object_set_parent", {Num(TRACK_CHILD), Num(TRACK_PARENT)});
    HandleCollision();
    EXPECT_EQ(g_check28CollHits, (std::vector<std::string>{std::to_string(c->m_id) + ">" + std::to_string(o->m_id)}));
}

TEST_F(Check28Coll_Tracking, AnInstanceOfATypeAddedWhileEveryInstanceIsTrackedIsFound)
{
    ASSERT_NO_FATAL_FAILURE(Load({ObjectDef{"rock"}, ObjectDef{"asker"}}));
    CInstance* self = Make(1, 900, 900);
    CInstance* rock = Make(0, 0, 0);
    ExpectFound(self, 0, 0, TARGET_ALL, rock->m_id);  // every instance tracked from here on
    RValue added = CallBuiltin("object_add", {});
    const int32_t type = static_cast<int32_t>(added.v64 & 0xFFFFFFFF);
    RValue_Release(&added);
    // Made without a sprite (an empty box at its creation), then given one.
    CInstance* a = Make(type, 100, 100);
    ExpectFound(self, 100, 100, TARGET_ALL, a->m_id);
    ExpectFound(self, 100, 100, type, a->m_id);
    a->SetPosition(300, 300);
    ExpectFound(self, 300, 300, TARGET_ALL, a->m_id);
    ExpectFound(self, 300, 300, type, a->m_id);
    ExpectFound(self, 100, 100, TARGET_ALL, -4);
}
