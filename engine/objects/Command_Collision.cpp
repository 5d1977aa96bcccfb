// Collision and placement queries: tree searches (or short walks) with a
// shape or instance test per candidate, and the movement commands that test
// free positions with them.
#include "objects/Command_Collision.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/VM_Trunc.h"
#include "objects/CollisionTree.h"
#include "objects/Command_Instance.h"
#include "objects/Event_Dispatch.h"
#include "objects/Function_Instance.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "objects/Instance_Iterator.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "platform/Console.h"

// Set while a rollback game runs (kept by the variable layer, whose header
// clashes with the iterator's target names).
extern uint8_t g_RollbackGameRunning;

const char* const kCollisionTestMessage = "Collision test being called with handle that isn't a tilemap, instance or object %d\n";

TilemapCollision g_TilemapCollision = {};
CollisionListAccess g_CollisionListAccess = {};

namespace {

constexpr uint32_t REF_OBJECT = 0x1000000;
constexpr uint32_t REF_TILEMAP = 0x1000004;
constexpr int32_t FIRST_INSTANCE_ID = 100000;

inline bool IsInstance(const CInstance* i)
{
    return i && reinterpret_cast<const ZBObjectBase*>(i)->m_kind == OBJECT_KIND_INSTANCE;
}

bool SelfIsInstance(CInstance* self)
{
    if (IsInstance(self)) return true;
    Error_Report("current self is not an instance");
    return false;
}

CollisionRTree& EnsureTree()
{
    if (g_CollisionTree == nullptr) g_CollisionTree = new CollisionRTree(1024);
    return *g_CollisionTree;
}

// Enters an instance into the tree through its box computation (the tree
// module decides whether its type may have an entry).
void EnterIntoTree(CInstance* inst)
{
    if (inst->m_instanceFlags & g_CollisionRebuildExclusion) return;
    Compute_BoundingBox(inst, true);
}

// An instance entered once tracking of every instance starts: one with a
// collision sprite.
void EnterTracked(CInstance* inst)
{
    CollisionSprite sprite;
    if (Instance_GetCollisionSprite(inst, &sprite)) EnterIntoTree(inst);
}

// ---------------------------------------------------------------------------
// One query: its shape, target and result. Queries do not nest, but each
// keeps its own record on the stack.

enum Shape : int32_t { SHAPE_POINT, SHAPE_RECT, SHAPE_ELLIPSE, SHAPE_LINE, SHAPE_INSTANCE, SHAPE_SOLID };

struct Query {
    Shape shape;
    int32_t target;
    CInstance* self;
    bool notme;
    bool precise;
    float x1, y1, x2, y2;
    CollisionHits* list;
    CInstance* hit = nullptr;
};

bool MatchesTarget(const CInstance* inst, int32_t target)
{
    if (target == TARGET_ALL) return true;
    if (target >= FIRST_INSTANCE_ID) return inst->m_id == target;
    if (target < 0) {
        ErrorConsole_Output("not sure if this should happen\n");
        return false;
    }
    return Instance_MatchesObject(inst, target);
}

bool ShapeTest(Query& q, CInstance* inst, bool recompute)
{
    switch (q.shape) {
    case SHAPE_POINT: return inst->CollisionPoint(q.x1, q.y1, q.precise);
    case SHAPE_RECT: return inst->CollisionRectangle(q.x1, q.y1, q.x2, q.y2, q.precise);
    case SHAPE_ELLIPSE: return inst->CollisionEllipse(q.x1, q.y1, q.x2, q.y2, q.precise);
    case SHAPE_LINE: return inst->CollisionLine(q.x1, q.y1, q.x2, q.y2, q.precise);
    case SHAPE_INSTANCE:
    case SHAPE_SOLID: return Collision_Instance(inst, q.self, recompute);
    }
    return false;
}

// True to go on, false when the query has its answer.
bool Visit(Query& q, CInstance* inst, bool recompute)
{
    if (!IsInstance(inst) || inst->IsSkipped()) return true;
    if (q.shape == SHAPE_SOLID) {
        if (!(inst->m_instanceFlags & INSTANCE_SOLID)) return true;
    } else if (!MatchesTarget(inst, q.target)) {
        return true;
    }
    if (q.notme && q.self && (inst == q.self || inst->m_id == q.self->m_id)) return true;
    if (!ShapeTest(q, inst, recompute)) return true;
    if (q.list) {
        RValue v;
        RValue_InitPtr(&v, inst);
        q.list->Add(&v);
        return true;
    }
    q.hit = inst;
    return false;
}

// A tree search's visit of an entry whose box meets the query rectangle.
bool TreeVisitor(CInstance* inst, void* query) { return Visit(*static_cast<Query*>(query), inst, false); }

// Segment (x0, y0)-(x1, y1), running left to right, against an entry box. In
// double: a segment reaching far out has a span, or a product of spans, past
// the float range, and the y it gave at the box's edges was no number. The
// ends are kept as given, not as start and extent: an end at infinity made
// the other end infinity minus infinity, no number, and a vertical segment
// from y to infinity met no box.
bool SegmentMeetsBox(double x0, double y0, double x1, double y1, const CollisionRTree::Rect& r)
{
    const double dx = x1 - x0, dy = y1 - y0;
    if (x0 >= r.maxX + 1.0 || x1 < r.minX) return false;
    if (std::min(y0, y1) >= r.maxY + 1.0 || r.minY > std::max(y0, y1)) return false;
    // Each y is the line's at that x, as the instance's own segment test takes it.
    double yl = y0;
    if (x0 < r.minX && dx != 0 && dy != 0) yl = Geometry_LineYAt(x0, y0, x1, y1, r.minX);
    // The right end is taken at the box's far edge, one past max x (as the
    // x test above): a whole-pixel box's last column reaches that far.
    const double right = r.maxX + 1.0;
    double yr = y1;
    if (right < x1 && dy != 0) yr = Geometry_LineYAt(x0, y0, x1, y1, right);
    if (yl < r.minY && yr < r.minY) return false;
    if (yl >= r.maxY + 1.0 && yr >= r.maxY + 1.0) return false;
    return true;
}

void SearchSegment(const CollisionRTree& tree, double x0, double y0, double x1, double y1, Query& q)
{
    auto meets = [&](const CollisionRTree::Rect& r) { return SegmentMeetsBox(x0, y0, x1, y1, r); };
    auto visit = [&](CInstance* inst) { return Visit(q, inst, false); };
    tree.ForEachWhere(meets, visit);
}

CollisionRTree::Rect QueryRect(const Query& q)
{
    if (q.shape == SHAPE_INSTANCE || q.shape == SHAPE_SOLID) {
        CollisionRTree::Rect r = CollisionTree_InstanceRect(q.self);
        // Two whole-pixel boxes meet when each one's left lies before the
        // other's right plus one pixel. A box that is not whole numbers (a
        // nine-slice or skeleton box) may meet one whose entry starts or
        // ends within that pixel: the search reaches one pixel further on
        // every side, so the tree finds what the walk does.
        if (Geometry_WholePixel()) {
            r.minX -= 1;
            r.minY -= 1;
            r.maxX += 1;
            r.maxY += 1;
        }
        return r;
    }
    CollisionRTree::Rect r{std::min(q.x1, q.x2), std::min(q.y1, q.y2), std::max(q.x1, q.x2), std::max(q.y1, q.y2)};
    // A whole-pixel box's right and bottom name its last pixel, which the
    // shape tests count up to one further: a shape starting within that
    // pixel meets the box, so the search reaches one pixel back.
    if (Geometry_WholePixel()) {
        r.minX -= 1;
        r.minY -= 1;
    }
    return r;
}

void SearchTree(Query& q)
{
    CollisionRTree& tree = EnsureTree();
    if (q.shape == SHAPE_LINE) {
        const double x1 = q.x1, y1 = q.y1, x2 = q.x2, y2 = q.y2;
        if (x1 < x2) SearchSegment(tree, x1, y1, x2, y2, q);
        else SearchSegment(tree, x2, y2, x1, y1, q);
        return;
    }
    tree.Search(QueryRect(q), TreeVisitor, &q);
}

// Calls f for the instances of an object target, as instance_find meets
// them: one that changed into the object (or was activated) in this step is
// met though its type's lists take it only at the step's end, and one that
// changed away is not met for the object it left. False when f stopped.
template <typename F>
bool ForEachOfObject(int32_t target, F&& f)
{
    InstanceIterator it;
    it.Start(target, nullptr, nullptr, false);
    for (ZBObjectBase* o = it.Next(); o; it.Advance(), o = it.Next())
        if (o->m_kind == OBJECT_KIND_INSTANCE && !f(static_cast<CInstance*>(o))) return false;
    return true;
}

// Changes of object or activation in this step wait on lists of their own.
bool ChangesPending() { return g_ObjectChangeList.Count() > 0 || g_ActivationChangeList.Count() > 0; }

// The candidates of a walk, in list order: the room's active instances for
// every instance, one instance by id, or a type's instances with its
// descendants'.
void Walk(Query& q, CObjectType* type)
{
    if (q.target == TARGET_ALL) {
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
            if (!Visit(q, i, true)) return;
        return;
    }
    if (q.target >= FIRST_INSTANCE_ID) {
        if (CInstance* inst = Instance_FindById(q.target)) Visit(q, inst, true);
        return;
    }
    if (type == nullptr) type = Object_FindByIndex(q.target);
    if (type == nullptr) return;
    if (ChangesPending()) {
        ForEachOfObject(q.target, [&](CInstance* i) { return Visit(q, i, true); });
        return;
    }
    for (auto* n = type->m_instancesRecursive.First(); n && n->item; n = n->next)
        if (!Visit(q, n->item, true)) return;
}

// The query with the target's tree or walk.
CInstance* Run(Query& q)
{
    if (g_RunRoom == nullptr) return nullptr;
    // A struct running a method has no id to leave out.
    if (!IsInstance(q.self)) q.self = nullptr;
    // Points and ellipses always walk, so their hits come in list order.
    if (q.shape == SHAPE_POINT || q.shape == SHAPE_ELLIPSE) {
        Walk(q, nullptr);
        return q.list ? nullptr : q.hit;
    }
    CObjectType* type = nullptr;
    int32_t how = Command_PrepareCollisionTree(q.target, &type);
    if (how < 0) return nullptr;
    if (how == 1) {
        Instance_UpdateDirtyBoundingBoxes();
        if (q.notme && q.self && q.target == q.self->m_id) return nullptr;
        SearchTree(q);
    } else {
        Walk(q, type);
    }
    return q.list ? nullptr : q.hit;
}

// Self moved to a trial position with a fresh box; the tree keeps its entry.
struct SavedPlace {
    float x, y;
    float box[4];
    uint32_t dirty;
    CInstance* placed;  // the instance placed before (queries do not nest)
};

SavedPlace PlaceAt(CInstance* self, float x, float y)
{
    self->EnsureBoundingBox(true);
    SavedPlace s{self->m_x,
                 self->m_y,
                 {self->m_bboxLeft, self->m_bboxTop, self->m_bboxRight, self->m_bboxBottom},
                 self->m_instanceFlags & INSTANCE_BBOX_DIRTY,
                 g_GeometryPlacedInstance};
    self->m_x = x;
    self->m_y = y;
    self->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    Compute_BoundingBox(self, false);
    g_GeometryPlacedInstance = self;
    return s;
}

void Restore(CInstance* self, const SavedPlace& s)
{
    self->m_x = s.x;
    self->m_y = s.y;
    self->m_bboxLeft = s.box[0];
    self->m_bboxTop = s.box[1];
    self->m_bboxRight = s.box[2];
    self->m_bboxBottom = s.box[3];
    self->m_instanceFlags = (self->m_instanceFlags & ~INSTANCE_BBOX_DIRTY) | s.dirty;
    g_GeometryPlacedInstance = s.placed;
}

bool Free(CInstance* self, float x, float y, bool all)
{
    return all ? Command_PlaceEmpty(self, x, y, TARGET_ALL) : Command_PlaceFree(self, x, y);
}

// Direction d in degrees as a one-pixel step (screen y grows downwards).
// A direction that is not finite has no step: its cosine is no number, and
// each step put self at no place (free of everything, so the moves went on).
// A huge finite one steps as its remainder of a full turn.
bool Step(const char* name, float direction, float& dx, float& dy)
{
    if (!std::isfinite(direction)) {
        ErrorConsole_Output("%s :: direction %g is not a finite number, nothing moves\n", name,
                            static_cast<double>(direction));
        return false;
    }
    const float r = Geometry_Radians(direction);
    dx = std::cos(r);
    dy = -std::sin(r);
    return true;
}

// A distance past the int32 range (infinity too) takes as many steps as
// there are: the walk ends where a step no longer moves self. NaN takes none.
int32_t StepCount(float maxDistance)
{
    if (maxDistance <= 0) return 1000;
    if (std::isnan(maxDistance)) return 0;
    return VM_TruncHeld32(std::nearbyint(maxDistance));
}

// Whether a one-pixel step from (x, y) leaves self where it was: past the
// float spacing there the sum rounds back, and every later step does the
// same, so the walk has ended (a distance of 1e9 would take 1e9 such steps).
bool StepStalls(float x, float y, float dx, float dy) { return x + dx == x && y + dy == y; }

}  // namespace

