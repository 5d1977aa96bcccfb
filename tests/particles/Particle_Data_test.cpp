// Particle assets written by the packer and read back: emitters in reverse
// order, bursts with and without a delay, alpha from the colours' top bytes,
// the readers' errors on bad offsets and emitter numbers, and a star-field
// system drifting down over frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "Pack_Game.h"
#include "data/Form.h"
#include "particles/Function_Particle.h"
#include "particles/Particle_Data.h"
#include "particles/Particle_Main.h"
#include "platform/Random.h"
#include "runner/Run_DataFile.h"

namespace {

// Fixture that packs a PackGame into bytes and reads it back through the particle chunk loaders. A
// test fills game and calls Load, or edits the packed bytes with Poke and calls LoadFile, which
// does not pack again and so keeps the edits.
struct ParticleAssets : testing::Test {
    PackGame game;
    std::vector<uint8_t> file;

    void SetUp() override
    {
        Particle_ResetAll();
        // The fixed seed makes random draws, such as positions inside an emitter's region, the
        // same on every run.
        Random_SetSeed(99);
    }
    void TearDown() override
    {
        // The unload comes first, while the file member still holds the bytes the game was loaded
        // from; members are destroyed only after TearDown.
        RunnerUnloadGame();
        Form_ResetChunkLoaders();
        Particle_ResetAll();
    }
    bool Load()
    {
        if (!Pack_WriteDataFile(game, file)) return false;
        return LoadFile();
    }
    // Clears the previous game, loaders and particle tables before registering the loaders again,
    // so one test can call it repeatedly and each load starts from empty tables. Code_Load must
    // succeed before the chunks are read.
    bool LoadFile()
    {
        RunnerUnloadGame();
        Form_ResetChunkLoaders();
        Particle_ResetAll();
        Particle_RegisterChunkLoaders();
        return Code_Load(file.data(), static_cast<uint32_t>(file.size())) &&
               LoadGameChunks(file.data(), static_cast<uint32_t>(file.size()));
    }
    // Absolute offset of a chunk's body in the written file.
    uint32_t ChunkBody(const char* tag) const
    {
        // The walk starts past the 8-byte header of the whole file. Each chunk is a 4-byte tag, a
        // 4-byte length and then the body, so a chunk at 8 with length 20 puts the next one at 36.
        // The result 0 can only mean the tag is absent, because the first possible body starts at
        // 16.
        for (uint32_t at = 8; at + 8 <= file.size();) {
            uint32_t len;
            std::memcpy(&len, file.data() + at + 4, 4);
            if (std::memcmp(file.data() + at, tag, 4) == 0) return at + 8;
            at += 8 + len;
        }
        return 0;
    }
    // Overwrites four bytes in place without a bounds check, so the caller must keep at + 4 within
    // the file.
    void Poke(uint32_t at, uint32_t value) { std::memcpy(file.data() + at, &value, 4); }
};

PackParticleEmitter Emitter(const char* name, int32_t mode, float number)
{
    PackParticleEmitter e;
    e.name = name;
    e.mode = mode;
    e.number = number;
    // The region is given as centre and size: x 50 with width 40 spans 30 to 70, and y 20 with
    // height 10 spans 15 to 25.
    e.regionX = 50, e.regionY = 20, e.regionWidth = 40, e.regionHeight = 10;
    return e;
}

TEST_F(ParticleAssets, ASystemAssetMakesItsEmittersLastFirst)
{
    PackParticleEmitter a = Emitter("A", 0, 1);
    // The top byte is the alpha and the low 24 bits the colour: 0xFF gives 1, 0x80 gives 128/255
    // or about 0.502, and 0x00 gives 0.
    a.colours[0] = 0xFF0000FF, a.colours[1] = 0x8000FF00, a.colours[2] = 0x00FF0000;
    PackParticleEmitter b = Emitter("B", 1, 3);
    game.particleEmitters = {a, b};
    PackParticleSystem s;
    s.name = "ps_test";
    s.originX = 4, s.originY = 5;
    s.emitters = {0, 1};
    game.particleSystems = {s};
    ASSERT_TRUE(Load());

    ASSERT_EQ(ParticleSystemAsset_Count(), 1);
    EXPECT_EQ(ParticleSystemAsset_Get(0)->name, "ps_test");
    EXPECT_EQ(ParticleSystemAsset_Get(0)->originY, 5);
    const CParticleEmitter* ea = ParticleEmitterAsset_Get(0);
    EXPECT_EQ(ea->xmin, 30);
    EXPECT_EQ(ea->ymax, 25);
    const CParticleType* t = ParticleType_Get(ea->type);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->colourMode, 2);
    EXPECT_EQ(t->colour[0], 0x0000FF);
    EXPECT_FLOAT_EQ(t->alpha1, 1);
    EXPECT_NEAR(t->alpha2, 0.502, 1e-3);
    EXPECT_EQ(t->alpha3, 0);

