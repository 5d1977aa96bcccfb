#include "physics/Physics_Object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "core/Error.h"
#include "core/RValue.h"
#include "objects/Instance.h"
#include "objects/Instance_Iterator.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "physics/Physics_Joint.h"
#include "physics/Physics_World.h"
#include "platform/Console.h"

namespace {

// The registry owns the templates: those a game never deleted go with it,
// at the next pass's reset or at exit.
std::unordered_map<int32_t, std::unique_ptr<CPhysicsFixture>> s_fixtures;
int32_t s_lastFixtureId = 0;

const char* ObjectNameOf(const CInstance* instance)
{
    return instance->m_pObject && instance->m_pObject->m_name ? instance->m_pObject->m_name : "<undefined>";
}

b2Vec2 Rotated(float x, float y, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return b2Vec2(x * c - y * s, y * c + x * s);
}

void ResetShape(CPhysicsFixture* f)
{
    f->chain.Clear();
    f->points.clear();
    f->kind = PhysicsShapeKind::None;
    f->def.shape = nullptr;
}

// Visits every point of the template's shape that a shift moves (not the
// polygon's centroid).
template <class Visit>
void ForEachShapePoint(CPhysicsFixture* f, Visit visit)
{
    switch (f->kind) {
    case PhysicsShapeKind::Circle: visit(f->circle.m_p); break;
    case PhysicsShapeKind::Edge:
        visit(f->edge.m_vertex0), visit(f->edge.m_vertex1), visit(f->edge.m_vertex2), visit(f->edge.m_vertex3);
        break;
    case PhysicsShapeKind::Box:
    case PhysicsShapeKind::Polygon:
        for (int32_t k = 0; k < f->polygon.m_count; ++k) visit(f->polygon.m_vertices[k]);
        break;
    case PhysicsShapeKind::Chain:
        for (int32_t k = 0; k < f->chain.m_count; ++k) visit(f->chain.m_vertices[k]);
        visit(f->chain.m_prevVertex), visit(f->chain.m_nextVertex);
        break;
    case PhysicsShapeKind::None: break;
    }
}

// The template's shape shifted by d while this lives, then put back point
// for point. Shifted back by -d instead, a far shift would leave the points
// where its rounding took them: the template changed for every later
// binding, a box even shrunk to no area (where Box2D stops the program).
class ShiftedTemplate {
public:
    ShiftedTemplate(CPhysicsFixture* f, b2Vec2 d) : m_f(f)
    {
        ForEachShapePoint(f, [this](b2Vec2& p) { m_saved.push_back(p); });
        ForEachShapePoint(f, [d](b2Vec2& p) { p += d; });
    }
    ~ShiftedTemplate()
    {
        size_t k = 0;
        ForEachShapePoint(m_f, [this, &k](b2Vec2& p) { p = m_saved[k++]; });
    }
    ShiftedTemplate(const ShiftedTemplate&) = delete;
    ShiftedTemplate& operator=(const ShiftedTemplate&) = delete;

private:
    CPhysicsFixture* m_f;
    std::vector<b2Vec2> m_saved;
};

// The shape made ready from the point list; false (reported) when Box2D
// could not use it.
bool FinaliseShape(CPhysicsFixture* f, CInstance* instance)
{
    const int32_t n = int32_t(f->points.size());
    if (f->kind == PhysicsShapeKind::Polygon) {
        if (n < 3) {
            Error_Report("Too few vertices in polygon shape fixture for %s", ObjectNameOf(instance));
            return false;
        }
        int32_t welded = 0;
        // A point that is not a number gives no area either.
        const float area = Physics_WeldedArea(f->points, &welded);
        // Box2D's own hull and area decide: points all but in a line can give
        // an area here (rounded about the origin) while Box2D's hull of them
        // is a line, where it stops. The order of the points is the hull's
        // business, so points kept after an anti-clockwise report (whose sum
        // here is below 0) still make the polygon.
        if (!std::isfinite(area) || welded < 3 || !Physics_Box2DTakesPolygon(f->points)) {
            Physics_ReportAssert("area > b2_epsilon");
            return false;
        }
        f->polygon.Set(f->points.data(), n);
        f->def.shape = &f->polygon;
    } else if (f->kind == PhysicsShapeKind::Chain) {
        for (int32_t k = 1; k < n; ++k) {
            if (!(b2DistanceSquared(f->points[size_t(k - 1)], f->points[size_t(k)]) > b2_linearSlop * b2_linearSlop)) {
                Physics_ReportAssert("b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop");
                return false;
            }
        }
        if (n < (f->chainLoop ? 3 : 2)) {
            Physics_ReportAssert(f->chainLoop ? "count >= 3" : "count >= 2");
            return false;
        }
        f->chain.Clear();
        if (f->chainLoop)
            f->chain.CreateLoop(f->points.data(), n);
        else
            f->chain.CreateChain(f->points.data(), n, f->points.front(), f->points.back());
        f->def.shape = &f->chain;
    }
    return true;
}

// Whether the shape's numbers and the mass it gives at the density are all
// finite: Box2D takes a circle or edge of no number, or a mass past the
// floats, and the body ends at no position.
bool FiniteShape(const b2FixtureDef& fd)
{
    const b2Shape* shape = fd.shape;
    if (shape->GetType() == b2Shape::e_circle) {
        const auto* c = static_cast<const b2CircleShape*>(shape);
        if (!b2IsValid(c->m_radius) || !c->m_p.IsValid()) return false;
    } else if (shape->GetType() == b2Shape::e_edge) {
        const auto* e = static_cast<const b2EdgeShape*>(shape);
        if (!e->m_vertex1.IsValid() || !e->m_vertex2.IsValid()) return false;
    }
    if (!(fd.density > 0)) return true;
    b2MassData md;
    shape->ComputeMass(&md, fd.density);
    return b2IsValid(md.mass) && md.center.IsValid() && b2IsValid(md.I);
}

// Metres from the world's origin within which a body's origin stays. Box2D
// takes the centre of a body's bounds as the half of their sum; past half
// the floats' largest that sum overflows, and the box it keeps for the body
// at each step is of no number: the broad phase may pair it with bodies
// however far, and the time-of-impact step can stop the program on such a
// pair (its distances between them past the floats too).
constexpr float kBodyReach = 1.0e38f;

bool WithinBodyReach(float x, float y)
{
    return std::fabs(x) <= kBodyReach && std::fabs(y) <= kBodyReach;
}

// What Box2D checks of a body and fixture definition; false (reported).
bool ValidDefinitions(const b2BodyDef& bd, const b2FixtureDef& fd)
{
    const char* fault = nullptr;
    if (!bd.position.IsValid() || !WithinBodyReach(bd.position.x, bd.position.y)) fault = "bd->position.IsValid()";
    else if (!b2IsValid(bd.angle)) fault = "b2IsValid(bd->angle)";
    else if (!(bd.angularDamping >= 0)) fault = "bd->angularDamping >= 0.0f";
    else if (!b2IsValid(bd.angularDamping)) fault = "b2IsValid(bd->angularDamping)";
    else if (!(bd.linearDamping >= 0)) fault = "bd->linearDamping >= 0.0f";
    else if (!b2IsValid(bd.linearDamping)) fault = "b2IsValid(bd->linearDamping)";
    else if (!(fd.density >= 0)) fault = "def->density >= 0.0f";
    else if (!(fd.friction >= 0)) fault = "def->friction >= 0.0f";
    else if (!b2IsValid(fd.density)) fault = "b2IsValid(def->density)";
    // An infinite friction or restitution gives a contact no number.
    else if (!b2IsValid(fd.friction)) fault = "b2IsValid(def->friction)";
    else if (!b2IsValid(fd.restitution)) fault = "b2IsValid(def->restitution)";
    else if (!FiniteShape(fd)) fault = "b2IsValid(shape)";
    if (fault) Physics_ReportAssert(fault);
    return fault == nullptr;
}

// The back of a chain fixture made from the template's chain as it is (see
// CPhysicsWorld::FrontOf): its points in reverse order, a loop's seam kept.
b2Fixture* CreateChainBack(const CPhysicsFixture* f, b2Body* body)
{
    const b2ChainShape& front = f->chain;
    std::vector<b2Vec2> points;
    b2ChainShape back;
    if (f->chainLoop) {
        // A loop's vertices end with its first one again.
        for (int32_t k = front.m_count - 2; k >= 0; --k) points.push_back(front.m_vertices[k]);
        back.CreateLoop(points.data(), int32_t(points.size()));
    } else {
        for (int32_t k = front.m_count - 1; k >= 0; --k) points.push_back(front.m_vertices[k]);
        back.CreateChain(points.data(), int32_t(points.size()), front.m_nextVertex, front.m_prevVertex);
    }
    b2FixtureDef def = f->def;
    def.shape = &back;
    return body->CreateFixture(&def);
}

b2Fixture* CreateShifted(CPhysicsWorld* world, CPhysicsFixture* f, b2Body* body, b2Vec2 shift, uint32_t category,
                         uint32_t mask)
{
    f->def.userData.pointer = Physics_PackFilter(category, mask);
    f->def.filter.groupIndex = f->group;
    b2Fixture* fixture = nullptr;
    {
        const ShiftedTemplate shifted(f, shift);
        fixture = body->CreateFixture(&f->def);
        if (f->kind == PhysicsShapeKind::Chain) world->AddChainBack(fixture, CreateChainBack(f, body));
    }
    Physics_KeepPositiveMass(body);
    return fixture;
}

// Metres from the body origin within which every point of a shape lies: two
// such points are less than the square root of the floats' largest apart, so
// the squared distances Box2D's collision works with stay finite. An edge or
// thin box past it lets bodies through, and one further out stops Box2D in
// its time-of-impact solver (a static shape has no mass to overflow first).
constexpr float kShapeReach = 4.0e18f;

bool WithinReach(b2Vec2 p, float margin = 0)
{
    return std::fabs(p.x) + margin <= kShapeReach && std::fabs(p.y) + margin <= kShapeReach;
}

bool ShapeWithinReach(const CPhysicsFixture* f)
{
    auto all = [](const b2Vec2* v, int32_t n) {
        return std::all_of(v, v + n, [](b2Vec2 p) { return WithinReach(p); });
    };
    switch (f->kind) {
    case PhysicsShapeKind::Circle: return WithinReach(f->circle.m_p, std::fabs(f->circle.m_radius));
    case PhysicsShapeKind::Edge: return WithinReach(f->edge.m_vertex1) && WithinReach(f->edge.m_vertex2);
    case PhysicsShapeKind::Box:
    case PhysicsShapeKind::Polygon: return all(f->polygon.m_vertices, f->polygon.m_count);
    case PhysicsShapeKind::Chain: return all(f->chain.m_vertices, f->chain.m_count);
    case PhysicsShapeKind::None: break;
    }
    return true;
}

// Whether a chain's vertices, as the fixture will copy them, are apart. Box2D
// copies a chain by making it again from its vertices (a loop's with its
// first repeated at the end) and stops the program on two that are not: a
// loop whose last point was given as its first, or points brought together
// by the rounding of a far shift.
bool ChainVerticesApart(const b2ChainShape& chain)
{
    for (int32_t k = 1; k < chain.m_count; ++k)
        if (!(b2DistanceSquared(chain.m_vertices[k - 1], chain.m_vertices[k]) > b2_linearSlop * b2_linearSlop))
            return false;
    return true;
}

// Whether the template's shape, shifted, lies within reach and can join the
// fixtures of a body of the type (reported when not, the shape back in place).
bool ShiftedShapeHolds(CPhysicsFixture* f, b2BodyType type, const b2Fixture* fixtures, b2Vec2 shift, bool fixed)
{
    const char* fault = nullptr;
    {
        const ShiftedTemplate shifted(f, shift);
        if (!ShapeWithinReach(f)) fault = "b2IsValid(shape)";
        if (fault == nullptr && f->kind == PhysicsShapeKind::Chain && !ChainVerticesApart(f->chain))
            fault = "b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop";
        if (fault == nullptr)
            fault = Physics_MassResetFault(type, fixtures, f->def.shape, f->def.density, nullptr, 0, fixed);
    }
    if (fault) Physics_ReportAssert(fault);
    return fault == nullptr;
}

// The area Box2D's mass of the polygon finds, summed as it sums it (from
// its first corner), above what it takes.
bool PolygonHasArea(const b2PolygonShape& p)
{
    const b2Vec2 s = p.m_vertices[0];
    float area = 0;
    for (int32_t i = 0; i < p.m_count; ++i) {
        const b2Vec2 e1 = p.m_vertices[i] - s;
        const b2Vec2 e2 = (i + 1 < p.m_count ? p.m_vertices[i + 1] : p.m_vertices[0]) - s;
        area += 0.5f * b2Cross(e1, e2);
    }
    return area > b2_epsilon;
}

}  // namespace