// ---------------------------------------------------------------------------
// Preparing the tree

int32_t Command_PrepareCollisionTree(int32_t target, CObjectType** outType)
{
    *outType = nullptr;
    if (target >= FIRST_INSTANCE_ID) return 2;
    if (target == TARGET_ALL) {
        EnsureTree();
        if (!g_CollisionTrackAll) {
            g_CollisionTrackAll = true;
            Object_ForEach([](CObjectType* t) {
                if (t->m_flags & (OBJECT_COLLISION_EVENTS | OBJECT_COLLISION_TRACKED)) return;
                t->m_flags |= OBJECT_COLLISION_TRACKED;
                if (t->m_instancesRecursive.Count() <= 0 || t->m_instances.Count() <= 0) return;
                for (auto* n = t->m_instances.First(); n && n->item; n = n->next) EnterTracked(n->item);
            });
            // One that changed object or was activated in this step is on
            // its new type's lists only at the step's end, and, still, would
            // never be entered after it.
            if (ChangesPending()) {
                for (CInstance* i : g_ObjectChangeList) EnterTracked(i);
                for (CInstance* i : g_ActivationChangeList) EnterTracked(i);
            }
        }
        return 1;
    }
    CObjectType* type = Object_FindByIndex(target);
    if (type == nullptr) return -1;
    *outType = type;
    if (g_RollbackGameRunning && type->IsManaged()) return 2;
    // With the instances that changed into the object or were activated in
    // this step (one that changed away still counts here: the count only
    // decides between no search, a walk and the tree, which meet the same).
    const bool pending = ChangesPending();
    int32_t count = type->m_instancesRecursive.Count();
    if (pending) {
        for (CInstance* i : g_ObjectChangeList)
            if (Instance_MatchesObject(i, target)) ++count;
        for (CInstance* i : g_ActivationChangeList)
            if ((i->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST) && Instance_MatchesObject(i, target)) ++count;
    }
    if (count == 0) return -1;
    CollisionRTree& tree = EnsureTree();
    if (count < tree.Root()->level) return 2;
    if ((type->m_flags & (OBJECT_COLLISION_EVENTS | OBJECT_COLLISION_TRACKED)) || g_CollisionTrackAll) return 1;
    type->MarkCollisionTracked();
    if (pending) {
        ForEachOfObject(target, [](CInstance* i) { return EnterIntoTree(i), true; });
    } else {
        for (auto* n = type->m_instancesRecursive.First(); n && n->item; n = n->next) EnterIntoTree(n->item);
    }
    return 1;
}

