// The collision and placement built-ins through the built-in table, as game
// code calls them: which instance a single form answers and in which order a
// list form lists its hits, with deactivated and destroyed instances, self
// and other targets and the arguments written back.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Event_TestGame.h"
#include "Square16Sprite.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "library/DsList.h"
#include "objects/Collision.h"
#include "objects/CollisionTree.h"

using testval::Num;

using namespace objtest;

namespace colltree_queries {

enum : int32_t { BUTTON = 0, PANEL = 1, CURSOR = 2 };

struct CollTreeCheckQueries : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        square16::Install();
        ASSERT_TRUE(LoadGame({ObjectDef{"button"}, ObjectDef{"panel"}, ObjectDef{"cursor"}}));
        CollisionTree_Reset();
        g_CollisionTrackAll = false;
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
    }
    void TearDown() override
    {
        for (int32_t l : lists) DsList_DestroyIndex(l);
        Function_Free();
        CollisionTree_Reset();
        CollisionTree_Free();
        g_CollisionTrackAll = false;
        square16::Remove();
        GameTest::TearDown();
    }
    CInstance* Make(int32_t obj, float x, float y)
    {
        CInstance* i = Create(obj, x, y);
        i->SetSpriteIndex(0);
        return i;
    }
    int32_t NewList()
    {
        lists.push_back(DsList_CreateIndex());
        return lists.back();
    }
    RValue Call(const char* name, std::vector<RValue>& args, CInstance* self, CInstance* other = nullptr)
    {
        std::vector<RValue*> ptrs;
        for (RValue& a : args) ptrs.push_back(&a);
        RValue result;
        RValue_InitUndefined(&result);
        const int32_t index = Function_FindBuiltin(name);
        EXPECT_GE(index, 0) << name;
        Builtin_Call(self, other ? other : self, result, static_cast<int32_t>(args.size()), index, ptrs.data());
        return result;
    }
    // The id of the instance answered, -4 for noone, -999 for anything else.
    int32_t Id(const char* name, std::vector<RValue> args, CInstance* self)
    {
        RValue r = Call(name, args, self);
        int32_t id = -999;
        if ((r.kind & KIND_MASK) == VALUE_REF && static_cast<uint32_t>(r.v64 >> 32) == REFTYPE_INSTANCE)
            id = static_cast<int32_t>(r.v64 & 0xFFFFFFFF);
        else if ((r.kind & KIND_MASK) == VALUE_NUMBER && r.val == -4.0)
            id = -4;
        RValue_Release(&r);
        for (RValue& a : args) RValue_Release(&a);
        return id;
    }
    double Real(const char* name, std::vector<RValue> args, CInstance* self, CInstance* other = nullptr)
    {
        RValue r = Call(name, args, self, other);
        const double d = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : std::nan("");
        RValue_Release(&r);
        for (RValue& a : args) RValue_Release(&a);
        return d;
    }
    std::vector<int32_t> Ids(int32_t index)
    {
        std::vector<int32_t> ids;
        CDS_List* l = DsList_GetOrError(index);
        for (int32_t k = 0; k < l->Size(); ++k) ids.push_back(static_cast<int32_t>(l->GetItem(k)->v64 & 0xFFFFFFFF));
        return ids;
    }
    // Moves an instance far off and back, with a query between that enters
    // the far box into the tree.
    void Shuffle(CInstance* i, CInstance* self)
    {
        const float x = i->m_x, y = i->m_y;
        i->SetPosition(x + 300, y);
        Real("place_empty", {Num(-5000), Num(-5000)}, self);
        i->SetPosition(x, y);
        Real("place_empty", {Num(-5000), Num(-5000)}, self);
    }

    std::vector<int32_t> lists;
};

