#include "physics/Physics_Particles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/Error.h"
#include "core/IBuffer.h"
#include "core/VM_Trunc.h"
#include "physics/Physics_Object.h"
#include "physics/Physics_World.h"
#include "platform/Console.h"

namespace {

constexpr int32_t kMaxGroupPoints = 8;
// A shape whose fill would exceed this many particles is refused.
constexpr double kMaxFill = 4.0e6;
// Nor is one whose fill would look at more than this many grid points.
constexpr double kMaxFillGrid = 4 * kMaxFill;

// The grid spacing of particles filling a shape, as a fraction of their diameter.
float ParticleStride(const PhysicsParticleSystem& s) { return 2.0f * s.radius * 0.75f; }

float ParticleMass(const PhysicsParticleSystem& s)
{
    const float stride = ParticleStride(s);
    return s.density * stride * stride;
}

bool ValidIndex(const PhysicsParticleSystem& s, int32_t index) { return index >= 0 && index < s.Count(); }

// A convex polygon from raw points; points Box2D would stop on (fewer than
// 3, not finite, fewer than 3 once welded, no hull or no area) are reported
// and give a box of half extents 1 m instead.
b2PolygonShape PolygonOf(const std::vector<b2Vec2>& points)
{
    b2PolygonShape shape;
    if (points.size() < 3) {
        Physics_ReportAssert("3 <= count && count <= b2_maxPolygonVertices");
        shape.SetAsBox(1, 1);
    } else if (!Physics_Box2DTakesPolygon(points)) {
        Physics_ReportAssert("area > b2_epsilon");
        shape.SetAsBox(1, 1);
    } else {
        shape.Set(points.data(), int32_t(points.size()));
    }
    return shape;
}

// Group ranges from the particles' group links (each group is contiguous).
void RebuildRanges(PhysicsParticleSystem& s)
{
    for (auto& g : s.groups) g->first = g->end = -1;
    for (int32_t i = 0; i < s.Count(); ++i) {
        PhysicsParticleGroup* g = s.group[size_t(i)];
        if (g == nullptr) continue;
        if (g->first < 0) g->first = i;
        g->end = i + 1;
    }
    for (auto& g : s.groups)
        if (g->first < 0) g->first = g->end = 0;
}

// Keeps the particles the order lists, in that order; springs follow their
// particles and go with them.
void Reorder(PhysicsParticleSystem& s, const std::vector<int32_t>& order)
{
    if (!s.springs.empty()) {
        std::vector<int32_t> moved(size_t(s.Count()), -1);
        for (size_t k = 0; k < order.size(); ++k) moved[size_t(order[k])] = int32_t(k);
        std::erase_if(s.springs, [&moved](PhysicsParticlePair& pair) {
            pair.a = moved[size_t(pair.a)];
            pair.b = moved[size_t(pair.b)];
            return pair.a < 0 || pair.b < 0;
        });
    }
    auto apply = [&order](auto& v) {
        std::remove_reference_t<decltype(v)> out;
        out.reserve(order.size());
        for (int32_t i : order) out.push_back(v[size_t(i)]);
        v.swap(out);
    };
    apply(s.flags);
    apply(s.position);
    apply(s.velocity);
    apply(s.colour);
    apply(s.category);
    apply(s.group);
    apply(s.rest);
}

// Drops the particles from index count on (none of them has springs yet).
void Truncate(PhysicsParticleSystem& s, int32_t count)
{
    const size_t n = size_t(count);
    s.flags.resize(n);
    s.position.resize(n);
    s.velocity.resize(n);
    s.colour.resize(n);
    s.category.resize(n);
    s.group.resize(n);
    s.rest.resize(n);
}

void RemoveGroup(PhysicsParticleSystem& s, PhysicsParticleGroup* g)
{
    // A slot of a group that went away by itself is freed, not left dangling.
    for (PhysicsParticleGroup*& slot : s.table)
        if (slot == g) slot = nullptr;
    s.groups.erase(std::find_if(s.groups.begin(), s.groups.end(), [g](const auto& p) { return p.get() == g; }));
}

// Whether the script's maximum count leaves no room for another particle
// (which is no error: the particle is not made).
bool AtMaxCount(const PhysicsParticleSystem& s) { return s.maxCount > 0 && s.Count() >= s.maxCount; }

int32_t AppendParticle(PhysicsParticleSystem& s, uint32_t flags, b2Vec2 p, b2Vec2 v, PhysicsParticleColour c,
                       int32_t category, PhysicsParticleGroup* g, b2Vec2 rest = b2Vec2(0, 0))
{
    if (AtMaxCount(s) || s.Count() >= PHYSICS_PARTICLES_MAX) return -1;
    s.flags.push_back(flags);
    s.position.push_back(p);
    s.velocity.push_back(v);
    s.colour.push_back(c);
    s.category.push_back(category);
    s.group.push_back(g);
    s.rest.push_back(rest);
    return s.Count() - 1;
}

// The grid cell of a coordinate. A particle thrown past the int range of
// cells (or to NaN) is kept inside it, with room for the neighbours the
// pairing and the springs look at.
int32_t CellOf(float v, float diameter)
{
    const double c = std::floor(v / diameter);  // in float, as the cells have always been found
    if (c != c) return 0;
    return int32_t(std::clamp(c, double(INT32_MIN) + 2, double(INT32_MAX) - 2));
}

// The most of the particles near one particle it is looked at with, when
// `total` looks over `particles` particles are asked for: no limit within
// PHYSICS_PARTICLE_LOOKS_MAX, else an equal share of that. Only particles
// crowded into a few cells (a radius far larger than their spacing, many
// at one place, positions past the cell grid) ask for more.
int64_t LookLimit(int64_t total, int32_t particles)
{
    if (total <= PHYSICS_PARTICLE_LOOKS_MAX) return INT64_MAX;
    return std::max<int64_t>(PHYSICS_PARTICLE_LOOKS_MAX / std::max(particles, 1), 1);
}

// Springs between the spring particles of [first, end) closer than a
// diagonal of the fill grid; with a split, only pairs across it (a join).
// The pairs looked at are bounded as LookLimit says, and the world's springs
// stop at PHYSICS_PARTICLE_SPRINGS_MAX (each with a line on the error
// console).
void MakeSprings(PhysicsParticleSystem& s, int32_t first, int32_t end, float strength, int32_t split = -1)
{
    const float reach = 1.5f * ParticleStride(s);
    if (!(reach > 0)) return;
    // (row, column) of each spring particle, sorted, so that a row's run of
    // three cells is one range.
    using Cell = std::pair<int32_t, int32_t>;
    auto cell = [reach](b2Vec2 p) { return Cell{CellOf(p.y, reach), CellOf(p.x, reach)}; };
    std::vector<std::pair<Cell, int32_t>> cells;
    for (int32_t i = first; i < end; ++i)
        // A particle at no position joins none (and would share one cell
        // with every other such particle, each looked at with each).
        if ((s.flags[size_t(i)] & PARTICLE_FLAG_SPRING) && s.position[size_t(i)].IsValid())
            cells.push_back({cell(s.position[size_t(i)]), i});
    std::sort(cells.begin(), cells.end());
    // The cells of the three rows around each, as ranges [from, to) of cells.
    std::vector<std::pair<int32_t, int32_t>> ranges;
    ranges.reserve(cells.size() * 3);
    int64_t total = 0;
    for (const auto& [c, i] : cells) {
        for (int32_t dy = -1; dy <= 1; ++dy) {
            const auto from =
                std::lower_bound(cells.begin(), cells.end(), std::pair{Cell{c.first + dy, c.second - 1}, INT32_MIN});
            const auto to = std::upper_bound(from, cells.end(), std::pair{Cell{c.first + dy, c.second + 1}, INT32_MAX});
            ranges.emplace_back(int32_t(from - cells.begin()), int32_t(to - cells.begin()));
            total += to - from;
        }
    }
    const int64_t limit = LookLimit(total, int32_t(cells.size()));
    if (limit < total)
        ErrorConsole_Output("WARNING: The spring particles are crowded into few cells (%lld pairs to look at); each "
                            "was looked at with %lld of the particles near it only\n",
                            (long long)total, (long long)limit);
    for (size_t k = 0; k < cells.size(); ++k) {
        const int32_t i = cells[k].second;
        int64_t looked = 0;
        for (int32_t r = 0; r < 3; ++r) {
            const auto [from, to] = ranges[3 * k + size_t(r)];
            for (int32_t at = from; at < to && looked < limit; ++at, ++looked) {
                const int32_t j = cells[size_t(at)].second;
                if (j <= i || (split >= 0 && (i < split) == (j < split))) continue;
                const float d = b2Distance(s.position[size_t(i)], s.position[size_t(j)]);
                if (!(d < reach)) continue;
                if (s.springs.size() >= size_t(PHYSICS_PARTICLE_SPRINGS_MAX)) {
                    ErrorConsole_Output("WARNING: A physics world holds at most %d particle springs; the rest of the "
                                        "group's particles were given none\n",
                                        PHYSICS_PARTICLE_SPRINGS_MAX);
                    return;
                }
                s.springs.push_back({i, j, d, strength});
            }
        }
    }
}

// Marks every particle for which inside(position) holds.
template <class Inside>
void MarkInside(PhysicsParticleSystem& s, Inside inside)
{
    for (int32_t i = 0; i < s.Count(); ++i)
        if (inside(s.position[size_t(i)])) s.flags[size_t(i)] |= PARTICLE_FLAG_ZOMBIE;
}

// A group's centre of mass, linear velocity, rotational inertia about the
// centre and angular velocity (every particle has the same mass).
struct GroupMotion {
    b2Vec2 centre{0, 0}, velocity{0, 0};
    float inertia = 0, angular = 0;
};

GroupMotion MotionOf(const PhysicsParticleSystem& s, const PhysicsParticleGroup& g)
{
    GroupMotion r;
    const int32_t n = g.end - g.first;
    if (n <= 0) return r;
    for (int32_t i = g.first; i < g.end; ++i) {
        r.centre += s.position[size_t(i)];
        r.velocity += s.velocity[size_t(i)];
    }
    r.centre *= 1.0f / float(n);
    r.velocity *= 1.0f / float(n);
    const float m = ParticleMass(s);
    for (int32_t i = g.first; i < g.end; ++i) {
        const b2Vec2 d = s.position[size_t(i)] - r.centre;
        r.inertia += m * b2Dot(d, d);
        r.angular += m * b2Cross(d, s.velocity[size_t(i)] - r.velocity);
    }
    if (r.inertia > 0) r.angular /= r.inertia;
    return r;
}

}  // namespace

