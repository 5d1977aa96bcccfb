// audio_play_sound_ext with a "sound" or "emitter" member that no int32
// holds (NaN, a 64-bit integer past the int32 range): it names no sound or
// emitter, as the other audio built-ins read such an id, not the one of its
// low word. An int64 member inside the range names the sound or emitter.
#include <cmath>
#include <functional>
#include <limits>

#include "StructTest.h"

namespace Ck43MiscPlayExt {

constexpr int64_t kCk43MiscWord = int64_t(1) << 32;

struct Ck43MiscPlayExtTest : audiotest::StructTest {
    double Ck43MiscPlay(const std::function<void(ZBObjectBase*)>& fill)
    {
        RValue params;
        ZBObjectBase* p = RValue_SetNewStruct(&params);
        fill(p);
        return Number("audio_play_sound_ext", {params});
    }
    void Ck43MiscSilence()
    {
        Call("audio_stop_all", {});
        for (int32_t k = 0; k < 3; ++k) Frame();
    }
};

TEST_F(Ck43MiscPlayExtTest, SoundMembersNoInt32HoldsPlayNothing)
{
    const int32_t snd = AddWave("ck43misc_tone.wav", 48000);
    ASSERT_EQ(snd, 0);
    Start();
    Frame(0);
    const std::vector<std::pair<const char*, std::function<void(ZBObjectBase*)>>> none = {
        {"NaN", [](ZBObjectBase* p) { p->AddReal("sound", std::numeric_limits<double>::quiet_NaN(), 0); }},
        {"int64 2^32", [](ZBObjectBase* p) { p->AddInt64("sound", kCk43MiscWord, 0); }},
        {"int64 -2^32", [](ZBObjectBase* p) { p->AddInt64("sound", -kCk43MiscWord, 0); }},
    };
    for (const auto& [what, fill] : none) {
        EXPECT_EQ(Ck43MiscPlay(fill), -1) << what;
        Frame();
        EXPECT_EQ(Number("audio_is_playing", {N(snd)}), 0) << what;
        Ck43MiscSilence();
    }
    const double voice = Ck43MiscPlay([&](ZBObjectBase* p) { p->AddInt64("sound", snd, 0); });
    EXPECT_GE(voice, AUDIO_VOICE_BASE) << "an int64 inside the range names the sound";
}

TEST_F(Ck43MiscPlayExtTest, EmitterMembersNoInt32HoldsPlayOnNoEmitter)
{
    const int32_t snd = AddWave("ck43misc_tone.wav", 48000);
    Start();
    Frame(0);
    const double emitter = Number("audio_emitter_create", {});
    ASSERT_EQ(emitter, 0);
    const std::vector<std::pair<const char*, std::function<void(ZBObjectBase*)>>> none = {
        {"NaN", [](ZBObjectBase* p) { p->AddReal("emitter", std::numeric_limits<double>::quiet_NaN(), 0); }},
        {"int64 2^32", [](ZBObjectBase* p) { p->AddInt64("emitter", kCk43MiscWord, 0); }},
    };
    for (const auto& [what, fill] : none) {
        EXPECT_EQ(Ck43MiscPlay([&](ZBObjectBase* p) {
                      p->AddReal("sound", snd, 0);
                      fill(p);
                  }),
                  -1)
            << what;
        Frame();
        EXPECT_EQ(Number("audio_is_playing", {N(snd)}), 0) << what;
        Ck43MiscSilence();
    }
    const double voice = Ck43MiscPlay([&](ZBObjectBase* p) {
        p->AddReal("sound", snd, 0);
        p->AddInt64("emitter", 0, 0);
    });
    EXPECT_GE(voice, AUDIO_VOICE_BASE) << "an int64 inside the range names the emitter";
}

}  // namespace Ck43MiscPlayExt
