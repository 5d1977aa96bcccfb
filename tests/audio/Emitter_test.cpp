// Emitters through their built-ins: slot reuse with fresh defaults, setters
// that reach playing voices at once, positions that reach them on the next
// tick, indices that name nothing (a script error), and the falloff model's
// warnings.
#include "SoundTest.h"
#include "audio/Audio_Emitter.h"
#include "core/Error.h"

namespace {

using audiotest::SoundTest;

struct Emitters : SoundTest {};

TEST_F(Emitters, AFreedSlotIsHandedOutAgainWithItsDefaults)
{
    Start();
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Number("audio_emitter_create", {}), i);
    Call("audio_emitter_falloff", {N(3), N(5), N(50), N(2)});
    Call("audio_emitter_gain", {N(3), N(0.25)});
    Call("audio_emitter_position", {N(3), N(1), N(2), N(3)});
    Call("audio_set_listener_mask", {N(6)});
    Call("audio_emitter_free", {N(3)});
    EXPECT_EQ(Number("audio_emitter_exists", {N(3)}), 0);
    EXPECT_EQ(Number("audio_emitter_create", {}), 3);
    const CAudioEmitter* e = g_AudioEmitters[3];
    EXPECT_EQ(e->falloffRef, 100.0f);
    EXPECT_EQ(e->falloffMax, 100000.0f);
    EXPECT_EQ(e->falloffFactor, 1.0f);
    EXPECT_EQ(Number("audio_emitter_get_gain", {N(3)}), 1);
    EXPECT_EQ(Number("audio_emitter_get_pitch", {N(3)}), 1);
    EXPECT_EQ(Number("audio_emitter_get_x", {N(3)}), 0);
    EXPECT_EQ(Number("audio_emitter_get_listener_mask", {N(3)}), 6);
    EXPECT_EQ(Number("audio_emitter_create", {}), 4);
}

// The memory report counts the live emitters, their highest index and the
// table's size.
TEST_F(Emitters, TheResourceCountsCountTheLiveEmitters)
{
    Start();
    for (int32_t i = 0; i < 3; ++i) Number("audio_emitter_create", {});
    Call("audio_emitter_free", {N(2)});
    EnterArea(BUILTIN_AREA_MISC);
    RValue counts = Call("debug_event", {testval::Str("ResourceCounts"), testval::Bool(1)});
    ASSERT_EQ(counts.kind & KIND_MASK, VALUE_STRUCT);
    const auto member = [&](const char* name) {
        const RValue* v = counts.pObj->FindValue(name);
        return v ? RValue_ToReal(v) : -99.0;
    };
    EXPECT_EQ(member("audioEmitterCount"), 2);
    EXPECT_EQ(member("audioEmitterMaxIndex"), 1);
    EXPECT_EQ(member("audioEmitterArrayAllocatedSize"), 3);
    RValue_Release(&counts);
}

TEST_F(Emitters, SettersReachPlayingVoices)
{
    const int32_t snd = AddWave("snd_a.wav", 480000);
    Start();
    Frame(0);
    const int32_t e = static_cast<int32_t>(Number("audio_emitter_create", {}));
    const int32_t voice = static_cast<int32_t>(Number("audio_play_sound_on", {N(e), N(snd), N(0), N(1)}));
    ASSERT_GT(voice, 0);
    ALsource* src = SlotSource(0);
    // Gain below 0 is 0, and silences the voice at once.
    Call("audio_emitter_gain", {N(e), N(-2)});
    EXPECT_EQ(Number("audio_emitter_get_gain", {N(e)}), 0);
    EXPECT_EQ(src->targetGain, 0.0f);
    Call("audio_emitter_pitch", {N(e), N(2)});
    EXPECT_EQ(src->pitch, 2.0f);
    // A move reaches the voice on the next tick.
    Call("audio_emitter_position", {N(e), N(10), N(20), N(30)});
    Call("audio_emitter_velocity", {N(e), N(1), N(2), N(3)});
    EXPECT_EQ(src->position[0], 0.0f);
    Frame();
    EXPECT_EQ(src->position[0], 10.0f);
    EXPECT_EQ(src->position[2], 30.0f);
    EXPECT_EQ(Number("audio_emitter_get_vy", {N(e)}), 2);
    // Freeing the emitter fades its voice.
    Call("audio_emitter_free", {N(e)});
    EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 0);
}

