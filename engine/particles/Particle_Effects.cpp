#include "particles/Particle_Effects.h"

#include <cmath>
#include <map>
#include <utility>

#include "core/VM_Trunc.h"
#include "objects/Room.h"
#include "particles/Particle_Layer.h"
#include "particles/Particle_Main.h"
#include "platform/Random.h"
#include "rooms/Layer.h"

int32_t g_EffectsBelow = -1;
int32_t g_EffectsAbove = -1;
void (*g_pEffectFrameRates)(double* gameSpeed, double* measured) = nullptr;

namespace {

constexpr int32_t kEffectTypeCount = 35;
// Where each effect's types start in the cache (three sizes each, the
// explosion two per size, rain and snow one).
enum : int32_t {
    EFX_EXPLOSION = 0,
    EFX_RING = 6,
    EFX_ELLIPSE = 9,
    EFX_FIREWORK = 12,
    EFX_SMOKE = 15,
    EFX_SMOKEUP = 18,
    EFX_STAR = 21,
    EFX_SPARK = 24,
    EFX_FLARE = 27,
    EFX_CLOUD = 30,
    EFX_RAIN = 33,
    EFX_SNOW = 34,
};

// The serials of the shared systems: a script may destroy one by its number
// and make its own in the slot, which the effects must not take over.
uint32_t s_effectsBelowSerial = 0;
uint32_t s_effectsAboveSerial = 0;

// The cached types and their serials: a script may destroy one by its number
// and make its own in the slot, which the effects must not rewrite.
int32_t s_effectTypes[kEffectTypeCount];
uint32_t s_effectTypeSerials[kEffectTypeCount];
bool s_effectTypesMade = false;
// Each layer's effect system, by the room that holds the layer and its id,
// with its serial: layers of a room built again keep their ids, and a system
// id freed at room end may belong to another system by then (its element id
// too: a game load gives element ids out again from the saved count). Two
// rooms' layers may share an id: a layer of another room named while it is
// the layer target is not the running room's layer of that id.
struct EffectLayerSystem {
    int32_t system;
    uint32_t serial;
};
std::map<std::pair<const CRoom*, int32_t>, EffectLayerSystem> s_effectLayerSystems;

// 0 small, 2 large, any other value medium.
int32_t EffectSize(int32_t size) { return size == 0 ? 0 : size == 2 ? 2 : 1; }

// A life of n steps at the factor: n / f to the nearest whole step, ties to
// even; held at the integers' ends (a very high room's rain and snow).
int32_t EffectLife(double lifeOverFactor) { return VM_TruncHeld32(std::nearbyint(lifeOverFactor)); }
int32_t EffectLife(float n, float f) { return EffectLife(static_cast<double>(n / f)); }

bool EffectIsShared(int32_t system, uint32_t serial)
{
    const CParticleSystem* s = ParticleSystem_Get(system);
    return s && s->serial == serial;
}

void EffectEnsureShared(int32_t& system, uint32_t& serial, float layerDepth, float plainDepth)
{
    if (EffectIsShared(system, serial)) {
        // One that lost its element (a game load builds the room's layers
        // again without it) goes back to its depth, else it shows nothing
        // until the next room.
        if (Layer_InUse() && ParticleSystem_GetLayer(system) < 0) ParticleSystem_ApplyDepth(system);
        return;
    }
    system = ParticleSystem_CreateOnLayer(-1, true);
    const CParticleSystem* s = ParticleSystem_Get(system);
    serial = s ? s->serial : 0;
    ParticleSystem_SetDepth(system, Layer_InUse() ? layerDepth : plainDepth);
}

void EffectPut(int32_t system, float x, float y, int32_t type, uint32_t colour, int32_t n)
{
    ParticleSystem_CreateParticlesColour(system, x, y, type, colour, n);
}

void EffectExplosion(int32_t system, float x, float y, int32_t sz, uint32_t colour, float f)
{
    struct Row {
        float size, sizeIncr, speed, speedIncr, lifeMin, lifeMax, smokeSize, smokeIncr, smokeLife;
    };
    static const Row kRows[3] = {{0.1f, 0.05f, 2, -0.1f, 10, 15, 0.1f, 0.1f, 15},
                                 {0.3f, 0.1f, 4, -0.18f, 12, 17, 0.3f, 0.2f, 17},
                                 {0.4f, 0.2f, 7, -0.2f, 15, 20, 0.4f, 0.4f, 20}};
    const Row& r = kRows[sz];
    const int32_t flames = s_effectTypes[EFX_EXPLOSION + 2 * sz];
    ParticleType_SetShape(flames, 10);
    ParticleType_SetSize(flames, r.size, r.size, r.sizeIncr * f, 0);
    ParticleType_SetSpeed(flames, r.speed * f, r.speed * f, r.speedIncr * f, 0);
    ParticleType_SetDirection(flames, 0, 360, 0, 0);
    ParticleType_SetOrientation(flames, 0, 360, 0, 0, false);
    ParticleType_SetAlpha2(flames, 0.6f, 0);
    ParticleType_SetLife(flames, EffectLife(r.lifeMin, f), EffectLife(r.lifeMax, f));
    EffectPut(system, x, y, flames, colour, 20);
    const int32_t smoke = s_effectTypes[EFX_EXPLOSION + 2 * sz + 1];
    ParticleType_SetShape(smoke, 10);
    ParticleType_SetSize(smoke, r.smokeSize, r.smokeSize, r.smokeIncr * f, 0);
    ParticleType_SetOrientation(smoke, 0, 360, 0, 0, false);
    ParticleType_SetAlpha2(smoke, 0.8f, 0);
    const int32_t life = EffectLife(r.smokeLife, f);
    ParticleType_SetLife(smoke, life, life);
    EffectPut(system, x, y, smoke, 0, 1);
}

void EffectRing(int32_t system, float x, float y, int32_t sz, uint32_t colour, float f, bool ellipse)
{
    static const float kGrowth[2][3] = {{0.15f, 0.25f, 0.4f}, {0.2f, 0.35f, 0.6f}};
    static const float kLife[3][2] = {{10, 12}, {13, 15}, {18, 20}};
    const int32_t t = s_effectTypes[(ellipse ? EFX_ELLIPSE : EFX_RING) + sz];
    ParticleType_SetShape(t, 6);
    ParticleType_SetAlpha2(t, 1, 0);
    ParticleType_SetSize(t, 0, 0, kGrowth[ellipse ? 1 : 0][sz] * f, 0);
    if (ellipse) ParticleType_SetScale(t, 1, 0.5f);
    ParticleType_SetLife(t, EffectLife(kLife[sz][0], f), EffectLife(kLife[sz][1], f));
    EffectPut(system, x, y, t, colour, 1);
}

void EffectFirework(int32_t system, float x, float y, int32_t sz, uint32_t colour, float f)
{
    struct Row {
        float speedMax, lifeMin, lifeMax, gravity;
        int32_t count;
    };
    static const Row kRows[3] = {{3, 15, 25, 0.1f, 75}, {6, 20, 30, 0.15f, 150}, {8, 30, 40, 0.17f, 250}};
    const Row& r = kRows[sz];
    const int32_t t = s_effectTypes[EFX_FIREWORK + 1];
    ParticleType_SetShape(t, 8);
    ParticleType_SetSize(t, 0.1f, 0.2f, 0, 0);
    ParticleType_SetDirection(t, 0, 360, 0, 0);
    ParticleType_SetAlpha2(t, 1, 0.4f);
    ParticleType_SetGravity(t, r.gravity * f, 270);
    ParticleType_SetSpeed(t, 0.5f * f, r.speedMax * f, 0, 0);
    ParticleType_SetLife(t, EffectLife(r.lifeMin, f), EffectLife(r.lifeMax, f));
    EffectPut(system, x, y, t, colour, r.count);
}

void EffectSmoke(int32_t system, float x, float y, int32_t sz, uint32_t colour, float f, bool rising)
{
    struct Row {
        float sizeMin, sizeMax, life;
        int32_t count, spread;
        float speedMin, speedMax;
    };
    static const Row kRows[3] = {
        {0.2f, 0.4f, 25, 6, 5, 3, 4}, {0.4f, 0.7f, 30, 11, 15, 5, 6}, {0.4f, 1.0f, 50, 16, 30, 6, 7}};
    const Row& r = kRows[sz];
    const int32_t t = s_effectTypes[(rising ? EFX_SMOKEUP : EFX_SMOKE) + sz];
    ParticleType_SetShape(t, 10);
    ParticleType_SetSize(t, r.sizeMin, r.sizeMax, -0.01f * f, 0);
    ParticleType_SetAlpha2(t, 0.4f, 0);
    const int32_t life = EffectLife(r.life, f);
    ParticleType_SetLife(t, life, life);
    if (rising) {
        ParticleType_SetDirection(t, 90, 90, 0, 0);
        ParticleType_SetSpeed(t, r.speedMin * f, r.speedMax * f, 0, 0);
    }
    const int32_t d = r.spread;
    for (int32_t k = 0; k < r.count; ++k) {
        const float dy = static_cast<float>(Random_Int(2 * d));
        const float dx = static_cast<float>(Random_Int(2 * d));
        EffectPut(system, x - static_cast<float>(d) + dx, y - static_cast<float>(d) + dy, t, colour, 1);
    }
}

void EffectStar(int32_t system, float x, float y, int32_t sz, uint32_t colour, float f, int32_t first, int32_t shape)
{
    static const float kSize[3] = {0.4f, 0.75f, 1.2f};
    static const float kIncr[3] = {-0.02f, -0.03f, -0.04f};
    static const float kLife[3] = {20, 25, 30};
    const int32_t t = s_effectTypes[first + sz];
    ParticleType_SetShape(t, shape);
    ParticleType_SetOrientation(t, 0, 360, 0, 0, false);
    const float max = (first == EFX_STAR && sz == 0) ? 0.3f : kSize[sz];
    ParticleType_SetSize(t, kSize[sz], max, kIncr[sz] * f, 0);
    const int32_t life = EffectLife(kLife[sz], f);
    ParticleType_SetLife(t, life, life);
    EffectPut(system, x, y, t, colour, 1);
}

void EffectCloud(int32_t system, float x, float y, int32_t sz, uint32_t colour, float f)
{
    static const float kSize[3] = {2, 4, 8};
    const int32_t t = s_effectTypes[EFX_CLOUD + sz];
    ParticleType_SetShape(t, 10);
    ParticleType_SetSize(t, kSize[sz], kSize[sz], 0, 0);
    ParticleType_SetScale(t, 1, 0.5f);
    ParticleType_SetAlpha3(t, 0, 0.3f, 0);
    const int32_t life = EffectLife(100, f);
    ParticleType_SetLife(t, life, life);
    EffectPut(system, x, y, t, colour, 1);
}

// Rain and snow fall from a strip above the whole room, only while a room runs;
// the x and y given are not used.
void EffectWeather(int32_t system, int32_t sz, uint32_t colour, float f, bool snow)
{
    const CRoom* room = g_RunRoom;
    if (room == nullptr) return;
    static const int32_t kCount[2][3] = {{2, 5, 9}, {1, 3, 7}};
    const int32_t t = s_effectTypes[snow ? EFX_SNOW : EFX_RAIN];
    const double height = room->m_height;
    if (snow) {
        ParticleType_SetShape(t, 13);
        ParticleType_SetSize(t, 0.1f, 0.25f, 0, 0);
        ParticleType_SetAlpha1(t, 0.6f);
        ParticleType_SetOrientation(t, 0, 360, 0, 0, false);
        ParticleType_SetSpeed(t, 2.5f * f, 3 * f, 0, 0);
        ParticleType_SetDirection(t, 240, 300, 0, 20);
        ParticleType_SetLife(t, EffectLife(static_cast<float>(height) * 0.5f, f),
                             EffectLife(height * 0.5 / f));
    } else {
        ParticleType_SetShape(t, 3);
        ParticleType_SetSize(t, 0.2f, 0.3f, 0, 0);
        ParticleType_SetOrientation(t, 0, 0, 0, 0, true);  // the line lies along its motion
        ParticleType_SetSpeed(t, 7 * f, 7 * f, 0, 0);
        ParticleType_SetDirection(t, 260, 260, 0, 0);
        ParticleType_SetAlpha1(t, 0.4f);
        const int32_t life = EffectLife(static_cast<float>(height) * 0.2f, f);
        ParticleType_SetLife(t, life, life);
    }
    for (int32_t k = 0; k < kCount[snow ? 1 : 0][sz]; ++k) {
        const double across = Random_Real(1) * 1.2;
        const float x = static_cast<float>(room->m_width * across - (snow ? 60 : 0));
        const float y = static_cast<float>(Random_Real(20) - 30);
        EffectPut(system, x, y, t, colour, 1);
    }
}

}  // namespace

