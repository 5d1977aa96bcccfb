#include "physics/Physics_World.h"

#include <algorithm>
#include <cmath>

#include "core/Error.h"
#include "core/VM_Trunc.h"
#include "data/Header.h"
#include "objects/Collision.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "physics/Physics_Body.h"
#include "platform/Console.h"

namespace {

void RecordManifold(PhysicsContactEntry& e, const b2Manifold& m, const b2WorldManifold& wm)
{
    const int32_t k = e.count++;
    e.manifolds[k] = m;
    float* w = e.world[k];
    w[0] = wm.normal.x, w[1] = wm.normal.y;
    w[2] = wm.points[0].x, w[3] = wm.points[0].y;
    w[4] = wm.points[1].x, w[5] = wm.points[1].y;
}

// The manifold holding the point index across the record's manifolds, and
// the index within it; -1 past the total.
int32_t ManifoldOfPoint(const PhysicsContactEntry& e, int32_t index, int32_t* within)
{
    if (index < 0) return -1;
    int32_t before = 0;
    for (int32_t k = 0; k < e.count; ++k) {
        const int32_t n = e.manifolds[k].pointCount;
        if (index < before + n) {
            *within = index - before;
            return k;
        }
        before += n;
    }
    return -1;
}

// The current contact when the instance is one of its pair.
const PhysicsContactEntry* ContactOf(const CInstance* instance)
{
    CPhysicsWorld* w = Physics_CurrentWorld();
    if (w == nullptr || w->m_currentContact == nullptr || instance == nullptr) return nullptr;
    const PhysicsContactEntry* e = w->m_currentContact;
    for (b2Fixture* f : {e->fixtureA, e->fixtureB})
        if (f && Physics_BodyInstance(f->GetBody()) == instance) return e;
    return nullptr;
}

// Square metres the Minkowski difference of a pair may cover: each of the
// triangle test's determinants, at most (2 x this)^2, and their sum of three
// stay finite below about 5e18; kept a factor of five under it.
constexpr double kMaxPairArea = 1.0e18;

// What Box2D's distance solver sees of a shape (the vertices of its distance
// proxy: a circle is its centre, a chain one segment at a time): area,
// perimeter and diameter, in metres.
struct ProxySize {
    double area = 0, perimeter = 0, diameter = 0;
};

ProxySize ProxySizeOf(const b2Shape* shape)
{
    ProxySize s;
    auto length = [](b2Vec2 p, b2Vec2 q) { return std::hypot(double(q.x) - p.x, double(q.y) - p.y); };
    switch (shape->GetType()) {
    case b2Shape::e_edge: {
        const auto* e = static_cast<const b2EdgeShape*>(shape);
        s.diameter = length(e->m_vertex1, e->m_vertex2);
        s.perimeter = 2 * s.diameter;
        break;
    }
    case b2Shape::e_chain: {
        // Its longest segment (a loop's closing one is among its vertices).
        const auto* c = static_cast<const b2ChainShape*>(shape);
        for (int32_t k = 1; k < c->m_count; ++k)
            s.diameter = std::max(s.diameter, length(c->m_vertices[k - 1], c->m_vertices[k]));
        s.perimeter = 2 * s.diameter;
        break;
    }
    case b2Shape::e_polygon: {
        const auto* p = static_cast<const b2PolygonShape*>(shape);
        const int32_t n = p->m_count;
        double twice = 0;
        for (int32_t k = 0; k < n; ++k) {
            const b2Vec2 u = p->m_vertices[k], v = p->m_vertices[(k + 1) % n];
            twice += double(u.x) * v.y - double(v.x) * u.y;
            s.perimeter += length(u, v);
            for (int32_t j = k + 1; j < n; ++j) s.diameter = std::max(s.diameter, length(u, p->m_vertices[j]));
        }
        s.area = std::fabs(twice) / 2;
        break;
    }
    default: break;  // a circle's proxy is a point
    }
    return s;
}

// The partners of an object in the collision-pair set, in index order.
std::vector<int32_t> CollisionPartners(int32_t objectIndex)
{
    std::vector<int32_t> partners;
    for (int32_t j = 0; j < g_ObjectCount; ++j)
        if (Collision_PairSetHas(objectIndex, j)) partners.push_back(j);
    return partners;
}

}  // namespace

