// The data-file reader given the bytes of a damaged or hand-made file: offsets
// pointing into other chunks, and what the load does with them afterwards.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "Pack_DebugSide.h"
#include "Pack_Game.h"
#include "audio/Audio_Interface.h"
#include "audio/Audio_State.h"
#include "data/Code_Chunks.h"
#include "data/Header.h"
#include "data/DebugSideFile.h"
#include "data/Strings.h"
#include "data/TexturePages.h"
#include "data/Wad_Back.h"
#include "objects/Command_Instance.h"
#include "render/Graphics_RenderState.h"
#include "runner/Run_Startup.h"

namespace {

struct Check18DataChunk {
    uint32_t at = 0;  // the tag's offset
    uint32_t length = 0;
};

Check18DataChunk Check18Data_Find(const std::vector<uint8_t>& file, const char* tag)
{
    for (uint32_t at = 8; at + 8 <= file.size();) {
        uint32_t length = 0;
        memcpy(&length, file.data() + at + 4, 4);
        if (memcmp(file.data() + at, tag, 4) == 0) return {at, length};
        at += 8 + length;
    }
    return {};
}

uint32_t Check18Data_Word(const std::vector<uint8_t>& file, uint32_t at)
{
    uint32_t v = 0;
    memcpy(&v, file.data() + at, 4);
    return v;
}

void Check18Data_SetWord(std::vector<uint8_t>& file, uint32_t at, uint32_t v) { memcpy(file.data() + at, &v, 4); }

// Loads the file from disk as the runner does (the block is the loader's),
// then gives the page images back as the end of the load does.
struct Check18DataDisk : LoaderFixture {
    std::string path = "/tmp/ostrel_check18data_" + std::to_string(getpid()) + ".win";

    void TearDown() override
    {
        unlink(path.c_str());
        LoaderFixture::TearDown();
    }

    bool LoadFromDisk(const std::vector<uint8_t>& bytes)
    {
        FILE* f = fopen(path.c_str(), "wb");
        if (!f) return false;
        const bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        fclose(f);
        if (!written || !Runner_ReadGameFile(path.c_str())) return false;
        const bool ok = Code_Load(g_WadFile.data, g_WadFile.size) && LoadGameChunks(g_WadFile.data, g_WadFile.size);
        Runner_GiveBackPageImages();
        return ok;
    }
};

struct Check18DataMemory : LoaderFixture {};

}  // namespace

// A page whose image offset and length (damaged) take in another chunk: the
// image is given back once loaded, but only the bytes of the page list's own
// chunk go; the strings the string table points at keep their text.
TEST_F(Check18DataDisk, PageImageOverOtherChunksGivesBackOnlyItsOwnChunk)
{
    PackGame g;
    const std::string text(40000, 'q');
    g.stringConstants = {text};
    PackTexturePage page;
    page.kind = PackImageKind::Raw;
    page.image = Pack_RawImage(64, 64, 0, std::vector<uint8_t>(64 * 64 * 4, 0x80));
    g.texturePages = {page};
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    const Check18DataChunk strings = Check18Data_Find(file, "STRG"), pages = Check18Data_Find(file, "TXTR");
    ASSERT_NE(strings.at, 0u);
    ASSERT_NE(pages.at, 0u);
    ASSERT_LT(strings.at, pages.at);
    // Page 0's record: its image now starts at the string chunk and runs to
    // where it ended before.
    const uint32_t record = Check18Data_Word(file, pages.at + 12);
    const uint32_t imageAt = Check18Data_Word(file, record + 24), imageLength = Check18Data_Word(file, record + 8);
    Check18Data_SetWord(file, record + 24, strings.at);
    Check18Data_SetWord(file, record + 8, imageAt + imageLength - strings.at);

    LoadFromDisk(file);
    ASSERT_GE(g_StringTable.size(), 1u);
    ASSERT_NE(Strings_Get(0), nullptr);
    const std::string kept = Strings_Get(0);
    EXPECT_EQ(kept.size(), text.size());
    EXPECT_TRUE(kept == text) << "the string's text was lost";
    // The image's own bytes inside the page list's chunk still go.
    EXPECT_GT(WadBack_GivenBackBytes(), 0u);
}