const char* Physics_MassResetFault(b2BodyType type, const b2Fixture* fixtures, const b2Shape* added,
                                   float addedDensity, const b2Fixture* changed, float changedDensity,
                                   bool fixedRotation)
{
    if (type != b2_dynamicBody) return nullptr;
    // Box2D's own sums, in its order: a new fixture goes first in the list.
    float mass = 0, inertia = 0;
    b2Vec2 centre(0, 0);
    bool noArea = false;
    auto add = [&](const b2Shape* shape, float density) {
        if (density == 0 || noArea) return;
        // Box2D stops the program on a polygon its mass finds no area in: one
        // whose corners a far shift's rounding brought together.
        if (shape->GetType() == b2Shape::e_polygon && !PolygonHasArea(*static_cast<const b2PolygonShape*>(shape))) {
            noArea = true;
            return;
        }
        b2MassData md;
        shape->ComputeMass(&md, density);
        mass += md.mass;
        centre += md.mass * md.center;
        inertia += md.I;
    };
    if (added) add(added, addedDensity);
    for (const b2Fixture* f = fixtures; f; f = f->GetNext())
        add(f->GetShape(), f == changed ? changedDensity : f->GetDensity());
    if (noArea) return "area > b2_epsilon";
    if (mass > 0 && !std::isfinite(1.0f / mass)) return PHYSICS_ASSERT_MASS_DATA;
    if (fixedRotation || !(inertia > 0)) return nullptr;
    if (mass > 0) centre *= 1.0f / mass;
    const float centred = inertia - mass * b2Dot(centre, centre);
    if (!(centred > 0)) return PHYSICS_ASSERT_INERTIA;
    return std::isfinite(1.0f / centred) ? nullptr : PHYSICS_ASSERT_MASS_DATA;
}

