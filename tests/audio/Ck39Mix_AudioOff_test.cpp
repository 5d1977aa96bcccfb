// Every audio built-in with audio switched off ("-noaudio"): the answer it
// gives without an audio core, and nothing started meanwhile.
#include <cmath>

#include "SoundTest.h"

namespace Ck39Mix_AudioOff {

// Starts the game with audio already switched off, then calls the built-ins as a script would. One
// test compares each query with a fixed answer; the other runs the commands and some frames, then
// looks for traces of a running core: a context, voices, events or changed debug flags.
struct Ck39MixAudioOff : audiotest::SoundTest {
    void SetUp() override
    {
        SoundTest::SetUp();
        // Set before Start, so that start-up itself already runs with audio off.
        Audio_SetOff(true);
        Start();
    }
};

TEST_F(Ck39MixAudioOff, EveryQueryAnswersItsOffValue)
{
    // The off values are not all zero: calls that would return a voice give -1, pitch gives its
    // neutral 1, and the system counts as initialised though not available.
    const struct {
        const char* name;
        std::vector<double> args;
        double off;
    } cases[] = {
        {"audio_play_sound", {0, 1, 0}, -1},
        {"audio_play_sound_on", {0, 0, 0, 1}, -1},
        {"audio_play_sound_at", {0, 0, 0, 0, 100, 300, 1, 0, 1}, -1},
        {"audio_is_playing", {0}, 0},
        {"audio_is_paused", {0}, 0},
        {"audio_exists", {0}, 0},
        {"audio_sound_is_playable", {0}, 0},
        {"audio_get_type", {0}, -1},
        {"audio_sound_length", {0}, -1},
        {"audio_sound_get_gain", {0}, 0},
        {"audio_sound_get_pitch", {0}, 1},
        {"audio_sound_get_track_position", {0}, 0},
        {"audio_sound_get_loop", {0}, 0},
        {"audio_sound_get_loop_start", {0}, 0},
        {"audio_sound_get_loop_end", {0}, 0},
        {"audio_sound_get_listener_mask", {0}, 0},
        {"audio_sound_get_audio_group", {0}, -1},
        {"audio_listener_get_data", {0}, -1},
        {"audio_get_listener_count", {}, 0},
        {"audio_get_listener_info", {0}, -1},
        {"audio_get_listener_mask", {}, 0},
        {"audio_get_master_gain", {0}, 0},
        {"audio_system_is_available", {}, 0},
        {"audio_system_is_initialised", {}, 1},
        {"audio_system", {}, 1},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(N(a));
        EXPECT_EQ(Number(c.name, std::move(args)), c.off) << c.name;
    }
    // Kept out of the table because its answer is text, while the table compares numbers. The
    // value is released only after the comparison, as the text may belong to it.
    RValue name = Call("audio_get_name", {N(0)});
    const char* text = RValue_GetText(&name);
    EXPECT_STREQ(text ? text : "", "<undefined>");
    RValue_Release(&name);
}

TEST_F(Ck39MixAudioOff, CommandsDoNothingAndTheFrameRunsNoCore)
{
    // The second string is the number of arguments, read with atoi; each argument passed is 1. So
    // "3" calls audio_listener_position with 1, 1, 1.
    const char* commands[][2] = {{"audio_stop_sound", "1"},         {"audio_pause_sound", "1"},
                                 {"audio_resume_sound", "1"},       {"audio_pause_all", "0"},
                                 {"audio_resume_all", "0"},         {"audio_stop_all", "0"},
                                 {"audio_sound_pitch", "2"},        {"audio_sound_set_track_position", "2"},
                                 {"audio_sound_loop", "2"},         {"audio_sound_loop_start", "2"},
                                 {"audio_sound_loop_end", "2"},     {"audio_sound_set_listener_mask", "2"},
                                 {"audio_listener_position", "3"},  {"audio_listener_velocity", "3"},
                                 {"audio_set_listener_mask", "1"},  {"audio_master_gain", "1"},
                                 {"audio_set_master_gain", "2"},    {"audio_falloff_set_model", "1"},
                                 {"audio_channel_num", "1"},        {"audio_debug", "1"}};
    // Taken before the commands because audio_debug is among them, called with 1; the flags must
    // be the same at the end.
    const uint32_t flags = Audio_DebugWindowFlags();
    for (const auto& c : commands) {
        std::vector<RValue> args;
        for (int i = 0; i < atoi(c[1]); ++i) args.push_back(N(1));
        RValue r = Call(c[0], std::move(args));
        EXPECT_EQ(r.kind & KIND_MASK, VALUE_UNDEFINED) << c[0];
        RValue_Release(&r);
    }
    // Called apart from the table since its arguments differ: a fade to half gain over 100, still
    // under way when the frames below begin, must not bring up a core either.
    Call("audio_sound_gain", {N(0), N(0.5), N(100)});
    Frame();
    Frame();
    // Checked after two frames, so it covers the frame step as well as the commands: neither may
    // have made a context current.
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_TRUE(g_AudioVoices.empty());
    for (const audiotest::SeenEvent& e : audiotest::SeenEvents()) EXPECT_NE(e.sub, 80);
    EXPECT_EQ(Audio_DebugWindowFlags(), flags);
}

}  // namespace Ck39Mix_AudioOff
