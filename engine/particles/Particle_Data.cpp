/*
 * Loads particle emitter and system assets from two game data chunks into two tables, then builds
 * live systems from them. Each emitter record yields a particle type and an emitter that refers to
 * it by number. System records name emitters by their index in the emitter table, so that table
 * has to be filled before the system chunk is loaded. Applying an asset copies its emitters into a
 * live system's own slots, while a burst only emits their particles once at a point.
 */
#include "particles/Particle_Data.h"

#include <cmath>

#include "data/Form.h"
#include "data/Wad.h"
#include "particles/Particle_Main.h"
#include "platform/Console.h"

namespace {

constexpr uint32_t kPartEmitterRecordSize = 236;
constexpr uint32_t kPartSystemRecordHead = 24;

std::vector<CParticleEmitter*> s_partEmitterAssets;
std::vector<CParticleSystemAsset*> s_partSystemAssets;

// Absolute record offsets must point inside the chunk body with the whole
// record there.
bool PartRecordInChunk(const WadChunk& chunk, uint32_t at, uint64_t size)
{
    // Compares by subtraction, so at + size is never formed and cannot wrap. In a chunk at 1000 of
    // length 300, a 236-byte record may start at 1064 (64 + 236 = 300) but not at 1065.
    return at >= chunk.offset && static_cast<uint64_t>(at) - chunk.offset <= chunk.length &&
           size <= chunk.length - (static_cast<uint64_t>(at) - chunk.offset);
}

// The absolute offset of record i from the chunk's offset list, checked.
bool PartRecordAt(const WadChunk& chunk, uint32_t i, uint64_t size, const char* what, uint32_t& at)
{
    at = 0;
    // The offset list starts 8 bytes into the body with four bytes per entry, so the offset of
    // record 2 is read at 16.
    Wad_BodySpan(chunk).Read(8 + 4ull * i, at);
    if (PartRecordInChunk(chunk, at, size)) return true;
    return Wad_ChunkError(chunk, "%s %u: record at %u is outside the chunk", what, i, at);
}

struct PartRecordReader {
    WadSpan file;
    uint32_t at;
    int32_t I32(uint32_t offset) const
    {
        int32_t v = 0;
        file.Read(at + static_cast<uint64_t>(offset), v);
        return v;
    }
    uint32_t U32(uint32_t offset) const { return static_cast<uint32_t>(I32(offset)); }
    float F32(uint32_t offset) const
    {
        float v = 0;
        file.Read(at + static_cast<uint64_t>(offset), v);
        return v;
    }
};

void PartReadType(const PartRecordReader& r, CParticleType* t)
{
    t->sprite = r.I32(72);
    t->shape = r.I32(76);
    // The casts here and for the life range rely on the caller having put these floats through
    // Wad_FitsInt32, because converting a float outside the int32_t range is undefined.
    t->frame = static_cast<int32_t>(r.F32(80));
    t->animate = r.I32(84) != 0;
    t->stretch = r.I32(88) != 0;
    t->random = r.I32(92) != 0;
    t->colourMode = 2;
    float* alphas[3] = {&t->alpha1, &t->alpha2, &t->alpha3};
    for (int32_t k = 0; k < 3; ++k) {
        // Alpha is packed in the top byte and colour in the low 24 bits: 0x80FF0000 gives colour
        // 0xFF0000 and alpha 128 / 255, about 0.5.
        const uint32_t c = r.U32(96 + 4 * static_cast<uint32_t>(k));
        t->colour[k] = static_cast<int32_t>(c & 0xFFFFFF);
        *alphas[k] = static_cast<float>(c >> 24) / 255.0f;
    }
    t->additive = r.I32(108) != 0;
    t->lifeMin = static_cast<int32_t>(r.F32(112));
    t->lifeMax = static_cast<int32_t>(r.F32(116));
    // The list follows the order of the record: 24 floats from offset 120 up to 216, where
    // angRelative comes next. Adding or dropping an entry makes the ones after it read the wrong
    // offsets.
    float* floats[] = {&t->xscale,      &t->yscale,      &t->sizeXMin,   &t->sizeXMax,    &t->sizeYMin,
                       &t->sizeYMax,    &t->sizeXIncr,   &t->sizeYIncr,  &t->sizeXWiggle, &t->sizeYWiggle,
                       &t->speedMin,    &t->speedMax,    &t->speedIncr,  &t->speedWiggle, &t->gravAmount,
                       &t->gravDir,     &t->dirMin,      &t->dirMax,     &t->dirIncr,     &t->dirWiggle,
                       &t->angMin,      &t->angMax,      &t->angIncr,    &t->angWiggle};
    uint32_t offset = 120;
    for (float* f : floats) *f = r.F32(offset), offset += 4;
    t->angRelative = r.I32(216) != 0;
    t->deathType = r.I32(220);
    t->deathNumber = r.I32(224);
    t->stepType = r.I32(228);
    t->stepNumber = r.I32(232);
}

void PartReadEmitter(const PartRecordReader& r, CParticleEmitter* e, const char* name, int32_t type)
{
    e->name = name ? name : "";
    e->enabled = r.I32(4) != 0;
    e->mode = r.I32(8);
    e->number = r.F32(12);
    e->relative = r.I32(16) != 0;
    e->delayMin = r.F32(20);
    e->delayMax = r.F32(24);
    e->delayUnit = r.I32(28);
    e->intervalMin = r.F32(32);
    e->intervalMax = r.F32(36);
    e->intervalUnit = r.I32(40);
    e->distribution = r.I32(44);
    e->shape = r.I32(48);
    const float x = r.F32(52), y = r.F32(56), w = r.F32(60), h = r.F32(64);
    // The record holds a centre and a size, the emitter its edges: x 10 with w 40 becomes -10 to
    // 30.
    e->xmin = x - w * 0.5f;
    e->xmax = x + w * 0.5f;
    e->ymin = y - h * 0.5f;
    e->ymax = y + h * 0.5f;
    e->type = type;
}

}  // namespace

