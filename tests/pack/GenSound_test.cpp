// The sound generators over the game's audio sources: every sound of the
// game made, within the lengths the game waits on, the same bytes on every
// run; each tune decodes (with the engine's decoder) to exactly its
// rendered length and loops without a step; no sound carries an offset;
// broken sources are refused.
// Each sound is also saved as a WAV under sound-wav/ in the test's build
// folder, for listening.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Gen_Assets.h"
#include "GenTestSupport.h"
#include "audio/Audio_OggOpen.h"

namespace {

constexpr int32_t kWav = 101, kOgg = 102;

struct SoundRow {
    const char* name;
    int32_t kind;
    double minSeconds, maxSeconds;
};

// The game's 28 sounds in index order, with the lengths its code relies on.
const SoundRow kSounds[] = {
    {"snd_arm_clunk", kWav, 0.01, 0.4},     {"snd_music_level_1", kOgg, 4, 120}, {"snd_music_boss", kOgg, 4, 120},
    {"snd_explosion", kWav, 0.05, 0.6},     {"snd_music_level_2", kOgg, 4, 120}, {"snd_music_level_7", kOgg, 4, 120},
    {"snd_explosion_big", kWav, 1.0, 2.0},  {"snd_music_level_6", kOgg, 4, 120}, {"snd_item", kWav, 0.05, 1.5},
    {"snd_shield_break", kWav, 0.05, 1.5},  {"snd_shield_on", kWav, 0.05, 1.5},  {"snd_music_level_4", kOgg, 4, 120},
    {"snd_music_level_5", kOgg, 4, 120},    {"snd_ship_arrive", kWav, 0.3, 2.0}, {"snd_shot", kWav, 0.01, 0.13},
    {"snd_clear_item", kWav, 0.05, 2.0},    {"snd_hit", kWav, 0.01, 0.1},        {"snd_music_boss_7", kOgg, 4, 120},
    {"snd_coin", kWav, 0.05, 1.0},          {"snd_start", kWav, 0.05, 0.35},     {"snd_ship_explode", kWav, 1.5, 2.5},
    {"snd_unused_21", kWav, 0.05, 0.2},     {"snd_asteroid_small", kWav, 0.05, 1.0}, {"snd_game_over", kOgg, 1.0, 6.5},
    {"snd_bullet_coin", kWav, 0.02, 0.3},   {"snd_music_level_3", kOgg, 4, 120}, {"snd_bomb", kWav, 0.2, 2.3},
    {"snd_shot_2", kWav, 0.01, 0.1},
};

std::vector<uint8_t> Make(const std::string& name, int32_t kind)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(Gen_MakeSound(gentest::AssetsDir(), name, kind, bytes, error)) << name << ": " << error;
    return bytes;
}

// The samples of a mono 16-bit WAV image made by the generator.
std::vector<int16_t> WavSamples(const std::vector<uint8_t>& wav)
{
    std::vector<int16_t> out;
    if (wav.size() < 44 || std::memcmp(wav.data(), "RIFF", 4) != 0 || std::memcmp(wav.data() + 36, "data", 4) != 0) {
        ADD_FAILURE() << "not a WAV image";
        return out;
    }
    uint32_t bytes = 0;
    std::memcpy(&bytes, wav.data() + 40, 4);
    EXPECT_EQ(bytes, wav.size() - 44);
    out.resize(std::min<size_t>(bytes, wav.size() - 44) / 2);
    std::memcpy(out.data(), wav.data() + 44, out.size() * 2);
    return out;
}

// The samples of an Ogg Vorbis stream, through the engine's decoder.
std::vector<int16_t> OggSamples(const std::vector<uint8_t>& ogg, int32_t& rate)
{
    std::vector<int16_t> out;
    OggVorbis_File file;
    OggMemoryReader reader;
    reader.bytes = ogg.data();
    reader.count = static_cast<uint32_t>(ogg.size());
    if (Ogg_OpenMemory(&file, &reader) != 0) {
        ADD_FAILURE() << "the decoder refused the stream";
        return out;
    }
    const vorbis_info* info = ov_info(&file, -1);
    EXPECT_EQ(info->channels, 1);
    rate = static_cast<int32_t>(info->rate);
    char block[8192];
    int bitstream = 0;
    for (;;) {
        const long got = ov_read(&file, block, sizeof block, &bitstream);
        if (got <= 0) {
            EXPECT_EQ(got, 0) << "decode error";
            break;
        }
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>(got) / 2);
        std::memcpy(out.data() + at, block, static_cast<size_t>(got) / 2 * 2);
    }
    ov_clear(&file);
    return out;
}

