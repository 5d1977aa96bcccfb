// The collision, placement and motion built-ins through the built-in table:
// shape queries with the precise and notme flags, placement never meeting
// self, ordered _list results, contact/outside/bounce against solids,
// move_and_collide sliding along a wall, distances, simple motion, the
// geometry predicates and random placement in a room smaller than the box.
#include <cmath>

#include "Event_TestGame.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "library/DsList.h"
#include "objects/Collision.h"
#include "objects/CollisionTree.h"
#include "Builtins.h"
#include "objects/Geometry.h"
#include "ConsoleCapture.h"
#include "TestValues.h"

using testval::Num;
using testval::Undef;

using namespace objtest;

namespace {

// Sprite 0: a 16x16 box centred on the position; sprite 1: the same with a
// precise mask whose pixel test the tests choose.
bool CollisionFnSprite(int32_t s, CollisionSprite* out)
{
    // Indices other than 0 and 1 are refused before out is touched, in step with
    // CollisionFnExists.
    if (s != 0 && s != 1) return false;
    *out = CollisionSprite{};
    // The right and bottom bounds are the last pixel inside, so an instance at x 0 gets a box from
    // 0 - 8 = -8 to 15 + 1 - 8 = 8. The distances worked out in the tests rest on these 16 pixels.
    out->bboxRight = 15;
    out->bboxBottom = 15;
    out->originX = 8;
    out->originY = 8;
    out->frameCount = 1;
    out->collisionKind = s == 1 ? COLLISION_KIND_PRECISE : 0;
    return true;
}
bool CollisionFnExists(int32_t s) { return s == 0 || s == 1; }
int32_t CollisionFnFrames(int32_t) { return 1; }
// Both mask stubs deny every pixel, so a precise query must miss sprite 1 even where its box is
// hit, while a query without the precise flag still finds it.
bool MaskEmpty(const MaskPlacement&, int32_t, int32_t) { return false; }
bool MaskEmptyRect(const MaskPlacement&, int32_t, int32_t, int32_t, int32_t) { return false; }

// The values are object indices and must follow the order of the list given to LoadGame in SetUp.
enum : int32_t { PLAYER = 0, WALL = 1, ENEMY = 2, CHILD = 3 };

// Runs built-ins by name against a small loaded game. Call does the work; Real and Hit wrap it and
// turn the result into a plain number or an instance id that a test can compare.
struct CollisionFns : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        // These hooks are globals that outlive the test, which is why TearDown sets them back to
        // null.
        g_pSpriteGetCollision = CollisionFnSprite;
        g_pSpriteExists = CollisionFnExists;
        g_pSpriteFrameCount = CollisionFnFrames;
        ObjectDef wall{"wall"};
        // The wall is the one solid object, which lets the tests tell built-ins that stop at
        // solids from those that meet any instance.
        wall.solid = true;
        ASSERT_TRUE(LoadGame({ObjectDef{"player"}, wall, ObjectDef{"enemy"}, ObjectDef{"child", ENEMY}}));
        CollisionTree_Reset();
        // Starts off, so that a test finding it on knows that its own steps turned it on.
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
        // The shape query test installs mask stubs here; clearing them keeps them out of the next
        // test.
        g_SpriteMaskTests = {};
        g_pSpriteGetCollision = nullptr;
        g_pSpriteExists = nullptr;
        g_pSpriteFrameCount = nullptr;
        GameTest::TearDown();
    }
    // The sprite is set after creation because it gives the instance its collision box; sprite 0
    // is the plain box, and 1 has to be asked for.
    CInstance* Make(int32_t obj, float x, float y, int32_t sprite = 0)
    {
        CInstance* i = Create(obj, x, y);
        i->SetSpriteIndex(sprite);
        return i;
    }
    int32_t NewList()
    {
        // Remembering the index lets TearDown destroy the list, so a test never frees one itself.
        lists.push_back(DsList_CreateIndex());
        return lists.back();
    }

    // Builds an array argument of object indices and instance ids, which may be mixed. Call
    // releases it along with the other arguments.
    static RValue Targets(std::vector<int32_t> targets)
    {
        RValue v;
        RefArray* a = RValue_InitArray(&v);
        Array_Resize(a, static_cast<int32_t>(targets.size()));
        for (size_t k = 0; k < targets.size(); ++k) RValue_InitReal(&a->items[k], targets[k]);
        return v;
    }
    RValue Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr, CInstance* other = nullptr)
    {
        std::vector<RValue*> ptrs;
        // The pointers lead into args, so the vector must not grow or shrink between here and the
        // call.
        for (RValue& a : args) ptrs.push_back(&a);
        RValue result;
        // The result starts as undefined, so a built-in that leaves it alone gives neither a
        // number nor a reference, and Real and Hit report that as a mismatch.
        RValue_InitUndefined(&result);
        int32_t index = Function_FindBuiltin(name);
        EXPECT_GE(index, 0) << name;
        Builtin_Call(self, other, result, static_cast<int32_t>(args.size()), index, ptrs.data());
        // Call takes over its arguments and releases them here; the returned value is the caller's
        // to release, as Real and Hit do once they have read it.
        for (RValue& a : args) RValue_Release(&a);
        return result;
    }
    double Real(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        RValue r = Call(name, std::move(args), self);
        // NaN equals nothing, itself included, so a result of another kind fails every EXPECT_EQ
        // instead of passing as some number.
        double d = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : std::nan("");
        RValue_Release(&r);
        return d;
    }
    // The id of an instance reference, -4 for noone, else -999.
    int32_t Hit(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        RValue r = Call(name, std::move(args), self);
        int32_t id = -999;
        // A reference keeps its type in the upper 32 bits and its index in the lower 32. Both are
        // checked, so a reference of another type ends as -999 rather than as an id that happens
        // to match.
        if ((r.kind & KIND_MASK) == VALUE_REF && static_cast<uint32_t>(r.v64 >> 32) == REFTYPE_INSTANCE)
            id = static_cast<int32_t>(r.v64 & 0xFFFFFFFF);
        else if ((r.kind & KIND_MASK) == VALUE_NUMBER && r.val == -4.0)
            id = -4;
        RValue_Release(&r);
        return id;
    }
    std::vector<int32_t> ListIds(int32_t index)
    {
        std::vector<int32_t> ids;
        CDS_List* l = DsList_GetOrError(index);
        // Keeps the list's own order, which the ordered queries are compared against; the low 32
        // bits of each item are the instance id.
        for (int32_t k = 0; k < l->Size(); ++k) ids.push_back(static_cast<int32_t>(l->GetItem(k)->v64 & 0xFFFFFFFF));
        return ids;
    }

    std::vector<int32_t> lists;
};

}  // namespace