    const int32_t ps = ParticleSystem_CreateFromAsset(0, false);
    ASSERT_GE(ps, 0);
    EXPECT_EQ(ParticleEmitter_Get(ps, 0)->name, "B");
    EXPECT_EQ(ParticleEmitter_Get(ps, 1)->name, "A");
    EXPECT_TRUE(ParticleSystem_Get(ps)->oldToNew);
    // The burst without delay fired at creation, once.
    EXPECT_EQ(ParticleEmitter_Get(ps, 0)->count, 3);
    for (int32_t i = 0; i < 5; ++i) ParticleSystem_Update(ps, 16666);
    EXPECT_EQ(ParticleEmitter_Get(ps, 0)->count, 3);
    EXPECT_EQ(ParticleEmitter_Get(ps, 1)->count, 5);  // one per frame from the stream

    // Bursts of the asset: two emitters taken from the enabled ones.
    const int32_t empty = ParticleSystem_NewInstance(false);
    // Each asset burst emits an emitter's number once, even for the stream A. The second call
    // reuses the two emitters made by the first, so B reaches 3 + 3 = 6 and A 1 + 1 = 2.
    ParticleSystem_Burst(empty, 100, 100, 0);
    EXPECT_EQ(ParticleSystem_Get(empty)->emitters.size(), 2u);
    ParticleSystem_Burst(empty, 100, 100, 0);
    EXPECT_EQ(ParticleSystem_Get(empty)->emitters.size(), 2u);
    EXPECT_EQ(ParticleEmitter_Get(empty, 0)->count, 6);  // B's region, last asset first
    EXPECT_EQ(ParticleEmitter_Get(empty, 1)->count, 2);
    const CParticle* p = ParticleEmitter_Get(empty, 0)->particles[0];
    // B's region of 30 to 70 by 15 to 25, moved by the burst position (100, 100).
    EXPECT_TRUE(p->x >= 130 && p->x <= 170 && p->y >= 115 && p->y <= 125);
}

// A burst goes to emitters in use: a destroyed emitter's freed slot is not
// updated, and particles put there would stay on the screen for good.
TEST_F(ParticleAssets, BurstParticlesAgeAndDieEvenBesideFreedEmitters)
{
    PackParticleEmitter e = Emitter("A", 1, 2);
    e.lifeMin = e.lifeMax = 10;
    game.particleEmitters = {e};
    game.particleSystems = {PackParticleSystem{"puff", 0, 0, 0, 0, {0}}};
    ASSERT_TRUE(Load());
    const int32_t ps = ParticleSystem_NewInstance(false);
    // Two emitters that the burst must pass over: one destroyed, one disabled.
    const int32_t freed = ParticleEmitter_Create(ps);
    const int32_t off = ParticleEmitter_Create(ps);
    ParticleEmitter_Enable(ps, off, false);
    ParticleEmitter_Destroy(ps, freed);
    ParticleSystem_Update(ps, 16666);  // no particles: the slot is free again
    ASSERT_FALSE(ParticleEmitter_Get(ps, freed)->draining);
    ParticleSystem_Burst(ps, 0, 0, 0);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 2);
    EXPECT_EQ(ParticleEmitter_Get(ps, off)->count, 0);
    // Nine updates leave both particles alive; the tenth reaches their life of 10 and removes
    // them.
    for (int32_t f = 1; f < 10; ++f) ParticleSystem_Update(ps, 16666);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 2);
    ParticleSystem_Update(ps, 16666);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 0);
}

TEST_F(ParticleAssets, ADelayedBurstFiresAtItsFrame)
{
    PackParticleEmitter e = Emitter("late", 1, 2);
    e.delayMin = 30, e.delayMax = 31;
    game.particleEmitters = {e};
    game.particleSystems = {PackParticleSystem{"late", 0, 0, 1, 0, {0}}};
    ASSERT_TRUE(Load());
    const int32_t ps = ParticleSystem_CreateFromAsset(0, false);
    EXPECT_FALSE(ParticleSystem_Get(ps)->oldToNew);
    // Runs 29 updates, so the one after the loop is the thirtieth, where the delay ends.
    for (int32_t f = 1; f < 30; ++f) ParticleSystem_Update(ps, 16666);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 0);
    ParticleSystem_Update(ps, 16666);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 2);
    // Forty more updates outlast another delay of 30 or 31, so a burst that repeated would raise
    // the count above 2.
    for (int32_t f = 0; f < 40; ++f) ParticleSystem_Update(ps, 16666);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 2);
}

