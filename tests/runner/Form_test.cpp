// The container reader and the chunk readers on broken files: every file here
// is made by the writer and then truncated or damaged.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "core/Code_Patch.h"
#include "core/Code_Variable.h"
#include "data/Code_Chunks.h"
#include "data/Game_Lists.h"
#include "data/Header.h"
#include "data/Strings.h"
#include "data/TexturePages.h"
#include "data/Wad.h"
#include "platform/Console.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_DataFile.h"
#include "rooms/Background.h"
#include "runner/Run_RoomTable.h"

namespace {

// Builds small game files with the writer, damages them by overwriting bytes at known offsets, and
// checks that the loaders refuse them with a fitting line. Nearly all tests start from one valid
// file, copy it, spoil one thing and run both passes over the copy; the rest pack a game of their
// own or put a bare chunk together. The helpers walk the container layout: an 8-byte FORM header,
// then chunks of a 4-byte tag, a 4-byte length and a body. Results are read back from the loader's
// globals and the fixture's error console, so state left from one load has to be dropped before
// the next.
std::vector<uint8_t> ValidFile()
{
    PackGame g;
    // Nearly every list below has at least one entry, so that the damage tables have a record to
    // spoil in the chunks they name. Those tables use fixed byte offsets: adding or removing
    // entries here can move the fields they aim at.
    g.header.projectName = "Broken";
    g.options.constants = {{"k", "v"}};
    g.link = {{"txs_Script_a"}, {"txs_Script_b"}};
    // One function takes 12 bytes after the 4-byte count, which puts the locals-table count of
    // FUNC at 16 and the first locals count at 20. A second function would shift both.
    g.functions = {{"draw_sprite", 0, std::nullopt}};
    g.codeLocals = {{"txs_Script_a", {"i"}}};
    g.variables.variables = {{"x", 0, 100000, 0, std::nullopt}};
    g.globalInitialisers = {1};
    g.gameEndCode = {0};
    g.features = {"f"};
    g.texturePageEntries = {PackTPageEntry{0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0}};
    PackTexturePage page;
    page.kind = PackImageKind::Raw;
    page.image = Pack_RawImage(1, 1, 0, {1, 2, 3, 4});
    g.texturePages = {page};
    g.stringConstants = {"hello"};
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    return file;
}

// Copies the bytes because offsets in a file need not be aligned for a uint32_t. There is no
// bounds check; the caller must pass an offset with four bytes left after it.
uint32_t Get32(const std::vector<uint8_t>& f, uint32_t at)
{
    uint32_t v;
    memcpy(&v, f.data() + at, 4);
    return v;
}

void Set32(std::vector<uint8_t>& f, uint32_t at, uint32_t v) { memcpy(f.data() + at, &v, 4); }

// Offset of the body of the first chunk with this tag.
uint32_t Body(const std::vector<uint8_t>& f, const char* tag)
{
    // Starts after "FORM" and its length, and steps over 8 header bytes plus the body. The result
    // points at the body, so the chunk's length is at the result minus 4 and its tag at minus 8.
    // It trusts the lengths it meets, so look offsets up before damaging them.
    for (uint32_t at = 8; at + 8 <= f.size(); at += 8 + Get32(f, at + 4))
        if (memcmp(f.data() + at, tag, 4) == 0) return at + 8;
    // This marks the test as failed but does not stop it; the caller carries on with offset 0,
    // which is the FORM header.
    ADD_FAILURE() << "no chunk " << tag;
    return 0;
}

struct BrokenFiles : LoaderFixture {
    // Both passes; true only when both succeed.
    bool Load(const std::vector<uint8_t>& f)
    {
        // Unloading first keeps data of an earlier load from passing for data of this one, and
        // clearing the console makes Errors() speak of this load alone. Tests that load in a loop
        // depend on both.
        UnloadGame();
        errors.Clear();
        return LoadPasses(f);
    }
    std::string Errors() const { return errors.Text(); }
    // Samples three globals that a load of the valid file fills: the header, the strings and the
    // code entries. All three must still be empty when a file is turned away at the container.
    bool NothingRead() const { return !g_GameHeader.present && g_StringTable.empty() && g_CodeEntries.empty(); }
};

}  // namespace

