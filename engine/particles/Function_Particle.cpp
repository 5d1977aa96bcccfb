/*
 * Binds the particle, emitter and effect functions of game script to the engine's particle calls.
 * A builtin reads its arguments in script order through shared readers, which turn a handle into
 * an id, report a bad one and return false, and the builtin then skips the engine call. The exists
 * and destroy functions read quietly instead, since a dead handle is normal there. Templates cover
 * functions that differ only in the setter they call. The table near the end ties script names to
 * builtins, and Particle_RegisterBuiltins attaches it together with the resource count hooks.
 */
#include "particles/Function_Particle.h"

#include <cmath>
#include <string>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Debug_Hooks.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "objects/Event_Steps.h"
#include "objects/Room.h"
#include "particles/Particle_Data.h"
#include "particles/Particle_Draw.h"
#include "particles/Particle_Effects.h"
#include "particles/Particle_Layer.h"
#include "particles/Particle_Main.h"
#include "rooms/Layer.h"
#include "sprites/Sprite_Main.h"

namespace {

// The readers below are shared by many builtins, so their messages take the name from the builtin
// that is running.
const char* PartFnName() { return g_CurrentBuiltin ? g_CurrentBuiltin->name : "<unknown>"; }

bool PartAssetExists(int32_t asset) { return ParticleSystemAsset_Get(asset) != nullptr; }

// Handle argument i of the reference type; a plain number is taken as the id.
// Unless `any`, an id that `exists` refuses is reported and false returned
// (a reference of another type is reported as such). A number no int32 holds
// (NaN among them) names no handle.
bool PartRef(RValue* args, int32_t i, uint32_t type, bool (*exists)(int32_t), bool any, int32_t& id)
{
    // The upper 32 bits of a reference hold its type and the low 32 bits its id. Only a reference
    // can be of the wrong type; a plain number carries none.
    const bool wrongType = KindOf(&args[i]) == VALUE_REF && static_cast<uint32_t>(args[i].v64 >> 32) != type;
    id = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ZBGetRefTyped(args, i, type, any))));
    // Decided here and not left to `exists`, because PartEmitterArg and PartAssetArg pass a check
    // that accepts every id. With `any`, a handle of another type becomes id -1 and the caller
    // goes on.
    if (wrongType) {
        id = -1;
        return any;
    }
    if (any || exists(id)) return true;
    // Messages count arguments from 1, so args[0] is reported as argument 1.
    Error_Report("%s argument %d invalid reference to (%s)", PartFnName(), i + 1, RefType_Name(type));
    return false;
}

// With `any` this returns true in every case and the id may name nothing, so only callers whose
// next step copes with such an id may ask for it. The same holds for PartTypeArg.
bool PartSystemArg(RValue* args, int32_t i, int32_t& id, bool any = false)
{
    return PartRef(args, i, REFTYPE_PARTICLE_SYSTEM, ParticleSystem_Exists, any, id);
}

bool PartTypeArg(RValue* args, int32_t i, int32_t& id, bool any = false)
{
    return PartRef(args, i, REFTYPE_PARTICLE_TYPE, ParticleType_Exists, any, id);
}

// The emitter argument i of the system: any slot of its emitter list.
bool PartEmitterArg(RValue* args, int32_t i, int32_t system, int32_t& index, bool any = false)
{
    const CParticleSystem* s = ParticleSystem_Get(system);
    // A system that is not found counts as having no emitters, so without `any` every index is
    // refused for it.
    const int32_t count = s ? static_cast<int32_t>(s->emitters.size()) : 0;
    // The `exists` check sees only the id, but the valid range depends on the system. It therefore
    // accepts everything here, and the range is tested below with its own message.
    if (!PartRef(
            args, i, REFTYPE_PARTICLE_EMITTER, [](int32_t) { return true; }, any, index))
        return false;
    // With three emitters the indexes 0, 1 and 2 pass, while -1 and 3 are reported.
    if (any || (index >= 0 && index < count)) return true;
    Error_Report("%s argument %d invalid reference to (%s)", PartFnName(), i + 1,
                 RefType_Name(REFTYPE_PARTICLE_EMITTER));
    return false;
}

// A particle system asset argument; a missing one is reported by index, a
// reference of another kind as such (read quietly it would be index -1).
bool PartAssetArg(RValue* args, int32_t i, int32_t& asset)
{
    if (!PartRef(
            args, i, REFTYPE_PARTICLE_SYSTEM_ASSET, [](int32_t) { return true; }, false, asset))
        return false;
    if (PartAssetExists(asset)) return true;
    Error_Report("%s particle system resource %d does not exist", PartFnName(), asset);
    return false;
}

// Numbers that are no colour are read held in the int32 range: 2^32 + 2 is no
// shape 2, no layer 2 and no count of 2 (colours alone keep their low word).
// A layer id that no int32 holds (NaN, an infinity, one past the range) names
// no layer: false, with the held number in layerId for the message.
bool PartLayerIdArg(RValue* args, int32_t i, int32_t& layerId) { return ZBGetInt32InRange(args, i, &layerId); }

// A layer argument: a name (any case) or an id of a layer of the target room.
bool PartLayerArg(RValue* args, int32_t i, int32_t& layerId)
{
    // The target room may be null. No name or id can then be found, and the argument is refused
    // with the same message as an unknown layer.
    CRoom* room = Room_GetTargetRoom();
    if (KindOf(&args[i]) == VALUE_STRING) {
        const char* name = ZBGetString(args, i);
        CLayer* layer = room ? Room_FindLayerByName(room, name) : nullptr;
        if (layer == nullptr) {
            Error_Report("%s invalid argument %d layer name (%s) does not exist", PartFnName(), i + 1, name);
            return false;
        }
        layerId = layer->m_id;
        return true;
    }
    // A number outside the int32 range still fills layerId, so `held` is tested before the lookup:
    // otherwise a layer whose id happens to equal the held number would match.
    const bool held = PartLayerIdArg(args, i, layerId);
    if (held && room && Room_FindLayer(room, layerId)) return true;
    Error_Report("%s invalid argument %d layer ID (%d) does not exist", PartFnName(), i + 1, layerId);
    return false;
}

