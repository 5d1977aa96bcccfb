// with-statements of compiled code: the instances each target selects and
// the order they are visited in; self and other around the body.
#include "Event_TestGame.h"

using namespace objtest;

namespace {

struct With : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}, ObjectDef{"child", 0}, ObjectDef{"grandchild", 1}, ObjectDef{"other"}}));
    }
    // Runs a with-statement the way compiled code does and lists the selves
    // the body saw (with the other it saw for each).
    std::vector<ZBObjectBase*> Visit(const RValue& target, CInstance*& self, CInstance*& other,
                                     std::vector<ZBObjectBase*>* others = nullptr)
    {
        std::vector<ZBObjectBase*> seen;
        WithIterator it;
        if (With_Begin(&it, &self, &other, &target) > 0) {
            do {
                seen.push_back(self);
                if (others) others->push_back(other);
            } while (With_Next(&it, &self));
        }
        With_End(&it, &self, &other);
        return seen;
    }
    std::vector<ZBObjectBase*> Visit(double target, CInstance* self = nullptr, CInstance* other = nullptr)
    {
        RValue t;
        RValue_InitReal(&t, target);
        CInstance* s = self;
        CInstance* o = other;
        auto seen = Visit(t, s, o);
        EXPECT_EQ(s, self);
        EXPECT_EQ(o, other);
        return seen;
    }
};

using V = std::vector<ZBObjectBase*>;

}  // namespace

TEST_F(With, ObjectTargetVisitsItsInstancesAndDescendantsLastAddedFirst)
{
    CInstance* b1 = Create(0);
    CInstance* c1 = Create(1);
    CInstance* g1 = Create(2);
    CInstance* o1 = Create(3);
    CInstance* b2 = Create(0);
    EXPECT_EQ(Visit(0, o1), (V{b2, g1, c1, b1}));
    EXPECT_EQ(Visit(1, o1), (V{g1, c1}));
    EXPECT_EQ(Visit(2), (V{g1}));
    // The body sees other = the self outside the statement.
    RValue t;
    RValue_InitReal(&t, 1);
    CInstance* self = o1;
    CInstance* other = b1;
    std::vector<ZBObjectBase*> others;
    Visit(t, self, other, &others);
    EXPECT_EQ(others, (V{o1, o1}));
    EXPECT_EQ(self, o1);
    EXPECT_EQ(other, b1);
    EXPECT_EQ(WithList_Count(), 0);
    // Excluded instances are not selected; an object without instances gives 0.
    Command_Destroy(g1);
    c1->Deactivate();
    EXPECT_EQ(Visit(1), V{});
    EXPECT_EQ(Visit(0), (V{b2, b1}));
    EXPECT_EQ(Visit(77), V{});
}

TEST_F(With, InstancesAlsoOnThePendingListsAreVisitedOnce)
{
    CInstance* a = Create(0);
    CInstance* b = Create(1);
    b->Deactivate();
    b->Activate();  // still in the type lists and queued for activation
    a->ChangeObject(1);
    a->ChangeObject(0);  // on the object-change list, in its type's lists
    // Each once; the pending lists moved a, then b, to the tail of the with-list.
    EXPECT_EQ(Visit(0), (V{b, a}));
}

TEST_F(With, AllOtherNooneSelfAndIds)
{
    CInstance* a = Create(0);
    CInstance* b = Create(3);
    CInstance* c = Create(1);
    EXPECT_EQ(Visit(TARGET_ALL, a), (V{c, b, a}));
    EXPECT_EQ(Visit(TARGET_NOONE, a, b), V{});
    EXPECT_EQ(Visit(TARGET_SELF, a, b), (V{a}));
    EXPECT_EQ(Visit(c->m_id, a), (V{c}));
    EXPECT_EQ(Visit(999999, a), V{});
    EXPECT_EQ(Visit(TARGET_GLOBAL, a), V{});
    // other swaps self and other for the body and restores both.
    RValue t;
    RValue_InitReal(&t, TARGET_OTHER);
    CInstance* self = a;
    CInstance* other = b;
    std::vector<ZBObjectBase*> others;
    EXPECT_EQ(Visit(t, self, other, &others), (V{b}));
    EXPECT_EQ(others, (V{a}));
    EXPECT_EQ(self, a);
    EXPECT_EQ(other, b);
    // A destroyed instance's id selects nothing.
    Command_Destroy(c);
    EXPECT_EQ(Visit(c->m_id, a), V{});
    EXPECT_EQ(Visit(TARGET_ALL, a), (V{b, a}));
    g_RunRoom = nullptr;
    EXPECT_EQ(Visit(TARGET_ALL, a), V{});
    g_RunRoom = room;
}

TEST_F(With, StructsUndefinedAndInvalidTargets)
{
    CInstance* a = Create(0);
    RValue s;
    JS_NewObject(&s);
    CInstance* self = a;
    CInstance* other = nullptr;
    std::vector<ZBObjectBase*> seen = Visit(s, self, other);
    EXPECT_EQ(seen, (V{s.pObj}));
    EXPECT_EQ(self, a);
    RValue_Release(&s);

    RValue u;
    RValue_InitUndefined(&u);
    EXPECT_EQ(Visit(u, self, other), V{});
    EXPECT_EQ(self, a);

    RValue p;
    RValue_InitPtr(&p, a);
    WithIterator it;
    EXPECT_EQ(ReportOf([&] { With_Begin(&it, &self, &other, &p); }), "invalid with reference");
    With_End(&it, &self, &other);
    EXPECT_EQ(self, a);
}