TEST_F(BrokenFiles, TheUndamagedFileLoads)
{
    std::vector<uint8_t> f = ValidFile();
    EXPECT_TRUE(Load(f)) << Errors();
    EXPECT_EQ(Errors(), "");
    // The two link entries of ValidFile, txs_Script_a and txs_Script_b.
    EXPECT_EQ(g_CodeEntries.size(), 2u);
}

TEST_F(BrokenFiles, TruncatedFilesAreRejectedBeforeAnyChunkIsRead)
{
    const std::vector<uint8_t> whole = ValidFile();
    // The sizes lie on both sides of the 8-byte FORM header: 0, 3 and 7 cannot hold it, while from
    // 8 on it is whole but its length no longer agrees with the bytes present.
    for (size_t keep : {size_t(0), size_t(3), size_t(7), size_t(8), size_t(12), size_t(20), whole.size() / 2,
                        whole.size() - 1}) {
        SCOPED_TRACE(keep);
        std::vector<uint8_t> f(whole.begin(), whole.begin() + keep);
        EXPECT_FALSE(Load(f));
        EXPECT_TRUE(NothingRead());
        const char* expect = keep < 8 ? "too short to hold a FORM header" : "unexpected size";
        EXPECT_NE(Errors().find(expect), std::string::npos) << Errors();
    }
}

TEST_F(BrokenFiles, FormLengthMustMatchTheFileSize)
{
    std::vector<uint8_t> f = ValidFile();
    // The right value is the file size minus 8, as the length does not count the FORM tag or
    // itself.
    Set32(f, 4, static_cast<uint32_t>(f.size()) - 12);  // four bytes short
    EXPECT_FALSE(Load(f));
    EXPECT_TRUE(NothingRead());
    // Reported once: the second pass does not repeat the first pass's report.
    char line[128];
    snprintf(line, sizeof line, "Error attempting to load wad file with unexpected size %d szFORM %d\n",
             static_cast<int>(f.size()), static_cast<int>(f.size()) - 12);
    // Compares the whole text, not a part of it, so a second report of the same fault would fail
    // here.
    EXPECT_EQ(Errors(), line);

    // A second pass that does not follow the first reports it itself.
    errors.Clear();
    // Called directly, without the first pass that Load() would run before it.
    EXPECT_FALSE(LoadGameChunks(f.data(), static_cast<uint32_t>(f.size())));
    EXPECT_EQ(Errors(), line);
}

