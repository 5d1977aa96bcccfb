// The soft-body particle built-ins: each needs the current room's world and
// names itself in the message when there is none.
#include <algorithm>
#include <vector>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/IBuffer.h"
#include "core/RValue.h"
#include "library/Buffer_Manager.h"
#include "library/DsList.h"
#include "library/DsPool.h"
#include "physics/Physics_Draw.h"
#include "physics/Physics_Particles.h"
#include "physics/Physics_World.h"

namespace {

// One signature for all the built-ins, so that a row of kParticleFunctions can hold any of them.
// The macro stops after the parameter list: a body follows it, and a template line can stand
// before it, as for the group statistics and the settings. A built-in that only acts leaves result
// untouched.
#define PARTICLE_FN(name) void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
// Casts each parameter to void, which has no effect at run time but keeps unused-parameter
// warnings away, since no body needs all five.
#define PARTICLE_UNUSED (void)result, (void)self, (void)other, (void)argc, (void)args

// What a particle-system setting that is not finite is refused with.
constexpr const char* kParticleValueAssert = "b2IsValid(particle value)";

// Particle indices, group slots, buffer and list indices and the maximum
// count are read held inside the int32 range: past it they name none (or no
// limit), where their low word named another (2^32 + 1 deleted group 1).

// The current room's world, or null after "<name>() The current room ...".
CPhysicsWorld* ParticleWorld(const char* name)
{
    // Looked up at each call and not kept, since the world belongs to the current room. The report
    // is made here, so a caller only has to stop on null.
    CPhysicsWorld* w = Physics_CurrentWorld();
    if (w == nullptr) Error_Report("%s() The current room does not have a physics world representation", name);
    return w;
}

// A built-in that returns a value: -1 unless the world gives one.
template <class Get>
void ReturnFromWorld(RValue& result, const char* name, Get get)
{
    // The -1 goes in first and stays when there is no world. The callable runs only with a world,
    // so arguments that it reads itself are not converted in a room without one.
    RValue_SetReal(&result, -1);
    if (CPhysicsWorld* w = ParticleWorld(name)) RValue_SetReal(&result, get(w));
}

PARTICLE_FN(F_ParticleCreate)
{
    PARTICLE_UNUSED;
    // Each argument is read in a statement of its own, which fixes the order. C++ leaves the order
    // of arguments within one call open, and reading a struct can run its valueOf. The four floats
    // take arguments 1 to 4, so the colour is argument 5.
    ReturnFromWorld(result, "physics_particle_create", [args](CPhysicsWorld* w) {
        const uint32_t flags = ZBGetUint32(args, 0);
        const auto [x, y, vx, vy] = ZBGetFloats<4>(args, 1);
        const int32_t colour = ZBGetInt32(args, 5);
        const float alpha = ZBGetFloat(args, 6);
        const int32_t category = ZBGetInt32(args, 7);
        // Position and speed go on as the script gave them, with no scaling by m_pixelsToMetres
        // here. The result becomes a double because script numbers are reals.
        return double(PhysicsParticles_Create(w, flags, x, y, vx, vy, colour, alpha, category));
    });
}

PARTICLE_FN(F_ParticleDelete)
{
    PARTICLE_UNUSED;
    // The world is tested before the index is read, so without one the argument is never
    // converted.
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_delete")) PhysicsParticles_Delete(w, ZBGetInt32Held(args, 0));
}

PARTICLE_FN(F_ParticleDeleteCircle)
{
    PARTICLE_UNUSED;
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_delete_region_circle")) {
        const auto [x, y, radius] = ZBGetFloats<3>(args, 0);
        PhysicsParticles_DeleteInCircle(w, x, y, radius);
    }
}

PARTICLE_FN(F_ParticleDeleteBox)
{
    PARTICLE_UNUSED;
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_delete_region_box")) {
        const auto [x, y, halfWidth, halfHeight] = ZBGetFloats<4>(args, 0);
        PhysicsParticles_DeleteInBox(w, x, y, halfWidth, halfHeight);
    }
}

