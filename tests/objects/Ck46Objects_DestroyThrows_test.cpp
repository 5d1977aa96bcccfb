// instance_destroy of an object whose instances' Destroy events throw (a
// throw statement): each instance of the target is destroyed before the
// first throw goes on to the caller. The walk stopped at the first, leaving
// the others alive for the game's catch to find.
#include <string>
#include <vector>

#include "BuiltinVar_Support.h"
#include "Builtins.h"
#include "TestValues.h"

using namespace objtest;
using testval::Num;

namespace {

void Ck46ObjectsThrowingDestroy(CInstance* self, CInstance* other)
{
    LogEvent(self, other);
    RValue thrown;
    RValue_InitReal(&thrown, self->m_id);
    throw ZBTXSException(&thrown);
}

struct Ck46ObjectsDestroyThrows : GameBuiltinsTest {
    std::vector<std::optional<ObjectDef>> Objects() const override
    {
        return {ObjectDef{"fragile", -1, {{EVENT_DESTROY, 0, Ck46ObjectsThrowingDestroy}, {EVENT_CLEANUP, 0, LogEvent}}}};
    }
};

}  // namespace

TEST_F(Ck46ObjectsDestroyThrows, EveryInstanceOfTheTargetIsDestroyed)
{
    std::vector<std::string> expected;
    std::vector<CInstance*> made;
    for (int32_t k = 0; k < 3; ++k) {
        made.push_back(Command_Create(0, 0, 0, 0, nullptr, nullptr));
        const std::string id = std::to_string(made.back()->m_id);
        expected.insert(expected.end(), {"fragile:1:0:" + id, "fragile:12:0:" + id});
    }
    Log().clear();
    double caught = 0;
    try {
        RValue r = CallBuiltin("instance_destroy", {Num(0)});
        RValue_Release(&r);
    } catch (const ZBTXSException& e) {
        caught = e.m_value.val;
    }
    EXPECT_EQ(caught, made[0]->m_id);  // the first throw
    EXPECT_EQ(Log(), expected);
    for (CInstance* i : made) EXPECT_TRUE(i->m_instanceFlags & INSTANCE_DESTROYED) << i->m_id;
    EXPECT_EQ(CallBuiltinResult("instance_number", {Num(0)}), 0.0);
    EXPECT_EQ(room->m_destroyedCount, 3);
}
