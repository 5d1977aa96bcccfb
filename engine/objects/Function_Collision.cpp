// Collision and placement built-ins: which instances or tilemaps meet a
// point, rectangle, circle, ellipse, segment or self placed elsewhere (single
// and _list forms), the placement tests, the distance built-ins and the pure
// point/rectangle-in-shape predicates. Instance targets go to the runner's
// collision queries, tilemap references to the tilemap tests.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "objects/Command_Collision.h"
#include "objects/Game_Builtins.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "objects/Instance_Iterator.h"
#include "objects/Room.h"

namespace {

// The value single forms return when nothing is hit. The list forms store it only until the count
// of hits replaces it.
constexpr double kNoone = -4.0;



// Result must already hold a valid value, because the old one is released before being
// overwritten. What is stored is a reference by id, not the instance pointer.
void SetInstance(RValue& result, const CInstance* inst)
{
    RValue_Release(&result);
    RValue_InitRef(&result, REFTYPE_INSTANCE, inst->m_id);
}

// ---------------------------------------------------------------------------
// One shape query over the targets of the argument.

enum QueryShape : int32_t { QUERY_POINT, QUERY_RECT, QUERY_ELLIPSE, QUERY_LINE, QUERY_PLACE };

// Carried through Command_ForEachTarget as its context, so that VisitTarget sees the shape and the
// place for its hits. Either list or result is set, and that choice decides whether the search
// stops at the first hit. Point and place queries use only x1 and y1.
struct ShapeQuery {
    QueryShape shape;
    CInstance* self;
    CInstance* other;
    float x1, y1, x2, y2;
    bool precise, notme;
    bool replaceSelfOther;  // -1 and -2 name self's and other's ids
    CollisionHits* list;    // list form: every hit goes here
    RValue* result;         // single form: the first hit goes here
};

bool TilemapHit(ShapeQuery& q, RValue* tilemap)
{
    // Each test is an optional hook; an unset one makes the tilemap count as not hit.
    const TilemapCollision& t = g_TilemapCollision;
    switch (q.shape) {
    case QUERY_POINT: return t.point && t.point(q.x1, q.y1, *tilemap, q.list);
    case QUERY_RECT: return t.rect && t.rect(q.x1, q.y1, q.x2, q.y2, *tilemap, q.list, q.precise);
    case QUERY_ELLIPSE: return t.ellipse && t.ellipse(q.x1, q.y1, q.x2, q.y2, *tilemap, q.list, q.precise);
    case QUERY_LINE: return t.line && t.line(q.x1, q.y1, q.x2, q.y2, *tilemap, q.list, q.precise);
    case QUERY_PLACE:
        // Only an instance can be placed: a struct or missing self is
        // reported as the instance queries do, and meets nothing.
        if (!ZBObject_IsInstance(q.self)) {
            Error_Report("current self is not an instance");
            return false;
        }
        // The precision argument is fixed to true here, so q.precise has no influence on placing
        // against a tilemap.
        return t.place && t.place(q.self, q.x1, q.y1, *tilemap, q.list, true);
    }
    return false;
}

CInstance* InstanceHit(ShapeQuery& q, int32_t target)
{
    // The replacement changes only this call's copy of target, so each further target is judged by
    // its own value. The else keeps an id taken from self from being examined again as a name for
    // other.
    if (q.replaceSelfOther) {
        if (target == TARGET_SELF && ZBObject_IsInstance(q.self)) target = q.self->m_id;
        else if (target == TARGET_OTHER && ZBObject_IsInstance(q.other)) target = q.other->m_id;
    }
    switch (q.shape) {
    case QUERY_POINT: return Command_CollisionPoint(q.self, q.x1, q.y1, target, q.precise, q.notme, q.list);
    case QUERY_RECT:
        return Command_CollisionRectangle(q.self, q.x1, q.y1, q.x2, q.y2, target, q.precise, q.notme, q.list);
    case QUERY_ELLIPSE:
        return Command_CollisionEllipse(q.self, q.x1, q.y1, q.x2, q.y2, target, q.precise, q.notme, q.list);
    case QUERY_LINE: return Command_CollisionLine(q.self, q.x1, q.y1, q.x2, q.y2, target, q.precise, q.notme, q.list);
    // A placement passes neither precise nor notme on, so those fields of the query do not matter
    // for this shape.
    case QUERY_PLACE: return Command_InstancePlace(q.self, q.x1, q.y1, target, q.list);
    }
    return nullptr;
}

// Single forms stop at the first hit; list forms query every target.
bool VisitTarget(int32_t target, RValue* tilemap, void* context)
{
    // Returning true ends the walk over the targets, and Command_ForEachTarget reports it to its
    // caller. In list form the tests have already put their hits in q.list, so false is returned
    // even after a hit to reach the remaining targets.
    auto& q = *static_cast<ShapeQuery*>(context);
    if (tilemap) {
        if (!TilemapHit(q, tilemap)) return false;
        if (q.list) return false;
        // For a tilemap the result is the reference the caller passed; for an instance it is a new
        // reference made from its id.
        RValue_Assign(q.result, tilemap);
        return true;
    }
    CInstance* hit = InstanceHit(q, target);
    if (q.list || hit == nullptr) return false;
    SetInstance(*q.result, hit);
    return true;
}

// The target is the built-in's argument at position.
void Single(RValue& result, RValue* args, int32_t position, const char* message, ShapeQuery q)
{
    // The result is set before the walk, so it already reads as no instance if no target is hit.
    // The query is taken by value, which lets this function fill in its output fields without
    // touching the caller's copy.
    RValue_SetReal(&result, kNoone);
    q.result = &result;
    q.list = nullptr;
    Command_ForEachTarget(&args[position], position, message, VisitTarget, &q);
}

// Moves the hits into the user's list, ordered by squared distance from
// (rx, ry) when asked; gives the number moved. An instance destroyed or
// deactivated after it was met (by a later target's valueOf) is no hit.
int32_t Collision_AppendResults(CollisionHits* temp, int32_t user, float rx, float ry, bool ordered)
{
    // The distance is squared, which sorts in the same order as the true distance without a square
    // root.
    struct Entry {
        RValue ref;
        double distance;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(temp->Size()));
    for (int32_t i = 0; i < temp->Size(); ++i) {
        RValue* item = temp->GetItem(i);
        Entry e{};
        // A raw pointer in the hit list is an instance and becomes a reference by id; anything
        // else is a tilemap reference and is carried over as it is.
        if ((item->kind & KIND_MASK) == VALUE_PTR) {
            auto* inst = static_cast<CInstance*>(item->ptr);
            if (inst->IsSkipped()) continue;
            RValue_InitRef(&e.ref, REFTYPE_INSTANCE, inst->m_id);
            // The distance runs from the instance's position, not from its bounding box. From (0,
            // 0), an instance at (3, 4) gets 9 + 16 = 25.
            const double dx = static_cast<double>(inst->m_x) - rx, dy = static_cast<double>(inst->m_y) - ry;
            e.distance = dx * dx + dy * dy;
        } else {
            e.ref = *item;
            // Without ordering, or without the hook, the distance is 0. In an ordered list the
            // missing hook thus puts tilemaps level with an instance standing exactly at the
            // reference point.
            e.distance = ordered && g_TilemapCollision.distance2 ? g_TilemapCollision.distance2(*item, rx, ry) : 0;
        }
        entries.push_back(e);
    }
    // A hit without a number for its distance (a position that is not a
    // number) goes after every other, which keeps the order a strict one.
    if (ordered)
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return !std::isnan(a.distance) && (std::isnan(b.distance) || a.distance < b.distance);
        });
    for (Entry& e : entries) g_CollisionListAccess.add(user, &e.ref);
    // Counts the entries moved, which is fewer than temp->Size() when skipped instances were
    // dropped.
    return static_cast<int32_t>(entries.size());
}