// The point, ellipse and position queries walk the instances in list order
// (the room's for every instance, the object's with its descendants' for an
// object), whatever the tree's layout after instances have moved about.
TEST_F(CollTreeCheckQueries, PointEllipseAndPositionQueriesAnswerInListOrder)
{
    CInstance* self = Make(CURSOR, -1000, -1000);
    CInstance* p = Make(PANEL, 50, 50);
    CInstance* b1 = Make(BUTTON, 50, 50);
    CInstance* b2 = Make(BUTTON, 52, 50);
    CInstance* b3 = Make(BUTTON, 48, 50);
    // Panels elsewhere make the tree more than one leaf.
    for (int32_t k = 0; k < 12; ++k) Make(PANEL, 400.0f + 40 * k, 400);
    // Track everything first, then move the early ones about.
    EXPECT_EQ(Real("place_empty", {Num(-5000), Num(-5000)}, self), 1.0);
    EXPECT_TRUE(g_CollisionTrackAll);
    Shuffle(p, self);
    Shuffle(b1, self);
    Shuffle(b2, self);
    const std::vector<int32_t> buttons{b1->m_id, b2->m_id, b3->m_id};
    const std::vector<int32_t> all{p->m_id, b1->m_id, b2->m_id, b3->m_id};
    Shuffle(b1, self);
    struct Case {
        const char* name;
        std::vector<double> args;  // before the target
        bool flags;                // prec and notme follow the target
    };
    const Case cases[] = {
        {"collision_point", {50, 50}, true},
        {"collision_circle", {50, 50, 3}, true},
        {"collision_ellipse", {47, 47, 53, 53}, true},
        {"instance_position", {50, 50}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t target : {int32_t{BUTTON}, -3}) {
            std::vector<RValue> args;
            for (double v : c.args) args.push_back(Num(v));
            args.push_back(Num(target));
            if (c.flags) {
                args.push_back(Num(0));
                args.push_back(Num(1));
            }
            const std::vector<int32_t>& order = target == BUTTON ? buttons : all;
            EXPECT_EQ(Id(c.name, args, self), order[0]) << target;
            // The list form, unordered, keeps the same order.
            const int32_t list = NewList();
            std::vector<RValue> listArgs = args;
            listArgs.push_back(Num(list));
            listArgs.push_back(Num(0));
            const std::string listName = std::string(c.name) + "_list";
            EXPECT_EQ(Real(listName.c_str(), listArgs, self), static_cast<double>(order.size())) << target;
            EXPECT_EQ(Ids(list), order) << target;
        }
    }
}

TEST_F(CollTreeCheckQueries, DeactivatedAndDestroyedInstancesAreNeverMet)
{
    CInstance* self = Make(CURSOR, 0, 0);
    CInstance* gone = Make(BUTTON, 0, 0);
    CInstance* off = Make(BUTTON, 0, 0);
    Make(PANEL, 40, 0);
    // Enter everything, then take two out in the two ways.
    EXPECT_EQ(Real("place_empty", {Num(0), Num(0)}, self), 0.0);
    Command_Destroy(gone);
    off->m_instanceFlags |= INSTANCE_DEACTIVATED;
    for (int32_t target : {int32_t{BUTTON}, -3, gone->m_id, off->m_id}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(Id("collision_point", {Num(0), Num(0), Num(target), Num(0), Num(1)}, self), -4);
        EXPECT_EQ(Id("collision_rectangle", {Num(-4), Num(-4), Num(4), Num(4), Num(target), Num(0), Num(1)}, self),
                  -4);
        EXPECT_EQ(Id("collision_circle", {Num(0), Num(0), Num(4), Num(target), Num(0), Num(1)}, self), -4);
        EXPECT_EQ(Id("collision_line", {Num(-20), Num(0), Num(20), Num(0), Num(target), Num(0), Num(1)}, self), -4);
        EXPECT_EQ(Id("instance_place", {Num(0), Num(0), Num(target)}, self), -4);
        EXPECT_EQ(Real("place_meeting", {Num(0), Num(0), Num(target)}, self), 0.0);
        EXPECT_EQ(Real("place_empty", {Num(0), Num(0), Num(target)}, self), 1.0);
        EXPECT_EQ(Real("position_meeting", {Num(0), Num(0), Num(target)}, self), target == -3 ? 1.0 : 0.0);
    }
    EXPECT_EQ(Real("place_empty", {Num(0), Num(0)}, self), 1.0);
    EXPECT_EQ(Real("distance_to_object", {Num(BUTTON)}, self), 1000000.0);
    EXPECT_EQ(Real("distance_to_object", {Num(-3)}, self), 24.0);
    EXPECT_EQ(Id("instance_position", {Num(0), Num(0), Num(-3)}, self), self->m_id);
    // position_empty only sees self there.
    EXPECT_EQ(Real("position_empty", {Num(0), Num(0)}, self), 0.0);
    self->SetPosition(-100, 0);
    EXPECT_EQ(Real("position_empty", {Num(0), Num(0)}, self), 1.0);
    // Activated again, it is met again.
    off->m_instanceFlags &= ~INSTANCE_DEACTIVATED;
    off->UpdateCollisionTree();
    EXPECT_EQ(Id("collision_point", {Num(0), Num(0), Num(BUTTON), Num(0), Num(1)}, self), off->m_id);
}

