// The audio core through its built-ins: voice stealing by priority, the soft
// stop, the channel count, the optional play arguments, the play requests
// that cannot play, and the end of a sound on the silent device in time.
#include "SoundTest.h"
#include "audio/Audio_Group.h"
#include "core/Struct.h"

namespace {

using audiotest::SeenEvents;
using audiotest::SoundTest;

// Drives play, stop, pause and channel-count requests through the built-ins by name, then compares
// the returned ids with the state behind them: voice records in g_AudioVoices, the AL source of
// the same slot, the log text and the end events. Each test adds its sounds, and any groups,
// before Start; after that, fades, event delivery and sound ends move on with Frame. A voice id
// names one play while a slot is reused by later plays, so the tests keep ids and slot pointers
// apart. The fixture adds nothing of its own to SoundTest.
struct AudioCore : SoundTest {};

// Fills the pool of 128 voices at priority 5, then asks for one more at an equal and at a higher
// priority. Voices take slots in play order, which is what lets the test name the expected victim
// by index.
TEST_F(AudioCore, StealingNeedsAStrictlyLowerPriority)
{
    const int32_t snd = AddWave("snd_long.wav", 48000);
    Start();
    std::vector<int32_t> voices;
    for (int32_t i = 0; i < 128; ++i) voices.push_back(PlaySound(snd, 5));
    EXPECT_EQ(voices.front(), static_cast<int32_t>(g_AudioVoices[0]->voiceId));
    ASSERT_EQ(g_AudioVoices.size(), 128u);

    // No voice is below 5, so an equal request gets -1 instead of pushing out the oldest voice.
    EXPECT_EQ(PlaySound(snd, 5), -1);
    // A voice that plays an Ogg-driven sound is never taken for a WAV request.
    g_AudioVoices[0]->oggDriven = true;
    // With priority 1, slot 0 would be the natural victim for a request of 6. The steal landing on
    // slot 1 shows that the Ogg flag rules the slot out before priorities are compared.
    g_AudioVoices[0]->priority = 1;
    const int32_t stolen = PlaySound(snd, 6);
    ASSERT_GT(stolen, 0);
    EXPECT_EQ(g_AudioVoices[1]->voiceId, static_cast<uint32_t>(stolen));  // the earliest of priority 5
    EXPECT_EQ(Number("audio_is_playing", {N(voices[1])}), 0);
    EXPECT_EQ(Number("audio_is_playing", {N(stolen)}), 1);
    // The flag was set by hand on a voice that plays a WAV sound, so it is put back before the
    // fixture tears down.
    g_AudioVoices[0]->oggDriven = false;
}

// Follows slot 50 through two stops: the first fade is cut short by a new play that takes the
// slot, the second runs to its end. The pool is full, so the new play can only get a slot by
// taking one.
TEST_F(AudioCore, ASoftStopFadesAndFreesTheVoiceTwoTicksLater)
{
    const int32_t snd = AddWave("snd_long.wav", 48000);
    Start();
    std::vector<int32_t> voices;
    for (int32_t i = 0; i < 128; ++i) voices.push_back(PlaySound(snd, 5));
    Call("audio_stop_sound", {N(voices[50])});
    // The pointer stays useful across the steal because the slot's record is reused: only its
    // voiceId changes.
    CAudioVoice* v = g_AudioVoices[50];
    EXPECT_EQ(v->fadeCounter, 1);
    EXPECT_EQ(Number("audio_is_playing", {N(voices[50])}), 0);  // a fading voice cannot be found
    EXPECT_EQ(SlotSource(50)->targetGain, 0.0f);  // silent from this frame
    Frame();
    EXPECT_TRUE(v->active);
    // The fading voice is the first taken, even by a request of priority 0.
    EXPECT_EQ(g_AudioVoices[50]->priority, AUDIO_FADING_PRIORITY);
    const int32_t taken = PlaySound(snd, 0);
    EXPECT_EQ(v->voiceId, static_cast<uint32_t>(taken));
    Call("audio_stop_sound", {N(taken)});
    // After the second stop the voice is still active at the first tick and is freed at the next,
    // so a slot must not be counted as free right after a stop.
    Frame();
    EXPECT_TRUE(v->active);
    Frame();
    EXPECT_FALSE(v->active);
    // The program's stops are told as such.
    int32_t stoppedEvents = 0;
    // One event belongs to the voice taken during its fade and one to the voice that faded out
    // fully; being taken neither loses the first event nor doubles it.
    for (const auto& e : SeenEvents()) stoppedEvents += e.sub == 80 && e.wasStopped == 1;
    EXPECT_EQ(stoppedEvents, 2);
}

TEST_F(AudioCore, ChannelCountRoundsUpAndRebuildsThePool)
{
    const int32_t snd = AddWave("snd.wav", 48000);
    Start();
    Call("audio_channel_num", {N(128)});
    // Asking for the count already in use leaves the pool alone, so nothing is logged.
    EXPECT_EQ(Release().find("Audio setting channel count"), std::string::npos);
    const int32_t before = PlaySound(snd);
    // The rows run in order on one pool. The result is not simply the next even number: 1 gives 4,
    // 3 and 5 both give 6, 8 stays 8, and 100000 is held at 1024.
    struct Case {
        int32_t asked, sources;
    } cases[] = {{5, 6}, {1, 4}, {3, 6}, {8, 8}, {100000, 1024}};
    for (const Case& c : cases) {
        Call("audio_channel_num", {N(c.asked)});
        EXPECT_EQ(g_AudioSourceCount, c.sources) << c.asked;
        EXPECT_EQ(Audio_DebugSourceCount(), c.sources) << c.asked;
        EXPECT_NE(Release().find("Audio setting channel count to " + std::to_string(c.sources) + "\n"),
                  std::string::npos);
    }
    // Release returns the text gathered so far without emptying it, so a line logged inside the
    // loop can still be found here.
    EXPECT_NE(Release().find("Audio channel count 100000 is above the limit of 1024\n"), std::string::npos);
    EXPECT_EQ(Number("audio_is_playing", {N(before)}), 0);
    // The voice that was playing ends as stopped.
    Frame();
    // Five rebuilds give a single event, since only the first found a voice playing.
    ASSERT_EQ(SeenEvents().size(), 1u);
    EXPECT_EQ(SeenEvents()[0].soundId, before);
    EXPECT_EQ(SeenEvents()[0].wasStopped, 1);
    // Ids go on rising across a rebuild, so an id kept from the old pool cannot name a new voice.
    EXPECT_GT(PlaySound(snd), before);
}

TEST_F(AudioCore, OptionalPlayArguments)
{
    const int32_t snd = AddWave("snd.wav", 48000);
    Start();
    // The optional values are gain, offset, pitch and listener mask, in that order. Left out, they
    // are 1, -1, 1 and 1, where offset -1 means none was given; a given offset of -1 becomes 0, as
    // negative gains and pitches do.
    struct Case {
        std::vector<double> optional;  // NaN stands for undefined
        float gain, offset, pitch;
        uint32_t mask;
    } cases[] = {
        {{}, 1, -1, 1, 1},
        {{0.5}, 0.5f, -1, 1, 1},
        {{0.5, 0.25}, 0.5f, 0.25f, 1, 1},
        {{0.5, 0.25, 2}, 0.5f, 0.25f, 2, 1},
        {{0.5, 0.25, 2, 6}, 0.5f, 0.25f, 2, 6},
        {{-3, -1, -2}, 0, 0, 0, 1},
        {{std::nan(""), 0.1, std::nan("")}, 1, 0.1f, 1, 1},
    };
    for (const Case& c : cases) {
        std::vector<RValue> more;
        // Undefined keeps the default of its own place only: undefined, 0.1, undefined gives gain
        // 1, offset 0.1 and pitch 1.
        for (double d : c.optional) more.push_back(std::isnan(d) ? Undefined() : N(d));
        const int32_t id = PlaySound(snd, 1, std::move(more));
        const CAudioVoice* v = Audio_GetVoice(id);
        ASSERT_NE(v, nullptr) << c.optional.size();
        EXPECT_FLOAT_EQ(v->gain.Get(), c.gain) << c.optional.size();
        EXPECT_FLOAT_EQ(v->offset, c.offset) << c.optional.size();
        EXPECT_FLOAT_EQ(v->pitch, c.pitch) << c.optional.size();
        EXPECT_EQ(v->listenerMask, c.mask) << c.optional.size();
    }
    // The struct form passes its values unchanged.
    RValue request;
    JS_NewObject(&request);
    RValue member = N(snd);
    request.pObj->AddRValue("sound", &member, 0);
    member = N(-0.5);
    request.pObj->AddRValue("pitch", &member, 0);
    const int32_t id = static_cast<int32_t>(Number("audio_play_sound_ext", {request}));
    ASSERT_NE(Audio_GetVoice(id), nullptr);
    EXPECT_FLOAT_EQ(Audio_GetVoice(id)->pitch, -0.5f);
}

// Each play form reads its fixed arguments from their places (the emitter of
// the emitter form, the position and falloff of the positioned form) and the
// optional gain right after the last of them.
TEST_F(AudioCore, EachPlayFormReadsItsArgumentsInPlace)
{
    const int32_t snd = AddWave("snd.wav", 48000);
    Start();
    const auto emitter = static_cast<int32_t>(Number("audio_emitter_create", {}));
    ASSERT_GE(emitter, 0);
    // Priority 7, loop 1 and gain 0.5 differ so that a swap shows. The order is not the same in
    // all forms: audio_play_sound takes priority before loop, the other two take loop before
    // priority.
    struct Case {
        const char* name;
        std::vector<double> args;
        bool onEmitter, positioned;
    } cases[] = {
        {"audio_play_sound", {double(snd), 7, 1, 0.5}, false, false},
        {"audio_play_sound_on", {double(emitter), double(snd), 1, 7, 0.5}, true, false},
        {"audio_play_sound_at", {double(snd), 10, 20, 30, 40, 50, 2, 1, 7, 0.5}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(N(d));
        const auto id = static_cast<int32_t>(Number(c.name, std::move(args)));
        const CAudioVoice* v = Audio_GetVoice(id);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->soundId, static_cast<uint32_t>(snd));
        EXPECT_FLOAT_EQ(v->priority, 7);
        EXPECT_TRUE(v->loop);
        EXPECT_FLOAT_EQ(v->gain.Get(), 0.5f);
        // Emitter ids index g_AudioEmitters directly, and 0 is a valid one; the forms without an
        // emitter must leave the pointer null.
        EXPECT_EQ(v->emitter, c.onEmitter ? g_AudioEmitters[static_cast<size_t>(emitter)] : nullptr);
        if (!c.positioned) continue;
        // Position and falloff are read from the AL source, found by the voice's source index and
        // not by its id.
        const ALsource* s = SlotSource(v->sourceIndex);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ((std::vector<float>{s->position[0], s->position[1], s->position[2]}),
                  (std::vector<float>{10, 20, 30}));
        EXPECT_FLOAT_EQ(s->referenceDistance, 40);
        EXPECT_FLOAT_EQ(s->maxDistance, 50);
        EXPECT_FLOAT_EQ(s->rolloffFactor, 2);
    }
}

// Covers two kinds of failure. Bad arguments raise an error report; a group that is not loaded or
// a missing emitter only logs a line, and the call returns -1 without errors being suppressed.
TEST_F(AudioCore, RequestsThatCannotPlay)
{
    const int32_t snd = AddWave("snd.wav", 480);
    const int32_t grouped = AddWave("snd_level2.wav", 480, 1);
    Audio_AddGroup("audiogroup_default");
    Audio_AddGroup("audiogroup_level2");
    Start();
    EXPECT_EQ(ReportOf([&] { Call("audio_play_sound", {N(snd), N(1)}); }), "audio_play_sound requires at least 3 arguments");
    EXPECT_EQ(ReportOf([&] { Call("audio_play_sound_at", {N(snd), N(1), N(1), N(1)}); }),
              "audio_play_sound_at requires at least 9 arguments");
    EXPECT_EQ(ReportOf([&] { Call("audio_play_sound_ext", {N(snd)}); }),
              "audio_play_sound_ext argument 1 incorrect type (number) needs to be a struct");
    // Suppressing errors lets the same bad call return, so its result can be checked. The flag is
    // global and must be cleared again before the next ReportOf.
    g_ErrorSuppress = true;
    EXPECT_EQ(Number("audio_play_sound_ext", {N(snd)}), -1);
    g_ErrorSuppress = false;

    // The sound was added to group 1, the second group registered, which nothing here loads.
    EXPECT_EQ(PlaySound(grouped), -1);
    EXPECT_NE(Release().find("Error: Audio group for snd_level2 (1) is not loaded\n"), std::string::npos);
    EXPECT_EQ(ReportOf([&] { PlaySound(77); }), "audio_play_sound argument 1 invalid reference to (sound)");
    g_ErrorSuppress = true;
    EXPECT_EQ(PlaySound(77), -1);
    g_ErrorSuppress = false;
    EXPECT_NE(Release().find("Error: No sound found for asset index 77\n"), std::string::npos);
    EXPECT_EQ(Number("audio_play_sound_on", {N(3), N(snd), N(0), N(1)}), -1);
    EXPECT_NE(Release().find("Error: No emitter found for index 3\n"), std::string::npos);
}

TEST_F(AudioCore, PauseAndResumeBySoundAndByVoice)
{
    const int32_t snd = AddWave("snd.wav", 48000);
    Start();
    const int32_t a = PlaySound(snd), b = PlaySound(snd);
    Call("audio_pause_sound", {N(a)});
    EXPECT_EQ(Number("audio_is_paused", {N(a)}), 1);
    EXPECT_EQ(Number("audio_is_paused", {N(b)}), 0);
    // Asked about a sound, the answer is 1 as soon as one of its voices is paused, even though b
    // still plays.
    EXPECT_EQ(Number("audio_is_paused", {N(snd)}), 1);
    EXPECT_EQ(Number("audio_is_playing", {N(a)}), 1);  // paused counts as playing
    // Resuming by the sound's id reaches the voice that was paused by its own id.
    Call("audio_resume_sound", {N(snd)});
    EXPECT_EQ(Number("audio_is_paused", {N(snd)}), 0);
    Call("audio_pause_all", {});
    EXPECT_EQ(Number("audio_is_paused", {N(b)}), 1);
    Call("audio_resume_all", {});
    EXPECT_EQ(Number("audio_is_paused", {N(b)}), 0);
    Call("audio_stop_all", {});
    EXPECT_EQ(Number("audio_is_playing", {N(snd)}), 0);
}

TEST_F(AudioCore, ASoundEndsOnTheSilentDeviceWhenItsTimeHasPassed)
{
    const int32_t snd = AddWave("snd_half.wav", 24000);  // 0.5 s at 48 kHz
    Start();
    EXPECT_EQ(audiotest::CountOf(Release(), "Could not initialize audio output device.  Falling back to use dummy output.\n"), 1);
    Frame(0);  // the first tick stamps the clock
    const int32_t voice = PlaySound(snd, 10);
    int32_t endedAt = -1;
    // The limit of 40 frames leaves endedAt at -1 if the end never comes, so the test fails
    // instead of hanging.
    for (int32_t frame = 1; frame <= 40 && endedAt < 0; ++frame) {
        Frame();
        for (const auto& e : SeenEvents())
            if (e.sub == 80) endedAt = frame;
    }
    // Frame 30 is the first at or past 0.5 s.
    EXPECT_EQ(endedAt, 30);
    // Events pile up over the frames, so a size of 1 also rules out a second announcement. A
    // natural end carries wasStopped 0, unlike the stops above.
    ASSERT_EQ(SeenEvents().size(), 1u);
    EXPECT_EQ(SeenEvents()[0].soundId, voice);
    EXPECT_EQ(SeenEvents()[0].assetId, snd);
    EXPECT_EQ(SeenEvents()[0].wasStopped, 0);
    EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 0);
}

}  // namespace