void ListResults(RValue& result, RValue* args, int32_t position, const char* message, ShapeQuery q, int32_t listIndex,
                 bool ordered, float rx, float ry)
{
    // The user's list is checked before any query runs. If it is refused, nothing is searched and
    // result is left as the caller passed it.
    if (!g_CollisionListAccess.check || !g_CollisionListAccess.check(listIndex)) return;
    CollisionHits temp;
    RValue_SetReal(&result, kNoone);
    // Hits gather in a temporary list, so the user's list is touched only after all targets have
    // been visited and the order is known.
    q.list = &temp;
    q.result = nullptr;
    Command_ForEachTarget(&args[position], position, message, VisitTarget, &q);
    // The count replaces the no-instance value, so a list form that finds nothing gives 0 and not
    // -4.
    RValue_SetReal(&result, Collision_AppendResults(&temp, listIndex, rx, ry, ordered));
}

// Leaves other null, self/other replacement off and both outputs unset. Single or ListResults sets
// the outputs; position_meeting sets its extra fields itself.
ShapeQuery MakeQuery(QueryShape shape, CInstance* self, float x1, float y1, float x2, float y2, bool precise, bool notme)
{
    return ShapeQuery{shape, self, nullptr, x1, y1, x2, y2, precise, notme, false, nullptr, nullptr};
}