// unit is written even when it is refused, so a caller must go by the return value and not by
// unit.
bool PartUnitArg(RValue* args, int32_t i, int32_t& unit)
{
    unit = ZBGetInt32Held(args, i);
    if (unit == PART_UNIT_SECONDS || unit == PART_UNIT_FRAMES) return true;
    Error_Report("%s invalid argument %d expecting a time source unit", PartFnName(), i + 1);
    return false;
}

// Uses the plain read and not the held one, so 4278190335 (0xFF0000FF), which is past the int32
// range, keeps all its bits instead of being cut to the largest int32. The signature also fits the
// reader parameter of ZBGetInOrder.
uint32_t PartColourArg(RValue* args, int32_t i) { return static_cast<uint32_t>(ZBGetInt32(args, i)); }

// The create functions call this with id -1 when they fail, so script gets a reference of the
// expected type in either case and can test it with the matching exists function.
void PartResultRef(RValue& result, uint32_t type, int32_t id) { RValue_InitRef(&result, type, id); }

// The two instance parameters have no name, so a builtin written with this macro cannot use the
// caller's self or other.
#define PART_FN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
// Keeps the compiler from warning about parameters that a builtin does not need; it has no effect
// at run time.
#define PART_UNUSED (void)result, (void)argc, (void)args

// ---- types ----

PART_FN(F_PartTypeCreate)
{
    PART_UNUSED;
    PartResultRef(result, REFTYPE_PARTICLE_TYPE, ParticleType_Create());
}

PART_FN(F_PartTypeDestroy)
{
    PART_UNUSED;
    int32_t t;
    if (PartTypeArg(args, 0, t)) ParticleType_Destroy(t);
}

PART_FN(F_PartTypeExists)
{
    PART_UNUSED;
    int32_t t;
    // A dead or foreign handle is an answer here and not an error, so it is read quietly and the
    // return value, which is true in every case, is ignored.
    PartTypeArg(args, 0, t, true);
    RValue_InitReal(&result, ParticleType_Exists(t) ? 1 : 0);
}

PART_FN(F_PartTypeClear)
{
    PART_UNUSED;
    int32_t t;
    if (PartTypeArg(args, 0, t)) ParticleType_Clear(t);
}

PART_FN(F_PartTypeShape)
{
    PART_UNUSED;
    int32_t t;
    if (PartTypeArg(args, 0, t)) ParticleType_SetShape(t, ZBGetInt32Held(args, 1));
}

PART_FN(F_PartTypeSprite)
{
    PART_UNUSED;
    int32_t t, sprite;
    // The || stops at the first bad handle, so the sprite is not read, and not reported, when the
    // type has already failed.
    if (!PartTypeArg(args, 0, t) || !PartRef(args, 1, REFTYPE_SPRITE, Sprite_Exists, false, sprite)) return;
    // Read into locals one at a time because C++ does not fix the order in which the arguments of
    // a call are evaluated, and reading a value may run game code. The one read left inside the
    // call comes after these two in any case.
    const bool animate = ZBGetBool(args, 2);
    const bool stretch = ZBGetBool(args, 3);
    ParticleType_SetSprite(t, sprite, animate, stretch, ZBGetBool(args, 4));
}

PART_FN(F_PartTypeSubimage)
{
    PART_UNUSED;
    int32_t t;
    if (PartTypeArg(args, 0, t)) ParticleType_SetSubimage(t, ZBGetInt32Held(args, 1));
}

// The setters of four reals (min, max, change, wiggle).
template <void (*Set)(int32_t, float, float, float, float)>
PART_FN(F_PartTypeRange)
{
    PART_UNUSED;
    int32_t t;
    if (!PartTypeArg(args, 0, t)) return;
    // Reads args[1] to args[4]: part_type_speed(t, 2, 4, 0.5, 0) passes min 2, max 4, change 0.5
    // and wiggle 0. Which property they set is decided only by the setter named in the table row.
    const auto p = ZBGetFloats<4>(args, 1);
    Set(t, p[0], p[1], p[2], p[3]);
}

PART_FN(F_PartTypeScale)
{
    PART_UNUSED;
    int32_t t;
    if (!PartTypeArg(args, 0, t)) return;
    const auto p = ZBGetFloats<2>(args, 1);
    ParticleType_SetScale(t, p[0], p[1]);
}

PART_FN(F_PartTypeLife)
{
    PART_UNUSED;
    int32_t t;
    if (!PartTypeArg(args, 0, t)) return;
    // Held reads bring an outsize lifetime to the int32 limit, where a plain low-word read would
    // turn 2^32 + 2 into 2.
    const auto life = ZBGetInt32sHeld<2>(args, 1);
    ParticleType_SetLife(t, life[0], life[1]);
}

// Step and death spawns: a number and a type that need not exist.
template <void (*Set)(int32_t, int32_t, int32_t)>
PART_FN(F_PartTypeSpawn)
{
    PART_UNUSED;
    int32_t t, other;
    if (!PartTypeArg(args, 0, t)) return;
    const int32_t number = ZBGetInt32Held(args, 1);
    // The result needs no test, since it is true in every case with `any`. A handle of another
    // kind arrives as -1 and is stored like any other number, so code that uses the spawn type
    // later has to look it up first.
    PartTypeArg(args, 2, other, true);
    Set(t, number, other);
}