void Effect_Init()
{
    EffectEnsureShared(g_EffectsBelow, s_effectsBelowSerial, 50, 100000);
    EffectEnsureShared(g_EffectsAbove, s_effectsAboveSerial, -15000, -100000);
    for (int32_t k = 0; k < kEffectTypeCount; ++k) {
        const CParticleType* t = s_effectTypesMade ? ParticleType_Get(s_effectTypes[k]) : nullptr;
        if (t && t->serial == s_effectTypeSerials[k]) continue;
        s_effectTypes[k] = ParticleType_Create();
        s_effectTypeSerials[k] = ParticleType_Get(s_effectTypes[k])->serial;
    }
    s_effectTypesMade = true;
}

float Effect_SpeedFactor()
{
    double gameSpeed = 0, measured = 0;
    if (g_pEffectFrameRates) g_pEffectFrameRates(&gameSpeed, &measured);
    int32_t s = 0;
    if (Layer_InUse()) s = VM_TruncHeld32(gameSpeed);
    else if (g_RunRoom) s = g_RunRoom->m_speed;
    else return 1;
    const double r = measured;
    if (s > 30 && r > 30) return static_cast<float>(s / r < 1.2 ? 30.0 / s : 30.0 / r);
    return 1;
}

void Effect_Create(int32_t system, int32_t kind, float x, float y, int32_t size, uint32_t colour)
{
    Effect_Init();
    const float f = Effect_SpeedFactor();
    const int32_t sz = EffectSize(size);
    switch (kind) {
    case EFFECT_EXPLOSION: EffectExplosion(system, x, y, sz, colour, f); break;
    case EFFECT_RING: EffectRing(system, x, y, sz, colour, f, false); break;
    case EFFECT_ELLIPSE: EffectRing(system, x, y, sz, colour, f, true); break;
    case EFFECT_FIREWORK: EffectFirework(system, x, y, sz, colour, f); break;
    case EFFECT_SMOKE: EffectSmoke(system, x, y, sz, colour, f, false); break;
    case EFFECT_SMOKEUP: EffectSmoke(system, x, y, sz, colour, f, true); break;
    case EFFECT_STAR: EffectStar(system, x, y, sz, colour, f, EFX_STAR, 4); break;
    case EFFECT_SPARK: EffectStar(system, x, y, sz, colour, f, EFX_SPARK, 9); break;
    case EFFECT_FLARE: EffectStar(system, x, y, sz, colour, f, EFX_FLARE, 8); break;
    case EFFECT_CLOUD: EffectCloud(system, x, y, sz, colour, f); break;
    case EFFECT_RAIN: EffectWeather(system, sz, colour, f, false); break;
    case EFFECT_SNOW: EffectWeather(system, sz, colour, f, true); break;
    default: break;
    }
}