TEST_F(BrokenFiles, ContainerFaults)
{
    // An empty expected text is found in any string, so for such a case only the refusal itself is
    // checked.
    const std::vector<uint8_t> whole = ValidFile();
    struct Case {
        const char* name;
        void (*damage)(std::vector<uint8_t>&);
        const char* expect;
    } cases[] = {
        {"not FORM", [](std::vector<uint8_t>& f) { f[0] = 'f'; }, "does not begin with \"FORM\""},
        {"first chunk runs past the end", [](std::vector<uint8_t>& f) { Set32(f, 12, 0xFFFFFFF0); },
         "chunk GEN8 at offset 8 has length 4294967280, past the end of the file"},
        {"chunk one byte longer",
         [](std::vector<uint8_t>& f) { Set32(f, Body(f, "GEN8") - 4, Get32(f, Body(f, "GEN8") - 4) + 1); }, ""},
        {"three stray bytes at the end",
         [](std::vector<uint8_t>& f) {
             f.insert(f.end(), {1, 2, 3});
             // The FORM length is made to agree with the new size; otherwise the size check would
             // refuse the file before the walk reached the three bytes, too few for an 8-byte
             // chunk header.
             Set32(f, 4, static_cast<uint32_t>(f.size()) - 8);
         },
         "truncated chunk header"},
        {"last chunk one byte too long",
         [](std::vector<uint8_t>& f) {
             uint32_t at = 8, last = 8;
             // When the loop ends, last holds the header offset of the final chunk. One more byte
             // in its length reaches just past the file, the smallest overrun there can be.
             for (; at + 8 <= f.size(); at += 8 + Get32(f, at + 4)) last = at;
             Set32(f, last + 4, Get32(f, last + 4) + 1);
         },
         "past the end of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> f = whole;
        c.damage(f);
        EXPECT_FALSE(Load(f));
        EXPECT_NE(Errors().find(c.expect), std::string::npos) << Errors();
    }
}

TEST_F(BrokenFiles, DamagedChunkBodiesAreRejectedByTheirReaders)
{
    // The values aim at the edges of range checks. A count of 0x40000000 times 4-byte offsets is
    // exactly 2^32, which is 0 in 32 bits; a record offset of 0xFFFFFFFE plus 4 wraps to 2; an
    // offset of size - 2 leaves two bytes where a 4-byte length should be.
    const std::vector<uint8_t> whole = ValidFile();
    const uint32_t size = static_cast<uint32_t>(whole.size());
    struct Case {
        const char* tag;
        const char* what;
        uint32_t offset;  // from the start of the chunk body, or an offset list entry when `viaList`
        bool viaList;
        uint32_t value;
    } cases[] = {
        {"STRG", "count", 0, false, 0x40000000},
        {"STRG", "record offset", 4, false, size - 2},
        {"STRG", "record offset near 4 GiB", 4, false, 0xFFFFFFFE},
        {"STRG", "string length", 0, true, 0x7FFFFFFF},
        {"GEN8", "config string reference", 8, false, 3},
        {"GEN8", "room-order count", 128, false, 0x10000000},
        {"OPTN", "constant count", 60, false, 0x10000000},
        {"OPTN", "string D reference", 52, false, size + 100},
        {"CODE", "count", 0, false, 0x20000000},
        {"CODE", "entry offset", 4, false, size - 8},
        {"CODE", "entry name", 0, true, 1},
        {"CODE", "bytecode length", 4, true, 0x01000000},
        {"CODE", "bytecode offset", 12, true, 0x7FFFFFF0},
        {"CODE", "entry start past its bytecode", 16, true, 4},
        {"FUNC", "count", 0, false, 0x20000000},
        {"FUNC", "name", 4, false, size},
        {"FUNC", "locals-table count", 16, false, 0x20000000},
        {"FUNC", "locals count", 20, false, 0x20000000},
        {"VARI", "name", 12, false, size + 4},
        {"VARI", "global-variable count", 0, false, 0x66000005},
        {"VARI", "instance-variable count", 4, false, 0x40000000},
        {"GLOB", "count", 0, false, 0xFFFFFFFF},
        {"GMEN", "count", 0, false, 2},
        {"FEAT", "string reference", 4, false, 2},
        {"TPAG", "entry offset", 4, false, size - 10},
        {"TPAG", "zero entry offset", 4, false, 0},
        {"TXTR", "count", 0, false, 0x40000000},
        {"TXTR", "image length", 8, true, 0xFFFFFF00},
        {"TXTR", "image offset", 24, true, size - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << " " << c.what);
        std::vector<uint8_t> f = whole;
        uint32_t at = Body(f, c.tag) + c.offset;
        if (c.viaList) {
            // Inside the first record the chunk's offset list names; a STRG
            // record is {length, text}, so its length sits at the record itself.
            at = Get32(f, Body(f, c.tag) + 4) + c.offset;
        }
        Set32(f, at, c.value);
        EXPECT_FALSE(Load(f));
        // The prefix must carry the tag of the damaged chunk, so a refusal by some other chunk's
        // reader does not count as a pass.
        EXPECT_NE(Errors().find(std::string("Bad ") + c.tag + " chunk: "), std::string::npos) << Errors();
    }
}

// A chain of uses longer than the file has words goes round: the patching
// start-up does after the passes stops at the count with a line, before it
// walks the chain.
TEST_F(BrokenFiles, UseChainsLongerThanTheFileAreRejected)
{
    for (const char* tag : {"FUNC", "VARI"}) {
        SCOPED_TRACE(tag);
        PackGame g;
        // Sixteen bytes of code, four words, against a claimed million uses. Such a count would
        // need a file of about 4 MB.
        g.codeEntries = {{"a", std::vector<uint8_t>(16, 0), 0, 0, 0, std::nullopt, 0}};
        const int32_t uses = 1000000;
        if (strcmp(tag, "FUNC") == 0) g.functions = {{"draw_sprite", uses, PackCodeAddress{0, 4}}};
        else g.variables.variables = {{"x", -1, 0, uses, PackCodeAddress{0, 0}}};
        std::vector<uint8_t> f;
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, f, &error)) << error;
        // The passes must accept this file: they do not compare the use count with the file size,
        // so the refusal has to come from the patching below.
        ASSERT_TRUE(Load(f)) << Errors();
        errors.Clear();
        bool patched = false;
        if (strcmp(tag, "FUNC") == 0) {
            patched = Code_PatchFunctionRefs(g_FunctionRefs, true);
        } else {
            std::vector<int32_t> ids;
            // Numbering fills ids, which the patching takes along with the variables, so it has to
            // come first.
            Code_Variable_NumberChunk(g_Variables, true, ids);
            patched = Code_PatchVariableRefs(g_Variables, ids, true);
            Code_Variable_Free();
        }
        EXPECT_FALSE(patched);
        const std::string line = std::string("Bad ") + tag + " chunk: " + (*tag == 'F' ? "draw_sprite" : "x") +
                                 " has 1000000 uses, more than the file has words\n";
        EXPECT_EQ(Errors(), line);
    }
}