PART_FN(F_PartTypeOrientation)
{
    PART_UNUSED;
    int32_t t;
    if (!PartTypeArg(args, 0, t)) return;
    const auto p = ZBGetFloats<4>(args, 1);
    ParticleType_SetOrientation(t, p[0], p[1], p[2], p[3], ZBGetBool(args, 5));
}

PART_FN(F_PartTypeGravity)
{
    PART_UNUSED;
    int32_t t;
    if (!PartTypeArg(args, 0, t)) return;
    const auto p = ZBGetFloats<2>(args, 1);
    ParticleType_SetGravity(t, p[0], p[1]);
}

PART_FN(F_PartTypeColourMix)
{
    PART_UNUSED;
    int32_t t;
    if (!PartTypeArg(args, 0, t)) return;
    // The colours are read one after the other through PartColourArg. Two reads written directly
    // in the setter call could run in either order.
    const auto c = ZBGetInOrder<uint32_t, 2, PartColourArg>(args, 1);
    ParticleType_SetColourMix(t, c[0], c[1]);
}

// Red, green, blue (or hue, saturation, value) ranges: six ints.
template <void (*Set)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>
PART_FN(F_PartTypeColourRanges)
{
    PART_UNUSED;
    int32_t t;
    if (!PartTypeArg(args, 0, t)) return;
    // The six numbers go on in script order. Whether they mean RGB or HSV depends only on the
    // setter bound in the table, so nothing is converted here.
    const auto r = ZBGetInt32sHeld<6>(args, 1);
    Set(t, r[0], r[1], r[2], r[3], r[4], r[5]);
}

PART_FN(F_PartTypeColour1)
{
    PART_UNUSED;
    int32_t t;
    if (PartTypeArg(args, 0, t)) ParticleType_SetColour1(t, PartColourArg(args, 1));
}

PART_FN(F_PartTypeColour2)
{
    PART_UNUSED;
    int32_t t;
    if (!PartTypeArg(args, 0, t)) return;
    const auto c = ZBGetInOrder<uint32_t, 2, PartColourArg>(args, 1);
    ParticleType_SetColour2(t, c[0], c[1]);
}

PART_FN(F_PartTypeColour3)
{
    PART_UNUSED;
    int32_t t;
    if (!PartTypeArg(args, 0, t)) return;
    const auto c = ZBGetInOrder<uint32_t, 3, PartColourArg>(args, 1);
    ParticleType_SetColour3(t, c[0], c[1], c[2]);
}

PART_FN(F_PartTypeAlpha1)
{
    PART_UNUSED;
    int32_t t;
    if (PartTypeArg(args, 0, t)) ParticleType_SetAlpha1(t, ZBGetFloat(args, 1));
}

PART_FN(F_PartTypeAlpha2)
{
    PART_UNUSED;
    int32_t t;
    if (!PartTypeArg(args, 0, t)) return;
    const auto a = ZBGetFloats<2>(args, 1);
    ParticleType_SetAlpha2(t, a[0], a[1]);
}

PART_FN(F_PartTypeAlpha3)
{
    PART_UNUSED;
    int32_t t;
    if (!PartTypeArg(args, 0, t)) return;
    const auto a = ZBGetFloats<3>(args, 1);
    ParticleType_SetAlpha3(t, a[0], a[1], a[2]);
}

PART_FN(F_PartTypeBlend)
{
    PART_UNUSED;
    int32_t t;
    if (PartTypeArg(args, 0, t)) ParticleType_SetBlend(t, ZBGetBool(args, 1));
}

// ---- particle_get_info ----

void PartInfoType(ZBObjectBase* info, int32_t id)
{
    RValue v;
    RValue_InitUndefined(&v);
    // v holds the new struct and s is only a pointer into it. v must stay held until AddRValue has
    // put the struct into info, and s must not be used after the release.
    ZBObjectBase* s = RValue_SetNewStruct(&v);
    // Written even when the type does not exist, so script finds `ind` in every parttype struct
    // but can rely on the other fields only for a live type.
    s->AddReal("ind", id, PROP_DEFAULT);
    // A type that no longer exists (or was never given) has nothing more to show.
    if (const CParticleType* t = ParticleType_Get(id)) {
        s->AddReal("sprite", t->sprite, PROP_DEFAULT);
        s->AddReal("frame", t->frame, PROP_DEFAULT);
        s->AddBool("animate", t->animate, PROP_DEFAULT);
        s->AddBool("stretch", t->stretch, PROP_DEFAULT);
        s->AddBool("random", t->random, PROP_DEFAULT);
        s->AddReal("shape", t->shape, PROP_DEFAULT);
        // Lets one loop add all these fields. The integer members carry a double() because brace
        // initialisation refuses the narrowing from int to double; float members widen without a
        // cast. A new integer field needs the same cast.
        const struct {
            const char* name;
            double value;
        } reals[] = {{"size_xmin", t->sizeXMin},
                     {"size_xmax", t->sizeXMax},
                     {"size_ymin", t->sizeYMin},
                     {"size_ymax", t->sizeYMax},
                     {"size_xincr", t->sizeXIncr},
                     {"size_yincr", t->sizeYIncr},
                     {"size_xwiggle", t->sizeXWiggle},
                     {"size_ywiggle", t->sizeYWiggle},
                     {"xscale", t->xscale},
                     {"yscale", t->yscale},
                     {"life_min", double(t->lifeMin)},
                     {"life_max", double(t->lifeMax)},
                     {"death_type", double(t->deathType)},
                     {"death_number", double(t->deathNumber)},
                     {"step_type", double(t->stepType)},
                     {"step_number", double(t->stepNumber)},
                     {"speed_min", t->speedMin},
                     {"speed_max", t->speedMax},
                     {"speed_incr", t->speedIncr},
                     {"speed_wiggle", t->speedWiggle},
                     {"dir_min", t->dirMin},
                     {"dir_max", t->dirMax},
                     {"dir_incr", t->dirIncr},
                     {"dir_wiggle", t->dirWiggle},
                     {"grav_amount", t->gravAmount},
                     {"grav_dir", t->gravDir},
                     {"ang_min", t->angMin},
                     {"ang_max", t->angMax},
                     {"ang_incr", t->angIncr},
                     {"ang_wiggle", t->angWiggle}};
        for (const auto& r : reals) s->AddReal(r.name, r.value, PROP_DEFAULT);
        s->AddBool("ang_relative", t->angRelative, PROP_DEFAULT);
        // The script names count from 1 and the array from 0, so color1 is colour[0].
        s->AddReal("color1", t->colour[0], PROP_DEFAULT);
        s->AddReal("color2", t->colour[1], PROP_DEFAULT);
        s->AddReal("color3", t->colour[2], PROP_DEFAULT);
        s->AddReal("alpha1", t->alpha1, PROP_DEFAULT);
        s->AddReal("alpha2", t->alpha2, PROP_DEFAULT);
        s->AddReal("alpha3", t->alpha3, PROP_DEFAULT);
        s->AddBool("additive", t->additive, PROP_DEFAULT);
    }
    info->AddRValue("parttype", &v, PROP_DEFAULT);
    RValue_Release(&v);
}