TEST(GenSound, EverySoundOfTheGameIsMadeWithinTheLengthTheGameWaitsOnAndSavedToHear)
{
    ASSERT_EQ(sizeof kSounds / sizeof kSounds[0], 28u);
    mkdir("sound-wav", 0755);
    for (const SoundRow& s : kSounds) {
        SCOPED_TRACE(s.name);
        // Every sound renders as a WAV too: its exact sample count.
        const std::vector<uint8_t> wav = Make(s.name, kWav);
        std::ofstream(std::string("sound-wav/") + s.name + ".wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        const std::vector<int16_t> pcm = WavSamples(wav);
        const double seconds = static_cast<double>(pcm.size()) / 44100.0;
        EXPECT_GE(seconds, s.minSeconds);
        EXPECT_LE(seconds, s.maxSeconds);
        const bool silent = std::all_of(pcm.begin(), pcm.end(), [](int16_t v) { return v == 0; });
        EXPECT_EQ(silent, std::string(s.name) == "snd_unused_21");
        // Effects end at rest, so a sound cut or played out never clicks.
        if (s.kind == kWav && !pcm.empty()) {
            EXPECT_LE(std::abs(pcm.back()), 64);
        }
    }
}

// A tune decodes to exactly the samples rendered, and its last sample runs
// into its first no more steeply than the tune moves anywhere inside.
TEST(GenSound, TunesDecodeToTheirLengthAndLoopWithoutAStep)
{
    for (const SoundRow& s : kSounds) {
        if (s.kind != kOgg) continue;
        SCOPED_TRACE(s.name);
        const std::vector<int16_t> rendered = WavSamples(Make(s.name, kWav));
        int32_t rate = 0;
        const std::vector<int16_t> decoded = OggSamples(Make(s.name, kOgg), rate);
        EXPECT_EQ(rate, 44100);
        ASSERT_EQ(decoded.size(), rendered.size());
        ASSERT_GT(decoded.size(), 2u);
        if (std::string(s.name) == "snd_game_over") continue;  // plays once
        std::vector<int32_t> steps;
        for (size_t i = 0; i + 1 < decoded.size(); ++i) steps.push_back(std::abs(decoded[i + 1] - decoded[i]));
        std::sort(steps.begin(), steps.end());
        const int32_t typical = steps[steps.size() * 99 / 100];
        EXPECT_LE(std::abs(decoded.front() - decoded.back()), typical)
            << "seam " << decoded.back() << " -> " << decoded.front();
        // A whole number of bars: the rendered seam is as smooth.
        EXPECT_LE(std::abs(rendered.front() - rendered.back()), typical);
    }
}

// A sound adds no offset to the mix it plays in: every sound's samples sum
// to zero (to their rounding), and a tune swings about zero through each
// second of it, as decoded (the game's music loops for minutes).
TEST(GenSound, EverySoundSwingsAboutZero)
{
    constexpr double lsb = 1.0 / 32767.0;
    for (const SoundRow& s : kSounds) {
        SCOPED_TRACE(s.name);
        const std::vector<int16_t> pcm = WavSamples(Make(s.name, kWav));
        ASSERT_FALSE(pcm.empty());
        double sum = 0;
        for (int16_t v : pcm) sum += v;
        EXPECT_LE(std::fabs(sum / static_cast<double>(pcm.size())) * lsb, lsb);
        if (s.kind != kOgg) continue;
        int32_t rate = 0;
        const std::vector<int16_t> decoded = OggSamples(Make(s.name, kOgg), rate);
        ASSERT_GE(decoded.size(), static_cast<size_t>(rate));
        double worst = 0;
        for (size_t at = 0; at + rate <= decoded.size(); at += rate / 4) {
            double second = 0;
            for (size_t i = at; i < at + rate; ++i) second += decoded[i];
            worst = std::max(worst, std::fabs(second / rate) * lsb);
        }
        EXPECT_LT(worst, 0.0015);
    }
}

// A pulse narrower than half its period swings about zero through the sound
// (every ten periods, so that an edge falling a sample early or late does
// not count), not only over the whole of it.
TEST(GenSound, APulseHasNoOffsetThroughTheSound)
{
    gentest::ScratchAssets dir;
    dir.Write("audio/a.txt",
              "sound s\nlength 0.5\nwave square\nduty 0.25\nfreq 441\nattack 0\nrelease 0\nvolume 0.5\n");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Gen_MakeSound(dir.root, "s", kWav, bytes, error)) << error;
    const std::vector<int16_t> pcm = WavSamples(bytes);
    constexpr size_t span = 10 * 100;  // ten periods of 44100 / 441
    ASSERT_GE(pcm.size(), 20 * span);
    int32_t highest = 0;
    for (size_t at = 0; at + span <= pcm.size(); at += span) {
        double sum = 0;
        for (size_t i = at; i < at + span; ++i) {
            sum += pcm[i];
            highest = std::max<int32_t>(highest, pcm[i]);
        }
        EXPECT_LT(std::fabs(sum / span) / 32767.0, 0.002) << at;
    }
    // A quarter of the period high, three quarters low, about zero: 1.5 and -0.5 of the volume.
    EXPECT_NEAR(highest / 32767.0, 0.75, 0.01);
}

