// A source that plays where no device hears it (its listener mask shares no
// bit with the device's) is still advanced and ended by the mixer: it lasts
// as long at its own pitch as a heard one, whatever Doppler shift the sound
// the source played before had.
#include "AudioTest.h"

namespace {

struct Check20Spatial_Unheard : audiotest::ALTest {
    // Blocks of 1600 frames until the source stops (at most `limit`).
    int32_t Spatial20_BlocksUntilStopped(uint32_t id, int32_t limit = 20)
    {
        for (int32_t n = 1; n <= limit; ++n) {
            Mix(1600);
            int32_t state = 0;
            alGetSourcei(id, AL_SOURCE_STATE, &state);
            if (state == AL_STOPPED) return n;
        }
        return -1;
    }
};

TEST_F(Check20Spatial_Unheard, ASourceLastsAsLongAfterAFastApproachingSound)
{
    const std::vector<int16_t> pcm(4800, 8192);  // three blocks at 48000 Hz
    const uint32_t buffer = Buffer(AL_FORMAT_MONO16, pcm);
    const uint32_t id = Source();
    alSourcei(id, AL_BUFFER, static_cast<int32_t>(buffer));
    // Heard, 10 units to the right and coming closer near the speed of sound.
    alSource3f(id, AL_POSITION, 10, 0, 0);
    alSource3f(id, AL_VELOCITY, -300, 0, 0);
    alSourcePlay(id);
    Mix(16);
    ASSERT_GT(Record(id)->dopplerRatio, 5.0f);
    alSourceStop(id);

    // The same source, still and on a listener mask this device does not hear.
    alSource3f(id, AL_VELOCITY, 0, 0, 0);
    alSourcei(id, AL_BUFFER, static_cast<int32_t>(buffer));
    alSourcePlayMask(2);
    alSourcePlay(id);
    alSourcePlayMask(1);
    ASSERT_EQ(Record(id)->listenerMask, 2u);
    EXPECT_EQ(Spatial20_BlocksUntilStopped(id), 3);
    EXPECT_EQ(alGetError(), static_cast<uint32_t>(AL_NO_ERROR));
}

}  // namespace
