// NaN given as a listener index, a recorder or capture-device number, the
// sync group to show on the overlay, or a sound to set or ask about names
// nothing: read as other numbers are it named 0, and a script whose number
// went bad silenced or moved listener 0, stopped recorder 0, started
// recording device 0, showed sync group 0 or silenced and retuned sound 0.
#include <cmath>

#include "MixTap.h"
#include "SoundTest.h"
#include "audio/AL_Capture.h"
#include "audio/Audio_Interface.h"
#include "audio/Audio_SyncGroup.h"
#include "core/Error.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"
#include "objects/Event_Kinds.h"

namespace Ck43Audio {
namespace NaNIndices {

// A capture device without an endpoint whose packets the test hands over:
// 16 kHz mono float.
struct Ck43AudioNaNCapture : ALCdevice_capture {
    bool CaptureOpen(const char*, uint32_t, uint32_t ringSamples) override
    {
        captureRate = 16000;
        channels = 1;
        bits = 32;
        ring = new CaptureRing(ringSamples * 2);
        Last() = this;
        return true;
    }
    void CaptureClose() override
    {
        if (Last() == this) Last() = nullptr;
    }
    static Ck43AudioNaNCapture*& Last()
    {
        static Ck43AudioNaNCapture* last = nullptr;
        return last;
    }
};

std::vector<std::string> Ck43AudioNaNList() { return {"Mic A", "Mic B"}; }
ALCdevice_capture* Ck43AudioNaNMake() { return new Ck43AudioNaNCapture(); }
const ALCcaptureDriver kCk43AudioNaNDriver = {Ck43AudioNaNList, Ck43AudioNaNMake};

int32_t& Ck43AudioNaNRecorded()
{
    static int32_t bytes = 0;
    return bytes;
}

void Ck43AudioNaNOnEvent(CRoom*, int32_t, int32_t sub)
{
    if (sub == ASYNC_AUDIO_RECORDING)
        Ck43AudioNaNRecorded() += static_cast<int32_t>(audiotest::MapNumber(g_AsyncLoadMap, "data_len"));
}

struct Ck43AudioNaNIndices : audiotest::Hearing<audiotest::SoundTest> {
    void SetUp() override
    {
        Hearing::SetUp();
        alcSetCaptureDriver(&kCk43AudioNaNDriver);
    }
    void TearDown() override
    {
        Hearing::TearDown();
        alcSetCaptureDriver(nullptr);
        Buffer_FreeAll();
    }
    void Frames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) Frame();
    }
};

TEST_F(Ck43AudioNaNIndices, NaNNamesNoListener)
{
    const int32_t snd = AddWave("snd_long.wav", 480000);
    StartHearing();
    ASSERT_GT(PlaySound(snd), 0);
    Frames(4);
    ASSERT_NEAR(tap.Level(0) / audiotest::kPlainVoiceLevel, 1, 1e-3);

    g_ErrorSuppress = true;
    Call("audio_set_master_gain", {N(NAN), N(0)});
    Call("audio_listener_set_position", {N(NAN), N(1e7), N(0), N(0)});
    Call("audio_listener_set_velocity", {N(NAN), N(5), N(6), N(7)});
    const double gain = Number("audio_get_master_gain", {N(NAN)});
    const double data = Number("audio_listener_get_data", {N(NAN)});
    const double info = Number("audio_get_listener_info", {N(NAN)});
    g_ErrorSuppress = false;
    EXPECT_EQ(gain, 0);
    EXPECT_EQ(data, -1);
    EXPECT_EQ(info, -1);

    // Listener 0 still hears the voice at full level, where it stands.
    Frames(4);
    EXPECT_NEAR(tap.Level(0) / audiotest::kPlainVoiceLevel, 1, 1e-3);
    EXPECT_EQ(Number("audio_get_master_gain", {N(0)}), 1);
    const int32_t map = static_cast<int32_t>(Number("audio_listener_get_data", {N(0)}));
    ASSERT_GE(map, 0);
    EXPECT_EQ(audiotest::MapNumber(map, "x"), 0);
    EXPECT_EQ(audiotest::MapNumber(map, "vx"), 0);
}