// Joins string literals at compile time, so name must be a literal and not a variable. The %d is
// left for the code that reports the message.
#define HANDLE_MESSAGE(name) name " being called with handle that isn't a tilemap, instance or object %d\n"

// ---------------------------------------------------------------------------
// QueryShape built-ins

void F_CollisionPoint(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    // The target in argument 2 is not read here; it is handed on in place, because it may name
    // several targets or a tilemap. The other arguments are converted first, so any valueOf they
    // run is finished before the search starts.
    float x = ZBGetFloat(args, 0), y = ZBGetFloat(args, 1);
    const bool precise = ZBGetBool(args, 3), notme = ZBGetBool(args, 4);
    Single(result, args, 2, HANDLE_MESSAGE("collision_point"), MakeQuery(QUERY_POINT, self, x, y, x, y, precise, notme));
}

void F_CollisionPointList(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    float x = ZBGetFloat(args, 0), y = ZBGetFloat(args, 1);
    const bool precise = ZBGetBool(args, 3), notme = ZBGetBool(args, 4);
    const int32_t list = ZBGetIdHeld(args, 5, -1);
    const bool ordered = ZBGetBool(args, 6);
    // Both the query and the ordering use the tested point, so the nearest instance position to it
    // comes first.
    ListResults(result, args, 2, HANDLE_MESSAGE("collision_point_list"),
         MakeQuery(QUERY_POINT, self, x, y, x, y, precise, notme), list, ordered, x, y);
}

// Rectangle, ellipse and line forms share the argument layout.
void Box(RValue& result, CInstance* self, RValue* args, QueryShape shape, const char* message)
{
    // The target sits at argument 4, after the four coordinates, and the two flags follow it. The
    // coordinates go on in the order given, without sorting the corners.
    float x1 = ZBGetFloat(args, 0), y1 = ZBGetFloat(args, 1), x2 = ZBGetFloat(args, 2), y2 = ZBGetFloat(args, 3);
    const bool precise = ZBGetBool(args, 5), notme = ZBGetBool(args, 6);
    Single(result, args, 4, message, MakeQuery(shape, self, x1, y1, x2, y2, precise, notme));
}

// Same layout as Box with the list and the ordering flag appended as arguments 7 and 8.
void BoxList(RValue& result, CInstance* self, RValue* args, QueryShape shape, const char* message)
{
    float x1 = ZBGetFloat(args, 0), y1 = ZBGetFloat(args, 1), x2 = ZBGetFloat(args, 2), y2 = ZBGetFloat(args, 3);
    // Lines order from their first point, boxes from their centre.
    float rx = shape == QUERY_LINE ? x1 : (x1 + x2) / 2, ry = shape == QUERY_LINE ? y1 : (y1 + y2) / 2;
    const bool precise = ZBGetBool(args, 5), notme = ZBGetBool(args, 6);
    const int32_t list = ZBGetIdHeld(args, 7, -1);
    const bool ordered = ZBGetBool(args, 8);
    ListResults(result, args, 4, message, MakeQuery(shape, self, x1, y1, x2, y2, precise, notme), list, ordered, rx, ry);
}

void F_CollisionRectangle(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    Box(result, self, args, QUERY_RECT, HANDLE_MESSAGE("collision_rectangle"));
}
void F_CollisionRectangleList(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    BoxList(result, self, args, QUERY_RECT, HANDLE_MESSAGE("collision_rectangle_list"));
}
void F_CollisionEllipse(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    Box(result, self, args, QUERY_ELLIPSE, kCollisionTestMessage);
}
void F_CollisionEllipseList(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    BoxList(result, self, args, QUERY_ELLIPSE, kCollisionTestMessage);
}
void F_CollisionLine(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    Box(result, self, args, QUERY_LINE, HANDLE_MESSAGE("collision_line"));
}
void F_CollisionLineList(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    BoxList(result, self, args, QUERY_LINE, HANDLE_MESSAGE("collision_line_list"));
}

// The circle is the ellipse query on its bounding box.
void F_CollisionCircle(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    // The radius takes the place of a second corner, which moves the target to argument 3 and the
    // flags to 4 and 5. A circle at x 100 with radius 20 spans 80 to 120.
    float x = ZBGetFloat(args, 0), y = ZBGetFloat(args, 1), r = ZBGetFloat(args, 2);
    const bool precise = ZBGetBool(args, 4), notme = ZBGetBool(args, 5);
    Single(result, args, 3, kCollisionTestMessage,
           MakeQuery(QUERY_ELLIPSE, self, x - r, y - r, x + r, y + r, precise, notme));
}

