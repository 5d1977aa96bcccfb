// Ids and numbers past the int32 range given to the emitter, sound, voice,
// listener, falloff and buffer-sound built-ins: they name nothing, where their
// low word named an emitter, a voice or a listener that the game did not mean.
#include "SoundTest.h"
#include "core/Error.h"
#include "library/Buffer_Manager.h"

namespace Ck39AudIds {

// Adding this to a small id keeps the id as the low 32 bits, and a double holds the sum exactly:
// 4294967296 + 1 is 0x100000001, whose low word is 1.
constexpr double kWrap = 4294967296.0;  // 2^32

struct Ck39AudIds : audiotest::SoundTest {
    // A member rather than a local of the test, so the bytes outlive the buffer made over them,
    // which TearDown frees.
    std::vector<uint8_t> block = std::vector<uint8_t>(4800, 0);

    void SetUp() override
    {
        SoundTest::SetUp();
        EnterArea(BUILTIN_AREA_BUFFERS);
    }
    void TearDown() override
    {
        SoundTest::TearDown();
        Buffer_FreeAll();
    }
};

TEST_F(Ck39AudIds, NumbersPastTheInt32RangeNameNothing)
{
    const int32_t snd = AddWave("snd_long.wav", 480000);
    Start();
    Frame(0);
    const int32_t e0 = static_cast<int32_t>(Number("audio_emitter_create", {}));
    const int32_t e1 = static_cast<int32_t>(Number("audio_emitter_create", {}));
    // The ids are pinned because the calls split the work: e1 is the target of the free, while e0
    // has to survive for its gain and position to be read back.
    ASSERT_EQ(e0, 0);
    ASSERT_EQ(e1, 1);
    const int32_t voice = PlaySound(snd);
    ASSERT_GT(voice, 0);
    const int32_t buffer = Buffer_CreateFromMemory(block.data(), 4800, false, buffer_fixed, 1);

    // Held only over the out-of-range calls, then cleared so that an error from the valid ids
    // checked below is not hidden.
    g_ErrorSuppress = true;
    // Each value written differs from the one expected afterwards (gain 0 against 1, pitch 2
    // against 1, x 50 against 0), so a call that reached the low word's target would show. The
    // -kWrap row covers the negative side.
    const struct {
        const char* name;
        std::vector<double> args;
    } calls[] = {
        {"audio_emitter_free", {kWrap + e1}},
        {"audio_emitter_gain", {kWrap + e0, 0}},
        {"audio_emitter_position", {kWrap + e0, 50, 60, 70}},
        {"audio_stop_sound", {kWrap + voice}},
        {"audio_pause_sound", {kWrap + voice}},
        {"audio_sound_gain", {kWrap + voice, 0, 0}},
        {"audio_sound_gain", {kWrap + snd, 0, 0}},
        {"audio_sound_pitch", {kWrap + snd, 2}},
        {"audio_sound_pitch", {-kWrap + voice, 2}},
        {"audio_listener_set_position", {kWrap, 5, 6, 7}},
        {"audio_set_master_gain", {kWrap, 0}},
        {"audio_falloff_set_model", {kWrap + 1}},
    };
    for (const auto& c : calls) CallBuiltinNumbers(c.name, c.args);
    // One argument is out of range per call: the rate would wrap to 44100 here, and the offset to
    // 0 in the next, both usable values.
    const double made = Number("audio_create_buffer_sound",
                               {N(buffer), N(buffer_s16), N(kWrap + 44100), N(0), N(4800), N(0)});
    const double offsetPast = Number("audio_create_buffer_sound",
                                     {N(buffer), N(buffer_s16), N(44100), N(kWrap), N(4800), N(0)});
    const double emitterExists = Number("audio_emitter_exists", {N(kWrap + e0)});
    const double wrappedLength = Number("audio_sound_length", {N(kWrap + snd)});
    g_ErrorSuppress = false;

    EXPECT_EQ(Number("audio_emitter_exists", {N(e1)}), 1);
    EXPECT_EQ(emitterExists, 0);
    EXPECT_EQ(Number("audio_emitter_get_gain", {N(e0)}), 1);
    EXPECT_EQ(Number("audio_emitter_get_x", {N(e0)}), 0);
    EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 1);
    EXPECT_EQ(Number("audio_is_paused", {N(voice)}), 0);
    EXPECT_EQ(Number("audio_sound_get_gain", {N(voice)}), 1);
    EXPECT_EQ(Number("audio_sound_get_gain", {N(snd)}), 1);
    EXPECT_EQ(Number("audio_sound_get_pitch", {N(snd)}), 1);
    EXPECT_EQ(Number("audio_sound_get_pitch", {N(voice)}), 1);
    EXPECT_EQ(Number("audio_get_master_gain", {N(0)}), 1);
    EXPECT_EQ(wrappedLength, -1);
    RValue data = Call("audio_listener_get_data", {N(0)});
    const int32_t map = static_cast<int32_t>(RValue_ToReal(&data));
    RValue_Release(&data);
    EXPECT_EQ(audiotest::MapNumber(map, "x"), 0);
    // The falloff model is checked through the log, as kWrap + 1 would otherwise pass for model 1.
    EXPECT_NE(Release().find("Attempting to set audio falloff to unknown model\n"), std::string::npos);
    EXPECT_EQ(made, -1);
    EXPECT_EQ(offsetPast, -1);
    // A refused creation must leave neither a sound entry nor a pending operation on the buffer.
    EXPECT_TRUE(g_AudioBufferSounds.empty());
    EXPECT_EQ(Buffer_Get(buffer)->m_pendingOperations, 0);
}

}  // namespace Ck39AudIds
