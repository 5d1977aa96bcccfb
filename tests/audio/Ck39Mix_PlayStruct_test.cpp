// Play requests from a parameter struct whose members hold numbers out of
// every range: no crash, no voice for a sound that is none, and the
// voice of a good request plays.
#include <cmath>
#include <limits>

#include "StructTest.h"

namespace Ck39Mix_PlayStruct {

struct Ck39MixPlayStruct : audiotest::StructTest {
    // Builds a fresh struct for each call and lets fill add its members before the built-in reads
    // it, so no member carries over from one request to the next. Returns the voice id, or -1 when
    // nothing was played.
    double Ck39Mix_Play(const std::function<void(ZBObjectBase*)>& fill)
    {
        RValue params;
        ZBObjectBase* p = RValue_SetNewStruct(&params);
        fill(p);
        return Number("audio_play_sound_ext", {params});
    }
};

TEST_F(Ck39MixPlayStruct, SoundMembersThatNameNoSoundPlayNothing)
{
    AddWave("ck39mix_tone.wav", 48000);
    Start();
    Frame(0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 4294967296 is 2^32, whose low 32 bits are 0, so an id cut to 32 bits unchecked would turn
    // into 0, a different number from the one asked for.
    for (double sound : {nan, -1.0, 4294967296.0, 1e300, 99999.0, 400001.0, 0.5e10}) {
        const double voice = Ck39Mix_Play([&](ZBObjectBase* p) { p->AddReal("sound", sound, 0); });
        EXPECT_EQ(voice, -1) << sound;
    }
    // A struct with no sound member at all is refused in the same way.
    EXPECT_EQ(Ck39Mix_Play([](ZBObjectBase*) {}), -1);
    Frame();
    EXPECT_EQ(Number("audio_is_playing", {N(0)}), 0);
}

TEST_F(Ck39MixPlayStruct, OtherMembersOutOfRangeStillPlayTheSound)
{
    const int32_t snd = AddWave("ck39mix_tone.wav", 48000);
    Start();
    Frame(0);
    const std::vector<std::function<void(ZBObjectBase*)>> requests = {
        [](ZBObjectBase* p) { p->AddReal("priority", std::numeric_limits<double>::quiet_NaN(), 0); },
        [](ZBObjectBase* p) { p->AddReal("gain", 1e300, 0); },
        [](ZBObjectBase* p) { p->AddBool("loop", 1, 0); },
        [](ZBObjectBase* p) { p->AddReal("offset", 1e300, 0); },
        [](ZBObjectBase* p) { p->AddReal("pitch", std::numeric_limits<double>::infinity(), 0); },
        [](ZBObjectBase* p) { p->AddReal("listener_mask", 1e20, 0); },
        [](ZBObjectBase* p) { p->AddReal("position", 3, 0); },
    };
    for (size_t i = 0; i < requests.size(); ++i) {
        // The sound is valid in each request, so only the one added member can upset the play.
        const double voice = Ck39Mix_Play([&](ZBObjectBase* p) {
            p->AddReal("sound", snd, 0);
            requests[i](p);
        });
        EXPECT_GE(voice, AUDIO_VOICE_BASE) << i;
        // Runs a frame with the odd value in force before the voice is stopped.
        Frame();
        // The wave lasts a second and one request loops, so without this stop voices would pile up
        // across the requests.
        Call("audio_stop_all", {});
        Frame();
        Frame();
        Frame();
    }
}

}  // namespace Ck39Mix_PlayStruct
