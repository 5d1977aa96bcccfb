/*
 * Keeps the tables of particle systems and particle types and runs the particles in them, from
 * creation through ageing, movement and colour change to removal. A system owns its emitters and
 * an emitter owns reusable particle records; all are reached by index, and a particle names its
 * type by index plus serial. ParticleSystem_Update takes each emitter through ageing and spawning,
 * movement, size and colour, then the emission countdowns, in that order. Every new particle,
 * whether streamed, spawned or asked for by a caller, ends in ParticleEmitter_AddParticles, where
 * the shared record limit is enforced.
 */
#include "particles/Particle_Main.h"

#include <algorithm>

#include <cmath>
#include <cstring>

#include "core/Error.h"
#include "core/VM_Trunc.h"
#include "platform/Console.h"
#include "platform/Profiler.h"
#include "platform/Random.h"
#include "render/Graphics_Colour.h"
#include "render/Graphics_ColourHSV.h"

namespace {

// The index into either table is the public id. A freed slot is set to null and handed out again
// by PartTakeSlot, so an id alone does not prove that it still means the same object; the serials
// below tell a new object from an old one.
std::vector<CParticleSystem*> s_partSystems;
std::vector<CParticleType*> s_partTypes;
// Emitters with inUse set, over all systems. ParticleEmitter_Create raises it,
// ParticleEmitter_Destroy and ParticleSystem_FreeEmitters lower it; a draining emitter has already
// been taken off.
int32_t s_partEmitterLive = 0;
uint32_t s_partSystemSerial = 0;
uint32_t s_partTypeSerial = 0;
// The delta time of the last frame's step (a script's own update uses it).
int64_t s_partFrameDelta = 1000000 / 60;

// Spawns that lead back into their own chain (A spawns B spawns A, or death
// spawns that die at once) would never end within one pass: each ageing pass
// of one emitter adds at most this many spawned particles.
constexpr int32_t kPartSpawnLimit = 100000;

constexpr float kPartDegToRad = 3.1415927f / 180.0f;
constexpr float kPartRadToDeg = 57.295776f;

const float kPartIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Accepts a null system, so callers can pass ParticleSystem_Get straight in and test only the
// emitter: a non-null result also proves that the system exists. It returns draining and free
// slots too; use PartEmitterLive where those must not be touched.
CParticleEmitter* PartEmitterAt(CParticleSystem* system, int32_t index)
{
    if (system == nullptr || index < 0 || index >= static_cast<int32_t>(system->emitters.size())) return nullptr;
    return system->emitters[index];
}

// An emitter in range and in use.
CParticleEmitter* PartEmitterLive(int32_t id, int32_t index)
{
    CParticleEmitter* e = PartEmitterAt(ParticleSystem_Get(id), index);
    return e && e->inUse ? e : nullptr;
}

// Resets settings only. The particle list, its count and records, inUse and spawnCutTold are left
// alone, so particles already flying go on, and a slot being reused keeps its spare records.
void PartEmitterReset(CParticleEmitter* e)
{
    e->draining = false;
    e->name.clear();
    e->enabled = true;
    e->number = 0;
    e->relative = false;
    e->delayMin = e->delayMax = e->delay = 0;
    e->intervalMin = e->intervalMax = e->interval = 0;
    e->delayUnit = e->intervalUnit = PART_UNIT_FRAMES;
    e->type = 0;
    e->xmin = e->xmax = e->ymin = e->ymax = 0;
    e->shape = 0;
    e->distribution = 0;
    e->mode = PART_MODE_NONE;
}

// Leaves the layer element fields, the serial and destroyAtRoomEnd as they are, because
// ParticleSystem_Clear also calls this on a system that must stay linked to its element and keep
// its persistence. ParticleSystem_NewInstance sets those fields itself.
void PartSystemReset(CParticleSystem* s)
{
    s->asset = -1;
    s->oldToNew = true;
    s->depth = 0;
    s->x = s->y = 0;
    s->autoUpdate = s->autoDraw = true;
    s->colour = 0xFFFFFF;
    s->alpha = 1;
    s->angle = 0;
    s->globalSpace = false;
    std::memcpy(s->matrix, kPartIdentity, sizeof(s->matrix));
}

// A countdown drawn from a range: whole frames from min up to but excluding
// min + width, or a real number of seconds. A frame range whose whole width
// is 0 gives min (there is nothing to draw from); a negative width draws
// modulo its size, as the generator's integer draw does.
double PartCountdown(double min, double max, int32_t unit)
{
    const float w = static_cast<float>(max - min);
    if (static_cast<double>(w) + min == 0) return 0;
    if (unit == PART_UNIT_FRAMES) {
        // Held at the integers' ends, NaN as 0 (then min).
        const int32_t whole = VM_TruncHeld32(w);
        if (whole == 0) return min;
        // With min 10 and max 20 the width is 10, so the result is one of 10 to 19.
        return min + static_cast<double>(Random_Int(whole));
    }
    return static_cast<float>(min + Random_Real(w));
}

// The most particle records all emitters of all systems hold together (live
// particles and the spares kept for reuse), some hundred megabytes. A count
// past it (a huge number from script, asset data or a spawn, or many systems
// each asking for a large one) could not be allocated or drawn: it is refused
// with a line on the error console instead, and the emitter keeps what it has.
constexpr int64_t kPartMaxRecords = int64_t{1} << 20;

// Particle records allocated in all emitters.
int64_t s_partRecords = 0;

// A refusal is told once per emitter until it has room again (a spawn chain
// at the bound would otherwise write a line for every particle of every step).
bool PartHasRoom(CParticleEmitter* e, int64_t n)
{
    // Only records beyond the emitter's spares cost anything. With 10 live particles, 12 records
    // and 5 asked for, 10 + 5 - 12 = 3 new records are counted against the limit; with 20 records
    // it would be none, and the request passes even when the limit is reached.
    const int64_t newRecords = std::max<int64_t>(0, static_cast<int64_t>(e->count) + n - e->records);
    if (s_partRecords + newRecords <= kPartMaxRecords) {
        e->refusalTold = false;
        return true;
    }
    if (!e->refusalTold)
        ErrorConsole_Output("Particles not created: %lld asked for, %lld of at most %lld particles are in use\n",
                            static_cast<long long>(n), static_cast<long long>(s_partRecords),
                            static_cast<long long>(kPartMaxRecords));
    e->refusalTold = true;
    return false;
}

// Frees the emitter's particle records.
void PartFreeRecords(CParticleEmitter* e)
{
    for (CParticle* p : e->particles) {
        if (p == nullptr) continue;
        delete p;
        --s_partRecords;
    }
    // The spares go as well as the live particles, and s_partRecords drops by the number deleted,
    // which gives the room back to all other emitters.
    e->particles.clear();
    e->particles.shrink_to_fit();
    e->count = 0;
    e->records = 0;
}

// Makes the pointer list long enough for n more particles, with 100 entries to spare so that
// single additions do not resize it each time. New entries are null; the records behind them are
// allocated in ParticleEmitter_AddParticles when first needed. Call it after PartHasRoom has
// accepted n, which also keeps the integer sum small.
void PartGrow(CParticleEmitter* e, int32_t n)
{
    if (e->count + n >= static_cast<int32_t>(e->particles.size()))
        e->particles.resize(static_cast<size_t>(e->count) + static_cast<size_t>(n) + 100, nullptr);
}

// Called at birth with age 0, where the starting colour is chosen, and again in each update. Modes
// 0, 3, 4 and 5 get their colour at birth and keep it, since the later part handles only modes 1
// and 2. The test for a life below 1 also keeps the divisions further down from dividing by zero.
void PartComputeColour(CParticle* p, const CParticleType* t)
{
    if (p->age < 1 || p->life < 1) {
        switch (t->colourMode) {
        // The draws are floats: a bound at the end of the integers rounds past
        // it, and is held there rather than converted out of range.
        case 3: {
            const int32_t r = VM_TruncHeld32(Particle_RandomInRange(t->colour[0], t->colour[1], 0));
            const int32_t g = VM_TruncHeld32(Particle_RandomInRange(t->colour[2], t->colour[3], 0));
            const int32_t b = VM_TruncHeld32(Particle_RandomInRange(t->colour[4], t->colour[5], 0));
            p->colour = (static_cast<uint32_t>(r) & 0xFF) | ((static_cast<uint32_t>(g) & 0xFF) << 8) |
                        ((static_cast<uint32_t>(b) & 0xFF) << 16);
            break;
        }
        case 4: {
            const int32_t h = VM_TruncHeld32(Particle_RandomInRange(t->colour[0], t->colour[1], 0));
            const int32_t s = VM_TruncHeld32(Particle_RandomInRange(t->colour[2], t->colour[3], 0));
            const int32_t v = VM_TruncHeld32(Particle_RandomInRange(t->colour[4], t->colour[5], 0));
            p->colour = ColourHSV_ToRGB(ColourHSV_Set(h, s, v));
            break;
        }
        case 5:
            p->colour = Colour_Merge(static_cast<uint32_t>(t->colour[0]), static_cast<uint32_t>(t->colour[1]),
                                     Random_Real(1));
            break;
        // Modes 1 and 2 start here as well, with their first colour; blending begins once the age
        // reaches 1.
        default: p->colour = static_cast<uint32_t>(t->colour[0]) & 0xFFFFFF; break;
        }
        return;
    }
    const uint32_t c1 = static_cast<uint32_t>(t->colour[0]);
    const uint32_t c2 = static_cast<uint32_t>(t->colour[1]);
    const uint32_t c3 = static_cast<uint32_t>(t->colour[2]);
    if (t->colourMode == 1) {
        p->colour = Colour_Merge(c1, c2, std::min(1.0, static_cast<double>(p->age) / p->life));
    } else if (t->colourMode == 2) {
        // Two blends of half a life each. With a life of 100, age 25 gives s = 0.5, halfway from
        // c1 to c2, and age 75 gives s = 1.5, halfway from c2 to c3.
        const double s = std::min(2.0, 2.0 * p->age / p->life);
        p->colour = s < 1 ? Colour_Merge(c1, c2, s) : Colour_Merge(c2, c3, s - 1);
    }
}

// Spawns n of type at (x, y) for a step or death spawn; a negative -k spawns
// one with chance 1/k. Returns the number added (for the pass's bound): a
// spawn refused (its type gone, no room) adds none; one refused for room sets
// `refused`. A spawn that fits does not make the next refusal news: a chain
// at the bound has some of its spawns fit in every update.
int32_t PartSpawn(int32_t id, int32_t index, float x, float y, int32_t type, int32_t number, bool& refused)
{
    int32_t n = number;
    if (n < 0) n = static_cast<int32_t>(Random_Real(1) * -static_cast<double>(number)) == 0 ? 1 : 0;
    if (n <= 0) return 0;
    CParticleEmitter* e = ParticleEmitter_Get(id, index);
    const int32_t before = e->count;
    const bool told = e->refusalTold;
    // ParticleEmitter_AddParticles clears refusalTold when the particles fit, which is why the
    // flag is saved before the call and merged back after it.
    ParticleEmitter_AddParticles(id, index, x, y, type, n, false, 0);
    e = ParticleEmitter_Get(id, index);
    e->refusalTold = e->refusalTold || told;
    const int32_t added = e->count - before;
    // Fewer particles than asked for has two causes, a missing type or no room. Testing the type
    // leaves only the second to set the flag.
    if (added < n && ParticleType_Exists(type)) refused = true;
    return added;
}

// Ages every particle once, makes the death and step spawns, then removes the dead. Spawned
// particles are appended to the same list while the loop runs and e->count is read afresh each
// time round, so they are aged in this same pass, and one with a life of 1 or less dies, and may
// spawn, at once. That is what makes the spawn limit necessary.
void PartAgeAndSpawn(int32_t id, int32_t index)
{
    // Counted wide: one particle may ask for up to the largest integer.
    int64_t spawned = 0;
    bool cut = false, refused = false;
    bool ownType = false;
    for (int32_t i = 0;; ++i) {
        CParticleEmitter* e = ParticleEmitter_Get(id, index);
        if (e == nullptr || i >= e->count) break;
        CParticle* p = e->particles[i];
        p->age += 1;
        // Null when the particle's type was destroyed. Such a particle still ages and dies here
        // but spawns nothing, and PartMove and PartChange pass over it, so it stands still until
        // its life ends.
        const CParticleType* t = Particle_TypeOf(p);
        const float px = p->x, py = p->y;
        const int32_t own = p->type;
        int32_t spawnType = -1, spawnNumber = 0;
        if (p->age >= p->life) {
            // Only marked here; the record stays in place until the loop is over, so the indices
            // of the particles still to be visited do not shift. A dying particle makes its death
            // spawn and no step spawn.
            p->alive = false;
            if (t && t->deathNumber != 0) spawnType = t->deathType, spawnNumber = t->deathNumber;
        } else if (t && t->stepNumber != 0) {
            // A step spawn of the particle's own type would multiply without end, so it is dropped
            // and reported after the pass. A death spawn of the own type is allowed, because it
            // replaces the particle that died.
            if (t->stepType == own) ownType = true;
            else spawnType = t->stepType, spawnNumber = t->stepNumber;
        }
        if (spawnNumber == 0) continue;
        if (spawned >= kPartSpawnLimit) {
            // A chain that loops is cut in every update it goes on, or in
            // every one that a stream feeds it: told once for the emitter.
            if (!e->spawnCutTold)
                ErrorConsole_Output("Particle spawns stopped: more than %d in one update of an emitter\n",
                                    kPartSpawnLimit);
            e->spawnCutTold = true;
            cut = true;
            // Skips the spawn but not the loop: the particles that follow must still be aged and
            // marked dead in this update.
            continue;
        }
        spawned += PartSpawn(id, index, px, py, spawnType, spawnNumber, refused);
    }
    CParticleEmitter* e = ParticleEmitter_Get(id, index);
    if (e == nullptr) return;
    // Squeeze out the dead: live records are copied forward, the list keeps
    // every record for reuse.
    int32_t live = 0;
    for (int32_t i = 0; i < e->count; ++i) {
        CParticle* p = e->particles[i];
        if (!p->alive) continue;
        // Copies the contents and leaves the pointers where they are, so every record keeps
        // exactly one owner. With live, dead, live, the third record is copied over the second,
        // the count becomes 2, and the third record remains behind the count as a spare.
        if (live != i) *e->particles[live] = *p;
        ++live;
    }
    e->count = live;
    // An update whose spawns were all made: a later refusal is news.
    if (spawned > 0 && !cut && !refused) e->refusalTold = false;
    // Reported once the list is whole again: the report may end the step.
    if (ownType) Error_Report("Error: a particle cannot spawn another of the same type");
}

// Moves particles by one update. Directions are in degrees, counter-clockwise, while y grows
// downwards, hence the minus before each sine. The steps are per update and do not depend on the
// delta time.
void PartMove(CParticleEmitter* e)
{
    for (int32_t i = 0; i < e->count; ++i) {
        CParticle* p = e->particles[i];
        const CParticleType* t = Particle_TypeOf(p);
        if (t == nullptr) continue;
        p->xprevious = p->x;
        p->yprevious = p->y;
        p->speed += t->speedIncr;
        if (p->speed < 0) p->speed = 0;
        p->direction += t->dirIncr;
        p->angle += t->angIncr;
        // Gravity is added as a vector and the sum is turned back into direction and speed. A
        // gravity of 0.1 towards 270 gives -sin(270) * 0.1 = +0.1 in y, which is downwards.
        if (t->gravAmount != 0) {
            const float d = p->direction * kPartDegToRad;
            const float g = t->gravDir * kPartDegToRad;
            const float vy = -std::sin(d) * p->speed - std::sin(g) * t->gravAmount;
            const float vx = std::cos(d) * p->speed + std::cos(g) * t->gravAmount;
            if (vx != 0) {
                const float a = std::atan2(vy, vx) * kPartRadToDeg;
                // atan2 measures with y downwards, so the sign has to be turned round: a movement
                // down and right at a = 45 becomes direction 315, and one up and right at a = -45
                // becomes 45.
                p->direction = a > 0 ? 360 - a : -a;
            } else if (vy > 0) {
                p->direction = 270;
            } else if (vy < 0) {
                // With no movement at all neither branch applies and the old direction stays,
                // ready for when the speed grows again.
                p->direction = 90;
            }
            p->direction -= 360 * std::floor(p->direction / 360);
            p->speed = std::sqrt(vx * vx + vy * vy);
        }
        // A triangle wave from -1 to 1 over 24 updates, shifted by the seed so that particles do
        // not sway together. A remainder of 0 gives -1, 6 gives 0, 12 gives 1, and 18 gives 3,
        // folded to 1, then 0. The speed wave below does the same over 20 updates.
        float w1 = static_cast<float>((p->age + 3 * p->seed) % 24) / 6;
        if (w1 > 2) w1 = 4 - w1;
        w1 -= 1;
        float w2 = static_cast<float>((p->age + 4 * p->seed) % 20) / 5;
        if (w2 > 2) w2 = 4 - w2;
        w2 -= 1;
        // The wiggles go into local values only. Writing them back to the particle would add them
        // up from update to update.
        const float dir = (p->direction + w1 * t->dirWiggle) * kPartDegToRad;
        const float speed = p->speed + w2 * t->speedWiggle;
        p->x += std::cos(dir) * speed;
        p->y -= std::sin(dir) * speed;
    }
}

void PartChange(CParticleEmitter* e)
{
    for (int32_t i = 0; i < e->count; ++i) {
        CParticle* p = e->particles[i];
        const CParticleType* t = Particle_TypeOf(p);
        if (t == nullptr) continue;
        p->xsize += t->sizeXIncr;
        if (p->xsize < 0) p->xsize = 0;
        p->ysize += t->sizeYIncr;
        if (p->ysize < 0) p->ysize = 0;
        PartComputeColour(p, t);
        const float s = p->life < 1 ? 1.0f : 2.0f * static_cast<float>(p->age) / static_cast<float>(p->life);
        // alpha1 at birth, alpha2 at half the life, alpha3 at its end, with straight lines
        // between. For a life of 100, age 25 gives the mean of alpha1 and alpha2, and age 75 the
        // mean of alpha2 and alpha3. A life below 1 uses alpha2.
        p->alpha = s < 1 ? (1 - s) * t->alpha1 + s * t->alpha2 : (s - 1) * t->alpha3 + (2 - s) * t->alpha2;
    }
}

// Runs the start delay, then the repeating interval. The interval does not count while a delay is
// running, and a delay that ends emits once in every mode, which is the only emission a burst
// emitter gets here. An emitter with no stream set passes through too, but its number of 0 emits
// nothing.
void PartTiming(int32_t id, int32_t index, int64_t deltaTimeUs)
{
    CParticleEmitter* e = ParticleEmitter_Get(id, index);
    if (e == nullptr) return;
    const double seconds = static_cast<float>(static_cast<double>(deltaTimeUs) / 1000000.0);
    if (e->delay > 0) {
        e->delay -= e->delayUnit == PART_UNIT_FRAMES ? 1.0 : seconds;
        if (e->delay <= 0) ParticleEmitter_EmitStream(id, index, e->type, e->number);
    } else {
        if (e->mode != PART_MODE_BURST) {
            // With the default interval of 0 this falls to -1, or below 0 by the seconds passed,
            // so a stream without an interval emits in every update with a positive delta time.
            e->interval -= e->intervalUnit == PART_UNIT_FRAMES ? 1.0 : seconds;
            if (e->interval <= 0) {
                ParticleEmitter_EmitStream(id, index, e->type, e->number);
                ParticleEmitter_ResetInterval(id, index);
            }
        }
        e = ParticleEmitter_Get(id, index);
        // The last particle of a destroyed emitter is gone, so ParticleEmitter_Create may hand the
        // slot out again.
        if (e && e->count == 0) e->draining = false;
    }
}

void PartTypeFree(int32_t id)
{
    delete s_partTypes[id];
    s_partTypes[id] = nullptr;
}

// highest is -1 for a table without objects, and length includes the empty slots, since the tables
// do not shrink when single objects are freed.
template <typename T>
void PartCountLive(const std::vector<T*>& table, int32_t& filled, int32_t& highest, int32_t& length)
{
    filled = 0;
    highest = -1;
    length = static_cast<int32_t>(table.size());
    for (int32_t i = 0; i < length; ++i)
        if (table[i]) ++filled, highest = i;
}

// Takes the lowest free slot before growing the table, so ids stay small and those of living
// objects never move.
template <typename T>
int32_t PartTakeSlot(std::vector<T*>& table, T* record)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == nullptr) {
            table[i] = record;
            return static_cast<int32_t>(i);
        }
    table.push_back(record);
    return static_cast<int32_t>(table.size() - 1);
}

}  // namespace