PARTICLE_FN(F_ParticleDeletePoly)
{
    PARTICLE_UNUSED;
    // Works in three steps: the list's values are copied under the lock, converted to floats after
    // it, and handed on as x, y pairs.
    CPhysicsWorld* w = ParticleWorld("physics_particle_delete_region_poly");
    if (w == nullptr) return;
    // The list's values as they are now, converted once the lock is let go:
    // a struct converts through its valueOf, script code that may change or
    // destroy the list being read.
    struct HeldValues {
        // Each element is owned by this vector and is released once, by the destructor below.
        std::vector<RValue> values;
        // Runs on each way out, the early return for a missing list included. As held is declared
        // before the locked block, the values are released after the lock has gone, not under it.
        ~HeldValues()
        {
            for (RValue& v : values) RValue_Release(&v);
        }
    } held;
    {
        // The braces around this block exist for the lock: it is let go at their end, before the
        // conversions further down.
        DsLock lock;
        CDS_List* list = DsList_GetOrError(ZBGetInt32Held(args, 0));
        if (list == nullptr) return;
        // Whole pairs only: a list of 7 values gives 3 points, so 6 values are copied and the last
        // one is left out.
        const int32_t points = list->Size() / 2;
        // Widened to size_t before doubling. The room for all copies is made at once, so the loop
        // does not reallocate.
        held.values.reserve(size_t(points) * 2);
        for (int32_t k = 0; k < points * 2; ++k) {
            RValue copy;
            // A place with no item counts as 0 and is not skipped, so that the later values keep
            // their places as x or y.
            if (const RValue* item = list->GetItem(k)) RValue_CopyConstruct(&copy, item);
            else RValue_InitReal(&copy, 0);
            // The vector's element takes over what copy holds, so copy is not released here: doing
            // so would release the same value twice.
            held.values.push_back(copy);
        }
    }
    // The lock is gone by now, so a valueOf may use the list freely; this reads only the copies.
    std::vector<float> xy;
    xy.reserve(held.values.size());
    for (const RValue& v : held.values) xy.push_back(float(RValue_AsReal(&v)));
    // The count handed over is of points, not of floats: 6 floats are 3 points. A list with fewer
    // than two values ends here without a call.
    if (!xy.empty()) PhysicsParticles_DeleteInPolygon(w, xy.data(), int32_t(xy.size() / 2));
}

PARTICLE_FN(F_ParticleSetFlags)
{
    PARTICLE_UNUSED;
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_set_flags")) {
        // Read ahead of the flags in its own statement, so that the two conversions run in
        // argument order.
        const int32_t index = ZBGetInt32Held(args, 0);
        PhysicsParticles_SetFlags(w, index, ZBGetUint32(args, 1));
    }
}

PARTICLE_FN(F_ParticleSetCategoryFlags)
{
    PARTICLE_UNUSED;
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_set_category_flags")) {
        // A category is not an index or a slot, so it is read with the plain integer reader and
        // not the held one.
        const int32_t category = ZBGetInt32(args, 0);
        PhysicsParticles_SetCategoryFlags(w, category, ZBGetUint32(args, 1));
    }
}

// The sprite of the drawing built-ins: a number or a sprite reference; a
// reference of another kind is reported and names no sprite (-1).
int32_t SpriteArg(RValue* args, int32_t i)
{
    // Keeps the low 32 bits of the 64-bit value, where the sprite's index is, and drops what
    // stands above them. Going through unsigned types keeps -1 intact: 64 set bits become 32 set
    // bits, which are -1 again as an int32_t.
    return int32_t(uint32_t(uint64_t(ZBGetRefTyped(args, i, REFTYPE_SPRITE, false))));
}

PARTICLE_FN(F_ParticleDraw)
{
    PARTICLE_UNUSED;
    if (CPhysicsWorld* w = ParticleWorld("physics_particles_draw")) {
        const uint32_t flagMask = ZBGetUint32(args, 0);
        const int32_t category = ZBGetInt32(args, 1);
        // A refused reference does not end the call: the drawing function still gets -1 as its
        // sprite.
        const int32_t sprite = SpriteArg(args, 2);
        const int32_t subimage = ZBGetInt32(args, 3);
        PhysicsParticles_Draw(w, flagMask, category, sprite, subimage);
    }
}