float Physics_WeldedArea(const std::vector<b2Vec2>& points, int32_t* count)
{
    std::vector<b2Vec2> kept;
    for (const b2Vec2& p : points) {
        bool unique = true;
        for (const b2Vec2& q : kept)
            if (b2DistanceSquared(p, q) < (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop)) unique = false;
        if (unique) kept.push_back(p);
    }
    *count = int32_t(kept.size());
    float area = 0;
    for (size_t k = 0; k < kept.size(); ++k) area += b2Cross(kept[k], kept[(k + 1) % kept.size()]);
    return area;
}

bool Physics_Box2DTakesPolygon(const std::vector<b2Vec2>& points)
{
    b2Vec2 ps[b2_maxPolygonVertices];
    int32_t n = 0;
    for (size_t i = 0; i < points.size() && i < size_t(b2_maxPolygonVertices); ++i) {
        const b2Vec2 v = points[i];
        if (!v.IsValid()) return false;
        bool unique = true;
        for (int32_t j = 0; j < n && unique; ++j)
            unique = !(b2DistanceSquared(v, ps[j]) < (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop));
        if (unique) ps[n++] = v;
    }
    if (n < 3) return false;
    int32_t i0 = 0;
    for (int32_t i = 1; i < n; ++i)
        if (ps[i].x > ps[i0].x || (ps[i].x == ps[i0].x && ps[i].y < ps[i0].y)) i0 = i;
    int32_t hull[b2_maxPolygonVertices];
    int32_t m = 0;
    for (int32_t ih = i0;;) {
        if (m >= b2_maxPolygonVertices) return false;
        hull[m] = ih;
        int32_t ie = 0;
        for (int32_t j = 1; j < n; ++j) {
            if (ie == ih) {
                ie = j;
                continue;
            }
            const b2Vec2 r = ps[ie] - ps[hull[m]];
            const b2Vec2 v = ps[j] - ps[hull[m]];
            const float c = b2Cross(r, v);
            if (c < 0.0f) ie = j;
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared()) ie = j;
        }
        ++m;
        ih = ie;
        if (ie == i0) break;
    }
    if (m < 3) return false;
    const b2Vec2 s = ps[hull[0]];
    float area = 0;
    for (int32_t i = 0; i < m; ++i) {
        const b2Vec2 e1 = ps[hull[i]] - s;
        const b2Vec2 e2 = (i + 1 < m ? ps[hull[i + 1]] : ps[hull[0]]) - s;
        area += 0.5f * b2Cross(e1, e2);
    }
    return area > b2_epsilon;
}