TEST_F(CollisionFns, PlacementNeverMeetsSelf)
{
    CInstance* self = Make(PLAYER, 0, 0);
    struct Case {
        double target;
        double meeting;
    };
    const double selfId = self->m_id;
    // Self is the sole instance so far: by keyword, id, object or as part of all (-3) it must not
    // be met, and WALL has no instance yet.
    for (Case c : {Case{-1, 0}, Case{selfId, 0}, Case{PLAYER, 0}, Case{-3, 0}, Case{WALL, 0}}) {
        EXPECT_EQ(Real("place_meeting", {Num(0), Num(0), Num(c.target)}, self), c.meeting) << c.target;
        EXPECT_EQ(Hit("instance_place", {Num(0), Num(0), Num(c.target)}, self), -4) << c.target;
    }
    // The wall's box is 2..18 and overlaps self's -8..8. Tried at x 100, self would cover 92..108
    // and miss it.
    CInstance* wall = Make(WALL, 10, 0);
    for (double target : {-3.0, double(WALL), double(wall->m_id)}) {
        EXPECT_EQ(Real("place_meeting", {Num(0), Num(0), Num(target)}, self), 1.0) << target;
        EXPECT_EQ(Hit("instance_place", {Num(0), Num(0), Num(target)}, self), wall->m_id) << target;
        EXPECT_EQ(Real("place_meeting", {Num(100), Num(0), Num(target)}, self), 0.0) << target;
    }
    EXPECT_EQ(Real("place_free", {Num(0), Num(0)}, self), 0.0);
    // At y 40 self would cover 32..48, clear of the wall's -8..8.
    EXPECT_EQ(Real("place_free", {Num(0), Num(40)}, self), 1.0);
    EXPECT_EQ(Real("place_empty", {Num(0), Num(0)}, self), 0.0);
    // The wall still overlaps here, but with ENEMY as the target it does not count.
    EXPECT_EQ(Real("place_empty", {Num(0), Num(0), Num(ENEMY)}, self), 1.0);
    // The trial placements leave self where it was, box and tree entry included.
    EXPECT_EQ(self->m_x, 0);
    EXPECT_EQ(self->m_bboxLeft, -8);
    EXPECT_EQ(self->m_bboxRight, 8);
    // With self really at 200, the two queries show that the position passed in decides, not the
    // one self stands at.
    self->SetPosition(200, 0);
    EXPECT_EQ(Real("place_meeting", {Num(200), Num(0), Num(-3)}, self), 0.0);
    EXPECT_EQ(Real("place_meeting", {Num(0), Num(0), Num(-3)}, self), 1.0);
}

