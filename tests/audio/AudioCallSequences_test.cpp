// Long seeded runs of the audio built-ins in the orders a game could call
// them (plays of every kind of sound, stops, pauses, settings with values at
// and past their edges, emitters, streams, buffer sounds, play queues, sync
// groups, audio groups and channel-count changes, with frames between), heard
// through the mix. Whatever the order: every voice a play handed out ends
// once, every script buffer a sound held is given back, and once everything
// is stopped nothing sounds and no voice stays active.
#include <fstream>
#include <map>
#include <random>

#include "MixTap.h"
#include "OggSoundTest.h"
#include "audio/Audio_Group.h"
#include "audio/Audio_PlayQueue.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"
#include "platform/LoadSave.h"

namespace {

// Builds one set of WAV, Ogg and group sounds and six script buffers, then for each of three seeds
// makes 2500 random calls and checks what is left. Ids that calls return go into per-seed lists
// from which later calls draw, and they stay there after being freed, so stale ids are reused.
// Between seeds only the master gain and the sync group debug setting are put back; the channel
// count, falloff model and listener stay as the last seed left them, so a failure in a later seed
// may need the earlier ones to show again.
struct Check26Audio_CallSequences : audiotest::Hearing<audiotest::SavedOggTest> {
    // Growing the outer vector moves the inner ones without moving their bytes, so the pointers
    // given to Buffer_CreateFromMemory stay good.
    std::vector<std::vector<uint8_t>> pieces;
    std::mt19937 rng;