PARTICLE_FN(F_ParticleDrawExt)
{
    PARTICLE_UNUSED;
    if (CPhysicsWorld* w = ParticleWorld("physics_particles_draw")) {
        const uint32_t flagMask = ZBGetUint32(args, 0);
        const int32_t category = ZBGetInt32(args, 1);
        const int32_t sprite = SpriteArg(args, 2);
        const int32_t subimage = ZBGetInt32(args, 3);
        // Arguments 4 to 6, which puts the colour at 7 and the alpha at 8.
        const auto [xscale, yscale, degrees] = ZBGetFloats<3>(args, 4);
        const int32_t colour = ZBGetInt32(args, 7);
        const float alpha = ZBGetFloat(args, 8);
        // The script gives degrees and the drawing function takes radians: 90 becomes about 1.571.
        PhysicsParticles_DrawExt(w, flagMask, category, sprite, subimage, xscale, yscale, degrees * PHYSICS_PI / 180.0f,
                                 colour, alpha);
    }
}

PARTICLE_FN(F_ParticleCount)
{
    PARTICLE_UNUSED;
    ReturnFromWorld(result, "physics_particle_count", [](CPhysicsWorld* w) { return double(w->m_particles.Count()); });
}

// The three read-outs: the buffer first, then the range the caller picks.
enum class Range : uint8_t { All, Particle, Group };

// Whether writing the data of `count` particles (4-byte values, as many per
// particle as the flags ask for, each at the buffer's alignment) would grow
// a grow buffer that a sound or a zip worker reads in place: reported, and
// nothing is written (growing it would free the block under them).
bool ParticleDataRefused(const IBuffer* b, uint32_t dataFlags, int32_t count, const char* name)
{
    // How many values one particle writes: bits 1, 8 and 16 add one each, bits 2 and 4 add two
    // each. Flags of 3 give 3 values and all five bits give 7; higher bits add nothing. This sum
    // has to agree with what PhysicsParticles_WriteData writes, or the growth is judged on the
    // wrong size.
    const int64_t perParticle = ((dataFlags & 1) ? 1 : 0) + ((dataFlags & 2) ? 2 : 0) + ((dataFlags & 4) ? 2 : 0) +
                                ((dataFlags & 8) ? 1 : 0) + ((dataFlags & 16) ? 1 : 0);
    // Counted in 64 bits, as up to 7 values for each particle can pass the int32 range.
    const int64_t values = perParticle * count;
    // With no known flag set or no particles nothing is written, so nothing can grow and there is
    // nothing to refuse.
    if (values <= 0) return false;
    RValue zero;
    RValue_InitReal(&zero, 0);
    // The end of one 4-byte value written at the buffer's present position, less its size, is
    // where the first value starts, with any alignment padding before it counted in. The zero is
    // only a stand-by value to measure with.
    const int64_t first = Buffer_WriteEnd(b, buffer_u32, &zero) - 4;
    // The distance between the starts of two values: 4 rounded up to a multiple of the alignment.
    // Alignments 1, 2 and 4 give 4, alignment 8 gives (4 + 7) / 8 * 8 = 8. The max keeps an
    // alignment of 0 from dividing by zero.
    const int64_t a = std::max<int64_t>(b->m_alignment, 1), step = (4 + a - 1) / a * a;
    // The end of the last value, with no padding after it: 3 values at step 8 from offset 0 start
    // at 0, 8 and 16 and end at 20, not 24.
    return Buffer_GrowthRefused(b, first + (values - 1) * step + 4, name);
}