PhysicsParticleColour PhysicsParticles_Colour(int32_t colour, float alpha)
{
    PhysicsParticleColour c;
    c.r = uint8_t(colour & 0xFF);
    c.g = uint8_t((colour >> 8) & 0xFF);
    c.b = uint8_t((colour >> 16) & 0xFF);
    // Its low byte, as (int)(alpha x 255) gives it; held at the integers' ends
    // first, where a huge alpha (or NaN) has no int value.
    c.a = uint8_t(VM_TruncHeld32(alpha * 255.0f));
    return c;
}

void PhysicsParticles_BeginGroup(CPhysicsWorld* w, uint32_t flags, uint32_t groupFlags, float x, float y, float angle,
                                 float vx, float vy, float angularVelocity, int32_t colour, float alpha,
                                 float strength, int32_t category)
{
    const float ptm = w->m_pixelsToMetres;
    PhysicsParticleGroupDef& d = w->m_particles.pending;
    d.flags = flags;
    d.groupFlags = groupFlags;
    d.position.Set(x * ptm, y * ptm);
    d.angle = -angle * PHYSICS_PI / 180.0f;
    d.linearVelocity.Set(vx * ptm, vy * ptm);
    d.angularVelocity = angularVelocity * PHYSICS_PI / 180.0f;
    d.colour = PhysicsParticles_Colour(colour, alpha);
    d.strength = strength;
    d.destroyAutomatically = true;
    d.category = category;
}