void F_CollisionCircleList(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    float x = ZBGetFloat(args, 0), y = ZBGetFloat(args, 1), r = ZBGetFloat(args, 2);
    const bool precise = ZBGetBool(args, 4), notme = ZBGetBool(args, 5);
    const int32_t list = ZBGetIdHeld(args, 6, -1);
    const bool ordered = ZBGetBool(args, 7);
    // The order is measured from the circle's own centre, which is at hand here and need not be
    // derived from the box.
    ListResults(result, args, 3, kCollisionTestMessage,
         MakeQuery(QUERY_ELLIPSE, self, x - r, y - r, x + r, y + r, precise, notme), list, ordered, x, y);
}

// Position queries are always precise and never leave self out.
void F_InstancePosition(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    float x = ZBGetFloat(args, 0), y = ZBGetFloat(args, 1);
    Single(result, args, 2, HANDLE_MESSAGE("instance_position"), MakeQuery(QUERY_POINT, self, x, y, x, y, true, false));
}

void F_InstancePositionList(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    float x = ZBGetFloat(args, 0), y = ZBGetFloat(args, 1);
    const int32_t list = ZBGetIdHeld(args, 3, -1);
    // The ordering flag is optional: argc is checked before the argument is read, and without it
    // the hits stay in the order found.
    bool ordered = argc > 4 && ZBGetBool(args, 4);
    ListResults(result, args, 2, HANDLE_MESSAGE("instance_position_list"), MakeQuery(QUERY_POINT, self, x, y, x, y, true, false),
         list, ordered, x, y);
}

// ---------------------------------------------------------------------------
// Placement built-ins

void F_InstancePlace(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    // Set before the self check, so a self that is no instance and a search without a hit both
    // give -4.
    RValue_SetReal(&result, kNoone);
    if (!ZBObject_IsInstance(self)) {
        Error_Report("current self is not an instance");
        return;
    }
    // The hit is collected in a local value that this function owns, so it is released at the end
    // whether or not it was assigned to result.
    RValue hit;
    RValue_InitReal(&hit, kNoone);
    const auto [x, y] = ZBGetFloats<2>(args, 0);
    if (Command_CollideAt(self, x, y, &args[2], &hit)) RValue_Assign(&result, &hit);
    RValue_Release(&hit);
}

void F_InstancePlaceList(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    float x = ZBGetFloat(args, 0), y = ZBGetFloat(args, 1);
    const int32_t list = ZBGetIdHeld(args, 3, -1);
    const bool ordered = ZBGetBool(args, 4);
    // The two true flags only fill the query's fields; the place shape does not read them.
    // Ordering uses the tested position, not self's present one.
    ListResults(result, args, 2, HANDLE_MESSAGE("instance_place_list"), MakeQuery(QUERY_PLACE, self, x, y, x, y, true, true),
         list, ordered, x, y);
}

// Plain -1 and -2 name self and other, written back into the argument.
void ReplaceSelfOther(RValue* arg, CInstance* self, CInstance* other)
{
    const uint32_t kind = arg->kind & KIND_MASK;
    // References, arrays and other kinds are left as they are; only a plain number can be the
    // shorthand for self or other.
    if (kind != VALUE_NUMBER && kind != VALUE_INT32 && kind != VALUE_INT64) return;
    int32_t v = ZBGetIdHeld(arg, 0, TARGET_NOONE);
    // The argument slot itself is overwritten, so the code that reads it afterwards sees an
    // ordinary instance id. If self or other is not an instance, the number stays unchanged.
    if (v == TARGET_SELF && ZBObject_IsInstance(self)) RValue_SetReal(arg, self->m_id);
    else if (v == TARGET_OTHER && ZBObject_IsInstance(other)) RValue_SetReal(arg, other->m_id);
}

// Answers only whether anything is met. Command_CollideAt still needs somewhere to put what it
// hit, so a local takes it and is released before returning.
bool Meets(CInstance* self, float x, float y, RValue* target)
{
    RValue hit;
    RValue_InitReal(&hit, kNoone);
    bool found = Command_CollideAt(self, x, y, target, &hit);
    RValue_Release(&hit);
    return found;
}