// A room's physics gravity is kept as whole numbers: a float that truncates to
// no 32-bit number refuses the room with a line (a fraction is cut off).
TEST_F(BrokenFiles, RoomGravityThatIsNoWholeNumberIsRefused)
{
    PackGame g;
    g.rooms = {PackRoom{}};
    g.rooms[0]->name = "room_a";
    std::vector<uint8_t> whole;
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, whole, &error)) << error;
    // Registered once, before the loop: the registration has to outlast the UnloadGame() in each
    // Load().
    Room_RegisterChunkLoader();
    const uint32_t record = Get32(whole, Body(whole, "ROOM") + 4);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        uint32_t offset;  // 76 gravity x, 80 gravity y
        float value;
        bool refused;
    } cases[] = {{76, nan, true}, {80, inf, true}, {76, -inf, true}, {80, 3e9f, true}, {76, -3e9f, true},
                 {76, 2.5f, false}, {80, -9.75f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.value);
        std::vector<uint8_t> f = whole;
        memcpy(f.data() + record + c.offset, &c.value, 4);
        EXPECT_EQ(Load(f), !c.refused) << Errors();
        // Checked in both directions: a refused room must give the line, and an accepted one must
        // not.
        EXPECT_EQ(Errors().find("Bad ROOM record at") != std::string::npos &&
                      Errors().find("its physics gravity") != std::string::npos,
                  c.refused)
            << Errors();
    }
}

TEST_F(BrokenFiles, UnterminatedStringsAreRejected)
{
    std::vector<uint8_t> f = ValidFile();
    uint32_t record = Get32(f, Body(f, "STRG") + 4);
    // Six bytes are compared, so the terminating zero after the five letters is part of the check.
    ASSERT_EQ(memcmp(f.data() + record + 4, "hello", 6), 0);
    // The record is a 4-byte length and then the text, so this is the byte after the "o". The
    // stored length stays 5; only the terminator is lost.
    f[record + 4 + 5] = '!';
    EXPECT_FALSE(Load(f));
    EXPECT_NE(Errors().find("Bad STRG chunk: string 0"), std::string::npos) << Errors();
}

TEST_F(BrokenFiles, HeadersTooShortForTheirVersion)
{
    // With a length of 1 the version byte itself is missing; 127 ends one byte before the
    // room-order count at offset 128.
    for (uint32_t length : {1u, 47u, 100u, 127u}) {
        SCOPED_TRACE(length);
        PackForm form;
        form.BeginChunk("GEN8");
        form.U8(0);
        if (length > 1) form.U8(17);
        if (length > 2) form.Zeros(length - 2);
        form.EndChunk();
        std::vector<uint8_t> f;
        ASSERT_TRUE(form.Finish(f));
        EXPECT_FALSE(Load(f));
        EXPECT_NE(Errors().find("Bad GEN8 chunk: a header of bytecode version"), std::string::npos) << Errors();
        EXPECT_FALSE(g_GameHeader.present);
    }
}