void PartInfoEmitter(RValue* array, int32_t index, const CParticleEmitter* e)
{
    RValue v;
    RValue_InitUndefined(&v);
    ZBObjectBase* s = RValue_SetNewStruct(&v);
    s->AddString("name", e->name.c_str(), PROP_DEFAULT);
    s->AddReal("mode", e->mode, PROP_DEFAULT);
    s->AddReal("number", e->number, PROP_DEFAULT);
    s->AddBool("relative", e->relative, PROP_DEFAULT);
    s->AddReal("delay_min", e->delayMin, PROP_DEFAULT);
    s->AddReal("delay_max", e->delayMax, PROP_DEFAULT);
    s->AddReal("delay_unit", e->delayUnit, PROP_DEFAULT);
    s->AddReal("interval_min", e->intervalMin, PROP_DEFAULT);
    s->AddReal("interval_max", e->intervalMax, PROP_DEFAULT);
    s->AddReal("interval_unit", e->intervalUnit, PROP_DEFAULT);
    s->AddReal("xmin", e->xmin, PROP_DEFAULT);
    s->AddReal("xmax", e->xmax, PROP_DEFAULT);
    s->AddReal("ymin", e->ymin, PROP_DEFAULT);
    s->AddReal("ymax", e->ymax, PROP_DEFAULT);
    s->AddReal("distribution", e->distribution, PROP_DEFAULT);
    s->AddReal("shape", e->shape, PROP_DEFAULT);
    s->AddBool("enabled", e->enabled, PROP_DEFAULT);
    // Nests the type's struct inside this emitter's struct, where script reads it as `parttype`.
    // It has to happen before the emitter's own value is released below.
    PartInfoType(s, e->type);
    Array_SetValueDirect(array, &v, nullptr, index);
    RValue_Release(&v);
}

// Shared by live systems and assets. The two keep their emitters differently, so each caller first
// gathers them in a vector of pointers, and the script array follows the order of that vector.
void PartInfo(RValue& result, const char* name, double x, double y, bool oldToNew, bool global,
              const std::vector<const CParticleEmitter*>& emitters)
{
    ZBObjectBase* info = RValue_SetNewStruct(&result);
    info->AddString("name", name, PROP_DEFAULT);
    info->AddReal("xorigin", x, PROP_DEFAULT);
    info->AddReal("yorigin", y, PROP_DEFAULT);
    info->AddBool("oldtonew", oldToNew, PROP_DEFAULT);
    info->AddBool("global_space", global, PROP_DEFAULT);
    RValue list;
    RValue_InitArray(&list);
    for (size_t k = 0; k < emitters.size(); ++k) PartInfoEmitter(&list, static_cast<int32_t>(k), emitters[k]);
    info->AddRValue("emitters", &list, PROP_DEFAULT);
    RValue_Release(&list);
}

PART_FN(F_ParticleGetInfo)
{
    PART_UNUSED;
    // Only a reference typed as a particle system selects the live path. A plain 3 carries no type
    // and is therefore read as asset 3, even when a system with id 3 exists.
    const bool isSystem =
        KindOf(&args[0]) == VALUE_REF && static_cast<uint32_t>(args[0].v64 >> 32) == REFTYPE_PARTICLE_SYSTEM;
    if (isSystem) {
        int32_t id;
        if (!PartSystemArg(args, 0, id)) return;
        const CParticleSystem* s = ParticleSystem_Get(id);
        // A system made without an asset finds none here, and its info then has an empty name. The
        // other values come from the system itself, so they show changes made since it was
        // created.
        const CParticleSystemAsset* a = ParticleSystemAsset_Get(s->asset);
        // Copied in list order, so entry k of the script array describes the emitter with index k.
        std::vector<const CParticleEmitter*> emitters(s->emitters.begin(), s->emitters.end());
        PartInfo(result, a ? a->name.c_str() : "", s->x, s->y, s->oldToNew, s->globalSpace, emitters);
        return;
    }
    int32_t asset;
    if (!PartRef(args, 0, REFTYPE_PARTICLE_SYSTEM_ASSET, PartAssetExists, true, asset)) return;
    const CParticleSystemAsset* a = ParticleSystemAsset_Get(asset);
    // An unknown asset is not reported: result stays as it was passed in, and no struct is made.
    if (a == nullptr) return;
    std::vector<const CParticleEmitter*> emitters;
    // Emitters that no longer resolve are left out and the rest close up: for 4, 7, 9 with 7 gone,
    // the array holds 4 at index 0 and 9 at index 1. An array index is therefore not always a
    // position in a->emitters.
    for (int32_t n : a->emitters)
        if (const CParticleEmitter* e = ParticleEmitterAsset_Get(n)) emitters.push_back(e);
    // An asset stores its draw order as a number, where 0 means old to new; a live system already
    // has a bool.
    PartInfo(result, a->name.c_str(), a->originX, a->originY, a->drawOrder == 0, a->globalSpace, emitters);
}