void ParticleAsset_FreeAll()
{
    for (CParticleEmitter* e : s_partEmitterAssets) delete e;
    s_partEmitterAssets.clear();
    for (CParticleSystemAsset* a : s_partSystemAssets) delete a;
    s_partSystemAssets.clear();
}

bool ParticleEmitter_LoadChunk(const WadChunk& chunk)
{
    if (chunk.length == 0) return true;
    const WadSpan body = Wad_BodySpan(chunk);
    uint32_t count = 0;
    if (!Wad_ReadCount(chunk, body, 4, 4, count, "emitter asset")) return false;
    // The old emitters go only once the count has been read, so a bad count leaves them in place.
    // A bad record further on returns false with the records before it already in the table.
    for (CParticleEmitter* e : s_partEmitterAssets) delete e;
    s_partEmitterAssets.clear();
    s_partEmitterAssets.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        if (!PartRecordAt(chunk, i, kPartEmitterRecordSize, "emitter asset", at)) return false;
        const PartRecordReader r{Wad_FileSpan(), at};
        const char* name = nullptr;
        if (!Wad_String(r.U32(0), name)) return Wad_ChunkError(chunk, "emitter asset %u: bad name reference", i);
        // The frame and the life range are kept as whole numbers.
        const float frame = r.F32(80), lifeMin = r.F32(112), lifeMax = r.F32(116);
        // Checked before the type is created, so a rejected record leaves no particle type behind.
        if (!Wad_FitsInt32(frame) || !Wad_FitsInt32(lifeMin) || !Wad_FitsInt32(lifeMax))
            return Wad_ChunkError(chunk, "emitter asset %u: frame %g and life %g to %g are not whole numbers", i,
                                  static_cast<double>(frame), static_cast<double>(lifeMin),
                                  static_cast<double>(lifeMax));
        const int32_t type = ParticleType_Create();
        PartReadType(r, ParticleType_Get(type));
        auto* e = new CParticleEmitter{};
        PartReadEmitter(r, e, name, type);
        s_partEmitterAssets.push_back(e);
    }
    return true;
}

bool ParticleSystem_LoadChunk(const WadChunk& chunk)
{
    if (chunk.length == 0) return true;
    const WadSpan body = Wad_BodySpan(chunk);
    uint32_t count = 0;
    if (!Wad_ReadCount(chunk, body, 4, 4, count, "particle system asset")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        if (!PartRecordAt(chunk, i, kPartSystemRecordHead, "particle system asset", at)) return false;
        const PartRecordReader r{Wad_FileSpan(), at};
        const uint32_t m = r.U32(20);
        // The head had to be checked first to read m. 4ull keeps the product in 64 bits; in 32
        // bits a count of 0x40000000 would wrap to 0 and pass.
        if (!PartRecordInChunk(chunk, at, kPartSystemRecordHead + 4ull * m))
            return Wad_ChunkError(chunk, "particle system asset %u: %u emitters do not fit in the chunk", i, m);
        const char* name = nullptr;
        if (!Wad_String(r.U32(0), name))
            return Wad_ChunkError(chunk, "particle system asset %u: bad name reference", i);
        auto* a = new CParticleSystemAsset{};
        // A record may have no name at all; the flag keeps that apart from an empty name, since
        // both are stored as an empty string.
        a->hasName = name != nullptr;
        a->name = name ? name : "";
        a->originX = r.I32(4);
        a->originY = r.I32(8);
        a->drawOrder = r.I32(12);
        a->globalSpace = r.I32(16) != 0;
        a->index = static_cast<int32_t>(s_partSystemAssets.size());
        for (uint32_t k = 0; k < m; ++k) {
            const int32_t n = r.I32(kPartSystemRecordHead + 4 * k);
            // The asset is not in the table yet, so nothing else would delete it on this way out.
            if (n < 0 || n >= ParticleEmitterAsset_Count()) {
                delete a;
                return Wad_ChunkError(chunk, "particle system asset %u: emitter %d does not exist", i, n);
            }
            a->emitters.push_back(n);
        }
        s_partSystemAssets.push_back(a);
    }
    return true;
}

void Particle_RegisterChunkLoaders()
{
    Form_RegisterChunkLoader("PSEM", ParticleEmitter_LoadChunk);
    Form_RegisterChunkLoader("PSYS", ParticleSystem_LoadChunk);
}