void Command_TrackReparentedType(CObjectType* type)
{
    bool ancestorTracked = false;
    for (const CObjectType* a = type->m_parent; a && !ancestorTracked; a = a->m_parent)
        ancestorTracked = (a->m_flags & (OBJECT_COLLISION_EVENTS | OBJECT_COLLISION_TRACKED)) != 0;
    if (ancestorTracked) type->MarkCollisionTracked();
    // Each is entered by the next pass or query, and searched by the next
    // pass when its type now has collision events (inherited from the new
    // parent), as after a move.
    for (auto* n = type->m_instancesRecursive.First(); n && n->item; n = n->next) n->item->UpdateCollisionTree();
}

// ---------------------------------------------------------------------------
// Shape queries

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notme,
                                  CollisionHits* list)
{
    Query q{SHAPE_POINT, target, self, notme, precise, x, y, x, y, list};
    return Run(q);
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notme, CollisionHits* list)
{
    Query q{SHAPE_RECT, target, self, notme, precise, x1, y1, x2, y2, list};
    return Run(q);
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notme, CollisionHits* list)
{
    Query q{SHAPE_ELLIPSE, target, self, notme, precise, x1, y1, x2, y2, list};
    return Run(q);
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notme, CollisionHits* list)
{
    Query q{SHAPE_LINE, target, self, notme, precise, x1, y1, x2, y2, list};
    return Run(q);
}