// --- tables ---

int32_t ParticleSystem_Count() { return static_cast<int32_t>(s_partSystems.size()); }
int32_t ParticleType_Count() { return static_cast<int32_t>(s_partTypes.size()); }
bool ParticleSystem_Exists(int32_t id) { return ParticleSystem_Get(id) != nullptr; }
bool ParticleType_Exists(int32_t id) { return ParticleType_Get(id) != nullptr; }

CParticleSystem* ParticleSystem_Get(int32_t id)
{
    return id >= 0 && id < ParticleSystem_Count() ? s_partSystems[id] : nullptr;
}

CParticleType* ParticleType_Get(int32_t id) { return id >= 0 && id < ParticleType_Count() ? s_partTypes[id] : nullptr; }

// Comparing serials keeps a particle from taking on a stranger's look: when its type was destroyed
// and a new type got the same id, the serial differs and the result is null. Use this instead of
// ParticleType_Get whenever starting from a particle.
const CParticleType* Particle_TypeOf(const CParticle* p)
{
    const CParticleType* t = ParticleType_Get(p->type);
    return t && t->serial == p->typeSerial ? t : nullptr;
}

void ParticleSystem_CountLive(int32_t& filled, int32_t& highest, int32_t& length)
{
    PartCountLive(s_partSystems, filled, highest, length);
}

