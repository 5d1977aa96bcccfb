// Per-source gains: the panning table rows, the distance models, cones, gain
// limits, the Doppler ratio, and the layouts of the output formats.
#include <cmath>

#include "AudioTest.h"

namespace {

using audiotest::ALTest;

struct Panning : ALTest {
    ALsource source;  // defaults of a new source
    ALgains Gains(float gain = 1.0f, bool pan = true)
    {
        ALgains g;
        AL_ComputeSourceGains(&source, context, device, gain, pan, &g);
        return g;
    }
    void HeadRelative(float x, float y, float z)
    {
        source.headRelative = true;
        source.position[0] = x;
        source.position[1] = y;
        source.position[2] = z;
    }
};

TEST_F(Panning, TableRowsMeetTheSpeakersAtTheirAngles)
{
    // Row 128 is straight right, where the stereo front right sits.
    EXPECT_FLOAT_EQ(device->panning[128][AL_SPEAKER_FRONT_RIGHT], 1.0f);
    EXPECT_FLOAT_EQ(device->panning[128][AL_SPEAKER_FRONT_LEFT], 0.0f);
    EXPECT_FLOAT_EQ(device->panning[384][AL_SPEAKER_FRONT_LEFT], 1.0f);
    // Rows 0 (ahead) and 256 (behind) lie half-way between the two.
    EXPECT_NEAR(device->panning[0][AL_SPEAKER_FRONT_LEFT], 0.70710678f, 1e-6);
    EXPECT_NEAR(device->panning[256][AL_SPEAKER_FRONT_RIGHT], 0.70710678f, 1e-6);
    EXPECT_NEAR(device->panning[256][AL_SPEAKER_FRONT_LEFT], 0.70710678f, 1e-6);
    for (int32_t p = 0; p < AL_PANNING_ROWS; ++p) {
        int nonZero = 0;
        for (float g : device->panning[p]) nonZero += g != 0;
        EXPECT_LE(nonZero, 2) << p;
    }
}

TEST_F(Panning, SourcesAroundTheListener)
{
    struct Case {
        const char* name;
        float x, y, z;
        float left, right;
    } cases[] = {
        {"at the listener", 0, 0, 0, 1.0f / std::sqrt(2.0f), 1.0f / std::sqrt(2.0f)},
        {"10 units right", 10, 0, 0, 0.0f, 1.0f},
        {"10 units left", -10, 0, 0, 1.0f, 0.0f},
        {"straight behind", 0, 0, 10, 0.70710678f, 0.70710678f},
        {"height takes no part", 0, 10, 0, 1.0f / std::sqrt(2.0f), 1.0f / std::sqrt(2.0f)},
    };
    source.distanceModel = AL_NONE;
    for (const Case& c : cases) {
        HeadRelative(c.x, c.y, c.z);
        const ALgains g = Gains();
        EXPECT_NEAR(g.gain[0], c.left, 1e-5) << c.name;
        EXPECT_NEAR(g.gain[1], c.right, 1e-5) << c.name;
        EXPECT_FLOAT_EQ(g.doppler, 1.0f) << c.name;
    }
    // The pan flag off gives every channel the plain gain.
    HeadRelative(10, 0, 0);
    EXPECT_FLOAT_EQ(Gains(0.5f, false).gain[0], 0.5f);
}

TEST_F(Panning, DistanceModels)
{
    struct Case {
        uint32_t model;
        float ref, max, rolloff, distance, minGain;
        float expect;  // the gain each channel's directional part carries (straight right)
    } cases[] = {
        {AL_INVERSE_DISTANCE_CLAMPED, 1, 10, 1, 20, 0, 0.1f},
        {AL_INVERSE_DISTANCE_CLAMPED, 1, 0.5f, 1, 20, 0, 1.0f},
        {AL_INVERSE_DISTANCE, 1, 10, 1, 20, 0, 1.0f / 20},
        {AL_INVERSE_DISTANCE_FADE, 1, 10, 1, 10, 0, 0.0f},
        {AL_INVERSE_DISTANCE_FADE, 1, 10, 1, 10, 0.2f, 0.2f},
        {AL_LINEAR_DISTANCE, 1, 5, 2, 5, 0, 0.0f},
        {AL_LINEAR_DISTANCE_CLAMPED, 1, 5, 1, 3, 0, 0.5f},
        {AL_EXPONENT_DISTANCE, 1, 100, 2, 4, 0, 1.0f / 16},
        {AL_EXPONENT_DISTANCE_CLAMPED, 1, 4, 1, 8, 0, 0.25f},
        {AL_NONE, 1, 10, 1, 20, 0, 1.0f},
        {0xFFFFFFFFu, 1, 10, 1, 20, 0, 1.0f},
    };
    for (const Case& c : cases) {
        source.distanceModel = c.model;
        source.referenceDistance = c.ref;
        source.maxDistance = c.max;
        source.rolloffFactor = c.rolloff;
        source.minGain = c.minGain;
        HeadRelative(c.distance, 0, 0);
        // Beyond the reference distance the source is wholly directional: the
        // right channel carries the attenuated gain.
        EXPECT_NEAR(Gains().gain[1], c.expect, 1e-5) << std::hex << c.model << std::dec << " d=" << c.distance;
    }
}

TEST_F(Panning, ConeGainBetweenInnerAndOuterAngles)
{
    source.distanceModel = AL_NONE;
    source.coneInnerAngle = 90;
    source.coneOuterAngle = 180;
    source.coneOuterGain = 0.25f;
    // The source points along +x; the listener lies 135 degrees off that direction.
    const float a = 135.0f * 3.14159265f / 180.0f;
    HeadRelative(-std::cos(a) * 10, 0, -std::sin(a) * 10);
    source.direction[0] = 1;
    const ALgains g = Gains();
    // Total power of a fully directional source over the two channels is the gain squared.
    EXPECT_NEAR(std::sqrt(g.gain[0] * g.gain[0] + g.gain[1] * g.gain[1]), 0.625f, 1e-4);
}

TEST_F(Panning, DopplerRatioClampsApproachSpeeds)
{
    source.distanceModel = AL_NONE;
    HeadRelative(0, 0, -10);  // ahead; moving towards the listener at 400
    source.velocity[2] = 400;
    EXPECT_NEAR(Gains().doppler, 343.3f / (343.3f - 342.3f), 0.5);
    source.velocity[2] = 34.33f;
    EXPECT_NEAR(Gains().doppler, 343.3f / (343.3f - 34.33f), 1e-4);
    source.dopplerFactor = 0;
    EXPECT_EQ(Gains().doppler, 1.0f);
    source.nonSpatial = true;
    source.dopplerFactor = 1;
    const ALgains g = Gains(0.5f);
    EXPECT_EQ(g.doppler, 1.0f);
    EXPECT_EQ(g.gain[0], 0.5f);
    EXPECT_EQ(g.gain[1], 0.5f);
}

TEST_F(Panning, LayoutsOfTheOutputFormats)
{
    struct Case {
        uint32_t format;
        uint32_t channels;
        std::vector<int32_t> order;
    } cases[] = {
        {AL_FORMAT_MONO16, 1, {AL_SPEAKER_FRONT_CENTRE}},
        {AL_FORMAT_QUAD32, 4,
         {AL_SPEAKER_FRONT_LEFT, AL_SPEAKER_FRONT_RIGHT, AL_SPEAKER_BACK_LEFT, AL_SPEAKER_BACK_RIGHT}},
        {AL_FORMAT_51CHN32, 6,
         {AL_SPEAKER_FRONT_LEFT, AL_SPEAKER_FRONT_RIGHT, AL_SPEAKER_FRONT_CENTRE, AL_SPEAKER_LFE,
          AL_SPEAKER_BACK_LEFT, AL_SPEAKER_BACK_RIGHT}},
        {AL_FORMAT_61CHN16, 7,
         {AL_SPEAKER_FRONT_LEFT, AL_SPEAKER_FRONT_RIGHT, AL_SPEAKER_FRONT_CENTRE, AL_SPEAKER_LFE,
          AL_SPEAKER_BACK_CENTRE, AL_SPEAKER_SIDE_LEFT, AL_SPEAKER_SIDE_RIGHT}},
        {AL_FORMAT_71CHN8, 8,
         {AL_SPEAKER_FRONT_LEFT, AL_SPEAKER_FRONT_RIGHT, AL_SPEAKER_FRONT_CENTRE, AL_SPEAKER_LFE,
          AL_SPEAKER_BACK_LEFT, AL_SPEAKER_BACK_RIGHT, AL_SPEAKER_SIDE_LEFT, AL_SPEAKER_SIDE_RIGHT}},
    };
    for (const Case& c : cases) {
        Open(c.format);
        EXPECT_EQ(device->channels, c.channels) << std::hex << c.format;
        for (size_t i = 0; i < c.order.size(); ++i) EXPECT_EQ(device->speakerMap[i], c.order[i]) << i;
    }
    // On 5.1 a positional source also reaches the LFE, unpanned.
    Open(AL_FORMAT_51CHN32);
    source.distanceModel = AL_NONE;
    HeadRelative(-10, 0, 0);
    ALgains g = Gains(0.5f);
    EXPECT_FLOAT_EQ(g.gain[3], 0.5f);
    EXPECT_FLOAT_EQ(g.gain[1], 0.0f);
    // A format without a layout: a zero table, so only the ambient part is heard.
    Open(0x9999);
    EXPECT_EQ(device->channels, 2u);
    g = Gains();
    EXPECT_FLOAT_EQ(g.gain[0], 0.0f);
    HeadRelative(0, 0, 0);
    g = Gains();
    EXPECT_NEAR(g.gain[0], 1.0f / std::sqrt(2.0f), 1e-6);
}

}  // namespace