// ---- systems ----

PART_FN(F_PartSystemCreate)
{
    PART_UNUSED;
    // Stays -1 when the asset argument is refused, so the result is still a particle system
    // reference, but one that names no system.
    int32_t id = -1;
    if (argc < 1) {
        // Layer -1 stands for no given layer, and true makes the system persistent.
        // part_system_create_layer differs here: its systems are persistent only when the second
        // argument says so.
        id = ParticleSystem_CreateOnLayer(-1, true);
    } else {
        int32_t asset;
        if (PartAssetArg(args, 0, asset)) id = ParticleSystem_Create(asset, -1, true, nullptr);
    }
    PartResultRef(result, REFTYPE_PARTICLE_SYSTEM, id);
}

PART_FN(F_PartSystemCreateLayer)
{
    PART_UNUSED;
    int32_t id = -1;
    int32_t layerId;
    // The table gives this function no fixed argument count, so the count is checked here before
    // args[0] is touched.
    if (argc < 1) {
        Error_Report("%s() - wrong number of arguments", PartFnName());
    } else if (PartLayerArg(args, 0, layerId)) {
        // The argc test comes first, so args[1] is read only when it was passed. One argument
        // gives a system that is not persistent, two set the flag, and three also name the asset.
        const bool persistent = argc >= 2 && ZBGetBool(args, 1);
        int32_t asset;
        if (argc < 3) id = ParticleSystem_CreateOnLayer(layerId, persistent);
        else if (PartAssetArg(args, 2, asset)) id = ParticleSystem_Create(asset, layerId, persistent, nullptr);
    }
    PartResultRef(result, REFTYPE_PARTICLE_SYSTEM, id);
}

PART_FN(F_PartSystemDestroy)
{
    PART_UNUSED;
    int32_t id;
    // Read quietly, so destroying a system twice writes no message here. The id goes on unchecked,
    // even when it is -1.
    PartSystemArg(args, 0, id, true);
    ParticleSystem_Destroy(id);
}

PART_FN(F_PartSystemExists)
{
    PART_UNUSED;
    int32_t id;
    PartSystemArg(args, 0, id, true);
    RValue_InitReal(&result, ParticleSystem_Exists(id) ? 1 : 0);
}

// A system setter or action: the handle (which must exist), then the body.
template <void (*Body)(int32_t, RValue*)>
PART_FN(F_PartSystemDo)
{
    PART_UNUSED;
    int32_t id;
    // The body gets the whole argument array with the handle still at args[0], so the bodies below
    // read their own values from args[1] on. It does not run at all for a system that does not
    // exist.
    if (PartSystemArg(args, 0, id)) Body(id, args);
}

void PartSysClear(int32_t id, RValue*) { ParticleSystem_ClearRelayer(id); }
void PartSysDrawOrder(int32_t id, RValue* args) { ParticleSystem_SetDrawOrder(id, ZBGetBool(args, 1)); }
void PartSysDepth(int32_t id, RValue* args) { ParticleSystem_SetDepth(id, ZBGetFloat(args, 1)); }
void PartSysColour(int32_t id, RValue* args)
{
    // Read into a local first so that the colour is taken before the alpha.
    const uint32_t colour = PartColourArg(args, 1);
    ParticleSystem_SetColour(id, colour, ZBGetFloat(args, 2));
}
void PartSysPosition(int32_t id, RValue* args)
{
    const auto p = ZBGetFloats<2>(args, 1);
    ParticleSystem_SetPosition(id, p[0], p[1]);
}
void PartSysAngle(int32_t id, RValue* args) { ParticleSystem_SetAngle(id, ZBGetFloat(args, 1)); }
void PartSysAutoUpdate(int32_t id, RValue* args) { ParticleSystem_SetAutoUpdate(id, ZBGetBool(args, 1)); }
void PartSysAutoDraw(int32_t id, RValue* args) { ParticleSystem_SetAutoDraw(id, ZBGetBool(args, 1)); }
void PartSysUpdate(int32_t id, RValue*) { ParticleSystem_Update(id, ParticleSystem_FrameDelta()); }
void PartSysDraw(int32_t id, RValue*) { ParticleSystem_Draw(id, 0xFFFFFF, 1.0f); }
void PartSysGlobalSpace(int32_t id, RValue* args) { ParticleSystem_SetGlobalSpace(id, ZBGetBool(args, 1)); }
void PartSysClearParticles(int32_t id, RValue*) { ParticleSystem_ClearParticles(id); }
void PartSysDestroyEmitters(int32_t id, RValue*) { ParticleEmitter_DestroyAll(id); }

void PartSysLayer(int32_t id, RValue* args)
{
    int32_t layerId;
    // A refused layer has already been reported by the reader, and the system simply stays where
    // it is.
    if (PartLayerArg(args, 1, layerId)) ParticleSystem_SetLayer(id, layerId);
}

PART_FN(F_PartSystemGetLayer)
{
    PART_UNUSED;
    int32_t id;
    // Set before the handle is checked, so a call with a bad handle gives -1. A good handle
    // overwrites it with the layer.
    RValue_InitReal(&result, -1);
    if (PartSystemArg(args, 0, id)) RValue_InitReal(&result, ParticleSystem_GetLayer(id));
}

// ---- particles ----