// The debugger's side file goes with the game: unloaded, or followed by a
// game without one, nothing of it is left for the debugger to send or to
// read lines and instance names from.
TEST_F(Check18DataDisk, DebugSideFileGoesWithItsGame)
{
    PackDebugSide side;
    side.entryInfo = {{1, 2, 3, 4}};
    side.instanceNames = {"inst_first"};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Pack_WriteDebugSide(side, bytes, &error)) << error;
    const std::string sidePath = DebugSideFile_PathFor(path), otherGame = path + ".other.win";
    FILE* f = fopen(sidePath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    fclose(f);
    for (const char* next : {"unload", "a game without a side file"}) {
        SCOPED_TRACE(next);
        ASSERT_TRUE(DebugSideFile_Read(path));
        ASSERT_NE(Code_GetEntryData(0), nullptr);
        if (std::string(next) == "unload")
            RunnerUnloadGame();
        else
            EXPECT_FALSE(DebugSideFile_Read(otherGame));
        EXPECT_TRUE(g_DebugSideFile.bytes.empty());
        EXPECT_TRUE(g_DebugSideFile.instanceNames.empty());
        EXPECT_EQ(Code_GetEntryData(0), nullptr);
    }
    unlink(sidePath.c_str());
}

// A code entry's bytecode belongs to the code chunk: one whose length (or, in
// the new layout, its offset) takes it into the chunks after it is refused.
// Taken, its bytecode was the other chunks' bytes: the old layout's
// translation rewrote them in place (the string table's texts among them) and
// the interpreter would run them.
TEST_F(Check18DataMemory, BytecodeOutsideTheCodeChunkIsRefused)
{
    for (uint8_t version : {uint8_t(14), uint8_t(17)}) {
        SCOPED_TRACE(version);
        UnloadGame();
        Form_ResetChunkLoaders();
        errors.Clear();
        PackGame g;
        g.header.bytecodeVersion = version;
        g.codeEntries = {{"txs_a", std::vector<uint8_t>(8, 0), 0, 0, 0, std::nullopt, 0}};
        g.stringConstants = {"hello, world"};
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        const Check18DataChunk code = Check18Data_Find(file, "CODE"), strings = Check18Data_Find(file, "STRG");
        ASSERT_NE(code.at, 0u);
        ASSERT_LT(code.at, strings.at);
        const uint32_t entry = Check18Data_Word(file, code.at + 12), end = strings.at + 8 + strings.length;
        const uint32_t bytecode =
            version < 15 ? entry + 8 : static_cast<uint32_t>(entry + 12 + int32_t(Check18Data_Word(file, entry + 12)));
        Check18Data_SetWord(file, entry + 4, (end - bytecode) & ~3u);
        const std::vector<uint8_t> before = file;

        const bool first = Code_Load(file.data(), static_cast<uint32_t>(file.size()));
        if (first) LoadGameData();
        EXPECT_FALSE(first);
        EXPECT_NE(std::string(errors.Text()).find("Bad CODE chunk: code entry 0"), std::string::npos) << errors.Text();
        EXPECT_TRUE(std::equal(file.begin() + strings.at, file.begin() + end, before.begin() + strings.at))
            << "the string chunk was rewritten";
    }
}