TEST_F(CollisionFns, ShapeQueriesWithTargetsPreciseAndNotme)
{
    // Self and a share one spot on purpose, so that the notme flag and the target decide which is
    // found. The others stand apart, with boxes 92..108 for b and 192..208 for p.
    CInstance* self = Make(PLAYER, 50, 50);
    CInstance* a = Make(ENEMY, 50, 50);
    CInstance* b = Make(CHILD, 100, 50);
    CInstance* p = Make(ENEMY, 200, 50, 1);  // precise mask
    struct Case {
        const char* name;
        std::vector<double> args;  // everything but obj/prec/notme
        double obj;
        bool prec, notme;
        int32_t expect;
    };
    const int32_t none = -4;
    // Each row is one call and the instance it must find. The circle at x 130 with radius 5 spans
    // 125..135 and falls between b and p, and the rectangle given as 110,60 to 90,40 finds b just
    // as the ordered one does.
    const Case cases[] = {
        {"collision_point", {50, 50}, ENEMY, false, false, a->m_id},
        {"collision_point", {50, 50}, PLAYER, false, true, none},
        {"collision_point", {50, 50}, PLAYER, false, false, self->m_id},
        {"collision_point", {100, 50}, ENEMY, false, false, b->m_id},  // descendants count
        {"collision_point", {150, 50}, -3, false, false, none},
        {"collision_point", {200, 50}, ENEMY, false, false, p->m_id},
        {"collision_point", {200, 50}, ENEMY, true, false, none},  // the mask has no pixels
        {"collision_rectangle", {90, 40, 110, 60}, ENEMY, false, false, b->m_id},
        {"collision_rectangle", {110, 60, 90, 40}, CHILD, false, false, b->m_id},
        {"collision_rectangle", {40, 40, 60, 60}, double(self->m_id), false, true, none},
        {"collision_rectangle", {40, 40, 60, 60}, double(self->m_id), false, false, self->m_id},
        {"collision_rectangle", {190, 40, 210, 60}, -3, true, false, none},
        {"collision_circle", {100, 50, 5}, -3, false, false, b->m_id},
        {"collision_circle", {130, 50, 5}, -3, false, false, none},
        {"collision_ellipse", {95, 45, 105, 55}, CHILD, false, false, b->m_id},
        {"collision_line", {80, 50, 120, 50}, CHILD, false, false, b->m_id},
        {"collision_line", {120, 50, 80, 50}, CHILD, false, false, b->m_id},
        {"collision_line", {0, 0, 300, 0}, -3, false, false, none},
        {"collision_line", {50, 0, 50, 100}, -3, false, true, a->m_id},
        {"instance_position", {50, 50}, PLAYER, false, false, self->m_id},
        {"instance_position", {200, 50}, -3, false, false, none},  // always precise
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double v : c.args) args.push_back(Num(v));
        args.push_back(Num(c.obj));
        // instance_position takes no precise or notme argument, so its calls end with the target.
        if (std::string(c.name) != "instance_position") {
            args.push_back(Num(c.prec));
            args.push_back(Num(c.notme));
        }
        g_SpriteMaskTests.point = MaskEmpty;
        g_SpriteMaskTests.rectangle = MaskEmptyRect;
        EXPECT_EQ(Hit(c.name, std::move(args), self), c.expect) << c.name << " obj " << c.obj;
    }
    // Named targets are answered from the tree: the type is tracked and in it.
    EXPECT_TRUE(Object_FindByIndex(ENEMY)->m_flags & OBJECT_COLLISION_TRACKED);
    EXPECT_TRUE(a->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
    EXPECT_TRUE(g_CollisionTrackAll);
    // An array of targets with no hit gives noone, also for the circle.
    EXPECT_EQ(Hit("collision_circle", {Num(500), Num(500), Num(4), Targets({ENEMY, PLAYER}), Num(0), Num(0)}, self),
              -4);
    // The player is inside this circle but notme drops it, and the child is 50 pixels away, so
    // neither target gives a hit.
    EXPECT_EQ(Hit("collision_circle", {Num(50), Num(50), Num(4), Targets({CHILD, PLAYER}), Num(0), Num(1)}, self),
              -4);
    // The player, first in the array, is not at this point; the search has to go on to the second
    // target.
    EXPECT_EQ(Hit("collision_point", {Num(100), Num(50), Targets({PLAYER, CHILD}), Num(0), Num(0)}, self), b->m_id);
    // References: an instance or object reference names its index; another type is reported.
    RValue ref;
    RValue_InitRef(&ref, REFTYPE_INSTANCE, b->m_id);
    EXPECT_EQ(Hit("collision_point", {Num(100), Num(50), ref, Num(0), Num(0)}, self), b->m_id);
    RValue_InitRef(&ref, 0x1000000, CHILD);
    EXPECT_EQ(Hit("collision_circle", {Num(100), Num(50), Num(2), ref, Num(0), Num(0)}, self), b->m_id);
    RValue_InitRef(&ref, REFTYPE_DS_LIST, 0);
    // The point query's report is compared whole, with the number it prints for the handle; the
    // circle's below is searched for its opening words.
    EXPECT_EQ(ReportOf([&] { Call("collision_point", {Num(100), Num(50), ref, Num(0), Num(0)}, self); }),
              "collision_point being called with handle that isn't a tilemap, instance or object 33554433\n");
    EXPECT_NE(ReportOf([&] { Call("collision_circle", {Num(100), Num(50), Num(2), ref, Num(0), Num(0)}, self); })
                  .find("Collision test being called with handle"),
              std::string::npos);
}