CInstance* Command_InstancePosition(float x, float y, int32_t target, CollisionHits* list)
{
    Query q{SHAPE_POINT, target, nullptr, false, true, x, y, x, y, list};
    return Run(q);
}

bool Command_PositionEmpty(float x, float y, int32_t target)
{
    return Command_InstancePosition(x, y, target, nullptr) != nullptr;
}

// ---------------------------------------------------------------------------
// Placement

CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target, CollisionHits* list)
{
    if (g_RunRoom == nullptr) return nullptr;
    if (!SelfIsInstance(self)) return nullptr;
    Query q{SHAPE_INSTANCE, target, self, true, true, 0, 0, 0, 0, list};
    CObjectType* type = nullptr;
    int32_t how = Command_PrepareCollisionTree(target, &type);
    if (how < 0) return nullptr;
    if (how == 1) Instance_UpdateDirtyBoundingBoxes();
    SavedPlace saved = PlaceAt(self, x, y);
    if (how == 1) SearchTree(q);
    else Walk(q, type);
    Restore(self, saved);
    return list ? nullptr : q.hit;
}

bool Command_PlaceMeeting(CInstance* self, int32_t target, float x, float y)
{
    if (!SelfIsInstance(self)) return false;
    return Command_InstancePlace(self, x, y, target, nullptr) != nullptr;
}

