// The sound chunks of a writer-built game file and the audio-group side
// files: names, data attached to the right sounds, entries that make no
// sound, broken chunks and files refused with their reason, and the audio-off
// values of the built-ins.
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdio>
#include <fstream>
#include <string>

#include "Pack_Game.h"
#include "SoundTest.h"
#include "audio/Audio_Group.h"
#include "audio/Audio_Load.h"
#include "core/Array.h"
#include "core/Builtin_Names.h"
#include "data/Wad.h"
#include "platform/LoadSave.h"
#include "runner/Run_DataFile.h"

namespace {

using audiotest::SeenEvents;
using audiotest::SoundTest;

// The chunk with this tag handed to its reader.
bool ReadChunk(const std::vector<uint8_t>& file, const char* tag, bool (*reader)(const WadChunk&))
{
    // Chunks follow the 8-byte outer header, each with a 4-byte tag, a 4-byte length and its body.
    // The loop condition makes sure a whole chunk header is left before it is read.
    for (uint32_t at = 8; at + 8 <= file.size();) {
        uint32_t length;
        memcpy(&length, file.data() + at + 4, 4);
        if (memcmp(file.data() + at, tag, 4) == 0)
            return reader(WadChunk{Wad_Tag(tag), at + 8, length, file.data() + at + 8});
        at += 8 + length;
    }
    // A missing chunk gives the same false as a reader that refuses it, so LoadFile cannot tell
    // the two apart.
    return false;
}

// Fits the audio loader to the one-argument reader that ReadChunk takes. It also hands over the
// whole file, so g_WadFile must be set before the chunk is read.
bool ReadAudio(const WadChunk& chunk) { return Audio_LoadAudioChunk(chunk, g_WadFile.data, g_WadFile.size, 0); }

// Where a chunk's body starts in the file.
uint32_t BodyOf(const std::vector<uint8_t>& file, const char* tag)
{
    for (uint32_t at = 8; at + 8 <= file.size();) {
        uint32_t length;
        memcpy(&length, file.data() + at + 4, 4);
        if (memcmp(file.data() + at, tag, 4) == 0) return at + 8;
        at += 8 + length;
    }
    // 0 can stand for a missing chunk because a body never starts before offset 16.
    return 0;
}

// Reads in the machine's byte order through memcpy, as the offset need not be aligned. The caller
// must keep at + 4 within the buffer.
uint32_t U32At(const std::vector<uint8_t>& f, uint32_t at)
{
    uint32_t v;
    memcpy(&v, f.data() + at, 4);
    return v;
}

// Overwrites in place and leaves the size alone, so a damaged file differs from the good one in
// that single field.
void PutU32(std::vector<uint8_t>& f, uint32_t at, uint32_t v) { memcpy(f.data() + at, &v, 4); }

// The frame count is what tells waves apart: tests recognise which data a sound got by its stored
// length, so waves in one game need different counts.
std::vector<uint8_t> Wave(uint32_t frames) { return Pack_WaveImage(1, 16, 48000, std::vector<uint8_t>(frames * 2, 1)); }

// audioIndex picks the entry in the audio list of the sound's own group: the game file's for group
// 0, the side file's for group 1.
PackSound Sound(const char* name, const char* file, uint32_t audioIndex, uint32_t group = 0, int32_t kind = 101)
{
    PackSound s;
    s.name = name;
    s.fileName = file;
    s.audioIndex = audioIndex;
    s.group = group;
    s.kind = kind;
    return s;
}

// Builds a game file in memory, feeds its chunks to the loaders and gives each test a temporary
// bundle folder for side files. g_WadFile points into the file member, so that vector must not be
// resized or replaced while the loaders still use it.
struct SoundLoad : SoundTest {
    std::vector<uint8_t> file;
    std::string folder;

    void SetUp() override
    {
        SoundTest::SetUp();
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/ostrel_audio_XXXXXX";
        folder = mkdtemp(name) ? name : "/tmp";
        LoadSave_SetBundleFolder(folder.c_str());
    }
    void TearDown() override
    {
        // The base class shuts audio down and frees the sounds first, while the file bytes they
        // were loaded from still exist.
        SoundTest::TearDown();
        g_WadFile = {};
        // rmdir removes nothing but an empty folder, so a test that writes another side file must
        // add its name to this list.
        for (const char* f : {"audiogroup1.dat"}) unlink((folder + "/" + f).c_str());
        rmdir(folder.c_str());
        LoadSave_SetBundleFolder("");
    }

