// Sounds of a packed game file whose data is damaged, loaded through the
// runner's chunk pass and played through the built-ins: a sound whose data
// was refused cannot play and is silent, and the good sounds beside it are
// heard as before.
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "GroupFileTest.h"
#include "MixTap.h"
#include "OggSoundTest.h"
#include "Pack_Game.h"
#include "audio/Audio_Group.h"
#include "audio/Audio_Load.h"
#include "data/Wad.h"
#include "runner/Run_DataFile.h"

namespace Ck38Sond {

using audiotest::CountOf;

// A quarter-scale mono tone of 16-bit samples.
std::vector<uint8_t> Ck38Sond_Wave(uint32_t frames)
{
    return Pack_WaveImage(1, 16, 48000, audiotest::Le16(std::vector<int16_t>(frames, 8192)));
}

PackSound Ck38Sond_Sound(const char* fileName, uint32_t audioIndex, int32_t kind, uint32_t group = 0)
{
    PackSound s;
    s.name = fileName;
    s.fileName = fileName;
    s.audioIndex = audioIndex;
    s.kind = kind;
    s.group = group;
    return s;
}

// The Ogg pages of the bytes, in order.
std::vector<std::vector<uint8_t>> Ck38Sond_Pages(const std::vector<uint8_t>& ogg)
{
    std::vector<std::vector<uint8_t>> pages;
    for (size_t at = 0; at + 27 <= ogg.size();) {
        const size_t segments = ogg[at + 26];
        size_t length = 27 + segments;
        for (size_t i = 0; i < segments && at + 27 + i < ogg.size(); ++i) length += ogg[at + 27 + i];
        length = std::min(length, ogg.size() - at);
        pages.emplace_back(ogg.begin() + static_cast<long>(at), ogg.begin() + static_cast<long>(at + length));
        at += length;
    }
    return pages;
}

// The pages whose granule position is 0: the stream's headers without a
// sample.
std::vector<uint8_t> Ck38Sond_HeadersOnly(const std::vector<uint8_t>& ogg)
{
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& page : Ck38Sond_Pages(ogg)) {
        uint64_t granule = 0;
        memcpy(&granule, page.data() + 6, 8);
        if (granule != 0) break;
        out.insert(out.end(), page.begin(), page.end());
    }
    return out;
}

struct Ck38SondGame : audiotest::WithGroupFile<audiotest::Hearing<audiotest::OggSoundTest>> {
    std::vector<uint8_t> file;

    void TearDown() override
    {
        WithGroupFile::TearDown();
        // The tables the chunk pass filled go with the file.
        RunnerUnloadGame();
        Form_ResetChunkLoaders();
    }
    // The packed game read by the chunk pass, as the runner reads it.
    bool LoadGame(const PackGame& g)
    {
        std::string error;
        EXPECT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        Form_ResetChunkLoaders();
        Audio_RegisterChunkLoaders();
        g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
        return LoadGameChunks(file.data(), static_cast<uint32_t>(file.size()));
    }
    // Frames with something heard while the sound plays for a few frames.
    size_t HeardWhilePlaying(int32_t sound, int32_t* voice = nullptr)
    {
        const size_t from = tap.Frames();
        const int32_t v = PlaySound(sound);
        if (voice) *voice = v;
        for (int32_t frame = 0; frame < 6; ++frame) Frame();
        Call("audio_stop_all", {});
        for (int32_t frame = 0; frame < 4; ++frame) Frame();
        return tap.SoundingSince(from);
    }
};