TEST_F(ParticleAssets, BadRecordsAreLoadErrors)
{
    game.particleEmitters = {Emitter("A", 0, 1)};
    game.particleSystems = {PackParticleSystem{"s", 0, 0, 0, 0, {0}}};
    ASSERT_TRUE(Pack_WriteDataFile(game, file));
    const std::vector<uint8_t> good = file;
    const uint32_t psem = ChunkBody("PSEM"), psys = ChunkBody("PSYS");
    ASSERT_NE(psem, 0u);
    ASSERT_NE(psys, 0u);
    // After the chunk's first word come the record count at +4 and the first record's offset at
    // +8. That offset counts from the start of the file, so it can be used with Poke directly.
    uint32_t sysRecord, emitterRecord;
    std::memcpy(&sysRecord, file.data() + psys + 8, 4);
    std::memcpy(&emitterRecord, file.data() + psem + 8, 4);
    const float huge = 3.6e12f;
    uint32_t hugeBits;
    std::memcpy(&hugeBits, &huge, 4);
    // Each case replaces one 32-bit word and names part of the expected error. The list length
    // 0x40000000 is chosen for its size: at 4 bytes an entry it needs 2^32 bytes, which wraps to 0
    // in 32-bit arithmetic and would then seem to fit.
    struct Case {
        const char* what;
        uint32_t at, value;
        const char* message;
    } cases[] = {
        {"emitter count", psem + 4, 1000, "Bad PSEM chunk"},
        {"emitter offset", psem + 8, 4, "record at 4 is outside the chunk"},
        {"emitter offset past the end", psem + 8, static_cast<uint32_t>(good.size()) - 8, "outside the chunk"},
        {"system offset", psys + 8, psem, "outside the chunk"},
        {"emitter number", sysRecord + 24, 7, "emitter 7 does not exist"},
        {"emitter list length", sysRecord + 20, 0x40000000, "do not fit in the chunk"},
        // Floats the type keeps as whole numbers: the frame, the life range.
        {"frame not a number", emitterRecord + 80, 0x7FC00000u, "frame nan and life"},
        {"infinite life", emitterRecord + 112, 0x7F800000u, "to 100 are not whole numbers"},
        {"life past 32 bits", emitterRecord + 116, hugeBits, "are not whole numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting again from the good bytes keeps one case's damage out of the next.
        file = good;
        Poke(c.at, c.value);
        ConsoleCapture console;
        EXPECT_FALSE(LoadFile());
        EXPECT_NE(std::strstr(console.error.Text(), c.message), nullptr) << console.error.Text();
    }
    // The untouched file must still load, so the failed loads left nothing behind that blocks a
    // later one.
    file = good;
    EXPECT_TRUE(LoadFile());
}

TEST_F(ParticleAssets, AStarFieldDriftsDown)
{
    PackParticleEmitter e = Emitter("stars", 0, 1);
    e.regionX = 0, e.regionY = -4, e.regionWidth = 320, e.regionHeight = 8;
    e.speedMin = 1, e.speedMax = 3;
    e.dirMin = 270, e.dirMax = 270;
    e.lifeMin = 300, e.lifeMax = 300;
    game.particleEmitters = {e};
    game.particleSystems = {PackParticleSystem{"ps_starfield", 0, 0, 0, 0, {0}}};
    ASSERT_TRUE(Load());
    const int32_t ps = ParticleSystem_CreateFromAsset(0, false);
    // Particle positions are relative to the system, so moving it to x 160 leaves the range
    // checked below at -160 to 160.
    ParticleSystem_SetPosition(ps, 160, 0);
    for (int32_t f = 0; f < 60; ++f) ParticleSystem_Update(ps, 16666);
    const CParticleEmitter* em = ParticleEmitter_Get(ps, 0);
    // One particle per update for 60 updates, and none has died because they live 300.
    ASSERT_EQ(em->count, 60);
    // Oldest first: each has moved down by its speed every frame since birth.
    for (int32_t i = 0; i < em->count; ++i) {
        const CParticle* p = em->particles[i];
        if (p->age == 0) continue;  // emitted at the end of the last update
        EXPECT_GE(p->x, -160);
        EXPECT_LE(p->x, 160);
        EXPECT_NEAR(p->y - p->yprevious, p->speed, 1e-4);
        EXPECT_GE(p->y, -8 + p->age * 1.0f - 1e-3f);  // born in -8..0, at least 1 a step
    }
    // The oldest has age 59 and so lies at -8 + 59 = 51 or lower on the screen, while the newest
    // is still in its birth band of -8 to 0; the order holds for any speeds drawn.
    EXPECT_GT(em->particles[0]->y, em->particles[em->count - 1]->y);
}

}  // namespace