void ParticleType_CountLive(int32_t& filled, int32_t& highest, int32_t& length)
{
    PartCountLive(s_partTypes, filled, highest, length);
}

int32_t ParticleEmitter_LiveCount() { return s_partEmitterLive; }

// --- systems ---

int32_t ParticleSystem_NewInstance(bool persistent)
{
    auto* s = new CParticleSystem{};
    PartSystemReset(s);
    s->elementId = -1;
    s->elementLayerId = -1;
    s->elementAsset = -1;
    s->elementLook = {0, 0, 1, 1, 0, 0xFFFFFF, 1};
    s->destroyAtRoomEnd = !persistent;
    s->serial = ++s_partSystemSerial;
    return PartTakeSlot(s_partSystems, s);
}

// The system keeps its id and serial, so whoever holds the id can go on using it, but all its
// emitter indices become invalid.
void ParticleSystem_Clear(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr) return;
    ParticleSystem_ClearParticles(id);
    ParticleSystem_FreeEmitters(id);
    PartSystemReset(s);
}

// The id must be in range; nothing is checked here. Free the emitters first, through
// ParticleSystem_Clear or ParticleSystem_FreeEmitters, as only those bring the emitter and record
// counts back down.
void ParticleSystem_FreeSlot(int32_t id)
{
    delete s_partSystems[id];
    s_partSystems[id] = nullptr;
}

