// A source's listener mask changed by the game thread after a block was mixed
// and before the device moved the sources on by it: the source moves on by
// what the block did with it (heard or not), not by the new mask.
#include <functional>
#include <thread>

#include "AudioTest.h"

namespace Ck41Mix {

using audiotest::ALTest;

constexpr int32_t kBlock = 256;

struct Ck41MixMaskWindow : ALTest {
    std::vector<int16_t> ramp = std::vector<int16_t>(8192);
    uint32_t source = 0;

    void Load()
    {
        for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 2);
        source = Source();
        alSourcei(source, AL_BUFFER, static_cast<int32_t>(Buffer(AL_FORMAT_MONO16, ramp)));
        alSourcef(source, AL_PITCH, 1.0f);
    }
    void MixThen(const std::function<void()>& change)
    {
        std::vector<float> out(static_cast<size_t>(kBlock) * device->channels);
        Mixer_MixBlock(device, out.data(), kBlock, true);
        change();
        Mixer_AdvanceSources(device, kBlock);
    }
    int32_t Position()
    {
        int32_t at = -1;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &at);
        return at;
    }
};

// Each case plays one block, then mixes a second and changes the source
// before the advance; two blocks have then gone by.
TEST_F(Ck41MixMaskWindow, TheAdvanceFollowsTheMaskTheBlockWasMixedWith)
{
    const struct {
        const char* what;
        uint32_t startMask;  // the mask of the sounds played while the source starts
        std::function<void(uint32_t)> change;
    } cases[] = {
        // Heard in the block, then unheard and at twice the pitch: the block
        // moved it on at the pitch it was heard at, so no block is skipped.
        {"unheard at a new pitch", 1,
         [](uint32_t s) {
             alSourcef(s, AL_PITCH, 2.0f);
             alSourceListenerMask(s, 2);
         }},
        // Heard in the block, then unheard and paused: the heard block counts,
        // so a resume does not play it again.
        {"unheard and paused", 1,
         [](uint32_t s) {
             alSourcePause(s);
             alSourceListenerMask(s, 2);
         }},
        // Started unheard and made heard: the unheard blocks moved it on all
        // the same, so it is not a block behind.
        {"started unheard, then heard", 2, [](uint32_t s) { alSourceListenerMask(s, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Load();
        alSourcePlayMask(c.startMask);
        alSourcePlay(source);
        alSourcePlayMask(1);
        Mix(kBlock);
        ASSERT_EQ(Position(), kBlock);
        MixThen([&] { c.change(source); });
        EXPECT_EQ(Position(), 2 * kBlock);
        alSourceStop(source);
    }
}

}  // namespace Ck41Mix

namespace Ck41Mix {

// The mask a play takes is the one its own thread set: a sync-group or
// stream thread setting its mask does not hand it to the game thread's next
// play, nor the game thread's to theirs.
TEST_F(Ck41MixMaskWindow, APlayTakesTheMaskItsOwnThreadSet)
{
    Load();
    const uint32_t other = Source();
    alSourcei(other, AL_BUFFER, static_cast<int32_t>(Buffer(AL_FORMAT_MONO16, ramp)));
    alSourcePlayMask(1);
    std::thread thread([&] {
        alSourcePlayMask(2);
        alSourcePlay(other);
    });
    thread.join();
    alSourcePlay(source);
    EXPECT_EQ(Record(source)->listenerMask, 1u);
    EXPECT_EQ(Record(other)->listenerMask, 2u);
    alSourceStop(source);
    alSourceStop(other);
}

}  // namespace Ck41Mix
