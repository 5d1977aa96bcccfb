// Particle systems, their emitters and the shared particle types. Systems and
// types live in two global tables addressed by index (the ids scripts hold);
// emitters are indices within their system. Each system steps once a frame
// after the End Step events (ParticleSystem_UpdateAll). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Region shapes, distributions, emitter modes and time units.
enum : int32_t { PART_REGION_RECTANGLE = 0, PART_REGION_ELLIPSE = 1, PART_REGION_DIAMOND = 2, PART_REGION_LINE = 3 };
enum : int32_t { PART_DIST_LINEAR = 0, PART_DIST_GAUSSIAN = 1, PART_DIST_INVGAUSSIAN = 2 };
enum : int32_t { PART_MODE_NONE = -1, PART_MODE_STREAM = 0, PART_MODE_BURST = 1 };
enum : int32_t { PART_UNIT_SECONDS = 0, PART_UNIT_FRAMES = 1 };

struct CParticle {
    bool alive;
    int32_t type;
    int32_t age;
    int32_t life;
    float x, y;
    float xprevious, yprevious;
    float speed;
    float direction;
    float angle;
    uint32_t colour;
    float alpha;
    float xsize, ysize;
    int32_t subimage;
    int32_t seed;
    // The serial of the type it was born with: a type made later in a freed
    // slot is not its type.
    uint32_t typeSerial;
};

struct CParticleType {
    int32_t sprite;
    int32_t frame;
    bool animate, stretch, random;
    int32_t shape;
    float sizeXMin, sizeXMax, sizeYMin, sizeYMax;
    float sizeXIncr, sizeYIncr;
    float sizeXWiggle, sizeYWiggle;
    float xscale, yscale;
    int32_t lifeMin, lifeMax;
    int32_t deathType, deathNumber;
    int32_t stepType, stepNumber;
    float speedMin, speedMax, speedIncr, speedWiggle;
    float dirMin, dirMax, dirIncr, dirWiggle;
    float gravAmount, gravDir;
    float angMin, angMax, angIncr, angWiggle;
    bool angRelative;
    int32_t colourMode;
    int32_t colour[6];
    float alpha1, alpha2, alpha3;
    bool additive;
    // Never the same for two types of one run (ids are reused): lets a holder
    // of an id tell its own type from a later one in the slot.
    uint32_t serial;
};

struct CParticleEmitter {
    // The first count entries are the live particles, oldest first; later
    // entries are spare records kept for reuse (null until first used).
    std::vector<CParticle*> particles;
    int32_t count;
    // Records allocated: the first `records` entries of the list hold one.
    int32_t records;
    // A refused count was told; further refusals are quiet until it has room.
    bool refusalTold;
    // A spawn chain cut at the bound of one update was told; further cuts are
    // quiet while the emitter lives.
    bool spawnCutTold;
    bool inUse;
    bool draining;
    std::string name;
    bool enabled;
    int32_t mode;
    float number;
    bool relative;
    double delayMin, delayMax, delay;
    int32_t delayUnit;
    double intervalMin, intervalMax, interval;
    int32_t intervalUnit;
    float xmin, xmax, ymin, ymax;
    int32_t distribution;
    int32_t shape;
    int32_t type;
};

struct CParticleSystem {
    int32_t asset;
    std::vector<CParticleEmitter*> emitters;
    bool oldToNew;
    float depth;
    float x, y;
    bool autoUpdate, autoDraw;
    uint32_t colour;
    float alpha;
    float angle;
    bool globalSpace;
    float matrix[16];
    int32_t elementId;
    // The layer its element was put on, noted again just before a game load
    // (-1 none): the load builds the room's layers again without particle
    // elements, and the system goes back onto the layer that comes back.
    int32_t elementLayerId;
    // The particle system asset its element names (-1 none): a room's own
    // element, put back on its layer, names it again.
    int32_t elementAsset;
    // Its element's placement as last linked (drawing adds the layer's offset),
    // which an element put back on that layer takes.
    struct {
        float x, y, xscale, yscale, angle;
        uint32_t colour;
        float alpha;
    } elementLook;
    bool destroyAtRoomEnd;
    // Never the same for two systems of one run (ids are reused): lets a
    // holder of an id tell its own system from a later one in the slot.
    uint32_t serial;
};

// Tables.
int32_t ParticleSystem_Count();
int32_t ParticleType_Count();
bool ParticleSystem_Exists(int32_t id);
bool ParticleType_Exists(int32_t id);
CParticleSystem* ParticleSystem_Get(int32_t id);
CParticleType* ParticleType_Get(int32_t id);
// The particle's own type, or null once that type is destroyed (even when a
// later type took its slot).
const CParticleType* Particle_TypeOf(const CParticle* p);
// Filled slots, highest filled index (-1 none) and table length.
void ParticleSystem_CountLive(int32_t& filled, int32_t& highest, int32_t& length);
void ParticleType_CountLive(int32_t& filled, int32_t& highest, int32_t& length);
int32_t ParticleEmitter_LiveCount();