bool Command_PlaceEmpty(CInstance* self, float x, float y, int32_t target)
{
    if (g_RunRoom == nullptr) return true;
    if (!SelfIsInstance(self)) return true;
    Query q{SHAPE_INSTANCE, target, self, true, true, 0, 0, 0, 0, nullptr};
    CObjectType* type = nullptr;
    int32_t how = Command_PrepareCollisionTree(target, &type);
    if (how < 0) return true;
    if (how == 1) Instance_UpdateDirtyBoundingBoxes();
    SavedPlace saved = PlaceAt(self, x, y);
    if (how == 1) SearchTree(q);
    else Walk(q, type);
    Restore(self, saved);
    return q.hit == nullptr;
}

bool Command_PlaceFree(CInstance* self, float x, float y)
{
    if (g_RunRoom == nullptr) return true;
    if (!SelfIsInstance(self)) return true;
    Query q{SHAPE_SOLID, TARGET_ALL, self, true, true, 0, 0, 0, 0, nullptr};
    if (g_RollbackGameRunning) {
        // Managed instances are kept out of the tree while a rollback game runs.
        SavedPlace saved = PlaceAt(self, x, y);
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
            if (!Visit(q, i, true)) break;
        Restore(self, saved);
        return q.hit == nullptr;
    }
    if (g_CollisionTree == nullptr) return true;
    // The tree as it stands: solid instances enter it as soon as their box is computed.
    Instance_UpdateDirtyBoundingBoxes();
    SavedPlace saved = PlaceAt(self, x, y);
    SearchTree(q);
    Restore(self, saved);
    return q.hit == nullptr;
}

namespace {

// Acts on each instance hit that an earlier one's events left in place. As
// instance_destroy does, a throw from one's events goes on only once every
// other has been acted on; a report (the act refused, so not done) still
// ends the walk there, passing on the first throw.
template <typename Act, typename Done>
void ActOnHits(CollisionHits& hits, Act act, Done done)
{
    std::exception_ptr thrown;
    for (int32_t i = 0; i < hits.Size(); ++i) {
        CInstance* inst = static_cast<CInstance*>(hits.GetItem(i)->ptr);
        if (inst->IsSkipped()) continue;
        const int32_t before = inst->m_objectIndex;
        Command_ActInWalk([&] { act(inst); }, [&] { return done(inst, before); }, thrown);
    }
    if (thrown) std::rethrow_exception(thrown);
}

}  // namespace