void PhysicsContactStack::Push(b2Contact* contact, b2Fixture* a, b2Fixture* b)
{
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    for (int32_t r = 0; r < m_count; ++r) {
        PhysicsContactEntry& e = m_records[size_t(r)];
        if ((e.fixtureA == a && e.fixtureB == b) || (e.fixtureA == b && e.fixtureB == a)) {
            if (e.count >= PHYSICS_MAX_MANIFOLDS) {
                ErrorConsole_Output("WARNING: Too many manifolds in collision\n");
                return;
            }
            RecordManifold(e, *contact->GetManifold(), wm);
            return;
        }
    }
    if (size_t(m_count) == m_records.size()) m_records.resize(m_records.size() + 10);
    PhysicsContactEntry& e = m_records[size_t(m_count++)];
    e.count = 0;
    e.fixtureA = a;
    e.fixtureB = b;
    RecordManifold(e, *contact->GetManifold(), wm);
}

void PhysicsContactStack::ClearFixture(const b2Fixture* fixture)
{
    // Every record kept, not only those still to pop: the record popped last
    // is the current contact while its events run.
    for (PhysicsContactEntry& e : m_records) {
        if (e.fixtureA == fixture) e.fixtureA = nullptr;
        if (e.fixtureB == fixture) e.fixtureB = nullptr;
    }
}

void PhysicsContactListener::BeginContact(b2Contact* contact)
{
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
        m_world->m_contacts.Push(contact, m_world->FrontOf(contact->GetFixtureA()),
                                 m_world->FrontOf(contact->GetFixtureB()));
}

void PhysicsContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*)
{
    m_world->m_contacts.Push(contact, m_world->FrontOf(contact->GetFixtureA()), m_world->FrontOf(contact->GetFixtureB()));
}

b2Fixture* CPhysicsWorld::FrontOf(b2Fixture* fixture) const
{
    if (m_chainFronts.empty()) return fixture;
    auto it = m_chainFronts.find(fixture);
    return it == m_chainFronts.end() ? fixture : it->second;
}

b2Fixture* CPhysicsWorld::BackOf(const b2Fixture* front) const
{
    auto it = m_chainBacks.find(front);
    return it == m_chainBacks.end() ? nullptr : it->second;
}

void CPhysicsWorld::AddChainBack(b2Fixture* front, b2Fixture* back)
{
    m_chainBacks[front] = back;
    m_chainFronts[back] = front;
}

void CPhysicsWorld::ForgetChainBack(const b2Fixture* front)
{
    auto it = m_chainBacks.find(front);
    if (it == m_chainBacks.end()) return;
    m_chainFronts.erase(it->second);
    m_chainBacks.erase(it);
}

bool Physics_PairWithinFloats(const b2Shape* a, const b2Shape* b)
{
    const ProxySize sa = ProxySizeOf(a), sb = ProxySizeOf(b);
    const double mixed = std::min(sa.perimeter * sb.diameter, sb.perimeter * sa.diameter);
    return sa.area + sb.area + mixed <= kMaxPairArea;
}