PART_FN(F_PartParticlesCreate)
{
    PART_UNUSED;
    int32_t id, t;
    if (!PartSystemArg(args, 0, id)) return;
    // Declarators in one declaration are evaluated from left to right, so x is read before y. The
    // type is checked only after both, in script order.
    const float x = ZBGetFloat(args, 1), y = ZBGetFloat(args, 2);
    if (PartTypeArg(args, 3, t)) ParticleSystem_CreateParticles(id, x, y, t, ZBGetInt32Held(args, 4));
}

PART_FN(F_PartParticlesCreateColour)
{
    PART_UNUSED;
    int32_t id, t;
    if (!PartSystemArg(args, 0, id)) return;
    const float x = ZBGetFloat(args, 1), y = ZBGetFloat(args, 2);
    if (!PartTypeArg(args, 3, t)) return;
    // Kept in a local because the count is still to be read inside the call, and the colour comes
    // before it in the script arguments.
    const uint32_t colour = PartColourArg(args, 4);
    ParticleSystem_CreateParticlesColour(id, x, y, t, colour, ZBGetInt32Held(args, 5));
}

PART_FN(F_PartParticlesBurst)
{
    PART_UNUSED;
    int32_t id, asset;
    if (!PartSystemArg(args, 0, id)) return;
    const float x = ZBGetFloat(args, 1), y = ZBGetFloat(args, 2);
    // The burst takes an asset and not a live system: a handle made by part_system_create has
    // another reference type and is refused here.
    if (PartRef(args, 3, REFTYPE_PARTICLE_SYSTEM_ASSET, PartAssetExists, false, asset))
        ParticleSystem_Burst(id, x, y, asset);
}

PART_FN(F_PartParticlesCount)
{
    PART_UNUSED;
    int32_t id;
    // The count for a refused handle; a valid one replaces it below.
    RValue_InitReal(&result, 0);
    if (PartSystemArg(args, 0, id)) RValue_InitReal(&result, ParticleSystem_CountParticles(id));
}

// ---- emitters ----

PART_FN(F_PartEmitterCreate)
{
    PART_UNUSED;
    int32_t id;
    // The index is a position in this system's emitter list, and the reference does not record the
    // system. That is why PartEmitterArg needs the system as well, and why index 0 of one system
    // is a different emitter from index 0 of another.
    const int32_t index = PartSystemArg(args, 0, id) ? ParticleEmitter_Create(id) : -1;
    PartResultRef(result, REFTYPE_PARTICLE_EMITTER, index);
}

PART_FN(F_PartEmitterDestroy)
{
    PART_UNUSED;
    int32_t id, index;
    // Both handles are read quietly, so either may name nothing by the time
    // ParticleEmitter_Destroy gets them.
    PartSystemArg(args, 0, id, true);
    PartEmitterArg(args, 1, id, index, true);
    ParticleEmitter_Destroy(id, index);
}

PART_FN(F_PartEmitterExists)
{
    PART_UNUSED;
    int32_t id, index;
    PartSystemArg(args, 0, id, true);
    PartEmitterArg(args, 1, id, index, true);
    RValue_InitReal(&result, ParticleEmitter_Exists(id, index) ? 1 : 0);
}

// An emitter setter or action: the system, the emitter of that system, then the body.
template <void (*Body)(int32_t, int32_t, RValue*)>
PART_FN(F_PartEmitterDo)
{
    PART_UNUSED;
    int32_t id, index;
    // The system has to be checked first, since the emitter index is measured against that
    // system's list. The bodies then read their own values from args[2] on.
    if (PartSystemArg(args, 0, id) && PartEmitterArg(args, 1, id, index)) Body(id, index, args);
}

void PartEmEnable(int32_t id, int32_t e, RValue* args) { ParticleEmitter_Enable(id, e, ZBGetBool(args, 2)); }
void PartEmClear(int32_t id, int32_t e, RValue*) { ParticleEmitter_Clear(id, e); }
void PartEmRelative(int32_t id, int32_t e, RValue* args) { ParticleEmitter_SetRelative(id, e, ZBGetBool(args, 2)); }

void PartEmRegion(int32_t id, int32_t e, RValue* args)
{
    const auto p = ZBGetFloats<4>(args, 2);     // xmin, xmax, ymin, ymax
    const auto kind = ZBGetInt32sHeld<2>(args, 6);  // shape, distribution
    ParticleEmitter_SetRegion(id, e, p[0], p[1], p[2], p[3], kind[0], kind[1]);
}

// Bursts and streams from script count whole particles.
void PartEmBurst(int32_t id, int32_t e, RValue* args)
{
    int32_t t;
    // The number is held as an int32 and then cast to float, which is exact up to 16777216;
    // 16777217 already becomes 16777216.
    if (PartTypeArg(args, 2, t)) ParticleEmitter_EmitStream(id, e, t, static_cast<float>(ZBGetInt32Held(args, 3)));
}

void PartEmStream(int32_t id, int32_t e, RValue* args)
{
    int32_t t;
    if (PartTypeArg(args, 2, t)) ParticleEmitter_SetStream(id, e, t, static_cast<float>(ZBGetInt32Held(args, 3)));
}

void PartEmDelay(int32_t id, int32_t e, RValue* args)
{
    // The range is read before the unit to keep script order. A bad unit is reported, and the
    // emitter keeps its old delay, since nothing has been set by then.
    const auto range = ZBGetFloats<2>(args, 2);
    int32_t unit;
    if (PartUnitArg(args, 4, unit)) ParticleEmitter_SetDelay(id, e, range[0], range[1], unit);
}

void PartEmInterval(int32_t id, int32_t e, RValue* args)
{
    const auto range = ZBGetFloats<2>(args, 2);
    int32_t unit;
    // Follows PartEmDelay: the setter runs only when the unit is seconds or frames, so a refused
    // call leaves both ends of the interval as they were.
    if (PartUnitArg(args, 4, unit)) ParticleEmitter_SetInterval(id, e, range[0], range[1], unit);
}

// ---- effects ----