CPhysicsObject* Physics_ObjectOf(const CInstance* instance)
{
    return instance ? static_cast<CPhysicsObject*>(instance->m_physicsBody) : nullptr;
}

int32_t CPhysicsObject::AddFixture(b2Fixture* fixture)
{
    const int32_t id = nextFixtureId++;
    if (fixture) fixtures[id] = fixture;
    return id;
}

b2Fixture* CPhysicsObject::Find(int32_t id) const
{
    auto it = fixtures.find(id);
    return it == fixtures.end() ? nullptr : it->second;
}

bool CPhysicsObject::RemoveFixture(int32_t id)
{
    b2Fixture* f = Find(id);
    if (f == nullptr) return false;
    // The fixtures left must still give the body a mass Box2D takes.
    if (const char* fault =
            Physics_MassResetFault(body->GetType(), body->GetFixtureList(), nullptr, 0, f, 0, body->IsFixedRotation())) {
        Physics_ReportAssert(fault);
        return false;
    }
    world->m_contacts.ClearFixture(f);
    if (b2Fixture* back = world->BackOf(f)) {
        world->ForgetChainBack(f);
        body->DestroyFixture(back);
    }
    body->DestroyFixture(f);
    Physics_KeepPositiveMass(body);
    fixtures.erase(id);
    return true;
}

