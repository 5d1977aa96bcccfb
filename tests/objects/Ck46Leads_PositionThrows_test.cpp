// position_destroy and position_change over instances whose Destroy events
// throw (a throw statement): every instance at the point is destroyed or
// changed before the first throw goes on to the game's catch. The walk
// stopped at the first, leaving the others alive or unchanged.
#include <string>
#include <vector>

#include "ObjCheckBoxes.h"
#include "TestValues.h"

using namespace objtest;
using testval::Num;

namespace {

void Ck46LeadsThrowingDestroy(CInstance* self, CInstance* other)
{
    LogEvent(self, other);
    RValue thrown;
    RValue_InitReal(&thrown, self->m_id);
    throw ZBTXSException(&thrown);
}

struct Ck46LeadsPositionThrows : objcheck::BoxGameTest {
    std::vector<CInstance*> made;

    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame(
            {ObjectDef{"fragile", -1, {{EVENT_DESTROY, 0, Ck46LeadsThrowingDestroy}, {EVENT_CLEANUP, 0, LogEvent}}},
             ObjectDef{"sturdy", -1, {{EVENT_CREATE, 0, LogEvent}}}}));
        for (int32_t k = 0; k < 3; ++k) made.push_back(Make(0, 100, 100));
        Log().clear();
    }
    // The value the game's catch sees, or -1 when nothing was thrown.
    double Caught(const char* name, std::vector<RValue> args)
    {
        try {
            objcheck::Real(name, std::move(args));
        } catch (const ZBTXSException& e) {
            return e.m_value.val;
        }
        return -1;
    }
};

}  // namespace

TEST_F(Ck46LeadsPositionThrows, PositionDestroyDestroysEveryInstanceAtThePoint)
{
    EXPECT_EQ(Caught("position_destroy", {Num(100), Num(100)}), made[0]->m_id);  // the first throw
    std::vector<std::string> expected;
    for (CInstance* i : made) {
        const std::string id = std::to_string(i->m_id);
        expected.insert(expected.end(), {"fragile:1:0:" + id, "fragile:12:0:" + id});
        EXPECT_TRUE(i->m_instanceFlags & INSTANCE_DESTROYED) << i->m_id;
    }
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(objcheck::Real("instance_number", {Num(0)}), 0.0);
    EXPECT_EQ(room->m_destroyedCount, 3);
}

TEST_F(Ck46LeadsPositionThrows, PositionChangeChangesEveryInstanceAtThePoint)
{
    EXPECT_EQ(Caught("position_change", {Num(100), Num(100), Num(1), Num(1)}), made[0]->m_id);
    std::vector<std::string> expected;
    for (CInstance* i : made) {
        const std::string id = std::to_string(i->m_id);
        expected.insert(expected.end(), {"fragile:1:0:" + id, "fragile:12:0:" + id, "sturdy:0:0:" + id});
        EXPECT_EQ(i->m_objectIndex, 1) << i->m_id;
        EXPECT_FALSE(i->m_instanceFlags & INSTANCE_DESTROYED) << i->m_id;
    }
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(objcheck::Real("instance_number", {Num(0)}), 0.0);
    EXPECT_EQ(objcheck::Real("instance_number", {Num(1)}), 3.0);
}
