// A sequence placed or scaled with a value that is no finite number: its audio
// track's emitter keeps the last finite position it had, and the frames that
// follow print nothing about the emitter.
#include <limits>

#include "../audio/SoundTest.h"
#include "SeqAudioTrack.h"
#include "animation/Sequence_Instance.h"
#include "audio/Audio_Emitter.h"

using namespace audiotest;

namespace {

struct Ck48Leads2SeqEmitterTest : SoundTest {
    // Instances refer to their sequence by index, so they are freed before the sequences.
    void TearDown() override
    {
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        Audio_FreeEmitters();
        SoundTest::TearDown();
    }
};

size_t Ck48Leads2Seq_Count(const std::string& text, const std::string& what)
{
    // The search resumes one character after each hit, so overlapping matches count too.
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct Ck48Leads2SeqCase {
    const char* name;
    float x, xscale;
};

}  // namespace

// Each case first places a new instance at a finite spot and notes the emitter's position, then
// feeds it the bad value and compares.
TEST_F(Ck48Leads2SeqEmitterTest, ANonFinitePlacementKeepsTheEmittersLastPositionWithoutAConsoleFlood)
{
    const float inf = std::numeric_limits<float>::infinity();
    const Ck48Leads2SeqCase cases[] = {
        {"x NaN", std::numeric_limits<float>::quiet_NaN(), 1},
        {"x infinite", inf, 1},
        {"x scale infinite", 10, inf},
    };
    const int32_t sound = AddWave("place.wav", 48000 * 4);
    Start();
    CSequence* s = SeqAudioTrack_Make(sound, 20);
    ASSERT_NE(s, nullptr);
    s->xorigin = 4;  // a scale moves the placed origin
    for (const Ck48Leads2SeqCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSequenceInstance* inst = SequenceInstance_Create();
        inst->sequenceIndex = s->index;
        SequenceElementView view;
        view.x = 10;
        view.y = 20;
        view.changeBits = 0x4000;
        SequenceInstance_Update(inst, view, false, 60);
        Frame();
        ASSERT_EQ(inst->audioStates.size(), 1u);
        const int32_t emitter = inst->audioStates.begin()->second.emitter;
        const int32_t voice = inst->tree.at(0)->soundIndex;
        ASSERT_GE(voice, 0);
        const double x = Number("audio_emitter_get_x", {N(emitter)});
        const double y = Number("audio_emitter_get_y", {N(emitter)});
        // The comparison below needs a finite starting position, as NaN equals nothing, not even
        // itself.
        ASSERT_TRUE(std::isfinite(x));

        // Marks where the output stands, so that only text printed after the bad placement is
        // counted.
        const size_t before = Release().size();
        view.x = c.x;
        view.xscale = c.xscale;
        view.changeBits = 0x4000 | 0x8000;
        for (int i = 0; i < 8; ++i) {
            SequenceInstance_Update(inst, view, false, 60);
            Frame();
            // Only the first of the eight updates carries change bits; the other seven run with
            // the bad values still in the view, where a repeated message would show.
            view.changeBits = 0;
        }
        const std::string said = Release().substr(before);
        EXPECT_EQ(Ck48Leads2Seq_Count(said, "Error updating audio emitter"), 0u) << said;
        // Exact equality is meant: the position must be left untouched, and a NaN would fail as
        // well.
        EXPECT_EQ(Number("audio_emitter_get_x", {N(emitter)}), x);
        EXPECT_EQ(Number("audio_emitter_get_y", {N(emitter)}), y);
        EXPECT_TRUE(Audio_IsPlayingSound(inst->tree.at(0)->soundIndex)) << "the track's voice goes on";
        // The next case makes its own instance, so this one must not go on playing beside it.
        SequenceInstance_Destroy(inst);
        Frame();
    }
}