void PhysicsParticles_SetGroupBox(CPhysicsWorld* w, float halfWidth, float halfHeight)
{
    PhysicsParticleGroupDef& d = w->m_particles.pending;
    d.points.clear();
    d.shape = ParticleShapeKind::Box;
    d.halfExtents.Set((halfWidth == 0 ? 1 : halfWidth) * w->m_pixelsToMetres,
                      (halfHeight == 0 ? 1 : halfHeight) * w->m_pixelsToMetres);
}

void PhysicsParticles_SetGroupCircle(CPhysicsWorld* w, float radius)
{
    PhysicsParticleGroupDef& d = w->m_particles.pending;
    d.points.clear();
    d.shape = ParticleShapeKind::Circle;
    d.radius = std::fabs(radius * w->m_pixelsToMetres);
}

void PhysicsParticles_SetGroupPolygon(CPhysicsWorld* w)
{
    PhysicsParticleGroupDef& d = w->m_particles.pending;
    d.points.clear();
    d.shape = ParticleShapeKind::Polygon;
}

void PhysicsParticles_AddGroupPoint(CPhysicsWorld* w, float x, float y)
{
    PhysicsParticleGroupDef& d = w->m_particles.pending;
    if (d.shape != ParticleShapeKind::Polygon || int32_t(d.points.size()) >= kMaxGroupPoints) return;
    d.points.emplace_back(x * w->m_pixelsToMetres, y * w->m_pixelsToMetres);
}

int32_t PhysicsParticles_EndGroup(CPhysicsWorld* w)
{
    PhysicsParticleSystem& s = w->m_particles;
    const PhysicsParticleGroupDef& d = s.pending;

    // The shape's inside test and bounds, in the group's own frame.
    b2PolygonShape polygon;
    b2Vec2 lower(0, 0), upper(0, 0);
    if (d.shape == ParticleShapeKind::Polygon) {
        polygon = PolygonOf(d.points);
        b2AABB box;
        b2Transform identity;
        identity.SetIdentity();
        polygon.ComputeAABB(&box, identity, 0);
        lower = box.lowerBound, upper = box.upperBound;
    } else if (d.shape == ParticleShapeKind::Box) {
        upper.Set(std::fabs(d.halfExtents.x), std::fabs(d.halfExtents.y));
        lower = -upper;
    } else if (d.shape == ParticleShapeKind::Circle) {
        upper.Set(d.radius, d.radius);
        lower = -upper;
    }
    auto inside = [&](b2Vec2 p) {
        switch (d.shape) {
        case ParticleShapeKind::Box: return std::fabs(p.x) <= upper.x && std::fabs(p.y) <= upper.y;
        case ParticleShapeKind::Circle: return p.LengthSquared() <= d.radius * d.radius;
        case ParticleShapeKind::Polygon: {
            b2Transform identity;
            identity.SetIdentity();
            return polygon.TestPoint(identity, p);
        }
        case ParticleShapeKind::None: break;
        }
        return false;
    };

    const float stride = ParticleStride(s);
    const double cells = double(upper.x - lower.x) * double(upper.y - lower.y) / (double(stride) * stride);
    // The fill walks the rows and columns of the grid over the shape's
    // bounds: a thin shape holds few particles but may span very many rows.
    const double grid = (double(upper.x - lower.x) / stride + 2) * (double(upper.y - lower.y) / stride + 2);
    if (!(stride > 0) || !(cells < kMaxFill) || !(grid < kMaxFillGrid)) {
        Error_Report("physics_particle_group_end: the shape holds too many particles for the particle radius");
        return -1;
    }
    // Far from the group's origin a float step of one grid spacing no longer
    // moves: the rows could not be walked.
    const float far =
        std::max({std::fabs(lower.x), std::fabs(lower.y), std::fabs(upper.x), std::fabs(upper.y)}) + stride;
    if (!(far + 0.25f * stride > far)) {
        Error_Report("physics_particle_group_end: the shape lies too far from its origin for the particle radius");
        return -1;
    }

    auto group = std::make_unique<PhysicsParticleGroup>();
    PhysicsParticleGroup* g = group.get();
    g->groupFlags = d.groupFlags;
    g->strength = d.strength;
    g->transform.Set(d.position, d.angle);
    g->destroyAutomatically = d.destroyAutomatically;
    s.groups.push_back(std::move(group));

    // A fill that would take the world past its most particles is counted to
    // its end and taken back (the script's maximum count, when lower, cuts
    // the fill short instead).
    g->first = s.Count();
    int64_t wanted = 0;
    bool past = false;
    auto add = [&](b2Vec2 local) {
        ++wanted;
        if (past) return true;
        if (AtMaxCount(s)) return false;
        if (s.Count() >= PHYSICS_PARTICLES_MAX) return past = true;
        const b2Vec2 p = b2Mul(g->transform, local);
        const b2Vec2 v = d.linearVelocity + b2Cross(d.angularVelocity, p - d.position);
        AppendParticle(s, d.flags, p, v, d.colour, d.category, g, local);
        return true;
    };
    if (d.shape != ParticleShapeKind::None) {
        bool more = true;
        for (float y = std::floor(lower.y / stride) * stride; more && y < upper.y; y += stride)
            for (float x = std::floor(lower.x / stride) * stride; more && x < upper.x; x += stride)
                if (inside(b2Vec2(x, y))) more = add(b2Vec2(x, y));
    }
    if (past) {
        Truncate(s, g->first);
        s.groups.pop_back();
        Error_Report("physics_particle_group_end: could not allocate %lld particles: a physics world holds at most "
                     "%d and this one holds %d",
                     (long long)wanted, PHYSICS_PARTICLES_MAX, s.Count());
        return -1;
    }
    g->end = s.Count();
    MakeSprings(s, g->first, g->end, g->strength);

    int32_t slot = -1;
    for (size_t k = 0; k < s.table.size() && slot < 0; ++k)
        if (s.table[k] == nullptr) slot = int32_t(k);
    if (slot < 0) {
        slot = int32_t(s.table.size());
        s.table.resize(((s.table.size() + 1) * 3) / 2, nullptr);
    }
    s.table[size_t(slot)] = g;
    return slot;
}