TEST(GenSound, SameSourcesGiveTheSameBytes)
{
    for (const SoundRow& s : kSounds) EXPECT_EQ(Make(s.name, s.kind), Make(s.name, s.kind)) << s.name;
}

struct BrokenSound {
    const char* what;
    const char* source;
    const char* name;
    int32_t kind;
    const char* message;
};

TEST(GenSound, BrokenSourcesAreRefusedNamingFileAndLine)
{
    const BrokenSound cases[] = {
        {"shot too long", "sound snd_shot\nlength 0.5\nwave square\n", "snd_shot", kWav,
         "a.txt:1: sound \"snd_shot\" lasts 0.500 s; the game needs 0.00-0.13 s"},
        {"ship death too short", "sound snd_ship_explode\nlength 1\nwave noise\n", "snd_ship_explode", kWav,
         "lasts 1.000 s; the game needs 1.50-2.50 s"},
        {"empty", "sound s\nlength 0\n", "s", kWav, "a.txt:1: sound \"s\" is empty"},
        {"no length", "sound s\nwave sine\n", "s", kWav, "a.txt:1: sound without a \"length\""},
        {"effect far too long", "sound s\nlength 30\n", "s", kWav, "is longer than 10 s"},
        {"unknown name", "sound s\nlength 0.1\n", "t", kWav, "no sound source for \"t\""},
        {"unknown kind", "sound s\nlength 0.1\n", "s", 100, "kind 100 is not made here"},
        {"unknown parameter", "sound s\nlength 0.1\nwobble 3\n", "s", kWav,
         "a.txt:3: unknown synthesiser parameter \"wobble\""},
        {"bad wave", "sound s\nlength 0.1\nwave kazoo\n", "s", kWav, "a.txt:3: \"wave\" is one of"},
        {"not a number", "sound s\nlength 0.1s\n", "s", kWav, "a.txt:2: \"0.1s\" is not a number"},
        {"defined twice", "sound s\nlength 0.1\nsound s\nlength 0.1\n", "s", kWav, "a.txt:3: sound \"s\" is already defined at"},
        {"bad note", "tune t\nbars 1\nvoice a sine\nnotes H4/4\n", "t", kOgg, "a.txt:4: bad note \"H4/4\""},
        {"notes not filling the bars", "tune t\nbars 2\nvoice a sine\nnotes C4/4 C4/4 C4/4\n", "t", kOgg,
         "a.txt:3: the voice's notes last 24 32nds, which do not fill the tune's 64 evenly"},
        {"notes before a voice", "tune t\nnotes C4/4\n", "t", kOgg, "a.txt:2: notes before any voice"},
        {"tune without voices", "tune t\nbars 1\n", "t", kOgg, "a.txt:1: tune without voices"},
        {"bad voice option", "tune t\nvoice a sine gate=2\nnotes C4/1\n", "t", kOgg, "a.txt:2: \"gate\" is a share"},
        {"game over too long", "tune snd_game_over\ntempo 60\nbars 2\nloop no\nvoice a sine\nnotes C4/1\n", "snd_game_over", kOgg,
         "lasts 8.000 s; the game needs 0.00-6.50 s"},
    };
    for (const BrokenSound& c : cases) {
        SCOPED_TRACE(c.what);
        gentest::ScratchAssets dir;
        dir.Write("audio/a.txt", c.source);
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(Gen_MakeSound(dir.root, c.name, c.kind, bytes, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(bytes.empty());
    }
}

TEST(GenSound, EffectHasTheExactSampleCountOfItsLength)
{
    gentest::ScratchAssets dir;
    dir.Write("audio/a.txt", "sound s\nlength 0.25\nwave square\nfreq 440\nlayer\ndelay 0.1\nwave noise\n");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Gen_MakeSound(dir.root, "s", kWav, bytes, error)) << error;
    const std::vector<int16_t> pcm = WavSamples(bytes);
    EXPECT_EQ(pcm.size(), 11025u);
}

}  // namespace