// kind, x, y, size, colour, read from argument `first` on before the effect's
// system is looked up: reading them may run game code (a valueOf) that
// destroys that system and makes one of its own in the slot.
struct PartEffectArgs {
    int32_t kind, size;
    float x, y;
    uint32_t colour;
};

// With first = 0 the values are args[0] to args[4]. The layer and depth variants pass 1, because
// args[0] is the layer or depth, and use args[1] to args[5].
PartEffectArgs PartEffectRead(RValue* args, int32_t first)
{
    PartEffectArgs e;
    e.kind = ZBGetInt32Held(args, first);
    const auto p = ZBGetFloats<2>(args, first + 1);
    e.x = p[0], e.y = p[1];
    e.size = ZBGetInt32Held(args, first + 3);
    e.colour = PartColourArg(args, first + 4);
    return e;
}

void PartEffect(int32_t system, const PartEffectArgs& e) { Effect_Create(system, e.kind, e.x, e.y, e.size, e.colour); }

PART_FN(F_EffectCreateBelow)
{
    PART_UNUSED;
    const PartEffectArgs e = PartEffectRead(args, 0);
    // Runs after the arguments are read and before g_EffectsBelow is used. Any game code started
    // by the reads is over by then, so the system passed on is the one in place now.
    Effect_Init();
    PartEffect(g_EffectsBelow, e);
}

PART_FN(F_EffectCreateAbove)
{
    PART_UNUSED;
    const PartEffectArgs e = PartEffectRead(args, 0);
    // The same order as in F_EffectCreateBelow: read, initialise, and only then look at the
    // global.
    Effect_Init();
    PartEffect(g_EffectsAbove, e);
}

PART_FN(F_EffectCreateLayer)
{
    PART_UNUSED;
    const bool byName = KindOf(&args[0]) == VALUE_STRING;
    // Copied into a string because the reads below may run game code, after which the characters
    // behind the argument might be gone.
    const std::string name = byName ? ZBGetString(args, 0) : "";
    int32_t layerId = -1;
    // A name counts as held so that the id reader is not called on a string; layerId is then not
    // used.
    const bool held = byName || PartLayerIdArg(args, 0, layerId);
    const PartEffectArgs e = PartEffectRead(args, 1);
    // Room and layer are looked up only now, after all reads, so game code run by them cannot
    // leave a stale pointer here.
    CRoom* room = Room_GetTargetRoom();
    CLayer* layer = nullptr;
    if (room && byName) layer = Room_FindLayerByName(room, name.c_str());
    else if (room && held) layer = Room_FindLayer(room, layerId);
    if (layer == nullptr) {
        Error_Report("Specified layer does not exist");
        return;
    }
    PartEffect(Effect_LayerSystem(layer->m_id), e);
}

PART_FN(F_EffectCreateDepth)
{
    PART_UNUSED;
    const int32_t depth = ZBGetInt32Held(args, 0);
    const PartEffectArgs e = PartEffectRead(args, 1);
    // Found after all arguments are read, for the same reason as in F_EffectCreateLayer.
    const int32_t layerId = Effect_LayerAtDepth(depth);
    // A negative layer id means there is no layer to ask for a system, so -1 is passed on as the
    // system.
    PartEffect(layerId < 0 ? -1 : Effect_LayerSystem(layerId), e);
}

PART_FN(F_EffectClear)
{
    PART_UNUSED;
    Effect_ClearAll();
}

#undef PART_FN
#undef PART_UNUSED