// A sound decoded as it loads whose Ogg data holds no sample that can be
// read (its headers alone, or its only audio page cut short) fills no buffer.
// It is left without one, as a refused WAV is: it cannot play, is silent,
// and the mixer meets no empty buffer; the good sounds beside it play.
TEST_F(Ck38SondGame, AnOggDecodedAtLoadWithoutSamplesCannotPlay)
{
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(4800, 1, 48000), 1, 48000);
    ASSERT_FALSE(ogg.empty());
    const std::vector<std::vector<uint8_t>> pages = Ck38Sond_Pages(ogg);
    const std::vector<uint8_t> headers = Ck38Sond_HeadersOnly(ogg);
    ASSERT_LT(headers.size(), ogg.size());
    // The headers and the first audio page cut before its last bytes.
    std::vector<uint8_t> cut = headers;
    const std::vector<uint8_t>& audio = pages[pages.size() - 1];
    cut.insert(cut.end(), audio.begin(), audio.end() - 10);

    PackGame g;
    g.sounds = {Ck38Sond_Sound("snd_headers.ogg", 0, PACK_SOUND_DECODE_ON_LOAD),
                Ck38Sond_Sound("snd_cut.ogg", 1, PACK_SOUND_DECODE_ON_LOAD),
                Ck38Sond_Sound("snd_good.ogg", 2, PACK_SOUND_DECODE_ON_LOAD),
                Ck38Sond_Sound("snd_shot.wav", 3, PACK_SOUND_UNCOMPRESSED)};
    g.audioGroups = {std::string("audiogroup_default")};
    g.audio = {headers, cut, ogg, Ck38Sond_Wave(4800)};
    ASSERT_TRUE(LoadGame(g)) << capture->error.Text();
    StartHearing();
    for (int32_t refused : {0, 1}) {
        int32_t voice = 0;
        EXPECT_EQ(HeardWhilePlaying(refused, &voice), 0u) << refused;
        EXPECT_EQ(voice, -1) << refused;
        EXPECT_FALSE(Number("audio_sound_length", {N(refused)}) > 0) << refused;
    }
    EXPECT_NEAR(Number("audio_sound_length", {N(2)}), 0.1, 1e-3);
    EXPECT_GT(HeardWhilePlaying(2), 4000u);
    EXPECT_GT(HeardWhilePlaying(3), 4000u);
    EXPECT_EQ(Release().find("no mixing function"), std::string::npos) << Release();
}

// The same data in a group's side file, decoded by the group's loader: the
// group loads and announces it once, the empty sound cannot play, and the
// group's good sound is heard.
TEST_F(Ck38SondGame, AGroupsOggWithoutSamplesCannotPlayOnceTheGroupLoads)
{
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(4800, 1, 48000), 1, 48000);
    ASSERT_FALSE(ogg.empty());
    PackGame g;
    g.sounds = {Ck38Sond_Sound("snd_shot.wav", 0, PACK_SOUND_UNCOMPRESSED),
                Ck38Sond_Sound("mus_headers.ogg", 0, PACK_SOUND_DECODE_ON_LOAD, 1),
                Ck38Sond_Sound("mus_good.ogg", 1, PACK_SOUND_DECODE_ON_LOAD, 1)};
    g.audioGroups = {std::string("audiogroup_default"), std::string("audiogroup_music")};
    g.audio = {Ck38Sond_Wave(4800)};
    ASSERT_TRUE(LoadGame(g)) << capture->error.Text();
    StartHearing();
    WriteGroupFile({Ck38Sond_HeadersOnly(ogg), ogg});
    ASSERT_TRUE(Number("audio_group_load", {N(1)}));
    for (int32_t i = 0; i < 2000 && !Audio_GroupIsLoaded(1); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Frame();
    }
    ASSERT_TRUE(Number("audio_group_is_loaded", {N(1)}));
    Frame();
    int32_t loads = 0;
    for (const audiotest::SeenEvent& e : audiotest::SeenEvents()) loads += e.sub == 72;
    EXPECT_EQ(loads, 1);
    int32_t voice = 0;
    EXPECT_EQ(HeardWhilePlaying(1, &voice), 0u);
    EXPECT_EQ(voice, -1);
    EXPECT_GT(HeardWhilePlaying(2), 4000u);
    EXPECT_GT(HeardWhilePlaying(0), 4000u);
    EXPECT_EQ(Release().find("no mixing function"), std::string::npos) << Release();
}

}  // namespace Ck38Sond