    // Sounds 0..5: a base name with one dot, an empty slot, two dots, no dot
    // (and no data), a streamed sound whose file is missing, and a sound of
    // group 1 (which has no name).
    PackGame Game()
    {
        PackGame g;
        // The indices of the first two real sounds are crossed: sound 0 takes audio 1 (10 frames)
        // and sound 2 takes audio 0 (30 frames). Data attached by position instead of by index
        // would show up as a wrong length. Sound 5 also has index 0, but in group 1, so it must
        // stay without data until the side file is read.
        g.sounds = {Sound("snd_shot", "snd_shot.wav", 1), std::nullopt, Sound("snd_two", "snd.boss.wav", 0),
                    Sound("snd_plain", "snd_plain", 2), Sound("mus", "music.ogg", 0, 0, 100),
                    Sound("snd_level2", "snd_level2.wav", 0, 1)};
        g.audioGroups = {std::string("audiogroup_default"), std::nullopt};
        g.audio = {Wave(30), Wave(10), std::nullopt};
        return g;
    }
    bool Load(const PackGame& g)
    {
        std::string error;
        EXPECT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        return LoadFile();
    }
    bool LoadFile()
    {
        g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
        // The sounds must exist before AUDO attaches data to them, so that chunk comes last. The
        // first refusal stops the chain, which leaves whatever the earlier chunks loaded in place.
        return ReadChunk(file, "SOND", Audio_LoadSoundsChunk) && ReadChunk(file, "AGRP", Audio_LoadGroupsChunk) &&
               ReadChunk(file, "AUDO", ReadAudio);
    }
    void WriteSideFile(const std::vector<uint8_t>& bytes)
    {
        // Opening truncates the earlier file, and leaving the function closes the stream, so the
        // loader finds the complete new bytes.
        std::ofstream out(folder + "/audiogroup1.dat", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static uint32_t StoredLength(int32_t sound)
    {
        // Stored data begins with its u32 byte count, which is read here; 0 covers both a missing
        // sound and one without data.
        const CSound* s = Audio_GetSound(sound);
        if (!s || !s->storedData) return 0;
        uint32_t n;
        memcpy(&n, s->storedData, 4);
        return n;
    }
};

TEST_F(SoundLoad, NamesDataAndEntriesWithoutASound)
{
    ASSERT_TRUE(Load(Game()));
    // The missing stream is reported while the chunks are read, before Start.
    EXPECT_EQ(audiotest::CountOf(capture->error.Text(), "Failed to find streamed sound with path '" + folder + "/music.ogg'\n"), 1);
    Start();
    struct Case {
        int32_t id;
        const char* name;
        uint32_t length;  // of the attached data, 0 for none
        bool playable;
    } cases[] = {
        {0, "snd_shot", static_cast<uint32_t>(Wave(10).size()), true},
        {1, "<undefined>", 0, false},
        {2, "snd.boss", static_cast<uint32_t>(Wave(30).size()), true},
        {3, "snd_plain", 0, false},
        {4, "<undefined>", 0, false},
        {5, "snd_level2", 0, false},
    };
    g_ErrorSuppress = true;  // the empty slots are invalid sound references
    for (const Case& c : cases) {
        // The name comes from the file name less its last extension: sound 2 is "snd_two" in the
        // game, but "snd.boss.wav" makes it "snd.boss".
        EXPECT_STREQ(Audio_GetName(c.id), c.name) << c.id;
        EXPECT_EQ(StoredLength(c.id), c.length) << c.id;
        EXPECT_EQ(PlaySound(c.id) > 0, c.playable) << c.id;
    }
    // The flag is global, so it must be put back or it would stay set for the tests that follow.
    g_ErrorSuppress = false;
    EXPECT_EQ(Audio_FindByName("snd.boss"), 2);
    EXPECT_EQ(Audio_FindByName("snd_plain"), 3);
    // An empty name must not match the slots that hold no sound.
    EXPECT_EQ(Audio_FindByName(""), -1);
    EXPECT_EQ(Audio_GroupCount(), 2);
    EXPECT_TRUE(Audio_GetGroup(0)->hasName);
    EXPECT_FALSE(Audio_GetGroup(1)->hasName);
    EXPECT_EQ(Number("audio_exists", {N(1)}), 0);
    EXPECT_EQ(Number("audio_get_type", {N(4)}), -1);
    EXPECT_EQ(Number("audio_get_type", {N(0)}), 0);
}

TEST_F(SoundLoad, GroupSideFilesAreReadAndChecked)
{
    ASSERT_TRUE(Load(Game()));
    Start();
    // Group 0 has its data in the game file and 2 is past the last group. Group 1 is a valid id,
    // but its side file is not written yet.
    EXPECT_FALSE(Audio_LoadGroupFile(0));
    EXPECT_FALSE(Audio_LoadGroupFile(2));
    EXPECT_FALSE(Audio_LoadGroupFile(1));
    EXPECT_NE(Release().find("Failed to load audiogroup1.dat\n"), std::string::npos);

    // Offsets in the side file: chunk tag at 8, chunk length at 12, entry count at 16, first
    // entry's offset at 20. That offset counts from the start of the file and leads to the entry's
    // u32 length, which is why longEntry is patched through U32At.
    std::vector<uint8_t> good;
    ASSERT_TRUE(Pack_WriteAudioGroupFile({Wave(20)}, good));
    std::vector<uint8_t> wrongTag = good;
    memcpy(wrongTag.data() + 8, "SOND", 4);
    std::vector<uint8_t> longEntry = good;
    PutU32(longEntry, U32At(good, 20), 0x7FFFFFF0);  // the entry's length runs past the file
    std::vector<uint8_t> farOffset = good;
    PutU32(farOffset, 20, static_cast<uint32_t>(good.size()) + 100);
    std::vector<uint8_t> manyEntries = good;
    // 0x10000000 entries would need an offset table of 1 GiB.
    PutU32(manyEntries, 16, 0x10000000);
    // Keeps the two headers alone, so there is not even an entry count to read.
    std::vector<uint8_t> emptyChunk(good.begin(), good.begin() + 16);
    PutU32(emptyChunk, 12, 0);
    for (const auto& bad : {wrongTag, longEntry, farOffset, manyEntries, emptyChunk, std::vector<uint8_t>(10, 0)}) {
        WriteSideFile(bad);
        EXPECT_FALSE(Audio_LoadGroupFile(1));
        EXPECT_FALSE(Audio_GroupIsLoaded(1));
    }
    // One line for each of the six broken files; the missing file earlier has its own message.
    EXPECT_EQ(audiotest::CountOf(Release(), "Format error loading audiogroup1.dat\n"), 6);
    EXPECT_EQ(PlaySound(5), -1);

    WriteSideFile(good);
    EXPECT_EQ(Number("audio_group_load_progress", {N(0)}), 100);
    EXPECT_EQ(Number("audio_group_load_progress", {N(1)}), 0);
    EXPECT_TRUE(Number("audio_group_load", {N(1)}));
    EXPECT_NE(Release().find("Audio group 1 -> Loading...\n"), std::string::npos);
    EXPECT_FALSE(Number("audio_group_load", {N(1)}));  // already loading
    // The data is attached by the time the call returns, although the group does not count as
    // loaded yet.
    EXPECT_EQ(StoredLength(5), Wave(20).size());
    // The group counts as loaded from the first tick after its loader finished.
    for (int32_t i = 0; i < 200 && !Audio_GroupIsLoaded(1); ++i) {
        // The loader finishes in real time, which the virtual clock does not move, so the loop
        // sleeps as well as ticking. 200 rounds bound the wait if it never finishes.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Frame();
    }
    EXPECT_TRUE(Number("audio_group_is_loaded", {N(1)}));
    EXPECT_EQ(Number("audio_group_load_progress", {N(1)}), 100);
    EXPECT_FALSE(Audio_LoadGroupFile(1));
    // One more update, to show that the load gives a single event and not one per frame.
    Frame();
    ASSERT_EQ(SeenEvents().size(), 1u);
    EXPECT_EQ(SeenEvents()[0].sub, 72);
    EXPECT_EQ(audiotest::CountOf(Release(), "Audio group 1 -> Loaded\n"), 1);

    // Unloading while a sound of the group plays fades it first.
    const int32_t voice = PlaySound(5);
    ASSERT_GT(voice, 0);
    EXPECT_TRUE(Number("audio_group_unload", {N(1)}));
    EXPECT_FALSE(Number("audio_group_unload", {N(1)}));
    // Though the fade is still to come, the voice already counts as stopped and the group takes no
    // new plays.
    EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 0);
    EXPECT_EQ(PlaySound(5), -1);  // not loaded any more
    // The frames are split on purpose: after one the group is still unloading, after two more it
    // is done. Merging them would lose the check that the unload waits.
    Frame();
    EXPECT_EQ(audiotest::CountOf(Release(), "Audio group 1 -> Unloaded\n"), 0);
    Frame();
    Frame();
    EXPECT_EQ(audiotest::CountOf(Release(), "Audio group 1 -> Unloaded\n"), 1);
    EXPECT_FALSE(Number("audio_group_is_loaded", {N(1)}));
    // It loads again from its side file.
    EXPECT_TRUE(Number("audio_group_load", {N(1)}));
}

TEST_F(SoundLoad, GroupQueriesAndGain)
{
    ASSERT_TRUE(Load(Game()));
    Start();
    RValue first = Call("audio_group_name", {N(0)});
    EXPECT_STREQ(RValue_GetText(&first), Audio_GetGroup(0)->name.c_str());
    RValue_Release(&first);
    RValue none = Call("audio_group_name", {N(9)});
    EXPECT_STREQ(RValue_GetText(&none), "<undefined>");
    RValue_Release(&none);
    // Membership comes from the sound records, so sound 5 is listed although its group's side file
    // was never read.
    RValue assets = Call("audio_group_get_assets", {N(1)});
    ASSERT_EQ(Array_Length(assets.pRefArray), 1);
    EXPECT_EQ(RValue_ToReal(Array_ItemPtr(assets.pRefArray, 0)), 5);
    RValue_Release(&assets);
    EXPECT_TRUE(Number("audio_group_is_loaded", {N(0)}));
    Call("audio_group_set_gain", {N(0), N(-1), N(0)});
    EXPECT_EQ(Number("audio_group_get_gain", {N(0)}), 0);
    // A group that does not exist answers a gain of 1, while a gain of -1 set on a real one is
    // kept as 0.
    EXPECT_EQ(Number("audio_group_get_gain", {N(9)}), 1);
}

TEST_F(SoundLoad, BrokenChunksAreRefusedWithTheirReason)
{
    std::string error;
    std::vector<uint8_t> good;
    ASSERT_TRUE(Pack_WriteDataFile(Game(), good, &error)) << error;
    // Each of these bodies starts with a u32 count followed by file offsets of its records, so
    // body + 4 holds the offset of record 0.
    const uint32_t sond = BodyOf(good, "SOND"), audo = BodyOf(good, "AUDO"), agrp = BodyOf(good, "AGRP");
    const uint32_t firstSound = U32At(good, sond + 4);
    // Several values aim at 32-bit overflow. 0x40000000 sounds times 4 bytes per offset is 2^32,
    // which wraps to 0 and would seem to fit; 0xFFFFFFF0 wraps to 0 once 16 is added. The sound
    // record at size - 8 starts inside the file but does not end there.
    struct Case {
        const char* name;
        uint32_t at;
        uint32_t value;
        const char* expect;
    } cases[] = {
        {"sound count", sond, 0x40000000, "Bad SOND chunk: 1073741824 sound do not fit"},
        {"sound record", sond + 4, static_cast<uint32_t>(good.size()) - 8, "Bad SOND chunk: sound 0: record at"},
        {"file name", firstSound + 12, 0xFFFFFF00, "Bad SOND chunk: sound 0: bad file name reference"},
        {"audio entry", audo + 4, static_cast<uint32_t>(good.size()) + 4, "Bad AUDO chunk: audio 0 at"},
        {"audio length", U32At(good, audo + 4), 0x7FFFFFFF, "Bad AUDO chunk: audio 0 at"},
        {"group record", agrp + 4, 0xFFFFFFF0, "Bad AGRP chunk: audio group 0: record at"},
    };
    for (const Case& c : cases) {
        file = good;
        PutU32(file, c.at, c.value);
        // A case that fails in AGRP or AUDO has already loaded its sounds, so they are freed
        // before the next one. Copying good again keeps the damage to one field per case.
        Audio_FreeSounds();
        Audio_FreeGroups();
        capture->error.Clear();
        EXPECT_FALSE(LoadFile()) << c.name;
        EXPECT_NE(std::string(capture->error.Text()).find(c.expect), std::string::npos)
            << c.name << ": " << capture->error.Text();
    }
}

TEST_F(SoundLoad, WithAudioOffNothingIsReadAndTheBuiltInsGiveTheirOffValues)
{
    Audio_SetOff(true);
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(Game(), file, &error)) << error;
    // With audio off the chunks are refused even though the file is well formed.
    EXPECT_FALSE(LoadFile());
    EXPECT_TRUE(g_AudioSoundAssets.empty());
    // The loader's chunk pass skips them.
    Form_ResetChunkLoaders();
    Audio_RegisterChunkLoaders();
    Start();
    // The decibel conversions are plain arithmetic and still work: 20 * log10(10) = 20, and
    // 10^(-20 / 20) = 0.1.
    struct Case {
        const char* name;
        std::vector<double> args;
        double expect;
    } cases[] = {
        {"audio_play_sound", {0, 1, 0}, -1},
        {"audio_play_sound_at", {0, 0, 0, 0, 1, 10, 1, 0, 1}, -1},
        {"audio_is_playing", {0}, 0},
        {"audio_exists", {0}, 0},
        {"audio_get_type", {0}, -1},
        {"audio_system_is_available", {}, 0},
        {"audio_system_is_initialised", {}, 1},
        {"audio_system", {}, 1},
        {"audio_get_listener_count", {}, 0},
        {"audio_get_master_gain", {0}, 0},
        {"audio_listener_get_data", {0}, -1},
        {"audio_get_listener_info", {0}, -1},
        {"audio_get_listener_mask", {}, 0},
        {"lin_to_db", {1}, 0},
        {"lin_to_db", {10}, 20},
        {"db_to_lin", {0}, 1},
        {"db_to_lin", {-20}, 0.1},
        {"audio_music_is_playing", {}, 0},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(N(d));
        EXPECT_NEAR(Number(c.name, std::move(args)), c.expect, 1e-12) << c.name;
    }
    RValue name = Call("audio_get_name", {N(0)});
    EXPECT_STREQ(RValue_GetText(&name), "<undefined>");
    RValue_Release(&name);
    Call("audio_channel_num", {N(5)});
    EXPECT_EQ(Release().find("Audio setting channel count"), std::string::npos);
    // The deprecation notice is still printed with audio off, unlike the channel count line.
    EXPECT_NE(std::string(capture->debug.Text()).find("audio_music_is_playing :: deprecated function\n"), std::string::npos);