void F_PlaceMeeting(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    RValue_SetReal(&result, 0.0);
    // Without an instance as self there is nothing to place: the error is reported and the answer
    // stays 0, set above.
    if (!ZBObject_IsInstance(self)) {
        Error_Report("current self is not an instance");
        return;
    }
    const auto [x, y] = ZBGetFloats<2>(args, 0);
    // This must come before Meets, which passes the argument on without knowing other.
    // instance_place and place_empty do not make this replacement.
    ReplaceSelfOther(&args[2], self, other);
    RValue_SetReal(&result, Meets(self, x, y, &args[2]) ? 1.0 : 0.0);
}

void F_PlaceFree(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const auto [x, y] = ZBGetFloats<2>(args, 0);
    // Self is passed on without a check here, unlike in place_meeting, and no error is reported by
    // this function.
    RValue_SetReal(&result, Command_PlaceFree(self, x, y) ? 1.0 : 0.0);
}

void F_PlaceEmpty(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    float x = ZBGetFloat(args, 0), y = ZBGetFloat(args, 1);
    // With two arguments the test covers all instances through Command_PlaceEmpty. A third
    // argument narrows it to that target and goes through Meets, which also accepts tilemaps.
    if (argc < 3) {
        RValue_SetReal(&result, Command_PlaceEmpty(self, x, y, TARGET_ALL) ? 1.0 : 0.0);
        return;
    }
    if (!ZBObject_IsInstance(self)) {
        Error_Report("current self is not an instance");
        // A self that is no instance meets nothing, so the place is reported as empty, the
        // opposite number to place_meeting's but the same meaning.
        RValue_SetReal(&result, 1.0);
        return;
    }
    RValue_SetReal(&result, Meets(self, x, y, &args[2]) ? 0.0 : 1.0);
}

void F_PositionEmpty(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const auto [x, y] = ZBGetFloats<2>(args, 0);
    RValue_SetReal(&result, Command_PositionEmpty(x, y, TARGET_ALL) ? 0.0 : 1.0);
}

void F_PositionMeeting(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    float x = ZBGetFloat(args, 0), y = ZBGetFloat(args, 1);
    RValue hit;
    RValue_InitReal(&hit, kNoone);
    // Sets the fields MakeQuery leaves empty. Self and other are replaced inside InstanceHit for
    // each target visited, so the caller's argument is not rewritten as place_meeting does.
    ShapeQuery q = MakeQuery(QUERY_POINT, self, x, y, x, y, true, false);
    q.other = other;
    q.replaceSelfOther = true;
    q.result = &hit;
    // Only the yes or no of the walk is used. The hit still needs a destination because
    // VisitTarget writes one in single form, and it is released right after.
    bool found = Command_ForEachTarget(&args[2], 2, HANDLE_MESSAGE("position_meeting"), VisitTarget, &q);
    RValue_Release(&hit);
    RValue_SetReal(&result, found ? 1.0 : 0.0);
}

void F_PositionDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const auto [x, y] = ZBGetFloats<2>(args, 0);
    Command_PositionDestroy(x, y);
}

void F_PositionChange(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const auto [x, y] = ZBGetFloats<2>(args, 0);
    // All arguments are converted before the change begins, so a valueOf cannot run in the middle
    // of it.
    const int32_t object = ZBGetIdHeld(args, 2, -1);
    const bool performEvents = ZBGetBool(args, 3);
    Command_PositionChange(x, y, object, performEvents);
}

// ---------------------------------------------------------------------------
// Distances between bounding boxes

void EnsureBox(CInstance* i) { i->EnsureBoundingBox(true); }

// The gap from [lo, hi] to [a, b] along one axis: 0 where they overlap,
// else the distance between the nearer edges. An edge that is not a number
// gives no number (not the 0 of an overlap): such a place is no distance.
double Gap(double lo, double hi, double a, double b)
{
    // Touching edges count as overlap. From [0, 10] to [15, 20] the gap is 5, to [-8, -3] it is 3,
    // and to [10, 20] it is 0.
    if (a <= hi && lo <= b) return 0;
    return a > hi ? a - hi : lo - b;
}

// The arguments are read before self's box is brought up to date: a value's
// valueOf may move self.
void F_DistanceToPoint(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, 0.0);
    if (!ZBObject_IsInstance(self)) return;
    const double x = ZBGetReal(args, 0), y = ZBGetReal(args, 1);
    EnsureBox(self);
    // The point is passed as an interval of no length. With a box of 0..10 on both axes and the
    // point (13, 14), the gaps are 3 and 4 and the distance is 5; a point inside gives 0.
    const double dx = Gap(self->m_bboxLeft, self->m_bboxRight, x, x);
    const double dy = Gap(self->m_bboxTop, self->m_bboxBottom, y, y);
    RValue_SetReal(&result, std::sqrt(dx * dx + dy * dy));
}