TEST_F(CollisionFns, ListsCountHitsAndOrderByDistance)
{
    // Far from the row of enemies, so self stays out of the first three lists until it is moved
    // among them.
    CInstance* self = Make(PLAYER, 500, 500);
    CInstance* e30 = Make(ENEMY, 30, 0);
    CInstance* e10 = Make(ENEMY, 10, 0);
    CInstance* e20 = Make(CHILD, 20, 0);
    // Rectangle lists order from the box centre (50, 0); lines from their first point.
    int32_t l1 = NewList();
    // From the centre at x 50 the distances are 20, 30 and 40 for the instances at 30, 20 and 10,
    // hence the falling order of x.
    EXPECT_EQ(Real("collision_rectangle_list",
                   {Num(0), Num(-10), Num(100), Num(10), Num(ENEMY), Num(0), Num(0), Num(l1), Num(1)}, self),
              3.0);
    EXPECT_EQ(ListIds(l1), (std::vector<int32_t>{e30->m_id, e20->m_id, e10->m_id}));
    int32_t l2 = NewList();
    EXPECT_EQ(Real("collision_line_list",
                   {Num(0), Num(0), Num(100), Num(0), Num(-3), Num(0), Num(1), Num(l2), Num(1)}, self),
              3.0);
    EXPECT_EQ(ListIds(l2), (std::vector<int32_t>{e10->m_id, e20->m_id, e30->m_id}));
    // The same instance named twice is listed twice.
    int32_t l3 = NewList();
    // The point at x 10 lies in e10's box 2..18 but not in e20's 12..28. ENEMY therefore yields
    // e10 once, and its id yields it again.
    EXPECT_EQ(Real("collision_point_list",
                   {Num(10), Num(0), Targets({ENEMY, e10->m_id}), Num(0), Num(0), Num(l3), Num(0)}, self),
              2.0);
    EXPECT_EQ(ListIds(l3), (std::vector<int32_t>{e10->m_id, e10->m_id}));
    // instance_place_list never lists self; instance_position_list takes an optional order.
    int32_t l4 = NewList();
    self->SetPosition(20, 0);
    // Self at 20 covers 12..28 and overlaps all three enemies; a count of 4 would mean that self
    // was listed.
    EXPECT_EQ(Real("instance_place_list", {Num(20), Num(0), Num(-3), Num(l4), Num(1)}, self), 3.0);
    ASSERT_EQ(ListIds(l4).size(), 3u);
    EXPECT_EQ(ListIds(l4)[0], e20->m_id);  // the other two tie
    int32_t l5 = NewList();
    EXPECT_EQ(Real("instance_position_list", {Num(15), Num(0), Num(-3), Num(l5)}, self), 3.0);  // self too
    // A missing list is reported and the result left alone.
    std::string report = ReportOf([&] {
        Call("collision_point_list", {Num(10), Num(0), Num(-3), Num(0), Num(0), Num(9999), Num(0)}, self);
    });
    EXPECT_NE(report.find("Data structure with index does not exist."), std::string::npos) << report;
}