// One body serves the three read-outs, with R fixed at compile time. The order matters: world,
// buffer, the remaining arguments, the buffer again, the growth check, and only then the write.
template <Range R>
void ReadOut(RValue& result, RValue* args, const char* name)
{
    // Nothing below sets another result, so the script gets -1 whether or not data was written.
    RValue_SetReal(&result, -1);
    CPhysicsWorld* w = ParticleWorld(name);
    if (w == nullptr) return;
    // The particle and group forms have their index as argument 0, which moves the buffer to 1 and
    // the flags to 2. The form for all particles has the buffer at 0 and the flags at 1.
    const int32_t bufferArg = R == Range::All ? 0 : 1;
    const int32_t bufferIndex = ZBGetInt32Held(args, bufferArg);
    // Tested before the other arguments are read, so a bad index is reported without converting
    // them. The pointer is deliberately not kept from here.
    if (Buffer_Get(bufferIndex) == nullptr) {
        Error_Report("Illegal Buffer Index");
        return;
    }
    const uint32_t dataFlags = ZBGetUint32(args, bufferArg + 1);
    const int32_t index = R == Range::All ? 0 : ZBGetInt32Held(args, 0);
    // Found again: a struct argument converts through its valueOf, script
    // code that may delete the buffer.
    IBuffer* buffer = Buffer_Get(bufferIndex);
    // The same report as above, now for a buffer that went away while the flags or the index were
    // read.
    if (buffer == nullptr) {
        Error_Report("Illegal Buffer Index");
        return;
    }
    if (R == Range::All) {
        // Asked before the write, since the write itself may grow the buffer. A refusal has
        // already been reported under name, so returning is enough.
        if (ParticleDataRefused(buffer, dataFlags, w->m_particles.Count(), name)) return;
        PhysicsParticles_WriteData(w, buffer, dataFlags, 0, w->m_particles.Count());
    } else if (R == Range::Particle) {
        // Out of range is nothing to write (and the last int has no successor).
        if (index >= 0 && index < w->m_particles.Count()) {
            // The range handed on is half-open, so index to index + 1 is one particle. With 5
            // particles, index 4 writes 4 to 5 and index 5 writes nothing.
            if (ParticleDataRefused(buffer, dataFlags, 1, name)) return;
            PhysicsParticles_WriteData(w, buffer, dataFlags, index, index + 1);
        }
    } else if (const PhysicsParticleGroup* g = PhysicsParticles_Group(w, index)) {
        // A group covers the particles from first up to, but not including, end, so the difference
        // is its count. A slot that gives no group writes nothing, with no report from here.
        if (ParticleDataRefused(buffer, dataFlags, g->end - g->first, name)) return;
        PhysicsParticles_WriteData(w, buffer, dataFlags, g->first, g->end);
    }
}

PARTICLE_FN(F_ParticleGetData)
{
    PARTICLE_UNUSED;
    ReadOut<Range::All>(result, args, "physics_particle_data");
}

PARTICLE_FN(F_ParticleGetDataParticle)
{
    PARTICLE_UNUSED;
    ReadOut<Range::Particle>(result, args, "physics_particle_get_data_particle");
}

PARTICLE_FN(F_ParticleGroupGetData)
{
    PARTICLE_UNUSED;
    ReadOut<Range::Group>(result, args, "physics_particle_group_get_data");
}

PARTICLE_FN(F_ParticleGroupBegin)
{
    PARTICLE_UNUSED;
    // Opens a group that is completed by later calls: a shape from the circle, box or polygon
    // built-in, then the end built-in. Nothing is kept in this file between them; each call passes
    // on only the current world and its own numbers.
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_group_begin")) {
        const uint32_t flags = ZBGetUint32(args, 0);
        const uint32_t groupFlags = ZBGetUint32(args, 1);
        // Six floats, arguments 2 to 7. The angle goes on as given, without the change to radians
        // that the extended drawing call makes.
        const auto [x, y, angle, vx, vy, angularVelocity] = ZBGetFloats<6>(args, 2);
        const int32_t colour = ZBGetInt32(args, 8);
        const auto [alpha, strength] = ZBGetFloats<2>(args, 9);
        const int32_t category = ZBGetInt32(args, 11);
        PhysicsParticles_BeginGroup(w, flags, groupFlags, x, y, angle, vx, vy, angularVelocity, colour, alpha, strength,
                                    category);
    }
}