void F_DistanceToObject(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    // Both the answer when nothing qualifies and an upper limit: an instance farther away than
    // this does not replace it.
    double best = 1000000.0;
    if (ZBObject_IsInstance(self)) {
        // The target is converted before self's box is refreshed, because a valueOf may move self
        // and leave the box out of date.
        const int32_t target = ZBGetIdHeld(args, 0, TARGET_NOONE);
        EnsureBox(self);
        InstanceIterator it;
        it.Start(target, self, other, false);
        for (ZBObjectBase* o = it.Next(); o; it.Advance(), o = it.Next()) {
            // The iterator can yield objects that are not instances, and those have no bounding
            // box, so the kind is tested before the cast.
            if (o->m_kind != OBJECT_KIND_INSTANCE) continue;
            auto* i = static_cast<CInstance*>(o);
            // Self is left out, so a target that names only self gives 1000000 and not 0.
            if (i == self || i->IsSkipped()) continue;
            EnsureBox(i);
            const double dx = Gap(self->m_bboxLeft, self->m_bboxRight, i->m_bboxLeft, i->m_bboxRight);
            const double dy = Gap(self->m_bboxTop, self->m_bboxBottom, i->m_bboxTop, i->m_bboxBottom);
            // An instance at no number is at no distance: it is passed over.
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d < best) best = d;
        }
    }
    RValue_SetReal(&result, best);
}

// ---------------------------------------------------------------------------
// Geometry predicates

bool PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3)
{
    // Solves w = t * e1 + s * e2 for the vector w from the first corner to the point, using dot
    // products, so the winding of the corners does not matter. For (0, 0), (10, 0), (0, 10) and
    // the point (2, 3), t is 0.2 and s is 0.3, so the point is inside.
    const float e1x = x2 - x1, e1y = y2 - y1, e2x = x3 - x1, e2y = y3 - y1, wx = px - x1, wy = py - y1;
    const float a = e1x * e1x + e1y * e1y, b = e1x * e2x + e1y * e2y, c = e2x * e2x + e2y * e2y;
    const float d = wx * e1x + wy * e1y, e = wx * e2x + wy * e2y;
    // For a triangle without area the divisor is 0. When the products are exact the numerators are
    // 0 too, s and t become NaN, and the comparisons below answer false.
    const float inv = 1.0f / (a * c - b * b);
    const float s = (a * e - b * d) * inv, t = (c * d - b * e) * inv;
    // The two sides that meet at the first corner belong to the triangle, but the side opposite
    // it, where s + t reaches 1, does not.
    return s >= 0 && t >= 0 && s + t < 1;
}

// Finds the interval the points cover along an axis. At least one point is required, since xs[0]
// starts both ends. The axis need not have length 1, because the caller compares intervals
// projected on the same axis, where the scale is shared.
void ProjectPoints(const float* xs, const float* ys, int32_t n, float ax, float ay, float& lo, float& hi)
{
    lo = hi = xs[0] * ax + ys[0] * ay;
    for (int32_t i = 1; i < n; ++i) {
        float p = xs[i] * ax + ys[i] * ay;
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    }
}

// A rectangle, circle or triangle with an operand of no number lies nowhere:
// it shares no point with the other shape. Left to the comparisons, some
// operands gave 2 (partly inside): each comparison with no number is false,
// and the tests are written as rejections.
bool AnyOperandNaN(const float* v, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        if (std::isnan(v[i])) return true;
    return false;
}

// All four edges are inside. The corners must be given smaller first: with x1 greater than x2, no
// point can satisfy both comparisons. point_in_rectangle passes its corners unsorted, so swapped
// ones give 0.
bool InRect(float px, float py, float x1, float y1, float x2, float y2)
{
    return px >= x1 && px <= x2 && py >= y1 && py <= y2;
}

void F_PointInRectangle(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const auto [px, py, x1, y1, x2, y2] = ZBGetFloats<6>(args, 0);
    RValue_SetReal(&result, InRect(px, py, x1, y1, x2, y2) ? 1.0 : 0.0);
}

void F_PointInTriangle(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    float v[8];
    for (int32_t i = 0; i < 8; ++i) v[i] = ZBGetFloat(args, i);
    RValue_SetReal(&result, PointInTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]) ? 1.0 : 0.0);
}

void F_PointInCircle(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const auto [px, py, cx, cy, radius] = ZBGetFloats<5>(args, 0);
    float dx = px - cx, dy = py - cy;
    // A point exactly on the circle is inside. A negative radius or a NaN operand makes the
    // comparison false and gives 0.
    RValue_SetReal(&result, std::sqrt(dx * dx + dy * dy) <= radius ? 1.0 : 0.0);
}