int32_t PhysicsParticles_Create(CPhysicsWorld* w, uint32_t flags, float x, float y, float vx, float vy, int32_t colour,
                                float alpha, int32_t category)
{
    PhysicsParticleSystem& s = w->m_particles;
    if (!AtMaxCount(s) && s.Count() >= PHYSICS_PARTICLES_MAX) {
        Error_Report("physics_particle_create: could not allocate a particle: a physics world holds at most %d",
                     PHYSICS_PARTICLES_MAX);
        return -1;
    }
    const float ptm = w->m_pixelsToMetres;
    return AppendParticle(s, flags, b2Vec2(x * ptm, y * ptm), b2Vec2(vx * ptm, vy * ptm),
                          PhysicsParticles_Colour(colour, alpha), category, nullptr);
}

void PhysicsParticles_Delete(CPhysicsWorld* w, int32_t index)
{
    PhysicsParticleSystem& s = w->m_particles;
    if (ValidIndex(s, index)) s.flags[size_t(index)] |= PARTICLE_FLAG_ZOMBIE;
}

void PhysicsParticles_DeleteInBox(CPhysicsWorld* w, float x, float y, float halfWidth, float halfHeight)
{
    const float ptm = w->m_pixelsToMetres;
    const b2Vec2 c(x * ptm, y * ptm);
    const float hw = std::fabs(halfWidth * ptm), hh = std::fabs(halfHeight * ptm);
    MarkInside(w->m_particles, [&](b2Vec2 p) { return std::fabs(p.x - c.x) <= hw && std::fabs(p.y - c.y) <= hh; });
}

void PhysicsParticles_DeleteInCircle(CPhysicsWorld* w, float x, float y, float radius)
{
    const float ptm = w->m_pixelsToMetres;
    const b2Vec2 c(x * ptm, y * ptm);
    const float r = radius * ptm;
    MarkInside(w->m_particles, [&](b2Vec2 p) { return b2DistanceSquared(p, c) <= r * r; });
}

void PhysicsParticles_DeleteInPolygon(CPhysicsWorld* w, const float* xy, int32_t count)
{
    std::vector<b2Vec2> points;
    for (int32_t k = 0; k < std::min(count, kMaxGroupPoints); ++k)
        points.emplace_back(xy[2 * k] * w->m_pixelsToMetres, xy[2 * k + 1] * w->m_pixelsToMetres);
    const b2PolygonShape polygon = PolygonOf(points);
    b2Transform identity;
    identity.SetIdentity();
    MarkInside(w->m_particles, [&](b2Vec2 p) { return polygon.TestPoint(identity, p); });
}

PhysicsParticleGroup* PhysicsParticles_Group(CPhysicsWorld* w, int32_t slot)
{
    const PhysicsParticleSystem& s = w->m_particles;
    return slot >= 0 && size_t(slot) < s.table.size() ? s.table[size_t(slot)] : nullptr;
}

void PhysicsParticles_DeleteGroup(CPhysicsWorld* w, int32_t slot)
{
    PhysicsParticleGroup* g = PhysicsParticles_Group(w, slot);
    if (g == nullptr) return;
    PhysicsParticleSystem& s = w->m_particles;
    for (int32_t i = g->first; i < g->end; ++i) s.flags[size_t(i)] |= PARTICLE_FLAG_ZOMBIE;
    s.table[size_t(slot)] = nullptr;
}

void PhysicsParticles_JoinGroups(CPhysicsWorld* w, int32_t first, int32_t second)
{
    PhysicsParticleGroup* a = PhysicsParticles_Group(w, first);
    PhysicsParticleGroup* b = PhysicsParticles_Group(w, second);
    if (a == nullptr || b == nullptr || a == b) return;
    PhysicsParticleSystem& s = w->m_particles;
    // The second group's shape joins the first's frame.
    for (int32_t i = b->first; i < b->end; ++i)
        s.rest[size_t(i)] = b2MulT(a->transform, b2Mul(b->transform, s.rest[size_t(i)]));
    const int32_t aCount = a->end - a->first;
    // The second group's particles move to just after the first's (an empty
    // first group takes them where they are).
    std::vector<int32_t> order;
    order.reserve(size_t(s.Count()));
    for (int32_t i = 0; i < s.Count(); ++i) {
        if (a->end > a->first && i >= b->first && i < b->end) continue;
        order.push_back(i);
        if (i == a->end - 1 && a->end > a->first)
            for (int32_t j = b->first; j < b->end; ++j) order.push_back(j);
    }
    Reorder(s, order);
    for (PhysicsParticleGroup*& owner : s.group)
        if (owner == b) owner = a;
    s.table[size_t(second)] = nullptr;
    RemoveGroup(s, b);
    RebuildRanges(s);
    if (aCount > 0) MakeSprings(s, a->first, a->end, a->strength, a->first + aCount);
}

void PhysicsParticles_SetFlags(CPhysicsWorld* w, int32_t index, uint32_t flags)
{
    PhysicsParticleSystem& s = w->m_particles;
    if (ValidIndex(s, index)) s.flags[size_t(index)] = flags;
}

void PhysicsParticles_SetCategoryFlags(CPhysicsWorld* w, int32_t category, uint32_t flags)
{
    PhysicsParticleSystem& s = w->m_particles;
    for (int32_t i = 0; i < s.Count(); ++i)
        if (category == 0 || s.category[size_t(i)] == category) s.flags[size_t(i)] = flags;
}