// The table holds plain pointers, so clearing it deletes no system. Each one has to go through
// ParticleSystem_FreeSlot beforehand.
void ParticleSystem_FreeTable()
{
    s_partSystems.clear();
    s_partSystems.shrink_to_fit();
}

// The emitters stay and keep their settings and countdowns, so streams continue at the next
// update.
void ParticleSystem_ClearParticles(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr) return;
    for (CParticleEmitter* e : s->emitters) PartFreeRecords(e);
}

void ParticleSystem_FreeEmitters(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr) return;
    for (CParticleEmitter* e : s->emitters) {
        if (e->inUse) --s_partEmitterLive;
        PartFreeRecords(e);
        delete e;
    }
    s->emitters.clear();
}

int32_t ParticleSystem_CountParticles(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr) return 0;
    int32_t n = 0;
    for (const CParticleEmitter* e : s->emitters) n += e->count;
    return n;
}

void ParticleSystem_SetDrawOrder(int32_t id, bool oldToNew)
{
    if (CParticleSystem* s = ParticleSystem_Get(id)) s->oldToNew = oldToNew;
}

void ParticleSystem_SetPosition(int32_t id, float x, float y)
{
    if (CParticleSystem* s = ParticleSystem_Get(id)) s->x = x, s->y = y;
}

void ParticleSystem_SetAngle(int32_t id, float angle)
{
    if (CParticleSystem* s = ParticleSystem_Get(id)) s->angle = angle;
}

