// Recorder, emitter and sync-group built-ins whose argument is a struct that
// converts through game code, and that code stops, frees or replaces the
// object the call works on: the call answers for the object there is after
// the conversion and touches no freed memory.
#include <functional>

#include "MixTap.h"
#include "NativeMember.h"
#include "OggSoundTest.h"
#include "audio/AL_Capture.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"

namespace {

// The struct's valueOf (and toString) runs the action the first time, then
// gives the value.
struct Aud8Conversion {
    std::function<void()> action;
    double value = 0;
};

Aud8Conversion& Aud8_TheConversion()
{
    static Aud8Conversion c;
    return c;
}

void Aud8_Convert(RValue& r, bool text)
{
    std::function<void()> action = std::move(Aud8_TheConversion().action);
    Aud8_TheConversion().action = nullptr;
    if (action) action();
    if (text) RValue_SetString(&r, std::to_string(static_cast<int64_t>(Aud8_TheConversion().value)).c_str());
    else RValue_SetReal(&r, Aud8_TheConversion().value);
}

void F_Aud8ValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { Aud8_Convert(r, false); }
void F_Aud8ToString(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { Aud8_Convert(r, true); }

RValue Aud8_Converting(std::function<void()> action, double value)
{
    Aud8_TheConversion().action = std::move(action);
    Aud8_TheConversion().value = value;
    RValue v;
    ZBObjectBase* o = RValue_SetNewStruct(&v);
    using Native = void (*)(RValue&, CInstance*, CInstance*, int32_t, RValue*);
    const std::pair<const char*, Native> methods[] = {{"valueOf", F_Aud8ValueOf}, {"toString", F_Aud8ToString}};
    for (const auto& [name, fn] : methods) {
        TestStruct_PutNative(o, name, fn);
    }
    return v;
}

// Capture devices without an endpoint, named by the test.
struct Aud8Capture : ALCdevice_capture {
    bool CaptureOpen(const char*, uint32_t, uint32_t ringSamples) override
    {
        ring = new CaptureRing(ringSamples * 2);
        return true;
    }
    void CaptureClose() override {}
};

std::vector<std::string>& Aud8_CaptureNames()
{
    static std::vector<std::string> names;
    return names;
}

std::vector<std::string> Aud8_ListCaptures() { return Aud8_CaptureNames(); }
ALCdevice_capture* Aud8_MakeCapture() { return new Aud8Capture(); }
const ALCcaptureDriver kAud8CaptureDriver = {Aud8_ListCaptures, Aud8_MakeCapture};

struct AudCheck8Converting : audiotest::Hearing<audiotest::OggSoundTest> {
    void SetUp() override
    {
        audiotest::Hearing<audiotest::OggSoundTest>::SetUp();
        Aud8_CaptureNames() = {"Mic A", "Mic B"};
        alcSetCaptureDriver(&kAud8CaptureDriver);
    }
    void TearDown() override
    {
        audiotest::Hearing<audiotest::OggSoundTest>::TearDown();
        alcSetCaptureDriver(nullptr);
    }
};

TEST_F(AudCheck8Converting, RecordersStoppedOrStartedByTheirOwnArgument)
{
    StartHearing();
    ASSERT_EQ(Number("audio_start_recording", {N(0)}), 0);
    // Stopped while its number is read: it is no longer recording.
    EXPECT_EQ(Number("audio_stop_recording", {Aud8_Converting([&] { Call("audio_stop_recording", {N(0)}); }, 0)}), -1);
    EXPECT_NE(Release().find("audio_stop_recording : recorder 0 is not currently recording\n"), std::string::npos);
    // Started while its device number is read: it is already recording.
    EXPECT_EQ(Number("audio_start_recording", {Aud8_Converting([&] { Call("audio_start_recording", {N(1)}); }, 1)}), -1);
    EXPECT_NE(Release().find("audio_start_recording: device 1 already recording\n"), std::string::npos);
    // The device list changed meanwhile: the answer names the device there is now.
    const double map = Number("audio_get_recorder_info", {Aud8_Converting([] { Aud8_CaptureNames() = {"Mic Z"}; }, 0)});
    ASSERT_GE(map, 0);
    EXPECT_EQ(audiotest::MapText(static_cast<int32_t>(map), "name"), "Mic Z");
}

// A setter whose value frees its emitter writes nothing the emitter handed
// out again in that slot keeps.
TEST_F(AudCheck8Converting, EmitterSettersWhoseValueFreesTheEmitter)
{
    const int32_t snd = AddWave("snd_long.wav", 480000);
    StartHearing();
    const struct {
        const char* name;
        int32_t argc;
        const char* getter;
        double fresh;  // what the getter gives for an emitter handed out anew
    } cases[] = {
        {"audio_emitter_position", 4, "audio_emitter_get_x", 0}, {"audio_emitter_velocity", 4, "audio_emitter_get_vx", 0},
        {"audio_emitter_falloff", 4, nullptr, 0},                 {"audio_emitter_gain", 2, "audio_emitter_get_gain", 1},
        {"audio_emitter_pitch", 2, "audio_emitter_get_pitch", 1}, {"audio_emitter_set_listener_mask", 2, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double emitter = Number("audio_emitter_create", {});
        ASSERT_GT(Number("audio_play_sound_on", {N(emitter), N(snd), N(1), N(1)}), 0);
        Frame();
        std::vector<RValue> args = {N(emitter), Aud8_Converting([&] { Call("audio_emitter_free", {N(emitter)}); }, 3)};
        for (int32_t i = 2; i < c.argc; ++i) args.push_back(N(3));
        RValue r = Call(c.name, std::move(args));
        RValue_Release(&r);
        EXPECT_EQ(Number("audio_emitter_exists", {N(emitter)}), 0);
        for (int32_t frame = 0; frame < 4; ++frame) Frame();
        EXPECT_EQ(tap.SoundingSince(tap.Frames() - 800), 0u);
        ASSERT_EQ(Number("audio_emitter_create", {}), emitter);
        if (c.getter) {
            EXPECT_EQ(Number(c.getter, {N(emitter)}), c.fresh);
        }
        Call("audio_emitter_free", {N(emitter)});
    }
}

// A track whose sound is read after its group was destroyed joins no group,
// or the group made in its place.
TEST_F(AudCheck8Converting, ASyncGroupDestroyedWhileItsTrackIsRead)
{
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(48000, 1, 48000), 1, 48000);
    const int32_t track = AddOgg("snd_track.ogg", ogg, audiotest::KIND_COMPRESSED);
    StartHearing();
    const double group = Number("audio_create_sync_group", {N(0)});
    auto destroy = [&] { Call("audio_destroy_sync_group", {N(group)}); };
    EXPECT_EQ(Number("audio_play_in_sync_group", {N(group), Aud8_Converting(destroy, track), N(0), N(0)}), -1);
    ASSERT_EQ(Number("audio_create_sync_group", {N(0)}), group);
    auto replace = [&] {
        destroy();
        Call("audio_create_sync_group", {N(0)});
    };
    EXPECT_EQ(Number("audio_play_in_sync_group", {N(group), Aud8_Converting(replace, track), N(0), N(0)}), 0);
    Call("audio_start_sync_group", {N(group)});
    for (int32_t frame = 0; frame < 6; ++frame) Frame();
    EXPECT_NE(Number("audio_sync_group_is_playing", {N(group)}), 0);
    EXPECT_GT(tap.SoundingSince(tap.Frames() - 1600), 1000u);
}

}  // namespace
