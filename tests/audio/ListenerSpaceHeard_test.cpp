// Positioned sound heard from listeners turned every which way: the level of
// each stereo channel and the rate a voice moves through its sound, against
// the listener-space transform, clamped inverse falloff, stereo panning table
// and Doppler ratio worked out here from first principles.
#include <cmath>
#include <random>

#include "MixTap.h"
#include "SoundTest.h"

namespace {

struct Vec {
    double x, y, z;
};
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Unit(Vec a)
{
    const double l = std::sqrt(Dot(a, a));
    return l == 0 ? a : Vec{a.x / l, a.y / l, a.z / l};
}
Vec Minus(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// A listener: right = at x up; a world vector w is (right.w, up.w, -at.w) to it.
struct Listener {
    Vec position, at, up;
    Vec Space(Vec w) const
    {
        const Vec n = Unit(at), v = Unit(up), u = Unit(Cross(n, v));
        return {Dot(u, w), Dot(v, w), -Dot(n, w)};
    }
};

// The stereo gains of a direction: 128 rows per quarter turn from straight
// ahead, front left at -90 degrees and front right at +90, between them cos
// and sin of the angle scaled to a quarter turn, around the back the same.
void StereoRow(double x, double z, double& left, double& right)
{
    const double re = -z, im = x, den = std::fabs(re) + std::fabs(im);
    int32_t p = den == 0 ? 0 : static_cast<int32_t>(128 * std::fabs(im) / den + 0.5);
    if (re < 0) p = 256 - p;
    if (im < 0) p = 512 - p;
    p %= 512;
    const double q = p;
    const double theta = p < 128   ? std::atan(q / (128 - q))
                         : p < 256 ? M_PI / 2 + std::atan((q - 128) / (256 - q))
                         : p < 384 ? std::atan((q - 256) / (384 - q)) - M_PI
                                   : std::atan((q - 384) / (512 - q)) - M_PI / 2;
    if (theta >= -M_PI / 2 && theta < M_PI / 2) {
        const double alpha = (theta + M_PI / 2) / 2;
        left = std::cos(alpha);
        right = std::sin(alpha);
        return;
    }
    const double t = theta < -M_PI / 2 ? theta + 2 * M_PI : theta;
    const double alpha = (t - M_PI / 2) / 2;
    right = std::cos(alpha);
    left = std::sin(alpha);
}

struct Check28Snd_ListenerSpace : audiotest::Hearing<audiotest::SoundTest> {
    std::mt19937 rng{28};
    double Any(double range) { return std::uniform_real_distribution<double>(-range, range)(rng); }
    Vec AnyVec(double range) { return {Any(range), Any(range), Any(range)}; }
    void Run(int32_t frames)
    {
        for (int32_t frame = 0; frame < frames; ++frame) Frame();
    }
    Listener Place(bool turned)
    {
        Listener l{AnyVec(50), turned ? AnyVec(1) : Vec{0, 0, 1}, turned ? AnyVec(1) : Vec{0, 1, 0}};
        Call("audio_listener_position", {N(l.position.x), N(l.position.y), N(l.position.z)});
        Call("audio_listener_orientation", {N(l.at.x), N(l.at.y), N(l.at.z), N(l.up.x), N(l.up.y), N(l.up.z)});
        return l;
    }
};

// Inverse falloff clamped between 10 and 1000: inside the reference distance
// a voice is heard partly from all around, beyond it fully from its side.
TEST_F(Check28Snd_ListenerSpace, EachChannelHearsTheSideTheEmitterIsOn)
{
    const int32_t snd = AddWave("snd_long.wav", 480000);
    StartHearing();
    Call("audio_falloff_set_model", {N(2)});
    const int32_t emitter = static_cast<int32_t>(Number("audio_emitter_create", {}));
    Call("audio_emitter_falloff", {N(emitter), N(10), N(1000), N(1)});
    ASSERT_GE(Number("audio_play_sound_on", {N(emitter), N(snd), N(1), N(1)}), AUDIO_VOICE_BASE);
    for (int32_t i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const Listener l = Place(i % 4 != 0);
        const Vec at = AnyVec(i % 2 ? 60 : 12);
        Call("audio_emitter_position", {N(emitter), N(at.x), N(at.y), N(at.z)});
        Run(5);
        const Vec p = l.Space(Minus(at, l.position));
        const double d = std::sqrt(Dot(p, p));
        const double gain = 10 / std::min(1000.0, std::max(10.0, d));
        const double scale = std::max(10.0, d), x = p.x / scale, z = p.z / scale;
        const double directional = std::sqrt(x * x + z * z), ambient = (1 - directional) / std::sqrt(2.0);
        double left = 0, right = 0;
        StereoRow(x, z, left, right);
        // The sound's samples are a quarter of full scale.
        EXPECT_NEAR(tap.Level(0) / 0.25, (directional * left + ambient) * gain, 2e-3);
        EXPECT_NEAR(tap.Level(1) / 0.25, (directional * right + ambient) * gain, 2e-3);
    }
}

// The emitter and the listener moving at up to 260 units a second: a voice
// moves through its sound at (c - vl) / (c - vs) with c = 343.3 and the speeds
// of each along the line from the emitter to the listener.
TEST_F(Check28Snd_ListenerSpace, DopplerFollowsTheSpeedsAlongTheLineBetweenThem)
{
    const int32_t snd = AddWave("snd_long.wav", 960000);  // 20 s
    StartHearing();
    const int32_t emitter = static_cast<int32_t>(Number("audio_emitter_create", {}));
    for (int32_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const Listener l = Place(i % 4 != 0);
        const Vec at = AnyVec(50), velocity = AnyVec(150), listenerVelocity = AnyVec(150);
        Call("audio_listener_velocity", {N(listenerVelocity.x), N(listenerVelocity.y), N(listenerVelocity.z)});
        Call("audio_emitter_position", {N(emitter), N(at.x), N(at.y), N(at.z)});
        Call("audio_emitter_velocity", {N(emitter), N(velocity.x), N(velocity.y), N(velocity.z)});
        const double voice = Number("audio_play_sound_on", {N(emitter), N(snd), N(0), N(1)});
        ASSERT_GE(voice, AUDIO_VOICE_BASE);
        Run(6);
        const double from = Number("audio_sound_get_track_position", {N(voice)});
        Run(30);  // half a second
        const double moved = (Number("audio_sound_get_track_position", {N(voice)}) - from) / 0.5;
        const Vec p = l.Space(Minus(at, l.position));
        const Vec toListener = Unit({-p.x, -p.y, -p.z});
        const double c = 343.3;
        const double vs = Dot(toListener, l.Space(velocity)), vl = Dot(toListener, l.Space(listenerVelocity));
        const double ratio = (c - vl) / (c - vs);
        EXPECT_NEAR(moved, ratio, 0.01 * ratio);
        Call("audio_stop_all", {});
        Run(4);
    }
}

}  // namespace