void ParticleSystem_SetColour(int32_t id, uint32_t colour, float alpha)
{
    if (CParticleSystem* s = ParticleSystem_Get(id)) s->colour = colour, s->alpha = alpha;
}

void ParticleSystem_SetGlobalSpace(int32_t id, bool global)
{
    if (CParticleSystem* s = ParticleSystem_Get(id)) s->globalSpace = global;
}

void ParticleSystem_SetAutoUpdate(int32_t id, bool on)
{
    if (CParticleSystem* s = ParticleSystem_Get(id)) s->autoUpdate = on;
}

void ParticleSystem_SetAutoDraw(int32_t id, bool on)
{
    if (CParticleSystem* s = ParticleSystem_Get(id)) s->autoDraw = on;
}

void ParticleSystem_SetMatrix(int32_t id, const float matrix[16])
{
    if (CParticleSystem* s = ParticleSystem_Get(id)) std::memcpy(s->matrix, matrix, sizeof(s->matrix));
}

// The order matters. Particles spawned while ageing also move in this update, whereas those
// emitted by PartTiming come last and stay at their starting point until the next one. System and
// emitter are looked up again after the calls that can run other code, rather than trusting the
// old pointers.
void ParticleSystem_Update(int32_t id, int64_t deltaTimeUs)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr) return;
    for (int32_t index = 0; index < static_cast<int32_t>(s->emitters.size()); ++index) {
        CParticleEmitter* e = s->emitters[index];
        // Disabling freezes an emitter completely: its particles do not age or move and its
        // countdowns stand still. A destroyed emitter is still updated while draining, so that its
        // particles can finish their lives.
        if (!e->enabled || !(e->inUse || e->draining)) continue;
        PartAgeAndSpawn(id, index);
        e = ParticleEmitter_Get(id, index);
        if (e == nullptr) return;
        PartMove(e);
        PartChange(e);
        PartTiming(id, index, deltaTimeUs);
        s = ParticleSystem_Get(id);
        if (s == nullptr) return;
    }
}

void ParticleSystem_UpdateAll(int64_t deltaTimeUs)
{
    PROFILER_SCOPE(ParticleSystem_UpdateAll);
    // Stored before any system runs, so that ParticleSystem_FrameDelta already gives this frame's
    // value during the updates.
    s_partFrameDelta = deltaTimeUs;
    for (int32_t id = 0; id < ParticleSystem_Count(); ++id) {
        const CParticleSystem* s = s_partSystems[id];
        if (s && s->autoUpdate) ParticleSystem_Update(id, deltaTimeUs);
    }
}

namespace {

// Particles asked for without naming an emitter go into the first one that is in use and enabled;
// if there is none, an emitter is created and stays with the system. The type is checked first so
// that a bad type does not leave an empty emitter behind.
void PartCreateIn(int32_t id, float x, float y, int32_t type, int32_t n, bool useColour, uint32_t colour)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr) {
        ErrorConsole_Output("part_particles_create :: particle system does not exist!");
        return;
    }
    if (!ParticleType_Exists(type)) {
        ErrorConsole_Output("part_particles_create :: particle type does not exist!");
        return;
    }
    int32_t index = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(s->emitters.size()); ++i)
        if (s->emitters[i]->inUse && s->emitters[i]->enabled) {
            index = i;
            break;
        }
    if (index < 0) index = ParticleEmitter_Create(id);
    ParticleEmitter_AddParticles(id, index, x, y, type, n, useColour, colour);
}

}  // namespace

void ParticleSystem_CreateParticles(int32_t id, float x, float y, int32_t type, int32_t n)
{
    PartCreateIn(id, x, y, type, n, false, 0);
}

void ParticleSystem_CreateParticlesColour(int32_t id, float x, float y, int32_t type, uint32_t colour, int32_t n)
{
    PartCreateIn(id, x, y, type, n, true, colour);
}

// --- emitters ---

int32_t ParticleEmitter_Create(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr) return -1;
    int32_t index = -1;
    // Draining emitters are passed over because their particles are still flying. Slots are reused
    // in place, since removing one from the list would change the index of every emitter after it.
    for (int32_t i = 0; i < static_cast<int32_t>(s->emitters.size()); ++i)
        if (!s->emitters[i]->inUse && !s->emitters[i]->draining) {
            index = i;
            break;
        }
    if (index < 0) {
        s->emitters.push_back(new CParticleEmitter{});
        index = static_cast<int32_t>(s->emitters.size()) - 1;
    }
    CParticleEmitter* e = s->emitters[index];
    e->inUse = true;
    e->spawnCutTold = false;
    PartEmitterReset(e);
    ++s_partEmitterLive;
    return index;
}

CParticleEmitter* ParticleEmitter_Get(int32_t id, int32_t index) { return PartEmitterAt(ParticleSystem_Get(id), index); }

bool ParticleEmitter_Exists(int32_t id, int32_t index) { return PartEmitterLive(id, index) != nullptr; }

// Particles already emitted live on; only the settings, stream and countdowns go back to their
// defaults.
void ParticleEmitter_Clear(int32_t id, int32_t index)
{
    if (CParticleEmitter* e = PartEmitterLive(id, index)) PartEmitterReset(e);
}

// Stops emission and lets the living particles finish. The slot stays in the list and
// ParticleEmitter_Get still finds it, while ParticleEmitter_Exists is false from now on.
void ParticleEmitter_Destroy(int32_t id, int32_t index)
{
    CParticleEmitter* e = PartEmitterLive(id, index);
    if (e == nullptr) return;
    e->inUse = false;
    --s_partEmitterLive;
    // A delayed emission can no longer fire (only an emitter in use emits); a
    // long delay left counting would keep the slot from coming free.
    e->delay = 0;
    // A disabled emitter is never updated or drawn again once destroyed (only
    // an emitter in use can be enabled): its particles would stay frozen and
    // counted, and the slot would never come free. They go at once, their
    // records kept as spares.
    if (!e->enabled) {
        e->count = 0;
        e->draining = false;
        return;
    }
    e->draining = true;
}

void ParticleEmitter_DestroyAll(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr) return;
    for (int32_t i = static_cast<int32_t>(s->emitters.size()) - 1; i >= 0; --i) ParticleEmitter_Destroy(id, i);
}

void ParticleEmitter_Enable(int32_t id, int32_t index, bool on)
{
    if (CParticleEmitter* e = PartEmitterLive(id, index)) e->enabled = on;
}

