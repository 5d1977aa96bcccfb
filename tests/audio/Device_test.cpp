// Opening the output device: the endpoint through SDL's audio (the dummy
// driver here), the fallback to the silent device with its line, the silent
// device's real-time pacing on the virtual clock, and the runner starting a
// game with sounds.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "AudioTest.h"
#include "ConsoleCapture.h"
#include "Pack_Game.h"
#include "audio/Audio_Clock.h"

namespace {

using audiotest::AudioDriver;
using audiotest::CountOf;

// Opens the output through alutInit under a chosen audio driver and tells the endpoint from the
// silent device by its type, its format and whether this line was printed. The fixture's tests
// work on the library's global context, which TearDown takes apart again so that the next test can
// open its own. The last test instead starts the runner as a child process on a packed game and
// judges it by its output and exit code.
const char* const FALLBACK = "Could not initialize audio output device.  Falling back to use dummy output.\n";

// alutInit's context and device, closed again at the end of the test.
struct Device : testing::Test {
    ConsoleCapture capture;
    // The device is reached through the current context, so it is closed first, and the context is
    // made non-current before it is destroyed. A test that opened nothing has no context and skips
    // that part. The last call reads the pending error so that it is not left for the next test.
    void TearDown() override
    {
        if (ALCcontext* c = alcGetCurrentContext()) {
            alcCloseDevice(alcGetContextsDevice(c));
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(c);
        }
        alutExit();
        delete g_pAudioBusManager;
        g_pAudioBusManager = nullptr;
        AudioClock_Set(nullptr);
        g_PlaybackEndTracker.Clear();
        alGetError();
    }
    static ALCdevice_struct* Opened() { return alcGetContextsDevice(alcGetCurrentContext()); }
};

TEST_F(Device, TheEndpointPlaysSourcesInRealTime)
{
    AudioDriver driver("dummy");
    ASSERT_TRUE(alutInit(nullptr, nullptr));
    EXPECT_EQ(std::string(capture.release.Text()).find(FALLBACK), std::string::npos);
    ASSERT_NE(dynamic_cast<ALCdevice_wasapi*>(Opened()), nullptr);
    EXPECT_EQ(Opened()->frequency, 48000u);
    EXPECT_EQ(Opened()->format, AL_FORMAT_STEREO_FLOAT32);
    EXPECT_EQ(Opened()->channels, 2u);

    g_pAudioBusManager = new CAudioBusManager();
    // Static, so the samples outlive the test body and are still there while TearDown closes the
    // device. 2400 samples at 48000 per second last 50 ms.
    static std::vector<int16_t> pcm(2400, 1000);  // 50 ms
    uint32_t source = 0, buffer = 0;
    alGenSources(1, &source);
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<int32_t>(pcm.size() * 2), 48000);
    alSourcei(source, AL_BUFFER, static_cast<int32_t>(buffer));
    // The tracker is told of the voice before the source starts, so the end cannot be reached
    // before the voice is known.
    g_PlaybackEndTracker.VoiceStarted(source, 400001, 0);
    alSourcePlay(source);
    int32_t state = AL_PLAYING;
    // One deadline bounds both waiting loops: a device that never plays fails the checks after 5
    // seconds instead of hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (state == AL_PLAYING && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        alGetSourcei(source, AL_SOURCE_STATE, &state);
    }
    EXPECT_EQ(state, AL_STOPPED);
    // The mixer stops the source within a block and reports it after the
    // block: the report may come a moment after the state shows.
    g_PlaybackEndTracker.Collect();
    while (g_PlaybackEndTracker.OutputCount() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        g_PlaybackEndTracker.Collect();
    }
    EXPECT_EQ(g_PlaybackEndTracker.OutputCount(), 1u);
}

