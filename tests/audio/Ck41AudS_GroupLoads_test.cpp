// The load-finished event of an audio group as a game's async event sees it:
// its map's fields, one event per load that finished, none for a load that
// was refused or found a damaged side file; and the group's answers while it
// loads, once it has loaded and after a reload.
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "GroupFileTest.h"
#include "MixTap.h"
#include "OggSoundTest.h"
#include "audio/Audio_Group.h"

namespace Ck41AudS {

struct Ck41AudSGroupEvent {
    int32_t sub;
    std::string type;
    double groupId;
};

std::vector<Ck41AudSGroupEvent>& Ck41AudSGroupEvents()
{
    static std::vector<Ck41AudSGroupEvent> seen;
    return seen;
}

void Ck41AudSRecordGroupEvent(CRoom* room, int32_t kind, int32_t sub)
{
    audiotest::RecordEvent(room, kind, sub);
    const int32_t map = g_AsyncLoadMap;
    Ck41AudSGroupEvents().push_back(
        {sub, audiotest::MapText(map, "type"), audiotest::MapNumber(map, "group_id")});
}

struct Ck41AudSGroupLoads : audiotest::WithGroupFile<audiotest::Hearing<audiotest::OggSoundTest>> {
    void SetUp() override
    {
        WithGroupFile::SetUp();
        Ck41AudSGroupEvents().clear();
        g_pSequenceDispatchObjectEvent = Ck41AudSRecordGroupEvent;
    }
    // The events that name a group (posted with the load-finished kind).
    std::vector<Ck41AudSGroupEvent> Loads() const
    {
        std::vector<Ck41AudSGroupEvent> out;
        for (const Ck41AudSGroupEvent& e : Ck41AudSGroupEvents())
            if (e.type == "audiogroup_load") out.push_back(e);
        return out;
    }
    // Frames, with a little real time for the loader, until group 1 is loaded.
    bool FramesUntilLoaded()
    {
        for (int32_t i = 0; i < 2000 && !Number("audio_group_is_loaded", {N(1)}); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frame();
        }
        return Number("audio_group_is_loaded", {N(1)}) != 0;
    }
    void WriteRaw(const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(folder + "/audiogroup1.dat", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

std::vector<uint8_t> Ck41AudSTone(uint32_t frames)
{
    return Pack_WaveImage(1, 16, 48000, audiotest::Le16(std::vector<int16_t>(frames, 8192)));
}

TEST_F(Ck41AudSGroupLoads, EachFinishedLoadPostsOneEventNamingItsGroup)
{
    Audio_AddGroup("audiogroup_default");
    Audio_AddGroup("audiogroup_level");
    const int32_t tone = AddWave("snd_level.wav", 10, 1);
    g_AudioSoundAssets.back()->storedData = nullptr;  // its data is the side file's
    StartHearing();
    WriteGroupFile({Ck41AudSTone(48000)});

    ASSERT_TRUE(Number("audio_group_load", {N(1)}));
    // While it loads: a second load and an unload are refused.
    EXPECT_FALSE(Number("audio_group_load", {N(1)}));
    EXPECT_FALSE(Number("audio_group_unload", {N(1)}));
    EXPECT_FALSE(Number("audio_group_is_loaded", {N(1)}));
    ASSERT_TRUE(FramesUntilLoaded());
    Frame();
    ASSERT_EQ(Loads().size(), 1u);
    EXPECT_EQ(Loads()[0].groupId, 1);
    EXPECT_EQ(Number("audio_group_load_progress", {N(1)}), 100);
    EXPECT_FALSE(Number("audio_group_load", {N(1)}));

    // The loaded sound is heard.
    const size_t from = tap.Frames();
    ASSERT_GE(PlaySound(tone), AUDIO_VOICE_BASE);
    for (int32_t frame = 0; frame < 4; ++frame) Frame();
    EXPECT_GT(tap.SoundingSince(from), 1000u);

    // Unloaded while it sounds, then loaded again: one more event, no more.
    ASSERT_TRUE(Number("audio_group_unload", {N(1)}));
    for (int32_t frame = 0; frame < 10 && Audio_GetGroup(1)->state != CAudioGroup::UNLOADED; ++frame) Frame();
    ASSERT_EQ(Audio_GetGroup(1)->state, CAudioGroup::UNLOADED);
    EXPECT_EQ(Number("audio_group_load_progress", {N(1)}), 0);
    ASSERT_TRUE(Number("audio_group_load", {N(1)}));
    ASSERT_TRUE(FramesUntilLoaded());
    for (int32_t frame = 0; frame < 4; ++frame) Frame();
    ASSERT_EQ(Loads().size(), 2u);
    EXPECT_EQ(Loads()[1].groupId, 1);
}

// Side files that cannot be used: the load answers false, the group stays
// Unloaded, no event comes, and a good file afterwards loads as usual.
TEST_F(Ck41AudSGroupLoads, ARefusedSideFilePostsNoEvent)
{
    Audio_AddGroup("audiogroup_default");
    Audio_AddGroup("audiogroup_level");
    AddWave("snd_level.wav", 10, 1);
    g_AudioSoundAssets.back()->storedData = nullptr;
    StartHearing();
    std::vector<uint8_t> good;
    ASSERT_TRUE(Pack_WriteAudioGroupFile({Ck41AudSTone(4800)}, good));
    auto with = [&good](size_t at, uint32_t word) {
        std::vector<uint8_t> b = good;
        memcpy(b.data() + at, &word, 4);
        return b;
    };
    uint32_t entry = 0;
    memcpy(&entry, good.data() + 20, 4);
    const std::vector<std::vector<uint8_t>> bad = {
        std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),  // cut short
        with(12, 0),           // an empty chunk
        with(16, 0x40000000),  // a count beyond the chunk
        with(20, 0xFFFFFFF0),  // an entry beyond the file
        with(entry, 0xFFFFFFF0),  // an entry's length beyond the file
        {},
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        if (bad[i].empty()) unlink((folder + "/audiogroup1.dat").c_str());
        else WriteRaw(bad[i]);
        EXPECT_FALSE(Number("audio_group_load", {N(1)})) << i;
        for (int32_t frame = 0; frame < 3; ++frame) Frame();
        EXPECT_EQ(Audio_GetGroup(1)->state, CAudioGroup::UNLOADED) << i;
    }
    EXPECT_TRUE(Loads().empty());
    // Ids that name no group, or group 0, never load.
    for (double id : {-1.0, 0.0, 2.0, 4294967297.0}) EXPECT_FALSE(Number("audio_group_load", {N(id)})) << id;
    WriteRaw(good);
    ASSERT_TRUE(Number("audio_group_load", {N(1)}));
    ASSERT_TRUE(FramesUntilLoaded());
    Frame();
    ASSERT_EQ(Loads().size(), 1u);
    EXPECT_EQ(Loads()[0].groupId, 1);
}

}  // namespace Ck41AudS
