// An instance that changes object twice in one step, the object it first
// left deleted in between (object_delete from game code): the deletion took
// the record of the type whose lists it was on, and the second change took
// the first new type (whose lists it had not joined yet) for that record.
// When the lists moved it, it was found on none and joined none: alive in
// the room, it ran no more events and no query counted it.
#include "BuiltinVar_Support.h"
#include "Builtins.h"
#include "TestValues.h"

using namespace objtest;
using testval::Num;

namespace {

struct Check21InstChangeAfterDelete : GameBuiltinsTest {
    std::vector<std::optional<ObjectDef>> Objects() const override
    {
        return {ObjectDef{"left"}, ObjectDef{"between"}, ObjectDef{"last", -1, {{EVENT_STEP, 0, LogEvent}}}};
    }
    void SetUp() override
    {
        GameBuiltinsTest::SetUp();
        Function_AddArea(BUILTIN_AREA_RESOURCE);  // (object_delete)
    }
    double Real(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        double d = 0;
        EXPECT_EQ(ReportedScriptError([&] {
                      RValue r = CallBuiltin(name, std::move(args), self, self);
                      d = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : 0;
                      RValue_Release(&r);
                  }),
                  "")
            << name;
        return d;
    }
};

}  // namespace

TEST_F(Check21InstChangeAfterDelete, TheInstanceJoinsItsLastObjectsLists)
{
    // The first change with and without a second object deleted: the
    // instance ends on the last object's lists either way.
    for (bool deleteBetween : {false, true}) {
        SCOPED_TRACE(deleteBetween ? "both objects left deleted" : "the first object left deleted");
        if (deleteBetween) {
            TearDown();
            SetUp();
        }
        CInstance* i = Create(0);
        Real("instance_change", {Num(1), Num(0)}, i);
        Real("object_delete", {Num(0)});
        Real("instance_change", {Num(2), Num(0)}, i);
        if (deleteBetween) Real("object_delete", {Num(1)});
        EXPECT_EQ(Real("instance_number", {Num(2)}), 1.0);
        UpdateActiveLists();
        EXPECT_EQ(Real("instance_number", {Num(2)}), 1.0);
        EXPECT_TRUE(Object_FindByIndex(2)->m_instances.Contains(i));
        Log().clear();
        HandleStep(STEP_NORMAL);
        EXPECT_EQ(Log(), (std::vector<std::string>{"last:3:0:" + std::to_string(i->m_id)}));
    }
}