bool PhysicsContactFilter::ShouldCollide(b2Fixture* a, b2Fixture* b)
{
    bool collide = false;
    const int16_t ga = a->GetFilterData().groupIndex;
    if (ga != 0 && ga == b->GetFilterData().groupIndex) {
        collide = ga > 0;
    } else {
        const uintptr_t ua = a->GetUserData().pointer, ub = b->GetUserData().pointer;
        const auto categoryA = uint32_t(ua >> 32), maskA = uint32_t(ua);
        const auto categoryB = uint32_t(ub >> 32), maskB = uint32_t(ub);
        collide = (maskA & categoryB) != 0 && (maskB & categoryA) != 0;
    }
    // A sensor pair only tests for overlap, which gives no overlap then
    // rather than stopping: only solid pairs are left apart. Called from
    // inside Box2D's step: a line on the console, no runtime error.
    if (!collide || a->IsSensor() || b->IsSensor() || Physics_PairWithinFloats(a->GetShape(), b->GetShape()))
        return collide;
    if (!m_warned)
        ErrorConsole_Output("WARNING: Two physics shapes too large together for the floats to collide pass through each other\n");
    m_warned = true;
    return false;
}

CPhysicsWorld::CPhysicsWorld(float pixelsToMetres, int32_t updateSpeed)
    : m_world(b2Vec2(0, 10)), m_listener(this), m_updateSpeed(updateSpeed), m_pixelsToMetres(pixelsToMetres)
{
    m_world.SetContactListener(&m_listener);
    m_world.SetContactFilter(&m_filter);
}

CPhysicsWorld::~CPhysicsWorld()
{
    m_world.SetContactListener(nullptr);
    // Instances still holding bodies of this world lose them with it.
    for (b2Body* b = m_world.GetBodyList(); b; b = b->GetNext()) {
        CInstance* i = Physics_BodyInstance(b);
        if (i && Physics_ObjectOf(i) && Physics_ObjectOf(i)->world == this) {
            delete Physics_ObjectOf(i);
            i->m_physicsBody = nullptr;
        }
    }
}

void CPhysicsWorld::SetGravity(float x, float y)
{
    // Gravity that is not finite would leave every dynamic body nowhere.
    if (!b2IsValid(x) || !b2IsValid(y)) {
        Physics_ReportAssert("b2IsValid(gravity)");
        return;
    }
    m_world.SetGravity(b2Vec2(x, y));
    if (x == 0 && y == 0) return;
    for (b2Body* b = m_world.GetBodyList(); b; b = b->GetNext())
        if (b->GetType() == b2_dynamicBody && !b->IsAwake()) b->SetAwake(true);
}

int32_t CPhysicsWorld::AssignCollisionCategory(int32_t objectIndex)
{
    const std::vector<int32_t> partners = CollisionPartners(objectIndex);
    if (partners.empty()) return -1;
    // An object whose collisions are all its parent's shares the parent's
    // slot. The partner sets are compared, not only their sizes: a child
    // with as many but different partners needs a slot of its own.
    int32_t owner = objectIndex;
    for (;;) {
        CObjectType* type = Object_FindByIndex(owner);
        if (type == nullptr || type->m_parentIndex < 0 || !Object_Exists(type->m_parentIndex)) break;
        if (CollisionPartners(type->m_parentIndex) != partners) break;
        owner = type->m_parentIndex;
    }
    int32_t slot = -1;
    for (int32_t k = 0; k < PHYSICS_CATEGORY_COUNT && slot < 0; ++k)
        if (m_categories[k].objectIndex == owner) slot = k;
    if (slot < 0) {
        for (int32_t k = 0; k < PHYSICS_CATEGORY_COUNT && slot < 0; ++k)
            if (m_categories[k].objectIndex == -1) slot = k;
        if (slot < 0) {
            CObjectType* type = Object_FindByIndex(owner);
            Error_Report(
                "Unable to assign a collision category for object %s.\nConsider using parenting to reduce "
                "collision overheads where possible.",
                type && type->m_name ? type->m_name : "<undefined>");
            return -1;
        }
        m_categories[slot] = {owner, 1u << slot, 0};
        m_categoriesChanged = true;
    }
    for (int32_t p : partners) {
        for (PhysicsCollisionCategory& c : m_categories) {
            if (c.objectIndex != p) continue;
            const uint32_t before = m_categories[slot].maskBits | c.maskBits;
            m_categories[slot].maskBits |= c.categoryBits;
            c.maskBits |= m_categories[slot].categoryBits;
            if ((m_categories[slot].maskBits | c.maskBits) != before) m_categoriesChanged = true;
        }
    }
    return slot;
}