TEST_F(Emitters, IndicesThatNameNoEmitterRaiseAScriptError)
{
    Start();
    const int32_t e = static_cast<int32_t>(Number("audio_emitter_create", {}));
    Call("audio_emitter_free", {N(e)});
    // Every operation but exists raises the error for a freed slot and for an
    // index beyond the table (which also warns on the console).
    struct {
        const char* name;
        int args;
    } calls[] = {{"audio_emitter_free", 1},
                 {"audio_emitter_get_x", 1},
                 {"audio_emitter_get_vz", 1},
                 {"audio_emitter_get_gain", 1},
                 {"audio_emitter_get_pitch", 1},
                 {"audio_emitter_get_listener_mask", 1},
                 {"audio_emitter_get_bus", 1},
                 {"audio_emitter_position", 4},
                 {"audio_emitter_velocity", 4},
                 {"audio_emitter_falloff", 4},
                 {"audio_emitter_gain", 2},
                 {"audio_emitter_pitch", 2},
                 {"audio_emitter_set_listener_mask", 2},
                 {"audio_emitter_bus", 2}};
    for (const auto& c : calls)
        for (const int32_t index : {e, 7}) {
            std::vector<RValue> args(static_cast<size_t>(c.args), N(1));
            args[0] = N(index);
            const std::string expected = "Audio emitter with index " + std::to_string(index) + " does not exist!\n";
            EXPECT_EQ(ReportedScriptError([&] {
                          RValue r = Call(c.name, args);
                          RValue_Release(&r);
                      }),
                      expected)
                << c.name;
        }
    EXPECT_EQ(audiotest::CountOf(Release(), "Warning: Invalid audio emitter index (7)\n"), 14);
    EXPECT_EQ(Release().find("does not exist"), std::string::npos);  // not a console line
    EXPECT_EQ(ReportedScriptError([&] { EXPECT_EQ(Number("audio_emitter_exists", {N(7)}), 0); }), "");

    // Where the error is suppressed the getters answer their off values.
    g_ErrorSuppress = true;
    struct {
        const char* getter;
        double value;
    } rows[] = {{"audio_emitter_get_x", 0},
                {"audio_emitter_get_vz", 0},
                {"audio_emitter_get_gain", 0},
                {"audio_emitter_get_pitch", 1},
                {"audio_emitter_get_listener_mask", 1}};
    for (const auto& r : rows) EXPECT_EQ(Number(r.getter, {N(e)}), r.value) << r.getter;
    Call("audio_emitter_gain", {N(e), N(0.5)});  // nothing changes
    g_ErrorSuppress = false;
    EXPECT_EQ(g_AudioEmitters[static_cast<size_t>(e)]->gain, 1.0f);
}

TEST_F(Emitters, AnUnknownFalloffModelWarnsAndAttenuatesNothing)
{
    const int32_t snd = AddWave("snd_a.wav", 48000);
    Start();
    Call("audio_falloff_set_model", {N(12)});
    EXPECT_NE(Release().find("Attempting to set audio falloff to unknown model\n"), std::string::npos);
    const int32_t voice = static_cast<int32_t>(
        Number("audio_play_sound_at", {N(snd), N(500), N(0), N(0), N(10), N(100), N(1), N(0), N(1)}));
    ASSERT_GT(voice, 0);
    EXPECT_NE(Release().find("Audio falloff is an unknown model\n"), std::string::npos);
    EXPECT_EQ(SlotSource(0)->distanceModel, static_cast<uint32_t>(-1));
}

}  // namespace