CPhysicsFixture* PhysicsFixture_Create()
{
    auto owned = std::make_unique<CPhysicsFixture>();
    CPhysicsFixture* f = owned.get();
    f->id = ++s_lastFixtureId;
    f->def.friction = 0.2f;
    s_fixtures[f->id] = std::move(owned);
    return f;
}

CPhysicsFixture* PhysicsFixture_Find(int32_t id)
{
    auto it = s_fixtures.find(id);
    return it == s_fixtures.end() ? nullptr : it->second.get();
}

bool PhysicsFixture_Delete(int32_t id)
{
    auto it = s_fixtures.find(id);
    if (it == s_fixtures.end()) return false;
    s_fixtures.erase(it);
    return true;
}

void PhysicsFixture_FreeAll()
{
    s_fixtures.clear();
    s_lastFixtureId = 0;
}

bool PhysicsFixture_SetCircle(CPhysicsFixture* f, float radius)
{
    ResetShape(f);
    // Box2D takes a radius below 0 with bounds inside out and a total radius
    // below 0 against every shape: the body would meet nothing at all. (One
    // of no number is refused when bound, as every such shape is.)
    if (radius < 0) {
        Physics_ReportAssert("radius >= 0.0f");
        return false;
    }
    f->circle.m_p.SetZero();
    f->circle.m_radius = radius;
    f->kind = PhysicsShapeKind::Circle;
    f->def.shape = &f->circle;
    return true;
}

bool PhysicsFixture_SetBox(CPhysicsFixture* f, float halfWidth, float halfHeight)
{
    ResetShape(f);
    // An area past the floats gives Box2D no mass either.
    const float area = 4 * halfWidth * halfHeight;
    if (!(halfWidth > 0 && halfHeight > 0 && area > b2_epsilon && std::isfinite(area))) {
        Physics_ReportAssert("area > b2_epsilon");
        return false;
    }
    f->polygon.SetAsBox(halfWidth, halfHeight);
    f->kind = PhysicsShapeKind::Box;
    f->def.shape = &f->polygon;
    return true;
}

void PhysicsFixture_SetEdge(CPhysicsFixture* f, float x1, float y1, float x2, float y2)
{
    ResetShape(f);
    f->edge.SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
    f->points = {b2Vec2(x1, y1), b2Vec2(x2, y2)};
    f->kind = PhysicsShapeKind::Edge;
    f->def.shape = &f->edge;
}

void PhysicsFixture_SetPolygon(CPhysicsFixture* f)
{
    ResetShape(f);
    f->polygon.m_count = 0;
    f->polygon.m_centroid.SetZero();
    f->points.reserve(b2_maxPolygonVertices);
    f->kind = PhysicsShapeKind::Polygon;
    f->def.shape = &f->polygon;
}

void PhysicsFixture_SetChain(CPhysicsFixture* f, bool loop)
{
    ResetShape(f);
    f->chainLoop = loop;
    f->kind = PhysicsShapeKind::Chain;
    f->def.shape = &f->chain;
}

bool PhysicsFixture_AddPoint(CPhysicsFixture* f, float x, float y)
{
    if (f->kind == PhysicsShapeKind::None) {
        Error_Report("physics_fixture_add_point called without shape having been set");
        return false;
    }
    if (f->kind == PhysicsShapeKind::Chain) {
        f->points.emplace_back(x, y);
        return true;
    }
    if (f->kind != PhysicsShapeKind::Polygon || f->points.size() >= size_t(b2_maxPolygonVertices)) return false;
    f->points.emplace_back(x, y);
    const size_t n = f->points.size();
    if (n < 3) return true;
    for (size_t i = 0; i < n; ++i) {
        const b2Vec2 a = f->points[i], b = f->points[(i + 1) % n];
        for (size_t j = 0; j < n; ++j) {
            if (j == i || j == (i + 1) % n) continue;
            const b2Vec2 p = f->points[j];
            if ((b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) <= -0.00001f) {
                Error_Report("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", f->id);
                return false;
            }
        }
    }
    return true;
}