    Audio_PostSystemStatus();
    // Delivers the first status before audio is switched on again, so the two events arrive in
    // order, one for each state.
    Http_ProcessResponses();
    Audio_SetOff(false);
    Audio_PostSystemStatus();
    Http_ProcessResponses();
    ASSERT_EQ(SeenEvents().size(), 2u);
    EXPECT_EQ(SeenEvents()[0].sub, 75);
    EXPECT_EQ(SeenEvents()[0].status, "unavailable");
    EXPECT_EQ(SeenEvents()[1].status, "available");
}

TEST_F(SoundLoad, TheSoundAreaEntersItsBuiltInsInTheFixedOrder)
{
    const BuiltinArea& area = g_BuiltinAreas[BUILTIN_AREA_SOUND];
    EXPECT_EQ(area.count, 116);
    int32_t previous = -1, entered = 0;
    for (int32_t k = 0; k < area.count; ++k) {
        const int32_t index = Function_FindBuiltin(area.names[k]);
        // A name that is not found is passed over here and caught by the count of entered names
        // after the loop.
        if (index < 0) continue;
        // Strictly greater, so a name listed twice fails as well as one out of order.
        EXPECT_GT(index, previous) << area.names[k];
        previous = index;
        ++entered;
    }
    EXPECT_EQ(entered, 116);
    RValue command;
    RValue_InitString(&command, "play cdaudio");
    // Call releases the arguments it is given, so command is not released here, just the reply.
    RValue reply = Call("MCI_command", {command});
    EXPECT_STREQ(RValue_GetText(&reply), "");
    RValue_Release(&reply);
}

}  // namespace
