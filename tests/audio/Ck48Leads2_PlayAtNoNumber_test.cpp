// A positioned play whose position is no finite number plays at the origin
// and says so once, naming the built-ins, where the audio library's own
// error code was printed.
#include <limits>
#include <string>

#include "StructTest.h"

namespace Ck48Leads2PlayAt {

// Plays a sound at positions holding a NaN, an infinity or a value too large for a float, through
// the plain built-in and the struct one, and checks what each play adds to the release console.
// PlayExtAt packs the coordinates into the nested struct that audio_play_sound_ext takes, and the
// counter tells a line printed once from a repeated one.
struct Ck48Leads2PlayAtNoNumberTest : audiotest::StructTest {
    double PlayExtAt(double x, double y, double z)
    {
        RValue params;
        ZBObjectBase* p = RValue_SetNewStruct(&params);
        p->AddReal("sound", 0, 0);
        RValue position;
        ZBObjectBase* at = RValue_SetNewStruct(&position);
        at->AddReal("x", x, 0);
        at->AddReal("y", y, 0);
        at->AddReal("z", z, 0);
        p->AddObject("position", at, 0);
        RValue_Release(&position);
        return Number("audio_play_sound_ext", {params});
    }
    static size_t Ck48Leads2PlayAt_Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(Ck48Leads2PlayAtNoNumberTest, APositionOfNoFiniteNumberIsNamedAndPlaysAtTheOrigin)
{
    const int32_t sound = AddWave("ck48_at.wav", 48000);
    // PlayExtAt names sound 0 outright, so the wave added here must get that index for both ways
    // to play the same sound.
    ASSERT_EQ(sound, 0);
    Start();
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    const char* said = "audio_play_sound_at / audio_play_sound_ext: the position must be finite numbers; the sound "
                       "plays at the origin\n";
    // 1e39 is finite as a double but above the largest float, about 3.4e38, and is expected to be
    // treated like an infinity.
    const struct {
        double x, y, z;
        bool ext;
    } cases[] = {{nan, 0, 0, false}, {0, inf, 0, false}, {0, 0, -inf, true}, {1e39, 0, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        SCOPED_TRACE(c.ext);
        // The console text is not cleared between rows, so its length marks where this row's
        // output begins.
        const size_t before = Release().size();
        const double voice = c.ext ? PlayExtAt(c.x, c.y, c.z)
                                   : Number("audio_play_sound_at", {N(sound), N(c.x), N(c.y), N(c.z), N(10), N(100),
                                                                    N(1), N(0), N(1)});
        ASSERT_GE(voice, AUDIO_VOICE_BASE);
        EXPECT_TRUE(Audio_IsPlayingSound(static_cast<int32_t>(voice)));
        // The frame runs before the text is read, so a line repeated by the update is counted too.
        Frame();
        const std::string text = Release().substr(before);
        EXPECT_EQ(Ck48Leads2PlayAt_Count(text, said), 1u) << text;
        EXPECT_EQ(text.find("OpenAL error"), std::string::npos) << text;
        Call("audio_stop_sound", {N(voice)});
        Frame();
    }
    // A finite position says nothing.
    const size_t before = Release().size();
    ASSERT_GE(Number("audio_play_sound_at", {N(sound), N(5), N(6), N(7), N(10), N(100), N(1), N(0), N(1)}),
              AUDIO_VOICE_BASE);
    Frame();
    EXPECT_EQ(Release().substr(before), "");
}

}  // namespace Ck48Leads2PlayAt