int32_t PhysicsWorld_AddFixture(CPhysicsWorld* world, CPhysicsFixture* f, CInstance* instance, float offsetX,
                                float offsetY, bool centred)
{
    if (!FinaliseShape(f, instance)) return -1;
    if (f->def.shape == nullptr) {
        Error_Report("No fixture shape data present for %s\n", ObjectNameOf(instance));
        return -1;
    }
    const int32_t slot = world->AssignCollisionCategory(instance->m_objectIndex);
    const uint32_t category = slot >= 0 ? world->m_categories[slot].categoryBits : 0;
    const uint32_t mask = slot >= 0 ? world->m_categories[slot].maskBits : 0;
    const b2BodyType type = f->def.density > 0 ? b2_dynamicBody : f->kinematic ? b2_kinematicBody : b2_staticBody;
    const float ptm = world->m_pixelsToMetres;

    if (CPhysicsObject* o = Physics_ObjectOf(instance)) {
        if (!ValidDefinitions(b2BodyDef(), f->def)) return -1;
        b2Body* body = o->body;
        const b2Vec2 shift = Rotated(offsetX * ptm, offsetY * ptm, -instance->m_imageAngle * PHYSICS_PI / 180.0f);
        // An offset or image_angle that is not a number would move the shape
        // to nowhere, where Box2D stops.
        if (!shift.IsValid()) {
            Physics_ReportAssert("shift.IsValid()");
            return -1;
        }
        const b2BodyType bodyType = body->GetFixtureList() ? body->GetType() : type;
        if (!ShiftedShapeHolds(f, bodyType, body->GetFixtureList(), shift, body->IsFixedRotation())) return -1;
        if (body->GetFixtureList() == nullptr) body->SetType(type);
        return o->AddFixture(CreateShifted(o->world, f, body, shift, category, mask));
    }

    b2BodyDef bd;
    bd.type = type;
    bd.angle = -instance->m_imageAngle * PHYSICS_PI / 180.0f;
    bd.linearDamping = f->linearDamping;
    bd.angularDamping = f->angularDamping;
    bd.awake = f->awake;
    bd.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    const b2Vec2 r = centred && (offsetX != 0 || offsetY != 0) ? Rotated(offsetX, offsetY, bd.angle) : b2Vec2(0, 0);
    bd.position.Set((instance->m_x - r.x) * ptm, (instance->m_y - r.y) * ptm);
    if (!ValidDefinitions(bd, f->def)) return -1;
    const b2Vec2 shift = centred ? b2Vec2(0, 0) : Rotated(offsetX * ptm, offsetY * ptm, bd.angle);
    if (!shift.IsValid()) {
        Physics_ReportAssert("shift.IsValid()");
        return -1;
    }
    if (!ShiftedShapeHolds(f, bd.type, nullptr, shift, bd.fixedRotation)) return -1;
    b2Body* body = world->m_world.CreateBody(&bd);
    auto* o = new CPhysicsObject;
    o->world = world;
    o->body = body;
    o->previousX = bd.position.x, o->previousY = bd.position.y;
    o->categorySlot = slot;
    b2Fixture* fixture = CreateShifted(world, f, body, shift, category, mask);
    if (centred) o->offsetX = offsetX, o->offsetY = offsetY;
    instance->m_physicsBody = o;
    const int32_t id = o->AddFixture(fixture);
    world->RefreshFilters();
    return id;
}

int32_t Physics_BindFixture(CInstance* self, int32_t fixtureId, int32_t target, float offsetX, float offsetY)
{
    CPhysicsFixture* f = PhysicsFixture_Find(fixtureId);
    if (f == nullptr) {
        Error_Report("The physics fixture does not exist");
        return -1;
    }
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (world == nullptr) {
        Error_Report("Cannot bind a fixture if no physics world exists for the current room");
        return -1;
    }
    int32_t id = -1;
    InstanceIterator it;
    it.Start(target, self, self, false);
    for (ZBObjectBase* o; (o = it.Next()) != nullptr; it.Advance()) {
        // Self or other may be a struct, and the target global: no body for those.
        if (!ZBObject_IsInstance(o)) continue;
        auto* i = static_cast<CInstance*>(o);
        if (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_DESTROY_PENDING)) continue;
        id = PhysicsWorld_AddFixture(world, f, i, offsetX, offsetY, false);
    }
    return id;
}

void PhysicsObject_SetLinearVelocity(CPhysicsObject* o, float vx, float vy)
{
    b2Body* b = o->body;
    if (!b2IsValid(vx) || !b2IsValid(vy) || !Physics_MotionStaysSound(b, b2Vec2(vx, vy), b->GetAngularVelocity())) {
        Physics_ReportAssert(PHYSICS_ASSERT_BODY_VALUE);
        return;
    }
    if (vx * vx + vy * vy > 0 && b->GetType() == b2_staticBody) b->SetType(b2_kinematicBody);
    // Box2D wakes the body for a velocity that is not zero; a zero one
    // leaves a sleeping body asleep.
    if (b->GetType() != b2_staticBody) b->SetLinearVelocity(b2Vec2(vx, vy));
}

void PhysicsObject_SetAngularVelocity(CPhysicsObject* o, float degrees)
{
    // A huge number of degrees overflows on the way to radians.
    const float radians = degrees * PHYSICS_PI / 180.0f;
    if (!b2IsValid(radians) || !Physics_MotionStaysSound(o->body, o->body->GetLinearVelocity(), radians)) {
        Physics_ReportAssert(PHYSICS_ASSERT_BODY_VALUE);
        return;
    }
    // Woken by Box2D only for a spin that is not zero.
    if (o->body->GetType() != b2_staticBody) o->body->SetAngularVelocity(radians);
}