// Gives 1 when the first rectangle lies wholly in the second, 2 when they share some points, and 0
// when they are apart. The tests go from cheap corner checks to edge crossings, each run only
// while no contact has been found.
void F_RectangleInRectangle(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    float v[8];
    for (int32_t i = 0; i < 8; ++i) v[i] = ZBGetFloat(args, i);
    if (AnyOperandNaN(v, 8)) {
        RValue_SetReal(&result, 0);
        return;
    }
    // Corners are sorted first, because InRect needs the smaller one first and the arguments may
    // come in any order.
    float sx1 = std::min(v[0], v[2]), sx2 = std::max(v[0], v[2]), sy1 = std::min(v[1], v[3]), sy2 = std::max(v[1], v[3]);
    float dx1 = std::min(v[4], v[6]), dx2 = std::max(v[4], v[6]), dy1 = std::min(v[5], v[7]), dy2 = std::max(v[5], v[7]);
    const float sxs[4] = {sx1, sx2, sx2, sx1}, sys[4] = {sy1, sy1, sy2, sy2};
    const float dxs[4] = {dx1, dx2, dx2, dx1}, dys[4] = {dy1, dy1, dy2, dy2};
    int32_t inside = 0;
    for (int32_t i = 0; i < 4; ++i) inside += InRect(sxs[i], sys[i], dx1, dy1, dx2, dy2);
    if (inside == 4) {
        RValue_SetReal(&result, 1);
        return;
    }
    bool touch = inside > 0;
    // Catches a second rectangle that lies inside the first, where no source corner is inside the
    // destination. The answer is then 2, not 1.
    for (int32_t i = 0; i < 4 && !touch; ++i) touch = InRect(dxs[i], dys[i], sx1, sy1, sx2, sy2);
    // Where the destination's x edges cross the source's y edges, and the other way round.
    const float dxe[2] = {dx1, dx2}, sye[2] = {sy1, sy2}, sxe[2] = {sx1, sx2}, dye[2] = {dy1, dy2};
    // Needed for a cross, where neither shape holds a corner of the other. With the source 0..10
    // by 4..6 and the destination 4..6 by 0..10, the crossing point (4, 4) lies in both and the
    // answer is 2.
    for (int32_t i = 0; i < 2 && !touch; ++i)
        for (int32_t j = 0; j < 2 && !touch; ++j)
            touch = InRect(dxe[i], sye[j], sx1, sy1, sx2, sy2) && InRect(dxe[i], sye[j], dx1, dy1, dx2, dy2);
    for (int32_t i = 0; i < 2 && !touch; ++i)
        for (int32_t j = 0; j < 2 && !touch; ++j)
            touch = InRect(sxe[i], dye[j], sx1, sy1, sx2, sy2) && InRect(sxe[i], dye[j], dx1, dy1, dx2, dy2);
    RValue_SetReal(&result, touch ? 2 : 0);
}

void F_RectangleInCircle(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    float sx1 = ZBGetFloat(args, 0), sy1 = ZBGetFloat(args, 1), sx2 = ZBGetFloat(args, 2), sy2 = ZBGetFloat(args, 3);
    float cx = ZBGetFloat(args, 4), cy = ZBGetFloat(args, 5), r = ZBGetFloat(args, 6);
    const float operands[7] = {sx1, sy1, sx2, sy2, cx, cy, r};
    if (AnyOperandNaN(operands, 7)) {
        RValue_SetReal(&result, 0);
        return;
    }
    const float r2 = r * r;
    auto d2 = [&](float px, float py) { return (px - cx) * (px - cx) + (py - cy) * (py - cy); };
    // Clamping the centre to the rectangle gives its nearest point to the circle, provided sx1 <=
    // sx2 and sy1 <= sy2. For a rectangle 0..10 by 0..10 and a centre at (13, 14), that is (10,
    // 10), at squared distance 25, so a radius of 5 just touches and gives 2.
    float nx = std::min(sx2, std::max(sx1, cx)), ny = std::min(sy2, std::max(sy1, cy));
    if (d2(nx, ny) > r2) {
        RValue_SetReal(&result, 0);
        return;
    }
    // A circle is convex, so the whole rectangle is inside as soon as its four corners are.
    bool all = d2(sx1, sy1) <= r2 && d2(sx2, sy1) <= r2 && d2(sx2, sy2) <= r2 && d2(sx1, sy2) <= r2;
    RValue_SetReal(&result, all ? 1 : 2);
}