void CPhysicsWorld::RefreshFilters()
{
    // Bits already given out stay right while the table does not change.
    if (!m_categoriesChanged) return;
    m_categoriesChanged = false;
    for (b2Body* b = m_world.GetBodyList(); b; b = b->GetNext()) {
        CPhysicsObject* o = Physics_ObjectOf(Physics_BodyInstance(b));
        if (o == nullptr || o->categorySlot < 0) continue;
        const PhysicsCollisionCategory& c = m_categories[o->categorySlot];
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            f->GetUserData().pointer = Physics_PackFilter(c.categoryBits, c.maskBits);
            f->Refilter();
        }
    }
}

CPhysicsWorld* Physics_RoomWorld(const CRoom* room)
{
    return room ? static_cast<CPhysicsWorld*>(room->m_physicsWorld) : nullptr;
}

CPhysicsWorld* Physics_CurrentWorld() { return Physics_RoomWorld(g_RunRoom); }

double (*g_pPhysicsGameFps)() = nullptr;

int32_t Physics_GameUpdateSpeed(const CRoom* room)
{
    if (g_GameHeader.version2) {
        // The speed the game runs at, not only the one its header gave: a
        // header without one (or a speed set since) would otherwise leave
        // the world at 0 steps a second, never moving.
        const double fps = g_pPhysicsGameFps ? g_pPhysicsGameFps() : g_GameHeader.gameSpeed;
        return VM_TruncHeld32(fps);
    }
    return room ? room->m_speed : 0;
}

int32_t PhysicsCollision_GetPointCount(CInstance* instance)
{
    const PhysicsContactEntry* e = ContactOf(instance);
    if (e == nullptr) return 0;
    int32_t n = 0;
    for (int32_t k = 0; k < e->count; ++k) n += e->manifolds[k].pointCount;
    return n;
}

namespace {

// The world-manifold record holding the point index of the instance's
// current contact, and the index within it; null when there is none.
const float* WorldManifoldOf(CInstance* instance, int32_t index, int32_t* within)
{
    const PhysicsContactEntry* e = ContactOf(instance);
    const int32_t k = e ? ManifoldOfPoint(*e, index, within) : -1;
    return k < 0 ? nullptr : e->world[k];
}

}  // namespace

bool PhysicsCollision_GetPoint(CInstance* instance, int32_t index, float* x, float* y)
{
    int32_t within = 0;
    const float* w = WorldManifoldOf(instance, index, &within);
    if (w == nullptr) return false;
    const float ptm = Physics_CurrentWorld()->m_pixelsToMetres;
    *x = w[2 + within * 2] / ptm;
    *y = w[3 + within * 2] / ptm;
    return true;
}

bool PhysicsCollision_GetNormal(CInstance* instance, int32_t index, float* x, float* y)
{
    int32_t within = 0;
    const float* w = WorldManifoldOf(instance, index, &within);
    if (w == nullptr) return false;
    *x = w[0];
    *y = w[1];
    return true;
}

namespace {

// Off by default: what Box2D would stop on is refused without a word.
bool s_assertReports = false;

}  // namespace

void Physics_InstallAssertHandler() { s_assertReports = true; }
void Physics_RemoveAssertHandler() { s_assertReports = false; }

void Physics_ReportAssert(const char* text)
{
    if (s_assertReports) Error_Report("%s ", text);
}

bool Physics_FiniteOrReport(float v, const char* text)
{
    if (b2IsValid(v)) return true;
    Physics_ReportAssert(text);
    return false;
}