void PhysicsObject_SetPosition(CPhysicsObject* o, float x, float y)
{
    if (!b2IsValid(x) || !b2IsValid(y) || !WithinBodyReach(x, y)) {
        Physics_ReportAssert("position.IsValid()");
        return;
    }
    o->body->SetTransform(b2Vec2(x, y), o->body->GetAngle());
    o->body->SetAwake(true);
}

void PhysicsObject_SetRotation(CPhysicsObject* o, float degrees)
{
    // A huge number of degrees overflows on the way to radians.
    const float radians = degrees * PHYSICS_PI / 180.0f;
    if (!b2IsValid(radians)) {
        Physics_ReportAssert("b2IsValid(angle)");
        return;
    }
    o->body->SetTransform(o->body->GetPosition(), radians);
    o->body->SetAwake(true);
}

bool PhysicsObject_SetMassData(CPhysicsObject* o, float mass, float cx, float cy, float inertia)
{
    if (o->body->GetType() != b2_dynamicBody) return true;
    // A value that is not a number would leave the body nowhere (or, with an
    // inertia, stop Box2D on the inertia about the centre).
    if (!b2IsValid(mass) || !b2IsValid(cx) || !b2IsValid(cy) || !b2IsValid(inertia)) {
        Physics_ReportAssert(PHYSICS_ASSERT_MASS_DATA);
        return false;
    }
    // Box2D stops on an inertia about the centre that is not positive; it
    // takes a mass of 0 or less as 1, and leaves the inertia of a body of
    // fixed rotation aside.
    const float m = mass > 0 ? mass : 1.0f;
    const bool turns = inertia > 0 && !o->body->IsFixedRotation();
    if (turns && !(inertia - m * (cx * cx + cy * cy) > 0)) {
        Physics_ReportAssert("m_I > 0.0f");
        return false;
    }
    // A mass (or an inertia about the centre) so small that its inverse
    // overflows gives the body a velocity of no number at its next step.
    if (!std::isfinite(1.0f / m) || (turns && !std::isfinite(1.0f / (inertia - m * (cx * cx + cy * cy))))) {
        Physics_ReportAssert(PHYSICS_ASSERT_MASS_DATA);
        return false;
    }
    b2MassData data;
    data.mass = mass;
    data.center.Set(cx, cy);
    data.I = inertia;
    o->body->SetMassData(&data);
    return true;
}

void Physics_KeepPositiveMass(b2Body* body)
{
    if (body->GetType() != b2_dynamicBody || body->GetMass() > 0) return;
    b2MassData data;
    data.mass = 1;
    data.center.SetZero();
    data.I = 0;
    body->SetMassData(&data);
}

bool Physics_VelocityStaysFinite(const b2Body* b, b2Vec2 p, b2Vec2 v, float torque)
{
    const float mass = b->GetMass();
    const float invMass = mass > 0 ? 1.0f / mass : 0;
    const b2Vec2 local = b->GetLocalCenter();
    const float centreInertia = b->GetInertia() - mass * b2Dot(local, local);
    const float invInertia = centreInertia > 0 ? 1.0f / centreInertia : 0;
    const b2Vec2 linear = b->GetLinearVelocity() + invMass * v;
    const float angular = b->GetAngularVelocity() + invInertia * (b2Cross(p - b->GetWorldCenter(), v) + torque);
    return linear.IsValid() && b2IsValid(angular);
}

bool Physics_MotionStaysSound(const b2Body* b, b2Vec2 v, float w)
{
    // The farthest point of the fixtures from the centre of mass, in metres.
    const b2Vec2 centre = b->GetLocalCenter();
    double reach = 0;
    auto at = [&](b2Vec2 p, float radius) { reach = std::max(reach, double((p - centre).Length()) + radius); };
    for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            const auto* c = static_cast<const b2CircleShape*>(shape);
            at(c->m_p, c->m_radius);
        } else if (shape->GetType() == b2Shape::e_edge) {
            const auto* e = static_cast<const b2EdgeShape*>(shape);
            at(e->m_vertex1, 0), at(e->m_vertex2, 0);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const auto* p = static_cast<const b2PolygonShape*>(shape);
            for (int32_t k = 0; k < p->m_count; ++k) at(p->m_vertices[k], p->m_radius);
        } else if (shape->GetType() == b2Shape::e_chain) {
            const auto* c = static_cast<const b2ChainShape*>(shape);
            for (int32_t k = 0; k < c->m_count; ++k) at(c->m_vertices[k], 0);
        }
    }
    const double edge = std::hypot(double(v.x), double(v.y)) + std::fabs(double(w)) * reach;
    return edge * edge <= double(std::numeric_limits<float>::max());
}