void ParticleEmitter_SetRegion(int32_t id, int32_t index, float xmin, float xmax, float ymin, float ymax, int32_t shape,
                               int32_t distribution)
{
    CParticleEmitter* e = PartEmitterLive(id, index);
    if (e == nullptr) return;
    e->xmin = xmin, e->xmax = xmax, e->ymin = ymin, e->ymax = ymax;
    e->shape = shape;
    e->distribution = distribution;
}

void ParticleEmitter_SetRelative(int32_t id, int32_t index, bool relative)
{
    if (CParticleEmitter* e = PartEmitterLive(id, index)) e->relative = relative;
}

void ParticleEmitter_SetStream(int32_t id, int32_t index, int32_t type, float number)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr) {
        ErrorConsole_Output("part_emitter_stream :: particle system does not exist!");
        return;
    }
    CParticleEmitter* e = PartEmitterAt(s, index);
    if (e == nullptr) {
        ErrorConsole_Output("part_emitter_stream :: specified emitter does not exist");
        return;
    }
    e->type = type;
    e->number = number;
    e->mode = PART_MODE_STREAM;
}

void ParticleEmitter_SetDelay(int32_t id, int32_t index, float min, float max, int32_t unit)
{
    CParticleEmitter* e = PartEmitterLive(id, index);
    if (e == nullptr) return;
    e->delayMin = min, e->delayMax = max, e->delayUnit = unit;
    // The delay is drawn at once and PartTiming never draws it again, so it runs once for each
    // call of this or of ParticleEmitter_ResetDelay. An interval, in contrast, is drawn anew after
    // each emission.
    ParticleEmitter_ResetDelay(id, index);
}

void ParticleEmitter_SetInterval(int32_t id, int32_t index, float min, float max, int32_t unit)
{
    CParticleEmitter* e = PartEmitterLive(id, index);
    if (e == nullptr) return;
    e->intervalMin = min, e->intervalMax = max, e->intervalUnit = unit;
    ParticleEmitter_ResetInterval(id, index);
}

void ParticleEmitter_ResetDelay(int32_t id, int32_t index)
{
    if (CParticleEmitter* e = PartEmitterLive(id, index)) e->delay = PartCountdown(e->delayMin, e->delayMax, e->delayUnit);
}

void ParticleEmitter_ResetInterval(int32_t id, int32_t index)
{
    if (CParticleEmitter* e = PartEmitterLive(id, index))
        e->interval = PartCountdown(e->intervalMin, e->intervalMax, e->intervalUnit);
}

void ParticleEmitter_EmitStream(int32_t id, int32_t index, int32_t type, float number)
{
    CParticleEmitter* e = PartEmitterLive(id, index);
    if (e == nullptr || !e->enabled) return;
    ParticleEmitter_EmitRegion(id, index, e->xmin, e->ymin, e->xmax - e->xmin, e->ymax - e->ymin, e->shape,
                               e->distribution, type, number);
}

void ParticleEmitter_EmitRegion(int32_t id, int32_t index, float x, float y, float w, float h, int32_t shape,
                                int32_t distribution, int32_t type, float number)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    CParticleEmitter* e = PartEmitterAt(s, index);
    if (e == nullptr) return;
    float n = number;
    // For a relative emitter the number is a density over the region: a region of 100 by 100 with
    // number 10 gives 10000 * 10 * 0.00003 = 3 particles.
    if (e->relative) n = w * h * number * 0.00003f;
    if (n < 0) {
        // One particle with chance 1/k; a k of 0 (n between -1 and 0) has
        // nothing to draw from and emits nothing.
        const int32_t k = VM_TruncHeld32(-n);
        if (k == 0 || Random_Int(k) != 0) return;
        n = 1;
    }
    // Held at the integers' end: a number past it has no fraction to draw.
    int32_t m = VM_TruncHeld32(n);
    const float f = m == INT32_MAX ? 0.0f : n - static_cast<float>(m);
    // The fraction is the chance of one more particle: 2.3 gives two, and a third in about 30 of
    // 100 emissions, so that the average comes out right.
    if (f > 0 && Random_Real(1) <= f) ++m;
    // Room is asked for the whole batch, so an emission is either made in full or refused in full,
    // with a single message.
    if (m <= 0 || !PartHasRoom(e, m)) return;
    PartGrow(e, m);

    // A point is the origin plus a times the vector u plus t times the vector v, with a and t from
    // 0 to 1. In global space origin and vectors are taken through the system's matrix once,
    // instead of transforming each particle; the system's position is added to the origin first
    // and the vectors get no translation.
    float ox = x, oy = y, ux = w, uy = 0, vx = 0, vy = h;
    if (s->globalSpace) {
        const float* mt = s->matrix;
        const float px = x + s->x, py = y + s->y;
        ox = px * mt[0] + py * mt[4] + mt[12];
        oy = px * mt[1] + py * mt[5] + mt[13];
        ux = w * mt[0], uy = w * mt[1];
        vx = h * mt[4], vy = h * mt[5];
    }
    for (int32_t i = 0; i < m; ++i) {
        float a, b;
        for (;;) {
            a = Particle_RandomInRange(0, 1, distribution);
            b = Particle_RandomInRange(0, 1, distribution);
            // Drawn independently, two values that gather near 0 and 1 would crowd into the
            // corners. Making one of them uniform spreads the points along all the edges instead.
            if (distribution == PART_DIST_INVGAUSSIAN && shape != PART_REGION_LINE) {
                if (Random_Real(1) < 0.5) a = static_cast<float>(Random_Real(1));
                else b = static_cast<float>(Random_Real(1));
            }
            if (shape == PART_REGION_ELLIPSE) {
                // Draws again until the point lies inside the shape fitted into the unit square.
                // For a = b = 0.1 the ellipse test gives 0.16 + 0.16 = 0.32, above 0.25, so the
                // point is refused; the diamond test gives 0.8, above 0.5, and refuses it too.
                if ((a - 0.5f) * (a - 0.5f) + (b - 0.5f) * (b - 0.5f) <= 0.25f) break;
            } else if (shape == PART_REGION_DIAMOND) {
                if (std::fabs(a - 0.5f) + std::fabs(b - 0.5f) <= 0.5f) break;
            } else {
                break;
            }
        }
        // On a line one value drives both axes, so the points run from one corner of the region to
        // the opposite one.
        const float t = shape == PART_REGION_LINE ? a : b;
        ParticleEmitter_AddParticles(id, index, ox + a * ux + t * vx, oy + a * uy + t * vy, type, 1, false, 0);
    }
}

