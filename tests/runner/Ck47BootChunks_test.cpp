// The second pass over game data files whose chunks stand in another order
// than the packer writes them, or that hold chunks a reader must not trust.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "Pack_Animation.h"
#include "Pack_Audio.h"
#include "Pack_Header.h"
#include "Pack_Particles.h"
#include "Pack_Strings.h"
#include "animation/AnimCurve.h"
#include "animation/Sequence.h"
#include "audio/Audio_Interface.h"
#include "audio/Audio_Load.h"
#include "audio/Audio_Sound.h"
#include "audio/Audio_State.h"
#include "audio/Audio_Voice.h"
#include "particles/Function_Particle.h"
#include "particles/Particle_Data.h"

namespace Ck47BootChunks {

namespace {

PackCurve Ck47Boot_Curve(const char* name, float end)
{
    PackCurve c;
    c.name = name;
    PackCurveChannel ch;
    ch.name = "x";
    ch.points = {{0, 0}, {1, end}};
    c.channels = {ch};
    return c;
}

// One sequence whose real track owns an embedded curve ("own", rising to 5).
PackSequence Ck47Boot_SequenceWithCurve()
{
    PackSequence s;
    s.name = "seq";
    PackSeqTrack t;
    t.model = "TXRealTrack";
    t.name = "x";
    t.curves = {Ck47Boot_Curve("own", 5)};
    s.tracks = {t};
    return s;
}

// A file of the header, then the chunks the writer puts in order, then the
// strings.
std::vector<uint8_t> Ck47Boot_File(const std::vector<std::function<void(PackForm&)>>& chunks)
{
    PackForm form;
    PackHeader header;
    header.projectName = "Ck47Boot";
    Pack_WriteGEN8(form, header);
    for (const auto& write : chunks) write(form);
    Pack_WriteSTRG(form);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(form.Finish(out, &error)) << error;
    return out;
}

struct Ck47BootChunkOrder : LoaderFixture {
    bool audioOff = g_AudioOff;

    void SetUp() override
    {
        LoaderFixture::SetUp();
        // The sound reader reads nothing while the audio is off (an earlier
        // start-up of the process may have left it so).
        Audio_SetOff(false);
        Audio_RegisterChunkLoaders();
        Particle_RegisterChunkLoaders();
    }
    void TearDown() override
    {
        Sequence_FreeAll();
        AnimCurve_FreeAll();
        Particle_ResetAll();
        Audio_FreeSounds();
        Audio_SetOff(audioOff);
        LoaderFixture::TearDown();
    }
};

}  // namespace

// The table of curves is the same whichever of the curve and sequence
// chunks comes first: the curve chunk's curves by their own index, and the
// curves the sequences' tracks own after them, each still in the table.
TEST_F(Ck47BootChunkOrder, CurveTableIsTheSameWhicheverOfCurvesAndSequencesComesFirst)
{
    const std::vector<std::optional<PackCurve>> curves = {Ck47Boot_Curve("shared", 10)};
    const std::vector<std::optional<PackSequence>> sequences = {Ck47Boot_SequenceWithCurve()};
    auto writeCurves = [&](PackForm& f) { Pack_WriteACRV(f, curves); };
    auto writeSequences = [&](PackForm& f) { Pack_WriteSEQN(f, sequences); };
    for (bool sequencesFirst : {false, true}) {
        SCOPED_TRACE(sequencesFirst ? "sequences first" : "curves first");
        const std::vector<uint8_t> file = sequencesFirst ? Ck47Boot_File({writeSequences, writeCurves})
                                                         : Ck47Boot_File({writeCurves, writeSequences});
        ASSERT_TRUE(LoadPasses(file)) << errors.Text();
        EXPECT_EQ(AnimCurve_Count(), 2);
        ASSERT_NE(AnimCurve_Get(0), nullptr);
        EXPECT_EQ(AnimCurve_Get(0)->name, "shared");
        EXPECT_EQ(AnimCurve_FindByName("shared"), 0);
        EXPECT_FLOAT_EQ(AnimCurve_Get(0)->channels.at(0)->Evaluate(1), 10);
        const CSequence* seq = Sequence_Get(0);
        ASSERT_TRUE(seq != nullptr && seq->tracks.size() == 1);
        ASSERT_EQ(seq->tracks[0]->ownedCurves.size(), 1u);
        const CAnimCurve* own = seq->tracks[0]->ownedCurves[0].get();
        EXPECT_EQ(own->index, 1);
        EXPECT_EQ(AnimCurve_Get(1), own) << "the track's own curve is in the table";
        UnloadGame();
        Sequence_FreeAll();
        AnimCurve_FreeAll();
    }
}

// The particle systems name the emitters by their number: a file whose
// systems come before the emitters loads the same game.
TEST_F(Ck47BootChunkOrder, ParticleSystemsBeforeTheirEmittersLoad)
{
    PackParticleEmitter e0, e1;
    e0.name = "pe_spark";
    e1.name = "pe_smoke";
    PackParticleSystem system;
    system.name = "ps_hit";
    system.emitters = {1, 0};
    const std::vector<PackParticleEmitter> emitters = {e0, e1};
    const std::vector<PackParticleSystem> systems = {system};
    const std::vector<uint8_t> file = Ck47Boot_File({[&](PackForm& f) { Pack_WritePSYS(f, systems); },
                                                     [&](PackForm& f) { Pack_WritePSEM(f, emitters); }});
    ASSERT_TRUE(LoadPasses(file)) << errors.Text();
    EXPECT_EQ(ParticleEmitterAsset_Count(), 2);
    ASSERT_EQ(ParticleSystemAsset_Count(), 1);
    const CParticleSystemAsset* read = ParticleSystemAsset_Get(0);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->name, "ps_hit");
    EXPECT_EQ(read->emitters, (std::vector<int32_t>{1, 0}));
}

// The embedded audio goes into the sounds that name its entries: a file
// whose audio comes before its sounds loads the same data.
TEST_F(Ck47BootChunkOrder, AudioBeforeTheSoundsItBelongsToIsKept)
{
    PackSound shot;
    shot.name = shot.fileName = "snd_shot.wav";
    shot.audioIndex = 0;
    const std::vector<std::optional<PackSound>> sounds = {shot};
    const std::vector<uint8_t> wave = Pack_WaveImage(1, 16, 48000, std::vector<uint8_t>(200, 0x40));
    const std::vector<std::optional<std::vector<uint8_t>>> audio = {wave};
    for (bool audioFirst : {false, true}) {
        SCOPED_TRACE(audioFirst ? "audio first" : "sounds first");
        auto writeSounds = [&](PackForm& f) { Pack_WriteSOND(f, sounds); };
        auto writeAudio = [&](PackForm& f) { Pack_WriteAUDO(f, audio); };
        const std::vector<uint8_t> file =
            audioFirst ? Ck47Boot_File({writeAudio, writeSounds}) : Ck47Boot_File({writeSounds, writeAudio});
        ASSERT_TRUE(LoadPasses(file)) << errors.Text();
        const CSound* sound = Audio_GetSound(0);
        ASSERT_NE(sound, nullptr);
        ASSERT_NE(sound->storedData, nullptr) << "the sound has its data";
        uint32_t length = 0;
        memcpy(&length, sound->storedData, 4);
        EXPECT_EQ(length, wave.size());
        EXPECT_EQ(memcmp(sound->storedData + 4, wave.data(), wave.size()), 0);
        UnloadGame();
    }
}

}  // namespace Ck47BootChunks