PARTICLE_FN(F_ParticleGroupCircle)
{
    PARTICLE_UNUSED;
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_group_circle"))
        PhysicsParticles_SetGroupCircle(w, ZBGetFloat(args, 0));
}

PARTICLE_FN(F_ParticleGroupBox)
{
    PARTICLE_UNUSED;
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_group_box")) {
        const auto [halfWidth, halfHeight] = ZBGetFloats<2>(args, 0);
        PhysicsParticles_SetGroupBox(w, halfWidth, halfHeight);
    }
}

PARTICLE_FN(F_ParticleGroupPolygon)
{
    PARTICLE_UNUSED;
    // Only chooses the shape; the corners come one at a time through the add-point built-in.
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_group_polygon")) PhysicsParticles_SetGroupPolygon(w);
}

PARTICLE_FN(F_ParticleGroupAddPoint)
{
    PARTICLE_UNUSED;
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_group_add_point")) {
        const auto [x, y] = ZBGetFloats<2>(args, 0);
        PhysicsParticles_AddGroupPoint(w, x, y);
    }
}

PARTICLE_FN(F_ParticleGroupEnd)
{
    PARTICLE_UNUSED;
    // Closes what the begin built-in opened and hands its value to the script, or -1 when there is
    // no world.
    ReturnFromWorld(result, "physics_particle_group_end",
                    [](CPhysicsWorld* w) { return double(PhysicsParticles_EndGroup(w)); });
}

PARTICLE_FN(F_ParticleGroupJoin)
{
    PARTICLE_UNUSED;
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_group_join")) {
        // Declarators in one declaration are evaluated from left to right, so the first slot is
        // converted before the second.
        const int32_t first = ZBGetInt32Held(args, 0), second = ZBGetInt32Held(args, 1);
        PhysicsParticles_JoinGroups(w, first, second);
    }
}

PARTICLE_FN(F_ParticleGroupDelete)
{
    PARTICLE_UNUSED;
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_group_delete"))
        PhysicsParticles_DeleteGroup(w, ZBGetInt32Held(args, 0));
}

PARTICLE_FN(F_ParticleSetGroupFlags)
{
    PARTICLE_UNUSED;
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_set_group_flags")) {
        const int32_t slot = ZBGetInt32Held(args, 0);
        PhysicsParticles_SetGroupFlags(w, slot, ZBGetUint32(args, 1));
    }
}

// A group statistic; the message names the built-in.
template <ParticleGroupStat S>
struct GroupStatName;
// Ties a statistic to its message text at compile time. The general template is declared but has
// no body, so using a statistic that lacks a line below fails to compile instead of reporting a
// wrong name.
#define GROUP_STAT(stat, text)                            \
    template <>                                           \
    struct GroupStatName<ParticleGroupStat::stat> {       \
        static constexpr const char* name = text;         \
    };
GROUP_STAT(Count, "physics_particle_group_count")
GROUP_STAT(GroupFlags, "physics_particle_get_group_flags")
GROUP_STAT(Mass, "physics_particle_group_get_mass")
GROUP_STAT(Inertia, "physics_particle_group_get_inertia")
GROUP_STAT(CentreX, "physics_particle_group_get_centre_x")
GROUP_STAT(CentreY, "physics_particle_group_get_centre_y")
GROUP_STAT(VelX, "physics_particle_group_get_vel_x")
GROUP_STAT(VelY, "physics_particle_group_get_vel_y")
GROUP_STAT(AngVel, "physics_particle_group_get_ang_vel")
GROUP_STAT(X, "physics_particle_group_get_x")
GROUP_STAT(Y, "physics_particle_group_get_y")
GROUP_STAT(Angle, "physics_particle_group_get_angle")
#undef GROUP_STAT

template <ParticleGroupStat S>
PARTICLE_FN(F_ParticleGroupStat)
{
    PARTICLE_UNUSED;
    // Read before the world is looked up, so here the argument is converted even when there is no
    // world. The lambda then captures a plain number; S needs no capture, being a template
    // argument.
    const int32_t slot = ZBGetInt32Held(args, 0);
    ReturnFromWorld(result, GroupStatName<S>::name,
                    [slot](CPhysicsWorld* w) { return PhysicsParticles_GroupStat(w, slot, S); });
}