void Command_PositionDestroy(float x, float y)
{
    if (g_RunRoom == nullptr) return;
    CollisionHits hits;
    Command_InstancePosition(x, y, TARGET_ALL, &hits);
    ActOnHits(
        hits,
        [](CInstance* inst) {
            // An earlier one's Destroy event may have destroyed it. As
            // instance_destroy: the rollback session's lock and delayed
            // destroy hold.
            if (!(inst->m_instanceFlags & INSTANCE_DESTROY_STARTED)) Instance_DestroyOne(inst, true, false);
        },
        [](CInstance* inst, int32_t) { return (inst->m_instanceFlags & INSTANCE_DESTROYED) != 0; });
}

void Command_PositionChange(float x, float y, int32_t obj, bool performEvents)
{
    if (!Object_Exists(obj)) {
        Error_Report("Asking to change into non-existing object: %d", obj);
        return;
    }
    if (g_RunRoom == nullptr) return;
    CollisionHits hits;
    Command_InstancePosition(x, y, TARGET_ALL, &hits);
    // A throw from the events comes once the change is made (the instance
    // into obj or beyond, should its Create change it on).
    ActOnHits(
        hits, [obj, performEvents](CInstance* inst) { ChangeInstance(inst, obj, performEvents); },
        [](CInstance* inst, int32_t before) { return inst->m_objectIndex != before; });
}

// ---------------------------------------------------------------------------
// Movement

void Command_MoveContact(CInstance* self, float direction, float maxDistance, bool all)
{
    if (!SelfIsInstance(self)) return;
    float dx, dy;
    if (!Step(all ? "move_contact_all" : "move_contact_solid", direction, dx, dy)) return;
    if (!Free(self, self->m_x, self->m_y, all)) return;
    const int32_t n = StepCount(maxDistance);
    for (int32_t k = 0; k < n; ++k) {
        if (StepStalls(self->m_x, self->m_y, dx, dy)) break;
        const float nx = self->m_x + dx, ny = self->m_y + dy;
        if (!Free(self, nx, ny, all)) break;
        self->SetPosition(nx, ny);
    }
}

void Command_MoveOutside(CInstance* self, float direction, float maxDistance, bool all)
{
    if (!SelfIsInstance(self)) return;
    float dx, dy;
    if (!Step(all ? "move_outside_all" : "move_outside_solid", direction, dx, dy)) return;
    if (Free(self, self->m_x, self->m_y, all)) return;
    const int32_t n = StepCount(maxDistance);
    for (int32_t k = 0; k < n; ++k) {
        if (StepStalls(self->m_x, self->m_y, dx, dy)) break;
        self->SetPosition(self->m_x + dx, self->m_y + dy);
        if (Free(self, self->m_x, self->m_y, all)) break;
    }
}

void Command_MoveBounce(CInstance* self, bool advanced, bool all)
{
    if (!SelfIsInstance(self)) return;
    bool blocked = false;
    if (!Free(self, self->m_x, self->m_y, all)) {
        self->SetPosition(self->m_xPrevious, self->m_yPrevious);
        blocked = true;
    }
    const float x = self->m_x, y = self->m_y;
    if (!advanced) {
        const float hs = self->m_hspeed, vs = self->m_vspeed;
        const bool h = Free(self, x + hs, y, all);
        const bool v = Free(self, x, y + vs, all);
        const bool d = Free(self, x + hs, y + vs, all);
        if (!h) {
            self->SetHSpeed(-hs);
            if (!v) self->SetVSpeed(-vs);
        } else if (v) {
            if (!d) {
                self->SetHSpeed(-hs);
                self->SetVSpeed(-vs);
            }
        } else {
            self->SetVSpeed(-vs);
        }
        return;
    }
    const float a = std::nearbyint(self->m_direction / 10.0f) * 10.0f;
    const float speed = self->m_speed;
    auto freeAt = [&](float angle) {
        const float r = Geometry_Radians(angle);
        return Free(self, x + std::cos(r) * speed, y - std::sin(r) * speed, all);
    };
    float clockwise = a;
    for (int32_t k = 1; k <= 35; ++k) {
        clockwise = a - 10.0f * k;
        if (freeAt(clockwise)) break;
        blocked = true;
    }
    float anticlockwise = a;
    bool found = false;
    for (int32_t j = 1; j <= 35; ++j) {
        anticlockwise = a + 10.0f * j;
        if (freeAt(anticlockwise)) {
            found = true;
            break;
        }
        blocked = true;
    }
    if (found && !blocked) return;
    self->SetDirection(clockwise + anticlockwise + 180.0f - a);
}