TEST_F(CollTreeCheckQueries, SelfAndOtherTargets)
{
    CInstance* self = Make(CURSOR, 0, 0);
    CInstance* other = Make(PANEL, 10, 0);
    // position_meeting and place_meeting read -1 and -2 as self and other;
    // place_meeting never meets self, position_meeting does (notme is off).
    struct Case {
        const char* name;
        std::vector<double> args;
        double target, expect;
    };
    const Case cases[] = {
        {"position_meeting", {0, 0}, -1, 1},   {"position_meeting", {10, 0}, -2, 1},
        {"position_meeting", {-7, 0}, -2, 0},  {"position_meeting", {-7, 0}, -1, 1},
        {"place_meeting", {0, 0}, -1, 0},      {"place_meeting", {0, 0}, -2, 1},
        {"place_meeting", {-30, 0}, -2, 0},    {"position_meeting", {0, 0}, PANEL, 0},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double v : c.args) args.push_back(Num(v));
        args.push_back(Num(c.target));
        EXPECT_EQ(Real(c.name, args, self, other), c.expect) << c.name << " " << c.args[0] << " " << c.target;
    }
    // In an array, self and other are named by their ids.
    RValue a;
    RefArray* arr = RValue_InitArray(&a);
    Array_Resize(arr, 2);
    RValue_InitReal(&arr->items[0], BUTTON);
    RValue_InitReal(&arr->items[1], other->m_id);
    EXPECT_EQ(Id("instance_place", {Num(0), Num(0), a}, self), other->m_id);
}

}  // namespace colltree_queries

namespace colltree_queries {

// An instance whose position is not a number is met by an ellipse (its box
// rejects nothing); the ordered list puts it last, and the others by distance.
TEST_F(CollTreeCheckQueries, OrderedListsKeepAnInstanceWithoutAPositionLast)
{
    CInstance* self = Make(CURSOR, -1000, -1000);
    std::vector<int32_t> expected;
    CInstance* lost = Make(BUTTON, 0, 0);
    for (int32_t k = 0; k < 24; ++k) expected.push_back(Make(BUTTON, 2.0f * ((k * 7) % 24), 0)->m_id);
    lost->SetPosition(std::nanf(""), std::nanf(""));
    std::sort(expected.begin(), expected.end(), [](int32_t a, int32_t b) {
        return Instance_FindById(a)->m_x < Instance_FindById(b)->m_x;
    });
    const int32_t list = NewList();
    const double n = Real("collision_circle_list",
                          {Num(-1), Num(0), Num(100), Num(BUTTON), Num(0), Num(1), Num(list), Num(1)}, self);
    std::vector<int32_t> ids = Ids(list);
    ASSERT_EQ(static_cast<double>(ids.size()), n);
    if (n == 25) {
        EXPECT_EQ(ids.back(), lost->m_id);
        ids.pop_back();
    }
    EXPECT_EQ(ids, expected);
}

}  // namespace colltree_queries