    // The script buffers go only after the base TearDown, so they outlast whatever it shuts down.
    // The bundle folder is global and must not carry over into the next test.
    void TearDown() override
    {
        Audio_ClearQueueEvents();
        audiotest::Hearing<audiotest::SavedOggTest>::TearDown();
        Buffer_FreeAll();
        LoadSave_SetBundleFolder(nullptr);
    }
    // Gives 0 to n - 1; n must be above zero, or the remainder divides by zero.
    int32_t Pick(int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); }
    // An empty list gives -1 and uses up no random number, so early steps pass -1 as an id until
    // something has been created.
    double Any(const std::vector<double>& v)
    {
        return v.empty() ? -1.0 : v[static_cast<size_t>(Pick(static_cast<int32_t>(v.size())))];
    }
    // An audio group 1 of a WAV sound and a compressed Ogg sound, in its side file.
    void AddGroupSounds(const std::vector<uint8_t>& ogg, int32_t* wave, int32_t* compressed)
    {
        Audio_AddGroup("audiogroup_default");
        Audio_AddGroup("audiogroup_level");
        SoundDesc w;
        w.fileName = "snd_level_wave.wav";
        w.kind = 101;
        w.group = 1;
        // The index is the place of the data in the list given to Pack_WriteAudioGroupFile below:
        // the WAV image is 0, the Ogg data 1.
        w.audioIndex = 0;
        Audio_AddSound(&w);
        *wave = static_cast<int32_t>(g_AudioSoundAssets.size()) - 1;
        SoundDesc c;
        c.fileName = "snd_level_tune.ogg";
        c.kind = audiotest::KIND_COMPRESSED;
        c.group = 1;
        c.audioIndex = 1;
        Audio_AddSound(&c);
        *compressed = static_cast<int32_t>(g_AudioSoundAssets.size()) - 1;
        std::vector<uint8_t> bytes;
        std::string error;
        // A fatal assertion needs a function returning void, which is why the two sound indices
        // come back through pointers. The WAV holds 9600 bytes, 4800 mono samples or 0.1 s at 48
        // kHz.
        ASSERT_TRUE(
            Pack_WriteAudioGroupFile({Pack_WaveImage(1, 16, 48000, std::vector<uint8_t>(9600, 7)), ogg}, bytes, &error))
            << error;
        std::ofstream out(folder + "/audiogroup1.dat", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        files.push_back(folder + "/audiogroup1.dat");
        LoadSave_SetBundleFolder(folder.c_str());
    }
};

TEST_F(Check26Audio_CallSequences, EveryVoiceEndsOnceAndNothingIsHeldOrHeardAfterwards)
{
    // 11025 frames at 22050 Hz last half a second, so an unlooped play at pitch 1 can end within
    // the run.
    const std::vector<uint8_t> mono = audiotest::EncodeOgg(audiotest::SinePcm(11025, 1, 22050), 1, 22050);
    const std::vector<uint8_t> stereo = audiotest::EncodeOgg(audiotest::SinePcm(11025, 2, 22050), 2, 22050);
    // The file audio_create_stream opens by name in the steps below.
    SaveFile("tune.ogg", mono);
    std::vector<double> assets = {
        static_cast<double>(AddWave("snd_wave", 2400)),
        static_cast<double>(AddOgg("snd_tune.ogg", mono, audiotest::KIND_COMPRESSED)),
        static_cast<double>(AddOgg("snd_wide.ogg", stereo, audiotest::KIND_COMPRESSED)),
        static_cast<double>(AddOgg("snd_far.ogg", mono, audiotest::KIND_STREAMED)),
        static_cast<double>(AddOgg("snd_whole.ogg", mono, audiotest::KIND_DECODED_AT_LOAD)),
    };
    int32_t groupWave = -1, groupTune = -1;
    AddGroupSounds(mono, &groupWave, &groupTune);
    assets.push_back(groupWave);
    assets.push_back(groupTune);
    StartHearing();
    EnterArea(BUILTIN_AREA_BUFFERS);

    std::vector<int32_t> buffers;
    // Sizes run from 1200 samples (2400 bytes) at level 1000 to 2700 samples (5400 bytes) at level
    // 6000. The steps below use 2400 bytes from offset 0, which just fits the smallest; a shorter
    // buffer would need a shorter length there.
    for (int32_t i = 0; i < 6; ++i) {
        pieces.push_back(audiotest::Le16(
            std::vector<int16_t>(static_cast<size_t>(1200 + 300 * i), static_cast<int16_t>(1000 * (i + 1)))));
        buffers.push_back(Buffer_CreateFromMemory(pieces.back().data(), static_cast<int32_t>(pieces.back().size()),
                                                  false, buffer_fixed, 1));
    }
    // Values a game may pass by mistake: past the ends, not finite, ids of the wrong kind.
    const double edges[] = {0, 1, -1, 0.5, 2, 1e9, -1e9, NAN, INFINITY, -INFINITY, 0.001, 300000, 400001};
    // Positions and directions stay finite, though as far out as 1e9.
    const double places[] = {0, 1, -1, 0.5, 2, 1e9, -1e9, 0.001, 300};

    for (const uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        rng.seed(seed);
        // The 13 here and the 9 below are the lengths of the two arrays and must change with them.
        auto edge = [&] { return edges[Pick(13)]; };
        auto place = [&] { return places[Pick(9)]; };
        std::vector<double> voices, emitters, streams, bufferSounds, queues, groups;
        // The sound each voice was started from, used at the end to tell how many end events it
        // owes. This relies on no voice id being handed out twice within a seed.
        std::map<double, double> soundOfVoice;
        // Six draws in ten name an asset and one each a stream, a buffer sound and a queue. The
        // last passes an edge value as the id, which may happen to name a real sound.
        auto sound = [&]() -> double {
            const int32_t k = Pick(10);
            if (k < 6) return Any(assets);
            if (k == 6) return Any(streams);
            if (k == 7) return Any(bufferSounds);
            return k == 8 ? Any(queues) : edge();
        };
        auto some = [&] { return Pick(2) ? Any(voices) : sound(); };
        // A refused play is kept in voices too, so later calls meet its id, but only a positive id
        // is expected to end.
        auto played = [&](double id, double snd) {
            voices.push_back(id);
            if (id > 0) soundOfVoice[id] = snd;
        };
        // An end event left from the seed before would name a voice the new map does not know and
        // fail the last check.
        audiotest::SeenEvents().clear();
        for (int32_t step = 0; step < 2500; ++step) {
            // The try sits inside the loop, so a script error costs one step. A call that throws
            // never reaches played or push_back, so nothing is recorded for it.
            try {
                switch (Pick(48)) {
                case 0:
                case 1:
                case 2: {
                    const double s = sound();
                    // Gain, offset and pitch are each ordinary two times in three, so about 30
                    // percent of these plays (8 in 27) have all three ordinary.
                    played(Number("audio_play_sound", {N(s), N(Pick(5)), N(Pick(2)), N(Pick(3) ? 1 : edge()),
                                                       N(Pick(3) ? 0 : edge()), N(Pick(3) ? 1 : edge())}),
                           s);
                    break;
                }
                case 3: {
                    const double s = sound();
                    played(Number("audio_play_sound_on", {N(Any(emitters)), N(s), N(Pick(2)), N(Pick(5))}), s);
                    break;
                }
                case 4: {
                    const double s = sound();
                    played(Number("audio_play_sound_at",
                                  {N(s), N(place()), N(place()), N(0), N(100), N(300), N(1), N(Pick(2)), N(Pick(5))}),
                           s);
                    break;
                }
                case 5: Call("audio_stop_sound", {N(some())}); break;
                case 6: Call("audio_pause_sound", {N(some())}); break;
                case 7: Call("audio_resume_sound", {N(some())}); break;
                case 8: Call("audio_sound_gain", {N(some()), N(edge()), N(Pick(3) * 100)}); break;
                case 9: Call("audio_sound_pitch", {N(some()), N(edge())}); break;
                case 10: Call("audio_sound_set_track_position", {N(some()), N(edge())}); break;
                case 11: Call("audio_sound_loop", {N(Any(voices)), N(Pick(2))}); break;
                case 12: Call("audio_sound_loop_start", {N(some()), N(edge())}); break;
                case 13: Call("audio_sound_loop_end", {N(some()), N(edge())}); break;
                case 14: emitters.push_back(Number("audio_emitter_create", {})); break;
                case 15: Call("audio_emitter_free", {N(Any(emitters))}); break;
                case 16: Call("audio_emitter_position", {N(Any(emitters)), N(place()), N(place()), N(0)}); break;
                case 17: Call("audio_emitter_gain", {N(Any(emitters)), N(edge())}); break;
                case 18: streams.push_back(Number("audio_create_stream", {testval::Str("tune.ogg")})); break;
                case 19: Call("audio_destroy_stream", {N(Any(streams))}); break;
                case 20:
                    bufferSounds.push_back(
                        Number("audio_create_buffer_sound", {N(buffers[static_cast<size_t>(Pick(6))]), N(buffer_s16),
                                                             N(48000), N(0), N(2400), N(Pick(3))}));
                    break;
                case 21: Call("audio_free_buffer_sound", {N(Any(bufferSounds))}); break;
                case 22:
                    // The rate is 22050 or 48050 Hz.
                    queues.push_back(
                        Number("audio_create_play_queue", {N(buffer_s16), N(22050 + Pick(2) * 26000), N(Pick(3))}));
                    break;
                case 23:
                case 24:
                    // All queues and buffer sounds share the six buffers, so one buffer can be
                    // held several times over at once.
                    Call("audio_queue_sound",
                         {N(Any(queues)), N(buffers[static_cast<size_t>(Pick(6))]), N(0), N(2400)});
                    break;
                case 25: Call("audio_free_play_queue", {N(Any(queues))}); break;
                case 26: groups.push_back(Number("audio_create_sync_group", {N(Pick(2))})); break;
                case 27: Call("audio_play_in_sync_group", {N(Any(groups)), N(sound()), N(0), N(0)}); break;
                case 28: Call(Pick(2) ? "audio_start_sync_group" : "audio_stop_sync_group", {N(Any(groups))}); break;
                case 29: Call(Pick(2) ? "audio_pause_sync_group" : "audio_resume_sync_group", {N(Any(groups))}); break;
                case 30:
                    // One step in 384 destroys a group, about six or seven in a seed, so groups
                    // live long enough to be started, paused and resumed.
                    if (Pick(8) == 0) Call("audio_destroy_sync_group", {N(Any(groups))});
                    break;
                case 31:
                    // Two times in three the count falls to between 2 and 15, which can be fewer
                    // than the voices in use; otherwise it is 128.
                    if (Pick(10) == 0) Call("audio_channel_num", {N(Pick(3) ? 2 + Pick(14) : 128)});
                    break;
                case 32:
                    if (Pick(5) == 0)
                        Call(Pick(2) ? "audio_stop_all" : (Pick(2) ? "audio_pause_all" : "audio_resume_all"), {});
                    break;
                case 33:
                    Number("audio_sound_get_track_position", {N(some())});
                    Number("audio_sync_group_get_track_pos", {N(Any(groups))});
                    break;
                case 34:
                    Number("audio_sound_length", {N(some())});
                    Number("audio_is_playing", {N(Any(voices))});
                    break;
                case 35: Call("audio_falloff_set_model", {N(Pick(9))}); break;
                case 36: Call("audio_sync_group_debug", {N(Any(groups))}); break;
                // The group's two sounds stay in assets throughout, so plays name them whether or
                // not the group is loaded.
                case 37: Call("audio_group_load", {N(1)}); break;
                case 38: Call("audio_group_unload", {N(1)}); break;
                case 39: Call("audio_group_stop_all", {N(Pick(2))}); break;
                case 40: Call("audio_group_set_gain", {N(Pick(2)), N(edge()), N(Pick(3) * 50)}); break;
                case 41: Call("audio_listener_position", {N(place()), N(place()), N(0)}); break;
                case 42: Call("audio_listener_orientation", {N(place()), N(0), N(place()), N(0), N(1), N(0)}); break;
                case 43: Call("audio_master_gain", {N(edge())}); break;
                case 44: Call("audio_emitter_set_listener_mask", {N(Any(emitters)), N(Pick(3))}); break;
                // Picks 45 to 47 land here, so about 15 calls fall between two ticks. The clock
                // moves by 0, 1/60 or 1/30 s; with 0 the tick runs though no time has passed.
                default: Frame(static_cast<int64_t>(Pick(3)) * 16666667); break;
                }
            } catch (...) {
                // An emitter index that names none is a script error: the game goes on.
            }
        }

        // Everything stopped, freed and played out.
        Call("audio_master_gain", {N(1)});
        Call("audio_sync_group_debug", {N(-1)});
        Call("audio_stop_all", {});
        // The lists still hold freed ids and perhaps -1, and these calls run outside the try, so
        // each must take such an id without a script error.
        for (const double g : groups) Call("audio_destroy_sync_group", {N(g)});
        for (const double q : queues) Call("audio_free_play_queue", {N(q)});
        for (const double b : bufferSounds) Call("audio_free_buffer_sound", {N(b)});
        for (const double s : streams) Call("audio_destroy_stream", {N(s)});
        // Half a second of ticks, for stops to take effect and end events to arrive before the
        // checks.
        for (int32_t frame = 0; frame < 30; ++frame) Frame();

        for (const int32_t b : buffers) EXPECT_EQ(Buffer_Get(b)->m_pendingOperations, 0) << "buffer " << b;
        for (const CAudioVoice* v : g_AudioVoices) EXPECT_FALSE(v->active) << "voice " << v->voiceId;
        // The last 800 frames are 1/60 s at 48 kHz. The master gain was set back to 1 above; left
        // at 0, it would make this pass whatever still played.
        EXPECT_EQ(tap.SoundingSince(tap.Frames() - 800), 0u);
        // Each voice of a sound that is no play queue ended once, and only
        // voices a play handed out ended.
        std::map<double, int32_t> ends;
        // The event's soundId is matched against voice ids here, not against sound indices.
        for (const audiotest::SeenEvent& e : audiotest::SeenEvents())
            if (e.sub == ASYNC_AUDIO_PLAYBACK_ENDED) ++ends[e.soundId];
        for (const auto& [voice, snd] : soundOfVoice) {
            // Ids from AUDIO_QUEUE_BASE up to AUDIO_STREAM_BASE are play queues, whose voices must
            // send no playback-ended event.
            const bool queue = snd >= AUDIO_QUEUE_BASE && snd < AUDIO_STREAM_BASE;
            EXPECT_EQ(ends[voice], queue ? 0 : 1) << "voice " << voice << " of sound " << snd;
        }
        // Sounds put in sync groups never pass through played, so an end event for one under an id
        // of its own fails here. Zero entries the loop above added are for known voices and pass.
        for (const auto& [voice, count] : ends) EXPECT_TRUE(soundOfVoice.count(voice)) << "ended " << voice;
    }
}

}  // namespace