TEST_F(Ck43AudioNaNIndices, NaNNamesNoSoundToSetOrAsk)
{
    const int32_t snd = AddWave("snd_long.wav", 480000);
    StartHearing();
    ASSERT_EQ(snd, 0);
    const int32_t voice = PlaySound(snd);
    ASSERT_GT(voice, 0);
    Frames(4);
    ASSERT_NEAR(tap.Level(0) / audiotest::kPlainVoiceLevel, 1, 1e-3);

    g_ErrorSuppress = true;
    const struct {
        const char* name;
        std::vector<double> args;
    } sets[] = {
        {"audio_sound_gain", {NAN, 0, 0}},         {"audio_sound_pitch", {NAN, 2}},
        {"audio_sound_set_listener_mask", {NAN, 0}}, {"audio_sound_loop_start", {NAN, 1}},
        {"audio_sound_set_track_position", {NAN, 5}},
    };
    for (const auto& c : sets) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(N(a));
        Call(c.name, std::move(args));
    }
    const double length = Number("audio_sound_length", {N(NAN)});
    const double group = Number("audio_sound_get_audio_group", {N(NAN)});
    g_ErrorSuppress = false;
    EXPECT_EQ(length, -1);
    EXPECT_EQ(group, -1);

    // Sound 0 and its voice are as they were, and heard at full level.
    Frames(4);
    EXPECT_NEAR(tap.Level(0) / audiotest::kPlainVoiceLevel, 1, 1e-3);
    EXPECT_EQ(Number("audio_sound_get_gain", {N(snd)}), 1);
    EXPECT_EQ(Number("audio_sound_get_pitch", {N(snd)}), 1);
    EXPECT_EQ(Number("audio_sound_get_loop_start", {N(snd)}), 0);
    EXPECT_EQ(Number("audio_sound_get_listener_mask", {N(voice)}), 1);
    EXPECT_LT(Number("audio_sound_get_track_position", {N(voice)}), 1);
}

TEST_F(Ck43AudioNaNIndices, NaNNamesNoRecorderOrCaptureDevice)
{
    StartHearing();
    g_pSequenceDispatchObjectEvent = Ck43AudioNaNOnEvent;
    Ck43AudioNaNRecorded() = 0;
    ASSERT_EQ(Number("audio_get_recorder_count", {}), 2);

    g_ErrorSuppress = true;
    const double info = Number("audio_get_recorder_info", {N(NAN)});
    const double started = Number("audio_start_recording", {N(NAN)});
    g_ErrorSuppress = false;
    EXPECT_EQ(info, -1);
    EXPECT_EQ(started, -1);
    // No device was opened for it.
    EXPECT_EQ(Ck43AudioNaNCapture::Last(), nullptr);

    ASSERT_EQ(Number("audio_start_recording", {N(0)}), 0);
    g_ErrorSuppress = true;
    const double stopped = Number("audio_stop_recording", {N(NAN)});
    g_ErrorSuppress = false;
    EXPECT_EQ(stopped, -1);
    EXPECT_NE(Release().find("audio_stop_recording : recorder -1 is not currently recording\n"), std::string::npos);

    // Recorder 0 still records what its microphone gives.
    ASSERT_NE(Ck43AudioNaNCapture::Last(), nullptr);
    const std::vector<float> packet(160, 0.5f);
    Ck43AudioNaNCapture::Last()->CapturePacket(reinterpret_cast<const uint8_t*>(packet.data()), 160);
    Frame();
    EXPECT_EQ(Ck43AudioNaNRecorded(), 320);
    EXPECT_EQ(Number("audio_stop_recording", {N(0)}), 0);
}

TEST_F(Ck43AudioNaNIndices, NaNShowsNoSyncGroup)
{
    StartHearing();
    ASSERT_EQ(Number("audio_create_sync_group", {N(0)}), 0);
    EXPECT_EQ(Number("audio_sync_group_debug", {N(0)}), 0);
    EXPECT_EQ(Audio_DebugWindowFlags(), 0x40000020u);
    g_ErrorSuppress = true;
    EXPECT_EQ(Number("audio_sync_group_debug", {N(NAN)}), 0);
    g_ErrorSuppress = false;
    // Shown as -1 is: the display is hidden, group 0 not chosen for it.
    EXPECT_EQ(Audio_DebugWindowFlags(), 0u);
    AudioSyncDebug shown;
    EXPECT_FALSE(Audio_SyncGroupDebugInfo(&shown, nullptr, 0));
}

}  // namespace NaNIndices
}  // namespace Ck43Audio