// Adds n particles at one point, or none at all when the emitter or type is missing or there is no
// room. Nothing is returned, so a caller that needs the number compares the emitter's count before
// and after, as PartSpawn does.
void ParticleEmitter_AddParticles(int32_t id, int32_t index, float x, float y, int32_t type, int32_t n, bool useColour,
                                  uint32_t colour)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    CParticleEmitter* e = PartEmitterAt(s, index);
    // A particle of a type that does not exist is not added.
    const CParticleType* t = ParticleType_Get(type);
    if (e == nullptr || n <= 0 || t == nullptr || !PartHasRoom(e, n)) return;
    PartGrow(e, n);
    for (int32_t i = 0; i < n; ++i) {
        // Entries from the count onwards are spares of dead particles or null, and are used before
        // anything is allocated. A spare still holds its old values, so a field added to the
        // particle record must be set in this loop too.
        CParticle*& slot = e->particles[e->count];
        if (slot == nullptr) {
            slot = new CParticle{};
            ++e->records;
            ++s_partRecords;
        }
        CParticle* p = slot;
        p->x = p->xprevious = x;
        p->y = p->yprevious = y;
        p->alive = true;
        p->type = type;
        p->typeSerial = t->serial;
        p->age = 0;
        p->speed = Particle_RandomInRange(t->speedMin, t->speedMax, PART_DIST_LINEAR);
        p->direction = Particle_RandomInRange(t->dirMin, t->dirMax, PART_DIST_LINEAR);
        p->angle = Particle_RandomInRange(t->angMin, t->angMax, PART_DIST_LINEAR);
        // Held at the integers' ends: a life near the largest integer rounds up
        // to 2^31 as a float and would otherwise wrap to the most negative.
        p->life = VM_TruncHeld32(
            Particle_RandomInRange(static_cast<float>(t->lifeMin), static_cast<float>(t->lifeMax), PART_DIST_LINEAR));
        PartComputeColour(p, t);
        p->alpha = t->alpha1;
        // One draw serves both axes, so with equal x and y ranges a particle keeps its proportions
        // whatever its size.
        const double r = Random_Real(1);
        p->xsize = static_cast<float>(t->sizeXMin + (t->sizeXMax - t->sizeXMin) * r);
        p->ysize = static_cast<float>(t->sizeYMin + (t->sizeYMax - t->sizeYMin) * r);
        p->subimage = t->random ? static_cast<int32_t>(Random_Int(10000)) : t->frame;
        if (s->globalSpace) p->direction += std::atan2(s->matrix[4], s->matrix[0]) * kPartRadToDeg;
        p->seed = static_cast<int32_t>(Random_Int(100000));
        // Replaces the colour just chosen. In modes 1 and 2 PartComputeColour writes the blended
        // colour over it at the next update.
        if (useColour) p->colour = colour;
        ++e->count;
    }
}

// --- types ---

int32_t ParticleType_Create()
{
    auto* t = new CParticleType{};
    t->serial = ++s_partTypeSerial;
    const int32_t id = PartTakeSlot(s_partTypes, t);
    // The slot must be filled first, because ParticleType_Clear finds the type by its id.
    ParticleType_Clear(id);
    return id;
}

// Particles of this type are not removed. Particle_TypeOf gives null for them from now on, even
// after the id is taken by a new type.
void ParticleType_Destroy(int32_t id)
{
    if (!ParticleType_Exists(id)) return;
    ParticleType_Clear(id);
    PartTypeFree(id);
}

void ParticleType_FreeAll()
{
    for (int32_t i = 0; i < ParticleType_Count(); ++i) PartTypeFree(i);
    s_partTypes.clear();
    s_partTypes.shrink_to_fit();
}

// The serial stays, so living particles of this type remain linked to it and follow the new
// settings.
void ParticleType_Clear(int32_t id)
{
    CParticleType* t = ParticleType_Get(id);
    if (t == nullptr) return;
    t->sprite = -1;
    t->frame = 0;
    t->animate = true;
    t->stretch = false;
    t->random = false;
    t->shape = 0;
    t->sizeXMin = t->sizeXMax = t->sizeYMin = t->sizeYMax = 1;
    t->sizeXIncr = t->sizeYIncr = 0;
    t->sizeXWiggle = t->sizeYWiggle = 0;
    t->xscale = t->yscale = 1;
    t->lifeMin = t->lifeMax = 100;
    t->deathType = t->deathNumber = 0;
    t->stepType = t->stepNumber = 0;
    t->speedMin = t->speedMax = t->speedIncr = t->speedWiggle = 0;
    t->dirMin = t->dirMax = t->dirIncr = t->dirWiggle = 0;
    t->gravAmount = 0;
    t->gravDir = 270;
    t->angMin = t->angMax = t->angIncr = t->angWiggle = 0;
    t->angRelative = false;
    t->colourMode = 0;
    t->colour[0] = t->colour[1] = t->colour[2] = 0xFFFFFF;
    t->alpha1 = t->alpha2 = t->alpha3 = 1;
}

// Expects a parameter named id in the calling function and does nothing for an unknown id. The
// assignments are separated by semicolons because a bare comma would split the macro's argument.
#define PART_TYPE_SET(body)                              \
    do {                                                 \
        if (CParticleType* t = ParticleType_Get(id)) { \
            body;                                        \
        }                                                \
    } while (0)

void ParticleType_SetShape(int32_t id, int32_t shape) { PART_TYPE_SET(t->shape = shape; t->sprite = -1); }

void ParticleType_SetSprite(int32_t id, int32_t sprite, bool animate, bool stretch, bool random)
{
    PART_TYPE_SET(t->sprite = sprite; t->animate = animate; t->stretch = stretch; t->random = random);
}

void ParticleType_SetSubimage(int32_t id, int32_t frame) { PART_TYPE_SET(t->frame = frame); }

void ParticleType_SetSize(int32_t id, float min, float max, float incr, float wiggle)
{
    ParticleType_SetSizeX(id, min, max, incr, wiggle);
    ParticleType_SetSizeY(id, min, max, incr, wiggle);
}