// Each row is script name, function and argument count. -1 marks functions that look at argc
// themselves. The others index args without a check, so the count must cover the highest index
// they read: part_emitter_region reads up to args[7] and has 8. Colour functions appear under both
// spellings, and the two rows of a pair must stay alike.
const BuiltinFunctionRow kParticleFunctions[] = {
    {"part_type_create", F_PartTypeCreate, 0},
    {"part_type_destroy", F_PartTypeDestroy, 1},
    {"part_type_exists", F_PartTypeExists, 1},
    {"part_type_clear", F_PartTypeClear, 1},
    {"part_type_shape", F_PartTypeShape, 2},
    {"part_type_sprite", F_PartTypeSprite, 5},
    {"part_type_subimage", F_PartTypeSubimage, 2},
    {"part_type_size", F_PartTypeRange<ParticleType_SetSize>, 5},
    {"part_type_size_x", F_PartTypeRange<ParticleType_SetSizeX>, 5},
    {"part_type_size_y", F_PartTypeRange<ParticleType_SetSizeY>, 5},
    {"part_type_scale", F_PartTypeScale, 3},
    {"part_type_life", F_PartTypeLife, 3},
    {"part_type_step", F_PartTypeSpawn<ParticleType_SetStep>, 3},
    {"part_type_death", F_PartTypeSpawn<ParticleType_SetDeath>, 3},
    {"part_type_speed", F_PartTypeRange<ParticleType_SetSpeed>, 5},
    {"part_type_direction", F_PartTypeRange<ParticleType_SetDirection>, 5},
    {"part_type_orientation", F_PartTypeOrientation, 6},
    {"part_type_gravity", F_PartTypeGravity, 3},
    {"part_type_colour_mix", F_PartTypeColourMix, 3},
    {"part_type_color_mix", F_PartTypeColourMix, 3},
    {"part_type_colour_rgb", F_PartTypeColourRanges<ParticleType_SetColourRGB>, 7},
    {"part_type_color_rgb", F_PartTypeColourRanges<ParticleType_SetColourRGB>, 7},
    {"part_type_colour_hsv", F_PartTypeColourRanges<ParticleType_SetColourHSV>, 7},
    {"part_type_color_hsv", F_PartTypeColourRanges<ParticleType_SetColourHSV>, 7},
    {"part_type_colour1", F_PartTypeColour1, 2},
    {"part_type_color1", F_PartTypeColour1, 2},
    {"part_type_colour2", F_PartTypeColour2, 3},
    {"part_type_color2", F_PartTypeColour2, 3},
    {"part_type_colour3", F_PartTypeColour3, 4},
    {"part_type_color3", F_PartTypeColour3, 4},
    {"part_type_alpha1", F_PartTypeAlpha1, 2},
    {"part_type_alpha2", F_PartTypeAlpha2, 3},
    {"part_type_alpha3", F_PartTypeAlpha3, 4},
    {"part_type_blend", F_PartTypeBlend, 2},
    {"particle_get_info", F_ParticleGetInfo, 1},
    {"part_system_create", F_PartSystemCreate, -1},
    {"part_system_create_layer", F_PartSystemCreateLayer, -1},
    {"part_system_destroy", F_PartSystemDestroy, 1},
    {"part_system_exists", F_PartSystemExists, 1},
    {"part_system_clear", F_PartSystemDo<PartSysClear>, 1},
    {"part_system_draw_order", F_PartSystemDo<PartSysDrawOrder>, 2},
    {"part_system_depth", F_PartSystemDo<PartSysDepth>, 2},
    {"part_system_colour", F_PartSystemDo<PartSysColour>, 3},
    {"part_system_color", F_PartSystemDo<PartSysColour>, 3},
    {"part_system_position", F_PartSystemDo<PartSysPosition>, 3},
    {"part_system_angle", F_PartSystemDo<PartSysAngle>, 2},
    {"part_system_automatic_update", F_PartSystemDo<PartSysAutoUpdate>, 2},
    {"part_system_automatic_draw", F_PartSystemDo<PartSysAutoDraw>, 2},
    {"part_system_update", F_PartSystemDo<PartSysUpdate>, 1},
    {"part_system_drawit", F_PartSystemDo<PartSysDraw>, 1},
    {"part_system_get_layer", F_PartSystemGetLayer, 1},
    {"part_system_layer", F_PartSystemDo<PartSysLayer>, 2},
    {"part_system_global_space", F_PartSystemDo<PartSysGlobalSpace>, 2},
    {"part_particles_create", F_PartParticlesCreate, 5},
    {"part_particles_create_colour", F_PartParticlesCreateColour, 6},
    {"part_particles_create_color", F_PartParticlesCreateColour, 6},
    {"part_particles_burst", F_PartParticlesBurst, 4},
    {"part_particles_clear", F_PartSystemDo<PartSysClearParticles>, 1},
    {"part_particles_count", F_PartParticlesCount, 1},
    {"part_emitter_create", F_PartEmitterCreate, 1},
    {"part_emitter_destroy", F_PartEmitterDestroy, 2},
    {"part_emitter_destroy_all", F_PartSystemDo<PartSysDestroyEmitters>, 1},
    {"part_emitter_enable", F_PartEmitterDo<PartEmEnable>, 3},
    {"part_emitter_exists", F_PartEmitterExists, 2},
    {"part_emitter_clear", F_PartEmitterDo<PartEmClear>, 2},
    {"part_emitter_region", F_PartEmitterDo<PartEmRegion>, 8},
    {"part_emitter_burst", F_PartEmitterDo<PartEmBurst>, 4},
    {"part_emitter_stream", F_PartEmitterDo<PartEmStream>, 4},
    {"part_emitter_delay", F_PartEmitterDo<PartEmDelay>, 5},
    {"part_emitter_interval", F_PartEmitterDo<PartEmInterval>, 5},
    {"part_emitter_relative", F_PartEmitterDo<PartEmRelative>, 3},
    {"effect_create_below", F_EffectCreateBelow, 5},
    {"effect_create_above", F_EffectCreateAbove, 5},
    {"effect_create_layer", F_EffectCreateLayer, 6},
    {"effect_create_depth", F_EffectCreateDepth, 6},
    {"effect_clear", F_EffectClear, 0},
};

}  // namespace

void ParticleFunctions_Attach() { Function_Attach(kParticleFunctions); }

// Effects are drawn through particle systems too, so Effect_Reset comes after
// ParticleSystem_DestroyAll has removed those systems. The shape textures are kept, which is the
// difference from Particle_FreeAll.
void Particle_ResetAll()
{
    ParticleType_FreeAll();
    ParticleSystem_DestroyAll();
    ParticleAsset_FreeAll();
    Effect_Reset();
}

void Particle_FreeAll()
{
    // Particles and emitters go first, while the types and systems they refer to still exist.
    for (int32_t i = 0; i < ParticleSystem_Count(); ++i) {
        ParticleSystem_ClearParticles(i);
        ParticleSystem_FreeEmitters(i);
    }
    ParticleType_FreeAll();
    ParticleSystem_DestroyAll();
    ParticleAsset_FreeAll();
    Effect_Reset();
    // Only this full teardown frees the shape textures; Particle_ResetAll leaves them loaded for
    // further use.
    Particle_FreeShapeTextures();
}

void Particle_RegisterBuiltins()
{
    // The lambda only adapts the call: ParticleSystem_CountLive fills three references, while the
    // hook returns the filled count and writes the other two through its pointers. Both pointers
    // are dereferenced, so they must not be null.
    g_ResourceCountHooks.particleSystems = [](int32_t* last, int32_t* allocated) {
        int32_t filled = 0;
        ParticleSystem_CountLive(filled, *last, *allocated);
        return filled;
    };
    g_ResourceCountHooks.particleTypes = [](int32_t* last, int32_t* allocated) {
        int32_t filled = 0;
        ParticleType_CountLive(filled, *last, *allocated);
        return filled;
    };
    // Already has the form of the hook, so it needs no lambda around it.
    g_ResourceCountHooks.particleEmitters = ParticleEmitter_LiveCount;
    ParticleLayer_InstallHooks();
    ParticleFunctions_Attach();
}