void Effect_ClearAll()
{
    if (EffectIsShared(g_EffectsBelow, s_effectsBelowSerial)) ParticleSystem_ClearParticles(g_EffectsBelow);
    if (EffectIsShared(g_EffectsAbove, s_effectsAboveSerial)) ParticleSystem_ClearParticles(g_EffectsAbove);
}

int32_t Effect_LayerSystem(int32_t layerId)
{
    const std::pair<const CRoom*, int32_t> key{Room_GetTargetRoom(), layerId};
    auto found = s_effectLayerSystems.find(key);
    if (found != s_effectLayerSystems.end()) {
        // Still on a layer of the running room: one without an element would
        // show nothing.
        const CParticleSystem* s = ParticleSystem_Get(found->second.system);
        if (s && s->serial == found->second.serial && ParticleSystem_GetLayer(found->second.system) >= 0)
            return found->second.system;
    }
    // Systems gone with their rooms leave their entries: rooms built anew on
    // every visit would otherwise add theirs for as long as the game runs.
    std::erase_if(s_effectLayerSystems, [](const auto& entry) {
        const CParticleSystem* s = ParticleSystem_Get(entry.second.system);
        return s == nullptr || s->serial != entry.second.serial;
    });
    const int32_t id = ParticleSystem_CreateOnLayer(layerId, false);
    if (id >= 0) s_effectLayerSystems[key] = {id, ParticleSystem_Get(id)->serial};
    return id;
}

int32_t Effect_LayerAtDepth(int32_t depth)
{
    CRoom* room = Room_GetTargetRoom();
    if (room == nullptr) return -1;
    CLayer* layer = Room_FindLayerAtDepth(room, depth, true);
    if (layer == nullptr) layer = Layer_CreateAtDepth(room, depth);
    return layer ? layer->m_id : -1;
}

void Effect_Reset()
{
    g_EffectsBelow = g_EffectsAbove = -1;
    s_effectsBelowSerial = s_effectsAboveSerial = 0;
    s_effectTypesMade = false;
    s_effectLayerSystems.clear();
}

int32_t Effect_CachedType(int32_t n)
{
    return s_effectTypesMade && n >= 0 && n < kEffectTypeCount ? s_effectTypes[n] : -1;
}