TEST_F(Device, WithoutAnEndpointTheSilentDeviceTakesOverOnce)
{
    AudioDriver driver("no-such-driver");
    ASSERT_TRUE(alutInit(nullptr, nullptr));
    ASSERT_NE(dynamic_cast<ALCdevice_null*>(Opened()), nullptr);
    EXPECT_EQ(Opened()->format, AL_FORMAT_STEREO16);
    EXPECT_EQ(Opened()->frequency, 48000u);
    EXPECT_FALSE(alutInit(nullptr, nullptr));  // already open: nothing more is opened
    // Counted over both alutInit calls, so the refused second one must not print the line again.
    EXPECT_EQ(CountOf(capture.release.Text(), FALLBACK), 1);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(Device, InitRefusesOneNullArgument)
{
    int a = 0;
    EXPECT_FALSE(alutInit(&a, nullptr));
    EXPECT_FALSE(alutInit(nullptr, &a));
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

TEST_F(Device, ClosingADeviceWhoseThreadNeverRanReturnsAtOnce)
{
    EXPECT_TRUE(alcCloseDevice(new ALCdevice_null()));
    EXPECT_TRUE(alcCloseDevice(new ALCdevice_wasapi()));
}

TEST_F(Device, TheSilentDeviceCatchesUpBlockByBlock)
{
    AudioDriver driver("no-such-driver");
    AudioVirtualClock clock;
    AudioClock_Set(&clock);
    // These are globals that an earlier test may have moved on, so they are put back to zero
    // before the device opens and starts counting blocks.
    Mixer_LastMixTime.store(0);
    alSetTickTime(0);
    ASSERT_TRUE(alutInit(nullptr, nullptr));
    g_pAudioBusManager = new CAudioBusManager();
    static std::vector<int16_t> pcm(48000, 1000);
    uint32_t source = 0, buffer = 0;
    alGenSources(1, &source);
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<int32_t>(pcm.size() * 2), 48000);
    alSourcei(source, AL_BUFFER, static_cast<int32_t>(buffer));
    alSourcePlay(source);
    int32_t position = -1;
    clock.Advance(30'000'000);  // less than a block: nothing is mixed
    alGetSourcei(source, AL_SAMPLE_OFFSET, &position);
    EXPECT_EQ(position, 0);
    // A block is 1600 frames, or 33.33 ms at 48000 per second. With the 30 ms from before, about
    // 363.3 ms have passed, which holds ten whole blocks and not an eleventh: 10 * 1600 = 16000.
    clock.Advance(10 * 33'333'334);  // ten blocks late: mixed back to back
    alGetSourcei(source, AL_SAMPLE_OFFSET, &position);
    EXPECT_EQ(position, 16000);
    // The silent device stops with its owner on the system clock again.
    alcCloseDevice(Opened());
    // TearDown closes whatever device the context holds, so the pointer is cleared to keep it from
    // closing this one a second time.
    alcGetCurrentContext()->device = nullptr;
    // The virtual clock is a local that is gone before TearDown runs, so it has to be taken out of
    // use here.
    AudioClock_Set(nullptr);
}

TEST(DeviceFormats, MixFormatsMapToOutputFormats)
{
    // Two rows show the fallbacks: 5 channels, which has no layout of its own here, gives mono,
    // and 24-bit integer samples give the float format.
    struct Case {
        uint32_t channels;
        bool isFloat;
        uint32_t bits;
        uint32_t format;
    } cases[] = {
        {2, true, 32, AL_FORMAT_STEREO_FLOAT32}, {2, false, 16, AL_FORMAT_STEREO16},
        {7, true, 32, AL_FORMAT_61CHN32},        {8, true, 32, AL_FORMAT_71CHN32},
        {5, true, 32, AL_FORMAT_MONO_FLOAT32},   {6, false, 8, AL_FORMAT_51CHN8},
        {2, false, 24, AL_FORMAT_STEREO_FLOAT32}, {1, false, 16, AL_FORMAT_MONO16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AL_FormatForMix(c.channels, c.isFloat, c.bits), c.format) << c.channels << " " << c.bits;
}

// --- the runner with a game that has sounds ---

std::string RunRunner(const std::string& driver, const std::string& arguments)
{
    // The assignments in front of the command set the drivers for the child only, and 2>&1 puts
    // its error output into the same pipe, so both are searched together.
    const std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=" + driver + " " + OSTREL_EXECUTABLE + " " +
                                arguments + " 2>&1";
    std::string output;
    FILE* p = popen(command.c_str(), "r");
    // An empty result has no exit line, so a runner that could not be started fails the caller's
    // search for "exit 0".
    if (!p) return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
    const int status = pclose(p);
    // A child ended by a signal has no exit status and is given as -1, which the search for "exit
    // 0" does not match.
    output += "\nexit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return output;
}

TEST(RunnerAudio, AGameWithSoundsStartsWithOrWithoutAnOutputDevice)
{
    PackGame g;
    g.header.projectName = "AudioTest";
    g.header.roomOrder = {0};
    PackRoom room;
    room.name = "room_sounds";
    g.rooms = {room};
    PackSound s;
    s.name = "snd_shot";
    s.fileName = "snd_shot.wav";
    g.sounds = {s};
    g.audio = {Pack_WaveImage(1, 16, 48000, std::vector<uint8_t>(960, 0))};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Pack_WriteDataFile(g, bytes));
    // mkstemp writes the chosen name over the X's, so this must be a writable array; afterwards it
    // holds the path given to the runner.
    char name[] = "/tmp/ostrel_audio_game_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);

    std::string out = RunRunner("dummy", std::string("-game ") + name + " -headless");
    EXPECT_NE(out.find("Audio_Init()\n"), std::string::npos) << out;
    EXPECT_EQ(out.find(FALLBACK), std::string::npos) << out;
    EXPECT_NE(out.find("\nexit 0"), std::string::npos) << out;

    out = RunRunner("no-such-driver", std::string("-game ") + name + " -headless");
    EXPECT_EQ(CountOf(out, FALLBACK), 1) << out;
    EXPECT_NE(out.find("\nexit 0"), std::string::npos) << out;
    EXPECT_EQ(out.find("AddressSanitizer"), std::string::npos) << out;

    // The driver is still the unusable one, so the absence of the fallback line shows that
    // -noaudio keeps the runner from falling back at all.
    out = RunRunner("no-such-driver", std::string("-game ") + name + " -headless -noaudio");
    EXPECT_EQ(out.find(FALLBACK), std::string::npos) << out;
    EXPECT_NE(out.find("\nexit 0"), std::string::npos) << out;
    unlink(name);
}

}  // namespace
