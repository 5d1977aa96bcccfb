/*
 * Serialises particle emitters and particle systems into two chunks of the same frame: the word 1,
 * a counted table of record offsets, then the records. Both writers lay down the offset table
 * first and bind labels[i] just before record i. The records carry no field tags, so the order of
 * the calls is the format itself. A system names its emitters by number alone; those numbers must
 * fit the emitter table, which is not consulted here.
 */
#include "Pack_Particles.h"

void Pack_WritePSEM(PackForm& form, const std::vector<PackParticleEmitter>& emitters)
{
    if (emitters.empty()) return form.WriteEmptyChunk("PSEM");
    form.BeginChunk("PSEM");
    form.U32(1);
    const std::vector<PackLabel> labels = form.OffsetList(emitters.size());
    for (size_t i = 0; i < emitters.size(); ++i) {
        const PackParticleEmitter& e = emitters[i];
        form.PlaceLabel(labels[i]);
        form.StringRef(e.name);
        form.I32(e.enabled);
        form.I32(e.mode);
        form.F32(e.number);
        form.I32(e.relative);
        form.F32(e.delayMin);
        form.F32(e.delayMax);
        form.I32(e.delayUnit);
        form.F32(e.intervalMin);
        form.F32(e.intervalMax);
        form.I32(e.intervalUnit);
        form.I32(e.distribution);
        form.I32(e.regionShape);
        for (float v : {e.regionX, e.regionY, e.regionWidth, e.regionHeight}) form.F32(v);
        // Holds the place of one word between region and particle type; without it the sprite and
        // all later fields would move by four bytes.
        form.Zeros(4);
        form.I32(e.sprite);
        form.I32(e.shape);
        form.F32(e.frame);
        form.I32(e.animate);
        form.I32(e.stretch);
        form.I32(e.random);
        for (uint32_t c : e.colours) form.U32(c);
        form.I32(e.additive);
        // 26 floats, 104 bytes: with the 112 bytes before them and the five integers after them
        // the record comes to 236.
        for (float v : {e.lifeMin, e.lifeMax, e.xscale, e.yscale, e.sizeXMin, e.sizeXMax, e.sizeYMin, e.sizeYMax,
                        e.sizeXIncr, e.sizeYIncr, e.sizeXWiggle, e.sizeYWiggle, e.speedMin, e.speedMax, e.speedIncr,
                        e.speedWiggle, e.gravAmount, e.gravDir, e.dirMin, e.dirMax, e.dirIncr, e.dirWiggle, e.angMin,
                        e.angMax, e.angIncr, e.angWiggle})
            form.F32(v);
        for (int32_t v : {e.angRelative, e.deathType, e.deathNumber, e.stepType, e.stepNumber}) form.I32(v);
    }
    form.EndChunk();
}

void Pack_WritePSYS(PackForm& form, const std::vector<PackParticleSystem>& systems)
{
    if (systems.empty()) return form.WriteEmptyChunk("PSYS");
    form.BeginChunk("PSYS");
    form.U32(1);
    const std::vector<PackLabel> labels = form.OffsetList(systems.size());
    for (size_t i = 0; i < systems.size(); ++i) {
        const PackParticleSystem& s = systems[i];
        form.PlaceLabel(labels[i]);
        form.StringRef(s.name);
        // The emitter count goes last because the list it counts follows at once; three emitters
        // make a record of 24 + 12 = 36 bytes.
        for (int32_t v : {s.originX, s.originY, s.drawOrder, s.globalSpace, static_cast<int32_t>(s.emitters.size())})
            form.I32(v);
        for (int32_t n : s.emitters) form.I32(n);
    }
    form.EndChunk();
}
