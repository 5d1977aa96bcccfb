// The _list collision forms with an array target whose later element's
// valueOf destroys or deactivates an instance an earlier element met: the
// list got the reference of an instance that is gone, and the count held it.
#include <functional>
#include <string>
#include <vector>

#include "NativeMember.h"
#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "core/Array.h"
#include "library/DsList.h"
#include "objects/Command_Instance.h"

using namespace objtest;
using testval::Num;

namespace {

// Shared between the fixture and the native valueOf below, which is a plain function and can
// capture nothing. It holds one action at a time, so a later Targets call replaces what an earlier
// array's struct would do.
std::function<void()> g_check20CollideValueOf;

void F_Check20CollideValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    // Targets(nullptr) leaves this empty, and calling an empty std::function throws, hence the
    // test.
    if (g_check20CollideValueOf) g_check20CollideValueOf();
    RValue_SetReal(&r, 2);  // the third object
}

// These follow the order of the objects in SetUp's LoadBoxGame call; the 2 that valueOf returns
// must stay equal to CHECK20_THIRD.
constexpr int32_t CHECK20_ASKER = 0, CHECK20_FIRST = 1, CHECK20_THIRD = 2;

struct Check20CollideLists : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"asker"}, ObjectDef{"first"}, ObjectDef{"third"}}));
        list = DsList_CreateIndex();
    }
    void TearDown() override
    {
        // The stored lambda refers to locals of the test body, which are gone by now, so it is
        // dropped before anything else runs.
        g_check20CollideValueOf = nullptr;
        DsList_DestroyIndex(list);
        BoxGameTest::TearDown();
    }
    // [first, a struct whose valueOf does what it is given and names third]
    RValue Targets(std::function<void()> valueOf)
    {
        g_check20CollideValueOf = std::move(valueOf);
        RValue s;
        TestStruct_PutNative(RValue_SetNewStruct(&s), "valueOf", F_Check20CollideValueOf);
        RValue a;
        RValue_InitArray(&a);
        Array_Resize(a.pRefArray, 2);
        // The plain index comes first so that its instance is already met when converting element
        // 1 runs the action.
        a.pRefArray->items[0] = Num(CHECK20_FIRST);
        a.pRefArray->items[1] = s;
        return a;
    }
    int32_t list = -1;
};

}  // namespace

TEST_F(Check20CollideLists, AnInstanceGoneWhileTheListIsGatheredIsNotListed)
{
    // All three stand at (100, 100), so one set of coordinates reaches both targets with every
    // form.
    CInstance* self = Make(CHECK20_ASKER, 100, 100);
    CInstance* first = Make(CHECK20_FIRST, 100, 100);
    const int32_t third = Make(CHECK20_THIRD, 100, 100)->m_id;
    const char* names[] = {"collision_point_list", "collision_rectangle_list", "collision_circle_list",
                           "collision_ellipse_list", "collision_line_list", "instance_position_list",
                           "instance_place_list"};
    const std::function<void(CInstance*)> gone[] = {[](CInstance* i) { Command_Destroy(i); },
                                                    [](CInstance* i) { i->Deactivate(); }};
    for (const char* name : names) {
        for (bool ordered : {false, true}) {
            for (size_t how = 0; how < 2; ++how) {
                SCOPED_TRACE(testing::Message() << name << (ordered ? " ordered" : "") << (how ? " deactivated" : " destroyed"));
                // The same instance serves all 28 rounds; without this reset it would already be
                // gone before the query began, and the removal during gathering would go untested.
                first->m_instanceFlags &= ~(INSTANCE_DESTROYED | INSTANCE_DESTROY_STARTED | INSTANCE_DEACTIVATED);
                RValue targets = Targets([&] { gone[how](first); });
                const std::string n = name;
                std::vector<RValue> args;
                if (n == "collision_point_list")
                    args = {Num(100), Num(100), targets, Num(0), Num(1), Num(list), Num(ordered)};
                else if (n == "collision_circle_list")
                    args = {Num(100), Num(100), Num(5), targets, Num(0), Num(1), Num(list), Num(ordered)};
                else if (n == "instance_position_list" || n == "instance_place_list")
                    args = {Num(100), Num(100), targets, Num(list), Num(ordered)};
                else
                    args = {Num(95), Num(95), Num(105), Num(105), targets, Num(0), Num(1), Num(list), Num(ordered)};
                EXPECT_EQ(objcheck::Real(name, std::move(args), self), 1.0);
                CDS_List* l = DsList_GetOrError(list);
                // Stops the test here on a wrong size, so item 0 is not read from an empty list.
                ASSERT_EQ(l->Size(), 1);
                // The item is a reference; its low 32 bits are compared with the instance id.
                EXPECT_EQ(static_cast<int32_t>(l->GetItem(0)->v64 & 0xFFFFFFFF), third);
                // One list serves every round, so a leftover entry would spoil the next size
                // check.
                DsList_ClearLocked(list);
            }
        }
    }
    // Untouched, both are listed.
    first->m_instanceFlags &= ~(INSTANCE_DESTROYED | INSTANCE_DESTROY_STARTED | INSTANCE_DEACTIVATED);
    // With no action, valueOf still names the third object. The count of 2 shows that the 1 above
    // comes from the removal, not from a query that misses the first instance.
    RValue targets = Targets(nullptr);
    EXPECT_EQ(objcheck::Real("collision_point_list", {Num(100), Num(100), targets, Num(0), Num(1), Num(list), Num(0)},
                             self),
              2.0);
}