void PhysicsParticles_SetGroupFlags(CPhysicsWorld* w, int32_t slot, uint32_t groupFlags)
{
    if (PhysicsParticleGroup* g = PhysicsParticles_Group(w, slot)) g->groupFlags = groupFlags;
}

double PhysicsParticles_GroupStat(CPhysicsWorld* w, int32_t slot, ParticleGroupStat stat)
{
    const PhysicsParticleGroup* g = PhysicsParticles_Group(w, slot);
    if (g == nullptr) return 0;
    const PhysicsParticleSystem& s = w->m_particles;
    const float ptm = w->m_pixelsToMetres;
    const int32_t n = g->end - g->first;
    const float m = ParticleMass(s);
    const GroupMotion motion = MotionOf(s, *g);
    const b2Vec2 centre = motion.centre, velocity = motion.velocity;
    const float inertia = motion.inertia, angular = motion.angular;
    switch (stat) {
    case ParticleGroupStat::Count: return n;
    case ParticleGroupStat::GroupFlags: return g->groupFlags;
    case ParticleGroupStat::Mass: return m * float(n);
    case ParticleGroupStat::Inertia: return inertia;
    case ParticleGroupStat::CentreX: return centre.x / ptm;
    case ParticleGroupStat::CentreY: return centre.y / ptm;
    case ParticleGroupStat::VelX: return velocity.x / ptm;
    case ParticleGroupStat::VelY: return velocity.y / ptm;
    case ParticleGroupStat::AngVel: return angular * 180.0f / PHYSICS_PI;
    case ParticleGroupStat::X: return g->transform.p.x / ptm;
    case ParticleGroupStat::Y: return g->transform.p.y / ptm;
    case ParticleGroupStat::Angle: return g->transform.q.GetAngle() * 180.0f / PHYSICS_PI;
    }
    return 0;
}