TEST_F(CollisionFns, ContactAndOutsideStepAgainstSolids)
{
    CInstance* self = Make(PLAYER, 0, 0);
    Make(WALL, 100, 0);  // box 92..108
    // A maximum of 0 sets no short limit. Self stops at 84, where its right edge 84 + 8 meets the
    // wall's left edge 92, so touching edges do not count as a collision.
    Call("move_contact_solid", {Num(0), Num(0)}, self);
    EXPECT_FLOAT_EQ(self->m_x, 84);
    self->SetPosition(0, 0);
    Call("move_contact_solid", {Num(0), Num(10)}, self);
    EXPECT_FLOAT_EQ(self->m_x, 10);
    // No obstacle: at most 1000 one-pixel steps.
    self->SetPosition(0, 0);
    // Direction 90 points up, which lowers y; the tolerance allows for rounding over the many
    // steps.
    Call("move_contact_solid", {Num(90), Num(0)}, self);
    EXPECT_NEAR(self->m_y, -1000, 0.01);
    // Inside the wall: outside steps back until free; outside from a free place does nothing.
    self->SetPosition(95, 0);
    // At 95 the box 87..103 is already in the wall, so the contact move has no free place to
    // advance from and leaves x alone.
    Call("move_contact_solid", {Num(0), Num(0)}, self);
    EXPECT_FLOAT_EQ(self->m_x, 95);
    // Going left from 95, the first free place is 84, eleven steps away, the same edge contact as
    // above.
    Call("move_outside_solid", {Num(180), Num(0)}, self);
    EXPECT_NEAR(self->m_x, 84, 0.001);
    float x = self->m_x;
    Call("move_outside_all", {Num(180), Num(0)}, self);
    EXPECT_EQ(self->m_x, x);
}

TEST_F(CollisionFns, BounceOffWallsAndCorners)
{
    struct Case {
        float wallX, wallY;
        float expectH, expectV;
    };
    // A corner met only diagonally reverses both; a side wall only its axis.
    for (Case c : {Case{18, 18, -4, -4}, Case{18, 0, -4, 4}, Case{0, 18, 4, -4}, Case{100, 100, 4, 4}}) {
        CInstance* self = Make(PLAYER, 0, 0);
        CInstance* wall = Make(WALL, c.wallX, c.wallY);
        self->SetHSpeed(4);
        self->SetVSpeed(4);
        Call("move_bounce_solid", {Num(0)}, self);
        EXPECT_FLOAT_EQ(self->m_hspeed, c.expectH) << c.wallX << "," << c.wallY;
        EXPECT_FLOAT_EQ(self->m_vspeed, c.expectV) << c.wallX << "," << c.wallY;
        Command_Destroy(self);
        Command_Destroy(wall);
        // Both are taken out of the tree at once so that the next case does not meet them. The
        // pointers are still used after Command_Destroy, so the instances must outlive that call.
        self->RemoveFromCollisionTree();
        wall->RemoveFromCollisionTree();
    }
}

