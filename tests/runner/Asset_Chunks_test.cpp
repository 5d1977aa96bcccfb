// Hand-made "TAGS", "LANG" and "TMLN" bodies whose counts or offsets point
// past what is there (each is refused with a line, nothing is read outside
// the file, and the tables stay empty), and the texture debug lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "animation/TimeLine.h"
#include "core/TextureDebug.h"
#include "data/Languages.h"
#include "data/Wad.h"
#include "runner/Run_AssetTags.h"

namespace {

struct BrokenChunkCase {
    const char* tag;
    std::vector<uint32_t> body;
    const char* line;
};

TEST(AssetChunks, BrokenBodiesAreRefusedWithALine)
{
    const BrokenChunkCase cases[] = {
        {"TAGS", {1, 5}, "Bad TAGS chunk: 5 tags do not fit"},
        {"TAGS", {1, 0, 1, 4000}, "Bad TAGS chunk: tagged asset 0: record at 4000 lies outside the file"},
        {"TAGS", {1, 1, 4000}, "Bad TAGS chunk: tag name reference 4000 is bad"},
        {"LANG", {0, 2, 3}, "Bad LANG chunk: 2 languages of 3 entries do not fit"},
        {"LANG", {0}, "Bad LANG chunk: the counts do not fit"},
        {"TMLN", {3, 0}, "Bad TMLN chunk: 3 timelines do not fit"},
        {"TMLN", {1, 4000}, "Bad TMLN chunk: timeline 0 has no readable name"},
        {"TMLN", {1, 24, 0, 0x7FFFFFFF}, "Bad TMLN chunk: timeline record at 24: its moments do not fit"},
    };
    for (const BrokenChunkCase& c : cases) {
        // "FORM", length, tag, length, body: the body starts at 16.
        std::vector<uint8_t> file(16 + 4 * c.body.size());
        memcpy(file.data(), "FORM", 4);
        memcpy(file.data() + 8, c.tag, 4);
        const uint32_t length = static_cast<uint32_t>(4 * c.body.size());
        memcpy(file.data() + 12, &length, 4);
        memcpy(file.data() + 16, c.body.data(), length);
        g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
        const WadChunk chunk{Wad_Tag(c.tag), 16, length, file.data() + 16};
        ConsoleCapture capture;
        bool ok = true;
        if (strcmp(c.tag, "TAGS") == 0) ok = Tags_LoadChunk(chunk);
        if (strcmp(c.tag, "LANG") == 0) ok = Language_LoadChunk(chunk);
        if (strcmp(c.tag, "TMLN") == 0) ok = TimeLine_LoadChunk(chunk);
        EXPECT_FALSE(ok) << c.line;
        EXPECT_NE(capture.error.m_text.find(c.line), std::string::npos) << capture.error.m_text;
        EXPECT_EQ(Language_Count(), 0);
        EXPECT_FALSE(TimeLine_Exists(0));
        g_WadFile = WadFile();
    }
    Tags_Clear();
    TimeLine_FreeAll();
}

}  // namespace

namespace {

const char* GroupOfEvenTextures(int32_t id) { return id % 2 == 0 ? "grp_stage" : nullptr; }

// texture_debug_messages 1: lines for textures of a group; 2: also for the
// others; no line for a page without a texture.
TEST(AssetChunks, TextureLinesFollowTheDebugLevel)
{
    g_pTextureGroupNameOf = GroupOfEvenTextures;
    struct {
        int32_t level;
        std::string lines;
    } cases[] = {
        {1, "Texture unpacked - Group: \"grp_stage\", Texture ID: 2, Width: 64, Height 32\n"},
        {2,
         "Texture unpacked - Group: \"grp_stage\", Texture ID: 2, Width: 64, Height 32\n"
         "Texture flushed - Group: None, Texture ID: 3, Width: 16, Height 16\n"},
    };
    for (const auto& c : cases) {
        g_TextureDebugLevel = c.level;
        ConsoleCapture capture;
        Texture_LogUnpacked(2, 64, 32);
        Texture_LogFlushed(3, 16, 16);
        Texture_LogFlushed(-1, 16, 16);
        EXPECT_EQ(capture.release.m_text, c.lines) << c.level;
    }
    g_pTextureGroupNameOf = nullptr;
    g_TextureDebugLevel = 0;
}

}  // namespace