// A file without a header chunk holds no game: its window size, layouts and
// names are unknown and no built-in is entered. Start-up refuses it with a
// failing exit code, rather than run a game of nothing that ends at once as
// if it had been played.
TEST(Check18DataStart, FileWithoutAHeaderIsRefused)
{
    PackGame g;
    g.header.projectName = "Check18NoHeader";
    std::vector<uint8_t> noHeader;
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, noHeader, &error)) << error;
    const Check18DataChunk header = Check18Data_Find(noHeader, "GEN8");
    ASSERT_NE(header.at, 0u);
    memcpy(noHeader.data() + header.at, "DAFL", 4);
    const std::vector<uint8_t> onlyForm = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    const std::string path = "/tmp/ostrel_check18start_" + std::to_string(getpid()) + ".win";
    for (const std::vector<uint8_t>* bytes : std::vector<const std::vector<uint8_t>*>{&noHeader, &onlyForm}) {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(bytes->data(), 1, bytes->size(), f), bytes->size());
        fclose(f);
        const std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout -s KILL 60 " +
                                    std::string(OSTREL_EXECUTABLE) + " -headless -savedir /tmp -game " + path + " 2>&1";
        FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string output;
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) output.append(buffer, n);
        const int status = pclose(p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
        EXPECT_NE(output.find("the file has no header chunk"), std::string::npos) << output;
        EXPECT_NE(output.find("Failed to load the game"), std::string::npos) << output;
        EXPECT_EQ(output.find("Run_Start"), std::string::npos) << output;
        EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
    }
    unlink(path.c_str());
}

// A header whose last instance id (damaged) is past the ids an instance can
// have reads as a negative number: kept, the instances made at run time took
// -3, -2, -1 and 0, the ids that mean all, other and self. The counter starts
// where a file's ids do instead, and the header's number is reported.
TEST_F(Check18DataMemory, LastInstanceIdPastTheIdsIsNotKept)
{
    PackGame g;
    g.header.lastInstanceId = 0xFFFFFFFCu;  // -4 as an id
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    ASSERT_TRUE(LoadPasses(file)) << errors.Text();
    ASSERT_EQ(g_GameHeader.lastInstanceId, 0xFFFFFFFCu);
    const int32_t saved = g_InstanceIdCounter;
    const bool audioOff = Audio_IsOff();
    Audio_SetOff(true);
    const bool prepared = PrepareGame();
    Audio_SetOff(audioOff);
    if (prepared) g_RenderStateManager.PopState(false);
    ASSERT_TRUE(prepared);
    EXPECT_GT(Command_NextInstanceId(), 100000);
    EXPECT_NE(std::string(errors.Text()).find("last instance id 4294967292"), std::string::npos) << errors.Text();
    g_InstanceIdCounter = saved;
}

// In the old layout each code entry holds its bytecode inline, and loading
// translates every entry's bytecode in place. A list naming one record twice
// (damaged) had that bytecode translated twice, into other instructions; it
// is refused.
TEST_F(Check18DataMemory, OldLayoutEntriesSharingBytecodeAreRefused)
{
    PackGame g;
    g.header.bytecodeVersion = 14;
    // Operation 1 of the old layout, which the translation makes 5 (and a
    // second translation 9).
    const std::vector<uint8_t> word = {0, 0, 0, 0x01};
    g.codeEntries = {{"txs_a", word, 0, 0, 0, std::nullopt, 0}, {"txs_b", word, 0, 0, 0, std::nullopt, 0}};
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    const Check18DataChunk code = Check18Data_Find(file, "CODE");
    ASSERT_EQ(Check18Data_Word(file, code.at + 8), 2u);
    const uint32_t first = Check18Data_Word(file, code.at + 12);
    Check18Data_SetWord(file, code.at + 16, first);

    const bool loaded = Code_Load(file.data(), static_cast<uint32_t>(file.size()));
    if (loaded) LoadGameData();
    EXPECT_FALSE(loaded);
    EXPECT_NE(std::string(errors.Text()).find("Bad CODE chunk: code entry 1"), std::string::npos) << errors.Text();
    EXPECT_EQ(file[first + 8 + 3], 0x01) << "the bytecode was translated";
}