TEST_F(CollisionFns, MoveAndCollideSlidesAlongAWallListingItOnce)
{
    CInstance* self = Make(PLAYER, 0, 0);
    CInstance* wall = Make(WALL, 0, 30);
    // The scale widens 16 pixels to 320, long enough that the slide cannot run past the wall's
    // end.
    wall->SetImageXScale(20);  // box -160..160 x 22..38
    // The undefined arguments leave the iteration count and the following offset at their
    // defaults.
    RValue r = Call("move_and_collide", {Num(10), Num(40), Num(WALL), Undef(), Undef()}, self);
    ASSERT_EQ(r.kind & KIND_MASK, VALUE_ARRAY);
    // Asserted rather than expected, because the next line reads the first item.
    ASSERT_EQ(r.pRefArray->length, 1);
    EXPECT_EQ(static_cast<int32_t>(r.pRefArray->items[0].v64 & 0xFFFFFFFF), wall->m_id);
    // The variable is reused by the calls below, so each array is released before the next result
    // replaces it.
    RValue_Release(&r);
    // 14 is the lowest free position: 14 + 8 = 22, the wall's top edge.
    EXPECT_LE(self->m_y, 14.0f);
    EXPECT_GT(self->m_y, 0.0f);
    EXPECT_GT(self->m_x, 10.0f);  // the slide carried it further along the wall

    // No vector, or starting inside: an empty array and no move.
    self->SetPosition(0, 0);
    r = Call("move_and_collide", {Num(0), Num(0), Num(WALL), Undef(), Undef()}, self);
    EXPECT_EQ(r.pRefArray->length, 0);
    RValue_Release(&r);
    self->SetPosition(0, 30);
    // At y 30 self covers 22..38, the same band as the wall.
    r = Call("move_and_collide", {Num(5), Num(5), Num(WALL), Undef(), Undef()}, self);
    EXPECT_EQ(r.pRefArray->length, 0);
    EXPECT_EQ(self->m_x, 0);
    EXPECT_EQ(self->m_y, 30);
    RValue_Release(&r);
    // max_x_move 0: only vertical movement.
    self->SetPosition(0, -100);
    // The fourth argument is the iteration count and the last two are the limits for x and y. The
    // limit of 0 cancels the x part, while -1 lets all 10 pixels of y through, from -100 to -90.
    r = Call("move_and_collide", {Num(10), Num(10), Num(WALL), Num(4), Num(0), Num(0), Num(0), Num(-1)}, self);
    EXPECT_EQ(self->m_x, 0);
    EXPECT_FLOAT_EQ(self->m_y, -90);
    RValue_Release(&r);
    // Without obstacles the whole vector is travelled.
    self->SetPosition(0, -100);
    // The vector is 20 pixels long and leads away from the wall, so it must end at exactly start
    // plus vector, within float rounding.
    r = Call("move_and_collide", {Num(-12), Num(-16), Num(WALL), Undef(), Undef()}, self);
    EXPECT_NEAR(self->m_x, -12, 1e-4);
    EXPECT_NEAR(self->m_y, -116, 1e-4);
    RValue_Release(&r);
}

TEST_F(CollisionFns, Distances)
{
    CInstance* self = Make(PLAYER, 0, 0);  // box -8..8
    // One million stands for no instance found. PLAYER gives it too, since self is its sole
    // instance and is not measured against itself.
    EXPECT_EQ(Real("distance_to_object", {Num(ENEMY)}, self), 1000000.0);
    EXPECT_EQ(Real("distance_to_object", {Num(PLAYER)}, self), 1000000.0);
    Make(ENEMY, 40, 0);   // gap 24
    EXPECT_EQ(Real("distance_to_object", {Num(ENEMY)}, self), 24.0);
    Make(CHILD, 30, 30);  // gaps 14 and 14
    // The child counts as an enemy and is nearer: the root of 392 is about 19.8, less than the 24
    // of the first enemy.
    EXPECT_DOUBLE_EQ(Real("distance_to_object", {Num(ENEMY)}, self), std::sqrt(14.0 * 14 + 14 * 14));
    EXPECT_DOUBLE_EQ(Real("distance_to_object", {Num(-3)}, self), std::sqrt(14.0 * 14 + 14 * 14));
    Make(ENEMY, 5, 5);
    EXPECT_EQ(Real("distance_to_object", {Num(ENEMY)}, self), 0.0);
    // The point is 3 right of and 4 below the box edge at 8, giving 5; distances are taken from
    // the box, not from the position.
    EXPECT_DOUBLE_EQ(Real("distance_to_point", {Num(11), Num(12)}, self), 5.0);
    EXPECT_EQ(Real("distance_to_point", {Num(1), Num(1)}, self), 0.0);
}