void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed)
{
    if (!SelfIsInstance(self)) return;
    // A point that is no number has no direction, and a speed that is not
    // finite no components (0 times it along an axis): the motion is kept.
    if (std::isnan(x) || std::isnan(y) || !std::isfinite(speed)) {
        ErrorConsole_Output("move_towards_point :: point (%g, %g) or speed %g is not a number, the motion is kept\n",
                            static_cast<double>(x), static_cast<double>(y), static_cast<double>(speed));
        return;
    }
    self->SetHSpeed(x - self->m_x);
    self->SetVSpeed(y - self->m_y);
    self->SetSpeed(speed);
}

void Command_MoveSnap(CInstance* self, float hsnap, float vsnap)
{
    if (!SelfIsInstance(self)) return;
    // A grid whose nearest line is no finite number (an infinite grid gives
    // 0 times infinity, one finer than a float resolves overflows) has the
    // coordinate on it already: it stays.
    const auto snap = [](float v, float grid) {
        if (!(grid > 0)) return v;
        const float snapped = std::nearbyint(v / grid) * grid;
        return std::isfinite(snapped) ? snapped : v;
    };
    self->SetPosition(snap(self->m_x, hsnap), snap(self->m_y, vsnap));
}

// ---------------------------------------------------------------------------
// Target arguments of the built-ins

// A number that no int32 holds (NaN, an infinity, one past the range) names
// no object or instance: neither object 0 nor the one its low word names.
bool Command_ForEachTarget(RValue* arg, int32_t position, const char* message, CollisionTargetVisit visit,
                           void* context)
{
    const uint32_t kind = arg->kind & KIND_MASK;
    if (kind == VALUE_ARRAY) {
        RefArray* a = arg->pRefArray;
        for (int32_t i = 0; i < Array_Length(a); ++i) {
            RValue* e = a->items + i;
            if ((e->kind & KIND_MASK) == VALUE_REF && static_cast<uint32_t>(e->v64 >> 32) == REF_TILEMAP) {
                if (visit(-1, e, context)) return true;
            } else if (visit((e->kind & KIND_MASK) == VALUE_REF ? static_cast<int32_t>(e->v64 & 0xFFFFFFFF)
                                                                : ZBGetIdHeldOf(e, position, TARGET_NOONE),
                             nullptr, context)) {
                return true;
            }
        }
        return false;
    }
    if (kind == VALUE_REF) {
        const uint32_t type = static_cast<uint32_t>(arg->v64 >> 32);
        if (type == REF_TILEMAP) return visit(-1, arg, context);
        if (type != REF_OBJECT && type != REFTYPE_INSTANCE) Error_Report(message, static_cast<int32_t>(type));
        return visit(static_cast<int32_t>(arg->v64 & 0xFFFFFFFF), nullptr, context);
    }
    return visit(ZBGetIdHeldOf(arg, position, TARGET_NOONE), nullptr, context);
}

namespace {

struct CollideAtContext {
    CInstance* self;
    float x, y;
    RValue* hit;
};

bool CollideAtVisit(int32_t target, RValue* tilemap, void* context)
{
    auto* c = static_cast<CollideAtContext*>(context);
    if (tilemap) {
        if (!SelfIsInstance(c->self)) return false;
        if (!g_TilemapCollision.place || !g_TilemapCollision.place(c->self, c->x, c->y, *tilemap, nullptr, true))
            return false;
        RValue_Assign(c->hit, tilemap);
        return true;
    }
    CInstance* inst = Command_InstancePlace(c->self, c->x, c->y, target, nullptr);
    if (inst == nullptr) return false;
    RValue_Release(c->hit);
    RValue_InitRef(c->hit, REFTYPE_INSTANCE, inst->m_id);
    return true;
}

}  // namespace

bool Command_CollideAt(CInstance* self, float x, float y, RValue* target, RValue* hit)
{
    CollideAtContext c{self, x, y, hit};
    return Command_ForEachTarget(target, kPlaceTargetPosition, kCollisionTestMessage, CollideAtVisit, &c);
}