// Every byte of a good file set to a few values in turn: whatever the loaders
// say, they must neither crash nor read outside the file (the sanitizer build
// checks the second).
TEST_F(BrokenFiles, EveryByteDamagedInTurn)
{
    const std::vector<uint8_t> whole = ValidFile();
    int rejected = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        for (uint8_t value : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0xFF)}) {
            if (whole[i] == value) continue;
            std::vector<uint8_t> f = whole;
            f[i] = value;
            // The result is counted, not asserted, because some damage leaves a valid file, such
            // as another letter inside a string. The count only shows that damage reached the
            // loaders at all.
            if (!Load(f)) ++rejected;
        }
    }
    EXPECT_GT(rejected, 0);
}

TEST_F(BrokenFiles, ReadingTheGameFile)
{
    TErrStreamConsole release;
    tagIConsole* savedRelease = g_pReleaseConsole;
    // The failure line goes to the release console, not to the fixture's error console, so a local
    // one stands in to catch it.
    g_pReleaseConsole = &release;

    // A writable array, since mkstemp puts the real name in place of the six X's.
    char path[] = "/tmp/ostrel_form_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::vector<uint8_t> whole = ValidFile();
    ASSERT_EQ(write(fd, whole.data(), whole.size()), static_cast<ssize_t>(whole.size()));
    close(fd);

    ASSERT_TRUE(Runner_ReadGameFile(path));
    ASSERT_EQ(g_WadFile.size, whole.size());
    EXPECT_EQ(memcmp(g_WadFile.data, whole.data(), whole.size()), 0);
    EXPECT_TRUE(Code_Load(g_WadFile.data, g_WadFile.size));
    EXPECT_TRUE(LoadGameChunks(g_WadFile.data, g_WadFile.size));
    EXPECT_EQ(g_GameHeader.projectName, "Broken");
    RunnerUnloadGame();
    EXPECT_EQ(g_WadFile.data, nullptr);
    EXPECT_TRUE(g_StringTable.empty());

    unlink(path);
    EXPECT_FALSE(Runner_ReadGameFile(path));
    // An exact match, so the successful read earlier must have written nothing to this console.
    EXPECT_EQ(std::string(release.Text()), std::string("FAILED to load File ") + path + "\n");
    g_pReleaseConsole = savedRelease;
}

// A file with a second chunk of one kind (spliced or damaged) says so.
TEST_F(BrokenFiles, ASecondChunkOfOneKindIsReported)
{
    std::vector<uint8_t> f = ValidFile();
    const uint32_t body = Body(f, "FEAT");
    // Takes the 8-byte header along with the body, so that the copy is a complete chunk when
    // appended.
    const std::vector<uint8_t> chunk(f.begin() + body - 8, f.begin() + body + Get32(f, body - 4));
    const uint32_t again = static_cast<uint32_t>(f.size());
    f.insert(f.end(), chunk.begin(), chunk.end());
    // Without this the size check would refuse the file and the second chunk would never be met.
    Set32(f, 4, static_cast<uint32_t>(f.size()) - 8);
    // Only the report is tested here; whether the load as a whole succeeds is left open.
    Load(f);
    EXPECT_NE(Errors().find("Game data: a second FEAT chunk at offset " + std::to_string(again)), std::string::npos) << Errors();
}

// Two slots of an asset table naming one record (damaged): the second is
// refused with a line, the first loads.
TEST_F(BrokenFiles, TwoAssetsNamingOneRecordLoadOnce)
{
    PackGame g;
    PackBackground a, b;
    a.name = "bg_a";
    b.name = "bg_b";
    g.backgrounds = {a, b};
    std::vector<uint8_t> f;
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, f, &error)) << error;
    const uint32_t body = Body(f, "BGND");
    ASSERT_EQ(Get32(f, body), 2u);
    // The body holds the count, then slot 0 at 4 and slot 1 at 8. Copying slot 0 over slot 1 makes
    // both name the record of bg_a.
    Set32(f, body + 8, Get32(f, body + 4));
    Background_RegisterChunkLoader();
    Load(f);
    EXPECT_NE(Errors().find("background 1 names the record of background 0"), std::string::npos) << Errors();
    EXPECT_TRUE(Background_Exists(0));
    EXPECT_STREQ(Background_GetName(0), "bg_a");
    EXPECT_FALSE(Background_Exists(1));
}