// The particle-system settings: which one, and the message name of its getter.
enum class Setting : uint8_t { MaxCount, Radius, Density, Damping, GravityScale };

template <Setting S>
PARTICLE_FN(F_ParticleGetSetting)
{
    PARTICLE_UNUSED;
    // Indexed by the value of S, so the texts must stay in the order of the Setting enumerators,
    // from MaxCount at 0 to GravityScale at 4.
    static constexpr const char* names[] = {"physics_particle_max_count", "physics_particle_radius",
                                            "physics_particle_density", "physics_particle_damping",
                                            "physics_particle_gravity_scale"};
    ReturnFromWorld(result, names[int(S)], [](CPhysicsWorld* w) {
        const PhysicsParticleSystem& s = w->m_particles;
        // The casts give each return the same type, which the lambda needs for its result to be
        // deduced.
        switch (S) {
        case Setting::MaxCount: return double(s.maxCount);
        // The radius is stored in metres and scripts see pixels. At 0.1 metres to the pixel, a
        // stored 0.5 reads back as 5.
        case Setting::Radius: return double(s.radius / w->m_pixelsToMetres);
        case Setting::Density: return double(s.density);
        case Setting::Damping: return double(s.damping);
        case Setting::GravityScale: return double(s.gravityScale);
        }
        // Not reached for the settings listed; it gives the lambda a value on the path after the
        // switch.
        return 0.0;
    });
}

template <Setting S>
PARTICLE_FN(F_ParticleSetSetting)
{
    PARTICLE_UNUSED;
    // In the order of Setting as well, like the getter's texts: a new setting needs its place in
    // both arrays.
    static constexpr const char* names[] = {"physics_particle_set_max_count", "physics_particle_set_radius",
                                            "physics_particle_set_density", "physics_particle_set_damping",
                                            "physics_particle_set_gravity_scale"};
    CPhysicsWorld* w = ParticleWorld(names[int(S)]);
    if (w == nullptr) return;
    PhysicsParticleSystem& s = w->m_particles;
    switch (S) {
    // An integer is always finite, so this one setting goes in without the check that the others
    // pass.
    case Setting::MaxCount: s.maxCount = ZBGetInt32Held(args, 0); break;
    case Setting::Radius: {
        // Not finite in metres either (a huge number of pixels overflows).
        const float radius = ZBGetFloat(args, 0) * w->m_pixelsToMetres;
        // Tested after scaling, on the value that would be stored. A refused radius is reported
        // and the old one stays.
        if (Physics_FiniteOrReport(radius, kParticleValueAssert)) s.radius = radius;
        break;
    }
    // These three are stored in the unit the script gives, so they share one reading and one
    // check, and S picks the field at the end.
    case Setting::Density:
    case Setting::Damping:
    case Setting::GravityScale: {
        // A density, damping or gravity scale that is not finite gives every
        // group no mass, or sends every particle to no position at the next
        // step.
        const float v = ZBGetFloat(args, 0);
        // Leaves the switch after the report, with the old setting unchanged.
        if (!Physics_FiniteOrReport(v, kParticleValueAssert)) break;
        (S == Setting::Density ? s.density : S == Setting::Damping ? s.damping : s.gravityScale) = v;
        break;
    }
    }
}

using GS = ParticleGroupStat;