TEST_F(CollisionFns, SimpleMotion)
{
    CInstance* self = Make(PLAYER, 0, 0);
    // Angles run counterclockwise while y grows downward, so 90 degrees gives a negative vertical
    // speed.
    Call("motion_set", {Num(90), Num(5)}, self);
    EXPECT_NEAR(self->m_hspeed, 0, 1e-5);
    EXPECT_FLOAT_EQ(self->m_vspeed, -5);
    // Adds 5 to the right to the 5 upward already there, so direction and speed must be worked out
    // again from both parts.
    Call("motion_add", {Num(0), Num(5)}, self);
    EXPECT_FLOAT_EQ(self->m_hspeed, 5);
    EXPECT_FLOAT_EQ(self->m_vspeed, -5);
    EXPECT_NEAR(self->m_direction, 45, 1e-4);
    EXPECT_NEAR(self->m_speed, std::sqrt(50.0), 1e-4);
    Call("move_towards_point", {Num(0), Num(10), Num(3)}, self);
    EXPECT_NEAR(self->m_direction, 270, 1e-4);
    EXPECT_NEAR(self->m_vspeed, 3, 1e-5);
    // Snapping, wrapping.
    self->SetPosition(13, 7);
    // A grid size of 0 leaves that axis unchecked, so any position is snapped; with 16, x 13 is
    // off the grid.
    EXPECT_EQ(Real("place_snapped", {Num(0), Num(0)}, self), 1.0);
    EXPECT_EQ(Real("place_snapped", {Num(16), Num(0)}, self), 0.0);
    // 13 goes to the nearest multiple, 16, and y keeps its 7 because its grid size is 0.
    Call("move_snap", {Num(16), Num(0)}, self);
    EXPECT_EQ(self->m_x, 16);
    EXPECT_EQ(self->m_y, 7);
    room->m_width = 640;
    self->SetPosition(-1, 7);
    // With horizontal wrapping on and no margin, -1 comes back in at -1 + 640 = 639.
    Call("move_wrap", {Num(1), Num(0), Num(0)}, self);
    EXPECT_EQ(self->m_x, 639);
    EXPECT_EQ(self->m_y, 7);
}

TEST_F(CollisionFns, MoveRandomInARoomSmallerThanTheBox)
{
    CInstance* self = Make(PLAYER, 0, 0);
    // The box is 16 wide, so these sizes leave it no space to move in; nothing is expected of the
    // position, just that the call returns.
    for (int32_t size : {0, 4, 16}) {
        room->m_width = size;
        room->m_height = size;
        Call("move_random", {Num(8), Num(8)}, self);  // terminates, no fault
    }
    room->m_width = 640;
    room->m_height = 480;
    Call("move_random", {Num(0), Num(0)}, self);
    // The place is random, so the check is that the box, 8 to either side, lies within the room.
    EXPECT_GE(self->m_x - 8, 0);
    EXPECT_LE(self->m_x + 8, 640);
}