// Corners inside the triangle settle the answer at once: 1 for all four, 2 for some. With none
// inside, the shapes may still overlap, so a separating axis is sought, and 0 is given only if one
// exists.
void F_RectangleInTriangle(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    float v[10];
    for (int32_t i = 0; i < 10; ++i) v[i] = ZBGetFloat(args, i);
    if (AnyOperandNaN(v, 10)) {
        RValue_SetReal(&result, 0);
        return;
    }
    const float rx[4] = {v[0], v[2], v[2], v[0]}, ry[4] = {v[1], v[1], v[3], v[3]};
    const float tx[3] = {v[4], v[6], v[8]}, ty[3] = {v[5], v[7], v[9]};
    int32_t inside = 0;
    for (int32_t i = 0; i < 4; ++i) inside += PointInTriangle(rx[i], ry[i], tx[0], ty[0], tx[1], ty[1], tx[2], ty[2]);
    if (inside == 4 || inside > 0) {
        RValue_SetReal(&result, inside == 4 ? 1 : 2);
        return;
    }
    // The candidate axes are the two normals of the upright rectangle and the normals of the
    // triangle's three sides. Two convex polygons that do not overlap are separated along at least
    // one such axis.
    const float axes[5][2] = {{0, 1},
                              {1, 0},
                              {ty[0] - ty[1], tx[1] - tx[0]},
                              {ty[1] - ty[2], tx[2] - tx[1]},
                              {ty[2] - ty[0], tx[0] - tx[2]}};
    for (const auto& axis : axes) {
        float tmin, tmax, rmin, rmax;
        ProjectPoints(tx, ty, 3, axis[0], axis[1], tmin, tmax);
        ProjectPoints(rx, ry, 4, axis[0], axis[1], rmin, rmax);
        // Equality counts as separated, so shapes that only touch give 0. For the triangle (0, 0),
        // (10, 0), (0, 10) and a rectangle spanning x 20 to 30, the axis (1, 0) gives 0..10
        // against 20..30 and ends the search. Two equal triangle corners give an axis of zero
        // length, on which both intervals are 0, so the answer is 0 as well.
        if (tmin >= rmax || rmin >= tmax) {
            RValue_SetReal(&result, 0);
            return;
        }
    }
    // No axis separates the shapes and no rectangle corner is inside, so they overlap in part; a
    // triangle lying wholly within the rectangle also ends here.
    RValue_SetReal(&result, 2);
}

}  // namespace

void Collision_RegisterBuiltins()
{
    // The number in each row covers the arguments its function reads without looking at argc.
    // instance_position_list and place_empty each accept one more, which they test for themselves,
    // so a function that gains an unconditional argument needs its number raised.
    static const BuiltinFunctionRow kRows[] = {
        {"collision_point", F_CollisionPoint, 5},
        {"collision_point_list", F_CollisionPointList, 7},
        {"collision_rectangle", F_CollisionRectangle, 7},
        {"collision_rectangle_list", F_CollisionRectangleList, 9},
        {"collision_circle", F_CollisionCircle, 6},
        {"collision_circle_list", F_CollisionCircleList, 8},
        {"collision_ellipse", F_CollisionEllipse, 7},
        {"collision_ellipse_list", F_CollisionEllipseList, 9},
        {"collision_line", F_CollisionLine, 7},
        {"collision_line_list", F_CollisionLineList, 9},
        {"instance_place", F_InstancePlace, 3},
        {"instance_place_list", F_InstancePlaceList, 5},
        {"instance_position", F_InstancePosition, 3},
        {"instance_position_list", F_InstancePositionList, 4},
        {"place_free", F_PlaceFree, 2},
        {"place_empty", F_PlaceEmpty, 2},
        {"place_meeting", F_PlaceMeeting, 3},
        {"position_empty", F_PositionEmpty, 2},
        {"position_meeting", F_PositionMeeting, 3},
        {"position_destroy", F_PositionDestroy, 2},
        {"position_change", F_PositionChange, 4},
        {"distance_to_point", F_DistanceToPoint, 2},
        {"distance_to_object", F_DistanceToObject, 1},
        {"point_in_rectangle", F_PointInRectangle, 6},
        {"point_in_triangle", F_PointInTriangle, 8},
        {"point_in_circle", F_PointInCircle, 5},
        {"rectangle_in_rectangle", F_RectangleInRectangle, 8},
        {"rectangle_in_triangle", F_RectangleInTriangle, 10},
        {"rectangle_in_circle", F_RectangleInCircle, 7},
    };
    Function_Attach(kRows);
}