void PhysicsParticles_WriteData(CPhysicsWorld* w, IBuffer* buffer, uint32_t dataFlags, int32_t first, int32_t end)
{
    const PhysicsParticleSystem& s = w->m_particles;
    if (!(first >= 0 && first <= end && end <= s.Count() && first < s.Count())) return;
    const float ptm = w->m_pixelsToMetres;
    const int32_t start = buffer->Position();
    RValue v;
    auto put = [&](int32_t type, double value) {
        RValue_InitReal(&v, value);
        buffer->Write(type, &v);
    };
    for (int32_t i = first; i < end; ++i) {
        const size_t k = size_t(i);
        if (dataFlags & 1) put(buffer_u32, s.flags[k]);
        if (dataFlags & 2) put(buffer_f32, s.position[k].x / ptm), put(buffer_f32, s.position[k].y / ptm);
        if (dataFlags & 4) put(buffer_f32, s.velocity[k].x / ptm), put(buffer_f32, s.velocity[k].y / ptm);
        if (dataFlags & 8) {
            const PhysicsParticleColour c = s.colour[k];
            put(buffer_u32, double((uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b));
        }
        if (dataFlags & 16) put(buffer_s32, s.category[k]);
    }
    buffer->Seek(0, start);
}

namespace {

void RemoveZombies(PhysicsParticleSystem& s)
{
    std::vector<int32_t> order;
    for (int32_t i = 0; i < s.Count(); ++i)
        if (!(s.flags[size_t(i)] & PARTICLE_FLAG_ZOMBIE)) order.push_back(i);
    if (int32_t(order.size()) != s.Count()) {
        Reorder(s, order);
        RebuildRanges(s);
    }
    // The groups emptied go, all in one pass over the slots and the groups
    // (one by one, many emptied at once cost the square of their number).
    auto emptied = [](const PhysicsParticleGroup* g) { return g->destroyAutomatically && g->first == g->end; };
    for (PhysicsParticleGroup*& slot : s.table)
        if (slot != nullptr && emptied(slot)) slot = nullptr;
    std::erase_if(s.groups, [&emptied](const auto& g) { return emptied(g.get()); });
}

// How strongly the flags act, per step, as fractions of what would undo the
// error at once.
constexpr float kSpringStrength = 0.25f;
constexpr float kElasticStrength = 0.25f;
constexpr float kPowderStrength = 0.5f;
constexpr float kTensileStrength = 0.5f;
constexpr int32_t kColourMixing = 64;  // of 256: each colour moves a quarter of the way per contact and step

void MixColours(PhysicsParticleColour& a, PhysicsParticleColour& b)
{
    auto mix = [](uint8_t& x, uint8_t& y) {
        const int32_t d = (kColourMixing * (int32_t(y) - int32_t(x))) >> 8;
        x = uint8_t(x + d);
        y = uint8_t(y - d);
    };
    mix(a.r, b.r);
    mix(a.g, b.g);
    mix(a.b, b.b);
    mix(a.a, b.a);
}

uint64_t CellKey(int32_t cx, int32_t cy) { return (uint64_t(uint32_t(cy) ^ 0x80000000u) << 32) | (uint32_t(cx) ^ 0x80000000u); }

// The key of a particle at no position (not finite): sorted past every cell,
// which CellOf keeps short of the int range's ends, so no neighbour range
// reaches it.
constexpr uint64_t kNoCellKey = UINT64_MAX;

// Pressure, damping, viscosity, powder, surface tension and colour mixing
// between particles closer than a diameter, found through a grid of
// diameter-sized cells. Each correction takes `rate` times the error as
// speed (see PhysicsParticles_Solve).
void SolvePairs(PhysicsParticleSystem& s, float rate)
{
    const int32_t n = s.Count();
    const float diameter = 2 * s.radius;
    s.cellKeys.resize(size_t(n));
    std::vector<uint64_t>& keys = s.cellKeys;
    for (int32_t i = 0; i < n; ++i) {
        const b2Vec2 p = s.position[size_t(i)];
        keys[size_t(i)] = p.IsValid() ? CellKey(CellOf(p.x, diameter), CellOf(p.y, diameter)) : kNoCellKey;
    }
    std::vector<int32_t> sorted(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) sorted[size_t(i)] = i;
    std::sort(sorted.begin(), sorted.end(), [&keys](int32_t a, int32_t b) { return keys[size_t(a)] < keys[size_t(b)]; });
    std::vector<uint64_t> sortedKeys(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) sortedKeys[size_t(k)] = keys[size_t(sorted[size_t(k)])];

    // Each pair once: for the k-th particle, the ones after it in its own
    // cell and the right one, then the cells of the row below from the left
    // one; as ranges [from, to) of sortedKeys, two a particle. The rest are
    // at no position: they push and are pushed by none.
    std::vector<std::pair<int32_t, int32_t>> ranges;
    ranges.reserve(size_t(n) * 2);
    for (int32_t k = 0; k < n && sortedKeys[size_t(k)] != kNoCellKey; ++k) {
        const b2Vec2 p = s.position[size_t(sorted[size_t(k)])];
        const int32_t cx = CellOf(p.x, diameter), cy = CellOf(p.y, diameter);
        for (int32_t dy = 0; dy <= 1; ++dy) {
            const auto from = dy == 0 ? sortedKeys.begin() + k + 1
                                      : std::lower_bound(sortedKeys.begin(), sortedKeys.end(), CellKey(cx - 1, cy + 1));
            const auto to = std::upper_bound(from, sortedKeys.end(), CellKey(cx + 1, cy + dy));
            ranges.emplace_back(int32_t(from - sortedKeys.begin()), int32_t(to - sortedKeys.begin()));
        }
    }
    const int32_t placed = int32_t(ranges.size() / 2);
    int64_t total = 0;
    for (const auto& [from, to] : ranges) total += to - from;
    const int64_t limit = LookLimit(total, placed);
    if (limit < total && !s.crowdReported) {
        ErrorConsole_Output("WARNING: The physics particles are crowded into few cells (%lld pairs to look at in one "
                            "step); each was looked at with %lld of the particles near it only\n",
                            (long long)total, (long long)limit);
        s.crowdReported = true;
    }

    const float push = 0.5f * rate;
    const float restSpacing = ParticleStride(s);
    for (int32_t k = 0; k < placed; ++k) {
        const int32_t i = sorted[size_t(k)];
        const b2Vec2 pi = s.position[size_t(i)];
        int64_t looked = 0;
        for (int32_t r = 0; r < 2; ++r) {
            const auto [from, to] = ranges[size_t(2 * k + r)];
            for (int32_t at = from; at < to && looked < limit; ++at, ++looked) {
                const int32_t j = sorted[size_t(at)];
                const b2Vec2 d = s.position[size_t(j)] - pi;
                const float dist2 = d.LengthSquared();
                // Also a pair with a particle at no number: it must not spread to the other.
                if (!(dist2 < diameter * diameter && dist2 > 0)) continue;
                const float dist = std::sqrt(dist2);
                const b2Vec2 normal = (1.0f / dist) * d;
                const float w = 1 - dist / diameter;
                const bool wallI = s.flags[size_t(i)] & PARTICLE_FLAG_WALL, wallJ = s.flags[size_t(j)] & PARTICLE_FLAG_WALL;
                if (wallI && wallJ) continue;
                const float shareI = wallI ? 0 : (wallJ ? 1 : 0.5f), shareJ = 1 - shareI;
                b2Vec2& vi = s.velocity[size_t(i)];
                b2Vec2& vj = s.velocity[size_t(j)];
                // Overlap pushed apart over the step, approach speed damped.
                float impulse = push * (diameter - dist) * 0.25f;
                const float approach = b2Dot(vj - vi, normal);
                // A damping below 0 damps nothing: it would speed the
                // approach up, more at every step.
                if (approach < 0) impulse -= std::clamp(s.damping * w, 0.0f, 1.0f) * approach;
                const uint32_t either = s.flags[size_t(i)] | s.flags[size_t(j)];
                const uint32_t both = s.flags[size_t(i)] & s.flags[size_t(j)];
                // Powder: grains keep clear of each other.
                if (either & PARTICLE_FLAG_POWDER) impulse += kPowderStrength * push * (diameter - dist);
                // Surface tension: drawn in beyond the resting spacing.
                if ((both & PARTICLE_FLAG_TENSILE) && dist > restSpacing)
                    impulse -= kTensileStrength * (dist - restSpacing) * rate;
                vi -= (impulse * shareI) * normal;
                vj += (impulse * shareJ) * normal;
                if (both & PARTICLE_FLAG_COLOUR_MIXING) MixColours(s.colour[size_t(i)], s.colour[size_t(j)]);
                if (either & PARTICLE_FLAG_VISCOUS) {
                    const b2Vec2 dv = (0.25f * w) * (vj - vi);
                    vi += shareI * dv;
                    vj -= shareJ * dv;
                }
            }
        }
    }
}

// The particle at p of radius r against one fixture: the push-out normal
// and depth when they overlap.
bool Penetration(const b2Fixture* f, b2Vec2 p, float r, b2Vec2* normal, float* depth)
{
    const b2Transform& xf = f->GetBody()->GetTransform();
    const b2Shape* shape = f->GetShape();
    auto segment = [&](b2Vec2 a, b2Vec2 b) {
        const b2Vec2 ab = b - a;
        const float len2 = ab.LengthSquared();
        const float t = len2 > 0 ? b2Clamp(b2Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0;
        const b2Vec2 d = p - (a + t * ab);
        const float dist = d.Length();
        if (dist >= r + shape->m_radius || dist <= 0) return false;
        *normal = (1.0f / dist) * d;
        *depth = r + shape->m_radius - dist;
        return true;
    };
    switch (shape->GetType()) {
    case b2Shape::e_circle: {
        const auto* c = static_cast<const b2CircleShape*>(shape);
        const b2Vec2 d = p - b2Mul(xf, c->m_p);
        const float dist = d.Length();
        if (dist >= r + c->m_radius) return false;
        *normal = dist > 0 ? (1.0f / dist) * d : b2Vec2(0, -1);
        *depth = r + c->m_radius - dist;
        return true;
    }
    case b2Shape::e_polygon: {
        const auto* poly = static_cast<const b2PolygonShape*>(shape);
        const b2Vec2 local = b2MulT(xf, p);
        float best = -b2_maxFloat;
        int32_t face = 0;
        for (int32_t k = 0; k < poly->m_count; ++k) {
            const float sep = b2Dot(poly->m_normals[k], local - poly->m_vertices[k]);
            if (sep > best) best = sep, face = k;
        }
        if (best >= r + poly->m_radius) return false;
        *normal = b2Mul(xf.q, poly->m_normals[face]);
        *depth = r + poly->m_radius - best;
        return true;
    }
    case b2Shape::e_edge: {
        const auto* e = static_cast<const b2EdgeShape*>(shape);
        return segment(b2Mul(xf, e->m_vertex1), b2Mul(xf, e->m_vertex2));
    }
    case b2Shape::e_chain: {
        const auto* c = static_cast<const b2ChainShape*>(shape);
        for (int32_t k = 0; k + 1 < c->m_count; ++k)
            if (segment(b2Mul(xf, c->m_vertices[k]), b2Mul(xf, c->m_vertices[k + 1]))) return true;
        return false;
    }
    default: return false;
    }
}

// Collects the non-sensor fixtures whose boxes overlap the query box.
struct FixtureQuery final : b2QueryCallback {
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* fixture) override
    {
        if (!fixture->IsSensor()) found.push_back(fixture);
        return true;
    }
};

// Springs pull their particles back towards their distance, judged where
// the particles are heading this step (of dt), at the correction rate.
void SolveSprings(PhysicsParticleSystem& s, float dt, float rate)
{
    for (const PhysicsParticlePair& pair : s.springs) {
        const size_t a = size_t(pair.a), b = size_t(pair.b);
        const uint32_t wallA = s.flags[a] & PARTICLE_FLAG_WALL, wallB = s.flags[b] & PARTICLE_FLAG_WALL;
        if (wallA && wallB) continue;
        const b2Vec2 d = (s.position[b] + dt * s.velocity[b]) - (s.position[a] + dt * s.velocity[a]);
        const float length = d.Length();
        if (!(length > 0)) continue;
        const b2Vec2 f = (kSpringStrength * pair.strength * (pair.rest - length) * rate / length) * d;
        // Against a wall particle the other takes the whole correction.
        const float shareA = wallA ? 0 : (wallB ? 2.0f : 1.0f), shareB = wallB ? 0 : (wallA ? 2.0f : 1.0f);
        s.velocity[a] -= shareA * f;
        s.velocity[b] += shareB * f;
    }
}

// Each group's elastic particles are pulled towards their places in the
// group's shape as made, laid over where they are heading (the rotation and
// centre that fit them best), at the correction rate.
void SolveElastic(PhysicsParticleSystem& s, float dt, float rate)
{
    std::vector<int32_t> members;
    for (const auto& g : s.groups) {
        members.clear();
        for (int32_t i = g->first; i < g->end; ++i)
            if ((s.flags[size_t(i)] & (PARTICLE_FLAG_ELASTIC | PARTICLE_FLAG_WALL)) == PARTICLE_FLAG_ELASTIC)
                members.push_back(i);
        if (members.size() < 2) continue;
        b2Vec2 restCentre(0, 0), centre(0, 0);
        for (int32_t i : members) {
            restCentre += s.rest[size_t(i)];
            centre += s.position[size_t(i)] + dt * s.velocity[size_t(i)];
        }
        const float inverse = 1.0f / float(members.size());
        restCentre *= inverse;
        centre *= inverse;
        float cosSum = 0, sinSum = 0;
        for (int32_t i : members) {
            const b2Vec2 q = s.rest[size_t(i)] - restCentre;
            const b2Vec2 r = s.position[size_t(i)] + dt * s.velocity[size_t(i)] - centre;
            cosSum += b2Dot(q, r);
            sinSum += b2Cross(q, r);
        }
        const b2Rot turn(std::atan2(sinSum, cosSum));
        const float strength = kElasticStrength * g->strength * rate;
        for (int32_t i : members) {
            const b2Vec2 heading = s.position[size_t(i)] + dt * s.velocity[size_t(i)];
            const b2Vec2 target = centre + b2Mul(turn, s.rest[size_t(i)] - restCentre);
            s.velocity[size_t(i)] += strength * (target - heading);
        }
    }
}

// Pushes particles out of the fixtures they overlap; the rigid groups with a
// particle pushed are marked pushed.
void SolveFixtures(PhysicsParticleSystem& s, b2World& world)
{
    const int32_t n = s.Count();
    if (n == 0) return;
    // One query over all particles, then each particle against what it found;
    // a particle at no number takes no part in the bounds (it would shrink them).
    b2AABB all;
    bool any = false;
    for (const b2Vec2& p : s.position) {
        if (!p.IsValid()) continue;
        all.lowerBound = any ? b2Min(all.lowerBound, p) : p;
        all.upperBound = any ? b2Max(all.upperBound, p) : p;
        any = true;
    }
    if (!any) return;
    const b2Vec2 margin(s.radius, s.radius);
    all.lowerBound -= margin;
    all.upperBound += margin;
    FixtureQuery query;
    world.QueryAABB(&query, all);
    const float mass = ParticleMass(s);
    for (b2Fixture* f : query.found) {
        b2AABB box = f->GetAABB(0);
        for (int32_t c = 1; c < f->GetShape()->GetChildCount(); ++c) box.Combine(f->GetAABB(c));
        box.lowerBound -= margin;
        box.upperBound += margin;
        b2Body* body = f->GetBody();
        for (int32_t i = 0; i < n; ++i) {
            b2Vec2& p = s.position[size_t(i)];
            if (s.flags[size_t(i)] & PARTICLE_FLAG_WALL) continue;
            if (p.x < box.lowerBound.x || p.x > box.upperBound.x || p.y < box.lowerBound.y || p.y > box.upperBound.y)
                continue;
            b2Vec2 normal;
            float depth = 0;
            if (!Penetration(f, p, s.radius, &normal, &depth)) continue;
            b2Vec2& v = s.velocity[size_t(i)];
            const b2Vec2 surface = body->GetLinearVelocityFromWorldPoint(p);
            const float vn = b2Dot(v - surface, normal);
            p += depth * normal;
            PhysicsParticleGroup* g = s.group[size_t(i)];
            if (g && (g->groupFlags & PARTICLE_GROUP_RIGID)) g->pushed = true;
            if (vn < 0) {
                v -= vn * normal;
                // A particle mass (density, radius) or speed past the floats
                // would leave the body at no position: the body takes none.
                const b2Vec2 impulse = mass * vn * normal;
                if (body->GetType() == b2_dynamicBody && Physics_VelocityStaysFinite(body, p, impulse, 0))
                    body->ApplyLinearImpulse(impulse, p, true);
            }
        }
    }
}

// A rigid group some of whose particles fixtures pushed out one by one: the
// motion of one body over the step that fits where its particles went best
// (from their centre before to their centre now, turned by the rotation that
// matches). The particles are put where that motion takes them and get its
// velocity, so the group keeps its shape. Wall particles stay where they are.
b2Transform KeepRigid(PhysicsParticleSystem& s, const PhysicsParticleGroup& g, const std::vector<b2Vec2>& before,
                      float dt, float fullDt, const b2Transform& planned)
{
    std::vector<int32_t> members;
    for (int32_t i = g.first; i < g.end; ++i)
        if (!(s.flags[size_t(i)] & PARTICLE_FLAG_WALL)) members.push_back(i);
    if (members.size() < 2) return planned;
    b2Vec2 from(0, 0), to(0, 0);
    for (int32_t i : members) {
        from += before[size_t(i)];
        to += s.position[size_t(i)];
    }
    from *= 1.0f / float(members.size());
    to *= 1.0f / float(members.size());
    float cosSum = 0, sinSum = 0;
    for (int32_t i : members) {
        const b2Vec2 q = before[size_t(i)] - from;
        const b2Vec2 r = s.position[size_t(i)] - to;
        cosSum += b2Dot(q, r);
        sinSum += b2Cross(q, r);
    }
    const b2Rot turn(std::atan2(sinSum, cosSum));
    const b2Transform moved(to - b2Mul(turn, from), turn);
    if (!moved.p.IsValid()) return planned;
    // The planned motion's velocity, and the push out of the fixtures over a
    // full step.
    for (int32_t i : members) {
        const b2Vec2 p = before[size_t(i)];
        s.position[size_t(i)] = b2Mul(moved, p);
        s.velocity[size_t(i)] =
            (1.0f / dt) * (b2Mul(planned, p) - p) + (1.0f / fullDt) * (b2Mul(moved, p) - b2Mul(planned, p));
    }
    return moved;
}

}  // namespace

void PhysicsParticles_Solve(CPhysicsWorld* w, float dt, float fullDt)
{
    PhysicsParticleSystem& s = w->m_particles;
    RemoveZombies(s);
    if (s.Count() == 0 || !(dt > 0)) return;
    // The corrections between particles act as forces would: 1 / dt of the
    // error as speed in a whole step, less in a shorter one in proportion.
    // At 1 / dt there, a frame's short last sub-step would leave speeds
    // that undo the errors many times over in the next step.
    if (!(fullDt >= dt)) fullDt = dt;
    const float rate = dt / (fullDt * fullDt);
    const b2Vec2 gravity = (dt * s.gravityScale) * w->m_world.GetGravity();
    for (int32_t i = 0; i < s.Count(); ++i)
        if (!(s.flags[size_t(i)] & PARTICLE_FLAG_WALL)) s.velocity[size_t(i)] += gravity;
    if (s.radius > 0) SolvePairs(s, rate);
    SolveSprings(s, dt, rate);
    SolveElastic(s, dt, rate);
    // Rigid groups move as one body: over the step they turn about their
    // centre by their angular velocity and move by their linear velocity, and
    // each particle's velocity is set to take it to its place in that motion.
    std::vector<std::pair<PhysicsParticleGroup*, b2Transform>> rigid;
    for (auto& g : s.groups) {
        if (!(g->groupFlags & PARTICLE_GROUP_RIGID) || g->end <= g->first) continue;
        const GroupMotion motion = MotionOf(s, *g);
        const b2Rot turn(dt * motion.angular);
        const b2Transform step(motion.centre + dt * motion.velocity - b2Mul(turn, motion.centre), turn);
        for (int32_t i = g->first; i < g->end; ++i) {
            const b2Vec2 p = s.position[size_t(i)];
            s.velocity[size_t(i)] = (1.0f / dt) * (b2Mul(step, p) - p);
        }
        rigid.emplace_back(g.get(), step);
    }
    // Where the particles were, for rigid groups that fixtures push apart.
    std::vector<b2Vec2> before;
    if (!rigid.empty()) before = s.position;
    for (int32_t i = 0; i < s.Count(); ++i)
        if (!(s.flags[size_t(i)] & PARTICLE_FLAG_WALL)) s.position[size_t(i)] += dt * s.velocity[size_t(i)];
    SolveFixtures(s, w->m_world);
    // Each rigid group's transform follows the motion it made.
    for (auto& [g, step] : rigid) {
        const bool pushed = g->pushed;
        g->pushed = false;
        g->transform = b2Mul(pushed ? KeepRigid(s, *g, before, dt, fullDt, step) : step, g->transform);
    }
}