void PhysicsObject_Destroy(CInstance* instance)
{
    CPhysicsObject* o = Physics_ObjectOf(instance);
    if (o == nullptr) return;
    PhysicsJoint_DeleteOnBody(o->body);
    // Records of this frame must not keep the body's fixtures.
    for (b2Fixture* f = o->body->GetFixtureList(); f; f = f->GetNext()) {
        o->world->m_contacts.ClearFixture(f);
        o->world->ForgetChainBack(f);
    }
    o->world->m_world.DestroyBody(o->body);
    delete o;
    instance->m_physicsBody = nullptr;
}

bool Physics_TestOverlap(CInstance* self, CInstance* other, float x, float y, float angle)
{
    CPhysicsObject* a = Physics_ObjectOf(self);
    CPhysicsObject* b = Physics_ObjectOf(other);
    if (a == nullptr || b == nullptr) return false;
    const b2Transform at(b2Vec2(x, y), b2Rot(angle));
    const b2Transform& bt = b->body->GetTransform();
    // A chain's back is the fixture's other side, not a shape of its own:
    // its first child is the front's last segment.
    auto isBack = [](const CPhysicsObject* o, b2Fixture* f) { return o->world->FrontOf(f) != f; };
    for (b2Fixture* fa = a->body->GetFixtureList(); fa; fa = fa->GetNext()) {
        if (isBack(a, fa)) continue;
        for (b2Fixture* fb = b->body->GetFixtureList(); fb; fb = fb->GetNext())
            if (!isBack(b, fb) && b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, at, bt)) return true;
    }
    return false;
}

void Physics_SetupBody(CInstance* instance, CRoom* room)
{
    const CObjectType* type = instance->m_pObject;
    CPhysicsWorld* world = Physics_RoomWorld(room);
    if (type == nullptr || !type->m_usesPhysics || world == nullptr) return;
    if (g_pSpriteExists == nullptr || !g_pSpriteExists(instance->m_spriteIndex)) return;
    if (type->m_physicsVertexCount < 1) {
        ErrorConsole_Output("Physics data with no vertices found, ignoring\n");
        return;
    }
    const float s = world->m_pixelsToMetres;
    const float sx = instance->m_imageXScale, sy = instance->m_imageYScale;
    const PhysicsVertex* v = type->m_physicsVertices;
    const int32_t n = type->m_physicsVertexCount;
    float offsetX = 0, offsetY = 0;
    // The template goes also when a report leaves early.
    struct Temporary {
        CPhysicsFixture* f = PhysicsFixture_Create();
        ~Temporary() { PhysicsFixture_Delete(f->id); }
    } temporary;
    CPhysicsFixture* f = temporary.f;
    if (type->m_physicsShape == 0) {
        // The circle's centre is the first vertex and its radius the second's x.
        if (n < 2) {
            Error_Report("Corrupt shape data for %s\n", ObjectNameOf(instance));
            return;
        }
        if (std::fabs(sx - sy) >= 0.0001f) {
            Error_Report("Image scale for physics object using circle collision should not vary across axes: %s\n",
                         ObjectNameOf(instance));
            return;
        }
        // Both scales negative turn the sprite half a turn: the centre goes
        // to the other side, the radius stays (one below 0 would give Box2D
        // a circle whose bounds are inside out, that nothing ever touches).
        PhysicsFixture_SetCircle(f, s * v[1].x * std::fabs(sx));
        offsetX = -v[0].x * sx, offsetY = -v[0].y * sx;
    } else if (type->m_physicsShape == 1 || type->m_physicsShape == 2) {
        PhysicsFixture_SetPolygon(f);
        const bool mirrored = sx * sy < 0;
        for (int32_t k = 0; k < n; ++k) {
            const PhysicsVertex& p = v[mirrored ? n - 1 - k : k];
            PhysicsFixture_AddPoint(f, s * p.x * sx, s * p.y * sy);
        }
    }
    f->linearDamping = type->m_physicsLinearDamping;
    f->angularDamping = type->m_physicsAngularDamping;
    f->def.isSensor = type->m_physicsSensor;
    f->group = static_cast<int16_t>(type->m_physicsGroup);
    f->def.density = type->m_physicsDensity;
    f->def.restitution = type->m_physicsRestitution;
    f->def.friction = type->m_physicsFriction;
    f->awake = type->m_physicsAwake;
    if (type->m_physicsKinematic) f->kinematic = true;
    PhysicsWorld_AddFixture(world, f, instance, offsetX, offsetY, true);
}