// Systems. A new system takes the first empty slot; it is placed on no layer
// (the layer placement sets its element).
int32_t ParticleSystem_NewInstance(bool persistent);
void ParticleSystem_Clear(int32_t id);
// Deletes the system's record and empties its slot; the element and the
// particles are the caller's (ParticleSystem_Destroy in Particle_Layer).
void ParticleSystem_FreeSlot(int32_t id);
// Drops the table of system slots once every slot is freed.
void ParticleSystem_FreeTable();
void ParticleSystem_ClearParticles(int32_t id);
void ParticleSystem_FreeEmitters(int32_t id);
int32_t ParticleSystem_CountParticles(int32_t id);
void ParticleSystem_SetDrawOrder(int32_t id, bool oldToNew);
void ParticleSystem_SetPosition(int32_t id, float x, float y);
void ParticleSystem_SetAngle(int32_t id, float angle);
void ParticleSystem_SetColour(int32_t id, uint32_t colour, float alpha);
void ParticleSystem_SetGlobalSpace(int32_t id, bool global);
void ParticleSystem_SetAutoUpdate(int32_t id, bool on);
void ParticleSystem_SetAutoDraw(int32_t id, bool on);
void ParticleSystem_SetMatrix(int32_t id, const float matrix[16]);
// deltaTimeUs: the frame's elapsed time (seconds-unit countdowns).
void ParticleSystem_Update(int32_t id, int64_t deltaTimeUs);
void ParticleSystem_UpdateAll(int64_t deltaTimeUs);
// The delta time the last ParticleSystem_UpdateAll stepped with.
int64_t ParticleSystem_FrameDelta();
void ParticleSystem_CreateParticles(int32_t id, float x, float y, int32_t type, int32_t n);
void ParticleSystem_CreateParticlesColour(int32_t id, float x, float y, int32_t type, uint32_t colour, int32_t n);

// Emitters.
int32_t ParticleEmitter_Create(int32_t id);
CParticleEmitter* ParticleEmitter_Get(int32_t id, int32_t index);
bool ParticleEmitter_Exists(int32_t id, int32_t index);
void ParticleEmitter_Clear(int32_t id, int32_t index);
void ParticleEmitter_Destroy(int32_t id, int32_t index);
void ParticleEmitter_DestroyAll(int32_t id);
void ParticleEmitter_Enable(int32_t id, int32_t index, bool on);
void ParticleEmitter_SetRegion(int32_t id, int32_t index, float xmin, float xmax, float ymin, float ymax, int32_t shape,
                               int32_t distribution);
void ParticleEmitter_SetRelative(int32_t id, int32_t index, bool relative);
void ParticleEmitter_SetStream(int32_t id, int32_t index, int32_t type, float number);
void ParticleEmitter_SetDelay(int32_t id, int32_t index, float min, float max, int32_t unit);
void ParticleEmitter_SetInterval(int32_t id, int32_t index, float min, float max, int32_t unit);
void ParticleEmitter_ResetDelay(int32_t id, int32_t index);
void ParticleEmitter_ResetInterval(int32_t id, int32_t index);
void ParticleEmitter_EmitStream(int32_t id, int32_t index, int32_t type, float number);
void ParticleEmitter_EmitRegion(int32_t id, int32_t index, float x, float y, float w, float h, int32_t shape,
                                int32_t distribution, int32_t type, float number);
void ParticleEmitter_AddParticles(int32_t id, int32_t index, float x, float y, int32_t type, int32_t n, bool useColour,
                                  uint32_t colour);

// Types.
int32_t ParticleType_Create();
void ParticleType_Destroy(int32_t id);
void ParticleType_FreeAll();
void ParticleType_Clear(int32_t id);
void ParticleType_SetShape(int32_t id, int32_t shape);
void ParticleType_SetSprite(int32_t id, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_SetSubimage(int32_t id, int32_t frame);
void ParticleType_SetSize(int32_t id, float min, float max, float incr, float wiggle);
void ParticleType_SetSizeX(int32_t id, float min, float max, float incr, float wiggle);
void ParticleType_SetSizeY(int32_t id, float min, float max, float incr, float wiggle);
void ParticleType_SetScale(int32_t id, float x, float y);
void ParticleType_SetLife(int32_t id, int32_t min, int32_t max);
void ParticleType_SetStep(int32_t id, int32_t number, int32_t type);
void ParticleType_SetDeath(int32_t id, int32_t number, int32_t type);
void ParticleType_SetSpeed(int32_t id, float min, float max, float incr, float wiggle);
void ParticleType_SetDirection(int32_t id, float min, float max, float incr, float wiggle);
void ParticleType_SetOrientation(int32_t id, float min, float max, float incr, float wiggle, bool relative);
void ParticleType_SetGravity(int32_t id, float amount, float direction);
void ParticleType_SetColour1(int32_t id, uint32_t c);
void ParticleType_SetColour2(int32_t id, uint32_t c1, uint32_t c2);
void ParticleType_SetColour3(int32_t id, uint32_t c1, uint32_t c2, uint32_t c3);
void ParticleType_SetColourMix(int32_t id, uint32_t c1, uint32_t c2);
void ParticleType_SetColourRGB(int32_t id, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                               int32_t bmax);
void ParticleType_SetColourHSV(int32_t id, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                               int32_t vmax);
void ParticleType_SetAlpha1(int32_t id, float a);
void ParticleType_SetAlpha2(int32_t id, float a1, float a3);
void ParticleType_SetAlpha3(int32_t id, float a1, float a2, float a3);
void ParticleType_SetBlend(int32_t id, bool additive);

// Module (the reset, free and register calls of the whole folder are in
// Function_Particle.h).
float Particle_RandomInRange(float min, float max, int32_t distribution);