int32_t ParticleSystemAsset_Count() { return static_cast<int32_t>(s_partSystemAssets.size()); }

const CParticleSystemAsset* ParticleSystemAsset_Get(int32_t asset)
{
    return asset >= 0 && asset < ParticleSystemAsset_Count() ? s_partSystemAssets[asset] : nullptr;
}

int32_t ParticleEmitterAsset_Count() { return static_cast<int32_t>(s_partEmitterAssets.size()); }

const CParticleEmitter* ParticleEmitterAsset_Get(int32_t number)
{
    return number >= 0 && number < ParticleEmitterAsset_Count() ? s_partEmitterAssets[number] : nullptr;
}

// Emitter settings are copied, but the particle type is shared by number: a change to that type
// reaches each system made from the asset.
bool ParticleSystem_ApplyAsset(int32_t id, int32_t asset)
{
    const CParticleSystemAsset* a = ParticleSystemAsset_Get(asset);
    CParticleSystem* s = ParticleSystem_Get(id);
    if (a == nullptr || s == nullptr) return false;
    s->asset = a->index;
    s->oldToNew = a->drawOrder == 0;
    s->globalSpace = a->globalSpace;
    // Listed emitters 5, 7, 9 are created as 9, 7, 5. ParticleSystem_Draw walks the slots upwards,
    // so when slots are handed out in rising order the first listed emitter is drawn last, over
    // the others.
    for (size_t k = a->emitters.size(); k-- > 0;) {
        const CParticleEmitter* src = ParticleEmitterAsset_Get(a->emitters[k]);
        if (src == nullptr) continue;
        const int32_t index = ParticleEmitter_Create(id);
        CParticleEmitter* e = ParticleEmitter_Get(id, index);
        e->name = src->name;
        e->enabled = src->enabled;
        e->mode = src->mode;
        e->number = src->number;
        e->relative = src->relative;
        e->distribution = src->distribution;
        e->shape = src->shape;
        e->xmin = src->xmin, e->xmax = src->xmax, e->ymin = src->ymin, e->ymax = src->ymax;
        e->type = src->type;
        // Delay and interval go through their setters, and this must come before the test of
        // e->delay below, which decides whether a non-streaming emitter emits at once.
        ParticleEmitter_SetDelay(id, index, static_cast<float>(src->delayMin), static_cast<float>(src->delayMax),
                                 src->delayUnit);
        ParticleEmitter_SetInterval(id, index, static_cast<float>(src->intervalMin),
                                    static_cast<float>(src->intervalMax), src->intervalUnit);
        if (!e->enabled) continue;
        if (e->mode == PART_MODE_STREAM) ParticleEmitter_SetStream(id, index, e->type, e->number);
        else if (e->delay <= 0) ParticleEmitter_EmitStream(id, index, e->type, e->number);
    }
    return true;
}

int32_t ParticleSystem_CreateFromAsset(int32_t asset, bool persistent)
{
    // Tested before the instance is made, so a bad asset number leaves no empty system behind.
    if (ParticleSystemAsset_Get(asset) == nullptr) return -1;
    const int32_t id = ParticleSystem_NewInstance(persistent);
    ParticleSystem_ApplyAsset(id, asset);
    return id;
}

void ParticleSystem_Burst(int32_t id, float x, float y, int32_t asset)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr) {
        ErrorConsole_Output("part_particles_burst :: particle system does not exist!");
        return;
    }
    const CParticleSystemAsset* a = ParticleSystemAsset_Get(asset);
    if (a == nullptr) {
        ErrorConsole_Output("part_particles_burst :: particle system asset does not exist!");
        return;
    }
    const size_t m = a->emitters.size();
    // Emitters in use only: a free slot is not updated, so particles put
    // there would never age or die.
    std::vector<int32_t> targets;
    // Slots are gathered in rising order and made up to m with new ones: for an asset of 3
    // emitters, a system with only slot 0 usable gives slot 0 and two new slots. Slots beyond the
    // first m are not used.
    for (int32_t i = 0; i < static_cast<int32_t>(s->emitters.size()); ++i)
        if (s->emitters[i]->enabled && s->emitters[i]->inUse) targets.push_back(i);
    while (targets.size() < m) targets.push_back(ParticleEmitter_Create(id));
    for (size_t k = 0; k < m; ++k) {
        // Pairs the last listed emitter with the first target, the same backward order as
        // ParticleSystem_ApplyAsset. A disabled source still uses up its target, which keeps the
        // later pairs aligned.
        const CParticleEmitter* src = ParticleEmitterAsset_Get(a->emitters[m - 1 - k]);
        if (src == nullptr || !src->enabled) continue;
        // The region is relative to the burst point: edges -10 to 30 with x 100 start at 90 and
        // are 40 wide. The source's mode, delay and interval are not consulted.
        ParticleEmitter_EmitRegion(id, targets[k], x + src->xmin, y + src->ymin, src->xmax - src->xmin,
                                   src->ymax - src->ymin, src->shape, src->distribution, src->type, src->number);
    }
}