// Ties each script name to its function and argument count. The bodies do not look at argc, and
// none reads an argument at or past the number in its row, so a body that comes to read a further
// argument may need that number raised. One template fills many rows, each with its own statistic
// or setting.
const BuiltinFunctionRow kParticleFunctions[] = {
    {"physics_particle_create", F_ParticleCreate, 8},
    {"physics_particle_delete", F_ParticleDelete, 1},
    {"physics_particle_delete_region_circle", F_ParticleDeleteCircle, 3},
    {"physics_particle_delete_region_box", F_ParticleDeleteBox, 4},
    {"physics_particle_delete_region_poly", F_ParticleDeletePoly, 1},
    {"physics_particle_set_flags", F_ParticleSetFlags, 2},
    {"physics_particle_set_category_flags", F_ParticleSetCategoryFlags, 2},
    {"physics_particle_draw", F_ParticleDraw, 4},
    {"physics_particle_draw_ext", F_ParticleDrawExt, 9},
    {"physics_particle_count", F_ParticleCount, 0},
    {"physics_particle_get_data", F_ParticleGetData, 2},
    {"physics_particle_get_data_particle", F_ParticleGetDataParticle, 3},
    {"physics_particle_group_begin", F_ParticleGroupBegin, 12},
    {"physics_particle_group_circle", F_ParticleGroupCircle, 2},
    {"physics_particle_group_box", F_ParticleGroupBox, 3},
    {"physics_particle_group_polygon", F_ParticleGroupPolygon, 1},
    {"physics_particle_group_add_point", F_ParticleGroupAddPoint, 3},
    {"physics_particle_group_end", F_ParticleGroupEnd, 0},
    {"physics_particle_group_join", F_ParticleGroupJoin, 2},
    {"physics_particle_group_delete", F_ParticleGroupDelete, 1},
    {"physics_particle_group_count", F_ParticleGroupStat<GS::Count>, 1},
    {"physics_particle_group_get_data", F_ParticleGroupGetData, 3},
    {"physics_particle_group_get_mass", F_ParticleGroupStat<GS::Mass>, 1},
    {"physics_particle_group_get_inertia", F_ParticleGroupStat<GS::Inertia>, 1},
    {"physics_particle_group_get_centre_x", F_ParticleGroupStat<GS::CentreX>, 1},
    {"physics_particle_group_get_centre_y", F_ParticleGroupStat<GS::CentreY>, 1},
    {"physics_particle_group_get_vel_x", F_ParticleGroupStat<GS::VelX>, 1},
    {"physics_particle_group_get_vel_y", F_ParticleGroupStat<GS::VelY>, 1},
    {"physics_particle_group_get_ang_vel", F_ParticleGroupStat<GS::AngVel>, 1},
    {"physics_particle_group_get_x", F_ParticleGroupStat<GS::X>, 1},
    {"physics_particle_group_get_y", F_ParticleGroupStat<GS::Y>, 1},
    {"physics_particle_group_get_angle", F_ParticleGroupStat<GS::Angle>, 1},
    {"physics_particle_set_group_flags", F_ParticleSetGroupFlags, 2},
    {"physics_particle_get_group_flags", F_ParticleGroupStat<GS::GroupFlags>, 1},
    {"physics_particle_get_max_count", F_ParticleGetSetting<Setting::MaxCount>, 0},
    {"physics_particle_get_radius", F_ParticleGetSetting<Setting::Radius>, 0},
    {"physics_particle_get_density", F_ParticleGetSetting<Setting::Density>, 0},
    {"physics_particle_get_damping", F_ParticleGetSetting<Setting::Damping>, 0},
    {"physics_particle_get_gravity_scale", F_ParticleGetSetting<Setting::GravityScale>, 0},
    {"physics_particle_set_max_count", F_ParticleSetSetting<Setting::MaxCount>, 1},
    {"physics_particle_set_radius", F_ParticleSetSetting<Setting::Radius>, 1},
    {"physics_particle_set_density", F_ParticleSetSetting<Setting::Density>, 1},
    {"physics_particle_set_damping", F_ParticleSetSetting<Setting::Damping>, 1},
    {"physics_particle_set_gravity_scale", F_ParticleSetSetting<Setting::GravityScale>, 1},
};

#undef PARTICLE_FN
#undef PARTICLE_UNUSED

}  // namespace

// The table and the functions have internal linkage, so this call is how they are reached from
// outside. Until it has run, scripts cannot find these names through the table.
void PhysicsParticles_AttachBuiltins() { Function_Attach(kParticleFunctions); }
