// NaN given as an audio-group, sync-group, emitter, sound or voice handle
// names nothing: read as other numbers are it would name 0, and a script
// whose handle went bad would stop, silence, free or query audio group 0, sync
// group 0, emitter 0 or the voices of sound 0 instead.
#include <cmath>
#include <mutex>

#include "Ck42Audio_Heard.h"
#include "audio/Audio_Group.h"
#include "audio/Audio_SyncGroup.h"
#include "core/Array.h"
#include "core/Error.h"

namespace Ck42Audio {
namespace NaNIds {

constexpr int32_t kRate = kHeardRate;
constexpr double kAny = NAN;  // a result not looked at

struct Ck42AudioNaNIds : HeardTest {};

// Works by contrast: one looping voice and one looping sync group are set going under handle 0,
// what is heard of them is measured, NaN is passed to each call of the table, and the same state
// is measured again. A call that took NaN for 0 shows up as a wrong answer or as a change in that
// second measurement.
TEST_F(Ck42AudioNaNIds, NaNNamesNoAudioGroupSyncGroupEmitterOrSound)
{
    Audio_AddGroup("audiogroup_default");
    const int32_t hum = AddWave("snd_hum", 48000 * 20);
    const int32_t music = AddOgg("snd_music", audiotest::EncodeOgg(audiotest::SinePcm(kRate, 1, kRate), 1, kRate),
                                 audiotest::KIND_COMPRESSED);
    StartHearing();

    // Emitter 0 plays the group-0 hum; sync group 0 loops the music.
    ASSERT_EQ(Number("audio_emitter_create", {}), 0);
    const double voice = Number("audio_play_sound_on", {N(0), N(hum), N(1), N(1)});
    ASSERT_GT(voice, 0);
    ASSERT_EQ(Number("audio_create_sync_group", {N(1)}), 0);
    ASSERT_EQ(Number("audio_play_in_sync_group", {N(0), N(music), N(0), N(0)}), 0);
    Call("audio_start_sync_group", {N(0)});
    // Half a second of frames, so that Heard has its 4000 mixed frames; with fewer it would leave
    // both results at 0.
    Frames(30);
    double meanBefore = 0, swingBefore = 0;
    Heard(&meanBefore, &swingBefore);
    // Both must be clearly audible here, or the comparisons at the end would pass on silence
    // before and after.
    ASSERT_GT(meanBefore, 0.1);
    ASSERT_GT(swingBefore, 0.05);
    const double posBefore = Number("audio_sync_group_get_track_pos", {N(0)});

    // Between here and the reset only EXPECT checks run, which don't return from the test, so the
    // flag is put back even when a row fails.
    g_ErrorSuppress = true;
    // The extra arguments are chosen to leave a trace if they land on handle 0: a gain or mask of
    // 0 where 1 is expected later, an x of 1e7 where 0 is.
    const struct {
        const char* name;
        std::vector<double> args;
        double result;
    } calls[] = {
        {"audio_group_is_loaded", {NAN}, 0},
        {"audio_group_load_progress", {NAN}, 0},
        {"audio_group_get_gain", {NAN}, 1},
        {"audio_group_load", {NAN}, 0},
        {"audio_group_unload", {NAN}, 0},
        {"audio_group_set_gain", {NAN, 0, 0}, kAny},
        {"audio_group_stop_all", {NAN}, kAny},
        {"audio_sync_group_is_playing", {NAN}, 0},
        {"audio_sync_group_is_paused", {NAN}, 0},
        {"audio_sync_group_get_track_pos", {NAN}, -1},
        {"audio_play_in_sync_group", {NAN, static_cast<double>(music), 0, 0}, -1},
        {"audio_pause_sync_group", {NAN}, kAny},
        {"audio_stop_sync_group", {NAN}, kAny},
        {"audio_destroy_sync_group", {NAN}, kAny},
        {"audio_emitter_exists", {NAN}, 0},
        {"audio_emitter_get_gain", {NAN}, 0},
        {"audio_emitter_get_x", {NAN}, 0},
        {"audio_emitter_gain", {NAN, 0}, kAny},
        {"audio_emitter_pitch", {NAN, 0}, kAny},
        {"audio_emitter_position", {NAN, 1e7, 0, 0}, kAny},
        {"audio_emitter_set_listener_mask", {NAN, 0}, kAny},
        {"audio_emitter_free", {NAN}, kAny},
        {"audio_is_playing", {NAN}, 0},
        {"audio_is_paused", {NAN}, 0},
        {"audio_get_type", {NAN}, -1},
        {"audio_pause_sound", {NAN}, kAny},
        {"audio_stop_sound", {NAN}, kAny},
    };
    for (const auto& c : calls) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(N(a));
        const double got = Number(c.name, std::move(args));
        // NaN equals nothing, itself included, so the kAny rows are picked out with isnan; their
        // effect is judged by the state checks further down.
        if (!std::isnan(c.result)) {
            EXPECT_EQ(got, c.result) << c.name;
        }
    }
    RValue soundName = Call("audio_get_name", {N(NAN)});
    EXPECT_STREQ(RValue_GetText(&soundName), "<undefined>");
    RValue_Release(&soundName);
    RValue name = Call("audio_group_name", {N(NAN)});
    RValue assets = Call("audio_group_get_assets", {N(NAN)});
    g_ErrorSuppress = false;
    // The text is compared before its RValue is released.
    EXPECT_STREQ(RValue_GetText(&name), "<undefined>");
    EXPECT_EQ(Array_Length(assets.pRefArray), 0);
    RValue_Release(&name);
    RValue_Release(&assets);
    // Long enough that the 4000 frames measured below were all mixed after the calls.
    Frames(30);

    // Group 0, sync group 0 and emitter 0 are as they were, and still heard.
    EXPECT_EQ(Number("audio_group_get_gain", {N(0)}), 1);
    EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 1);
    EXPECT_EQ(Number("audio_emitter_exists", {N(0)}), 1);
    EXPECT_EQ(Number("audio_emitter_get_gain", {N(0)}), 1);
    EXPECT_EQ(Number("audio_emitter_get_pitch", {N(0)}), 1);
    EXPECT_EQ(Number("audio_emitter_get_x", {N(0)}), 0);
    EXPECT_EQ(Number("audio_emitter_get_listener_mask", {N(0)}), 1);
    // Neither destroyed by the NaN destroy nor joined by a second group.
    EXPECT_EQ(Audio_SyncGroupCount(), 1);
    EXPECT_EQ(Number("audio_sync_group_is_playing", {N(0)}), 1);
    EXPECT_EQ(Number("audio_sync_group_is_paused", {N(0)}), 0);
    // The music lasts one second and half a second has passed, so a running group stands about
    // half a loop away from posBefore. A full second would bring it round to nearly the same
    // place.
    EXPECT_NE(Number("audio_sync_group_get_track_pos", {N(0)}), posBefore);
    double meanAfter = 0, swingAfter = 0;
    Heard(&meanAfter, &swingAfter);
    EXPECT_NEAR(meanAfter, meanBefore, 0.02);
    EXPECT_NEAR(swingAfter, swingBefore, 0.02);
}

}  // namespace NaNIds
}  // namespace Ck42Audio