void ParticleType_SetSizeX(int32_t id, float min, float max, float incr, float wiggle)
{
    PART_TYPE_SET(t->sizeXMin = min; t->sizeXMax = max; t->sizeXIncr = incr; t->sizeXWiggle = wiggle);
}

void ParticleType_SetSizeY(int32_t id, float min, float max, float incr, float wiggle)
{
    PART_TYPE_SET(t->sizeYMin = min; t->sizeYMax = max; t->sizeYIncr = incr; t->sizeYWiggle = wiggle);
}

void ParticleType_SetScale(int32_t id, float x, float y) { PART_TYPE_SET(t->xscale = x; t->yscale = y); }
// Life is drawn when a particle is born, so a change reaches later particles only. The increments,
// wiggles and gravity set below are read in every update and act on living particles at once.
void ParticleType_SetLife(int32_t id, int32_t min, int32_t max) { PART_TYPE_SET(t->lifeMin = min; t->lifeMax = max); }

// A negative number is a chance: -4 spawns one particle in about a quarter of the updates. A
// number of 0 turns the spawn off, whatever the type.
void ParticleType_SetStep(int32_t id, int32_t number, int32_t type)
{
    PART_TYPE_SET(t->stepNumber = number; t->stepType = type);
}

void ParticleType_SetDeath(int32_t id, int32_t number, int32_t type)
{
    PART_TYPE_SET(t->deathNumber = number; t->deathType = type);
}

void ParticleType_SetSpeed(int32_t id, float min, float max, float incr, float wiggle)
{
    PART_TYPE_SET(t->speedMin = min; t->speedMax = max; t->speedIncr = incr; t->speedWiggle = wiggle);
}

void ParticleType_SetDirection(int32_t id, float min, float max, float incr, float wiggle)
{
    PART_TYPE_SET(t->dirMin = min; t->dirMax = max; t->dirIncr = incr; t->dirWiggle = wiggle);
}

void ParticleType_SetOrientation(int32_t id, float min, float max, float incr, float wiggle, bool relative)
{
    PART_TYPE_SET(t->angMin = min; t->angMax = max; t->angIncr = incr; t->angWiggle = wiggle;
                  t->angRelative = relative);
}

void ParticleType_SetGravity(int32_t id, float amount, float direction)
{
    PART_TYPE_SET(t->gravAmount = amount; t->gravDir = direction);
}

void ParticleType_SetColour1(int32_t id, uint32_t c)
{
    PART_TYPE_SET(t->colourMode = 0; t->colour[0] = static_cast<int32_t>(c));
}

void ParticleType_SetColour2(int32_t id, uint32_t c1, uint32_t c2)
{
    PART_TYPE_SET(t->colourMode = 1; t->colour[0] = static_cast<int32_t>(c1); t->colour[1] = static_cast<int32_t>(c2));
}

void ParticleType_SetColour3(int32_t id, uint32_t c1, uint32_t c2, uint32_t c3)
{
    PART_TYPE_SET(t->colourMode = 2; t->colour[0] = static_cast<int32_t>(c1); t->colour[1] = static_cast<int32_t>(c2);
                  t->colour[2] = static_cast<int32_t>(c3));
}

void ParticleType_SetColourMix(int32_t id, uint32_t c1, uint32_t c2)
{
    PART_TYPE_SET(t->colourMode = 5; t->colour[0] = static_cast<int32_t>(c1); t->colour[1] = static_cast<int32_t>(c2));
}

// The colour slots are shared by all modes and colourMode says how to read them. Here and in the
// HSV variant they hold three pairs of minimum and maximum, in the order PartComputeColour draws
// them.
void ParticleType_SetColourRGB(int32_t id, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                               int32_t bmax)
{
    PART_TYPE_SET(t->colourMode = 3; t->colour[0] = rmin; t->colour[1] = rmax; t->colour[2] = gmin;
                  t->colour[3] = gmax; t->colour[4] = bmin; t->colour[5] = bmax);
}

void ParticleType_SetColourHSV(int32_t id, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                               int32_t vmax)
{
    PART_TYPE_SET(t->colourMode = 4; t->colour[0] = hmin; t->colour[1] = hmax; t->colour[2] = smin;
                  t->colour[3] = smax; t->colour[4] = vmin; t->colour[5] = vmax);
}

void ParticleType_SetAlpha1(int32_t id, float a) { PART_TYPE_SET(t->alpha1 = t->alpha2 = t->alpha3 = a); }

// The middle value is the mean of the ends, which makes the two halves in PartChange one straight
// fade: 1 and 0 give 1, 0.5, 0.
void ParticleType_SetAlpha2(int32_t id, float a1, float a3)
{
    PART_TYPE_SET(t->alpha1 = a1; t->alpha2 = (a1 + a3) / 2; t->alpha3 = a3);
}

void ParticleType_SetAlpha3(int32_t id, float a1, float a2, float a3)
{
    PART_TYPE_SET(t->alpha1 = a1; t->alpha2 = a2; t->alpha3 = a3);
}

void ParticleType_SetBlend(int32_t id, bool additive) { PART_TYPE_SET(t->additive = additive); }

#undef PART_TYPE_SET

// --- module ---

float Particle_RandomInRange(float min, float max, int32_t distribution)
{
    const float d = max - min;
    // An empty or reversed range gives min and uses up no random number.
    if (d <= 0) return min;
    if (distribution == PART_DIST_GAUSSIAN || distribution == PART_DIST_INVGAUSSIAN) {
        float x;
        for (;;) {
            // Draws x between -3 and 3 and keeps it with probability exp(-x*x/2), which yields a
            // bell curve cut off at three deviations.
            x = static_cast<float>((Random_Real(1) - 0.5) * 6);
            const float g = std::exp(-x * x / 2);
            if (g > Random_Real(1)) break;
        }
        // Shifts x into 0 to 6, which the last step scales to the range. The plain bell turns x =
        // 0 into 3, the middle. The inverse one turns x = -0.5 into 5.5, about 0.92 of the way to
        // max, and leaves 0.5 at about 0.08.
        if (distribution == PART_DIST_GAUSSIAN) x += 3;
        else if (x < 0) x += 6;  // values gather near min and max
        return x * 0.16666667f * d + min;
    }
    return static_cast<float>(Random_Real(1) * d + min);
}

int64_t ParticleSystem_FrameDelta() { return s_partFrameDelta; }