TEST_F(CollisionFns, GeometryPredicates)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        double expect;
    };
    // For the shape pairs 0 is apart, 1 is the first shape wholly inside the second, and 2 is a
    // partial overlap. The circle includes its rim: 3,4 is at distance 5, while 3,4.1 gives 25.81
    // against 25. The triangle's long edge is x + y = 10, so a rectangle from 4,4 reaches inside
    // and one from 5,5 just touches.
    const Case cases[] = {
        {"point_in_rectangle", {5, 5, 0, 0, 10, 10}, 1},
        {"point_in_rectangle", {10, 10, 0, 0, 10, 10}, 1},
        {"point_in_rectangle", {5, 5, 10, 10, 0, 0}, 0},  // not reordered
        {"point_in_circle", {3, 4, 0, 0, 5}, 1},
        {"point_in_circle", {3, 4.1, 0, 0, 5}, 0},
        {"point_in_triangle", {5, 5, 0, 0, 10, 10, 10, 0}, 1},    // on an edge through the first vertex
        {"point_in_triangle", {10, 5, 0, 0, 10, 10, 10, 0}, 0},   // on the edge opposite it
        {"point_in_triangle", {20, 5, 0, 0, 10, 10, 10, 0}, 0},
        {"rectangle_in_rectangle", {0, 0, 10, 10, 0, 0, 10, 10}, 1},
        {"rectangle_in_rectangle", {0, 0, 10, 10, 10, 0, 20, 10}, 2},  // a shared edge
        {"rectangle_in_rectangle", {-5, 2, 15, 4, 0, 0, 10, 10}, 2},   // a cross, no corner inside
        {"rectangle_in_rectangle", {0, 0, 10, 10, 11, 0, 20, 10}, 0},
        {"rectangle_in_rectangle", {10, 10, 0, 0, 2, 2, 8, 8}, 2},
        {"rectangle_in_circle", {-1, -1, 1, 1, 0, 0, 5}, 1},
        {"rectangle_in_circle", {0, 0, 10, 10, 0, 0, 5}, 2},
        {"rectangle_in_circle", {6, 6, 10, 10, 0, 0, 5}, 0},
        {"rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"rectangle_in_triangle", {0, 0, 100, 100, 10, 10, 20, 10, 10, 20}, 2},  // triangle inside
        {"rectangle_in_triangle", {50, 50, 60, 60, 0, 0, 10, 0, 0, 10}, 0},
        {"rectangle_in_triangle", {4, 4, 50, 50, 0, 0, 10, 0, 0, 10}, 2},
        {"rectangle_in_triangle", {5, 5, 50, 50, 0, 0, 10, 0, 0, 10}, 0},  // touching counts as apart
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double v : c.args) args.push_back(Num(v));
        EXPECT_EQ(Real(c.name, std::move(args)), c.expect) << c.name << " " << c.args[0] << "," << c.args[1];
    }
}

TEST_F(CollisionFns, PositionBuiltins)
{
    CInstance* a = Make(ENEMY, 50, 50);
    CInstance* b = Make(CHILD, 300, 300);
    EXPECT_EQ(Real("position_empty", {Num(50), Num(50)}), 0.0);
    EXPECT_EQ(Real("position_empty", {Num(150), Num(50)}), 1.0);
    EXPECT_EQ(Real("position_meeting", {Num(50), Num(50), Num(-1)}, a), 1.0);  // -1 names self here
    EXPECT_EQ(Real("position_meeting", {Num(50), Num(50), Num(CHILD)}, a), 0.0);
    // Acts on whatever stands at the point: b becomes a wall while remaining the same instance, as
    // the pointer still shows.
    Call("position_change", {Num(300), Num(300), Num(WALL), Num(0)});
    EXPECT_EQ(b->m_objectIndex, WALL);
    Call("position_destroy", {Num(50), Num(50)});
    EXPECT_TRUE(a->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_FALSE(b->m_instanceFlags & INSTANCE_DESTROYED);
    // The destroyed instance can still be read through its pointer, but it must no longer occupy
    // the position.
    EXPECT_EQ(Real("position_empty", {Num(50), Num(50)}), 1.0);
    // Nothing stands at 0,0 by now, so the missing object is reported even without an instance to
    // change.
    EXPECT_NE(ReportOf([&] { Call("position_change", {Num(0), Num(0), Num(99), Num(0)}); })
                  .find("Asking to change into non-existing object: 99"),
              std::string::npos);
}

// A copy has a tree entry of its own: after the source moves away each is
// found where it stands.
TEST_F(CollisionFns, CopyEntersTheTreeOnItsOwn)
{
    CInstance* w = Make(WALL, 50, 50);
    // Brings the source into the tree before it is copied; otherwise the copy would be made from
    // an instance without an entry, and the case would not be tested.
    Instance_UpdateDirtyBoundingBoxes();
    ASSERT_TRUE(w->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
    const int32_t copy = Hit("instance_copy", {Num(0)}, w);
    CInstance* c = Instance_FindById(copy);
    ASSERT_NE(c, nullptr);
    // Moving the source alone separates the two: if they shared an entry, the query at the old
    // place could not find the copy.
    w->SetPosition(200, 50);
    EXPECT_EQ(Hit("collision_point", {Num(50), Num(50), Num(WALL), Num(0), Num(0)}), copy);
    EXPECT_EQ(Hit("collision_point", {Num(200), Num(50), Num(WALL), Num(0), Num(0)}), w->m_id);
    EXPECT_TRUE(c->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
    EXPECT_NE(c->m_treePlace, -1);
}
