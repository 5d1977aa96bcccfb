// Texture page images are given back to the system once the load is done and
// read again from the file when a page is drawn: what else lies in their bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "Pack_Textures.h"
#include "data/Game_Lists.h"
#include "data/Strings.h"
#include "data/Wad_Back.h"

namespace Ck44Chunk {

struct Ck44ChunkSpan {
    uint32_t at = 0;  // the tag's offset
    uint32_t length = 0;
};

Ck44ChunkSpan Ck44ChunkImages_Find(const std::vector<uint8_t>& file, const char* tag)
{
    for (uint32_t at = 8; at + 8 <= file.size();) {
        uint32_t length = 0;
        memcpy(&length, file.data() + at + 4, 4);
        if (memcmp(file.data() + at, tag, 4) == 0) return {at, length};
        at += 8 + length;
    }
    return {};
}

uint32_t Ck44ChunkImages_Word(const std::vector<uint8_t>& f, uint32_t at)
{
    uint32_t v = 0;
    memcpy(&v, f.data() + at, 4);
    return v;
}

void Ck44ChunkImages_SetWord(std::vector<uint8_t>& f, uint32_t at, uint32_t v) { memcpy(f.data() + at, &v, 4); }

struct Ck44ChunkImages : LoaderFixture {
    std::string path = "/tmp/ostrel_ck44chunkimages_" + std::to_string(getpid()) + ".win";

    void TearDown() override
    {
        unlink(path.c_str());
        LoaderFixture::TearDown();
    }

    // Read from disk as the runner does, then the images given back as the
    // end of the load does.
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

// A text inside a page's image bytes (a damaged file), named by the string
// table (which lists records) or by the feature list (which names texts):
// once the images are given back it still reads as the load read it.
TEST_F(Ck44ChunkImages, ATextInsideAPageImageKeepsItsBytes)
{
    struct Case {
        const char* tag;
        uint32_t pointsPast;  // what the reference names: the record (0) or its text (4)
    };
    for (const Case& c : {Case{"STRG", 0}, Case{"FEAT", 4}}) {
        SCOPED_TRACE(c.tag);
        UnloadGame();
        PackGame g;
        g.stringConstants = {"placeholder"};
        g.features = {"placeholder"};
        PackTexturePage page;
        page.kind = PackImageKind::Raw;
        page.image = Pack_RawImage(128, 128, 0, std::vector<uint8_t>(128 * 128 * 4, 0x80));
        g.texturePages = {page};
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        const Ck44ChunkSpan list = Ck44ChunkImages_Find(file, c.tag), pages = Ck44ChunkImages_Find(file, "TXTR");
        ASSERT_NE(list.at, 0u);
        ASSERT_NE(pages.at, 0u);
        const uint32_t record = Ck44ChunkImages_Word(file, pages.at + 12);
        const uint32_t imageAt = Ck44ChunkImages_Word(file, record + 24);
        const uint32_t imageLength = Ck44ChunkImages_Word(file, record + 8);
        ASSERT_GT(imageLength, 40000u);
        // A string record in the middle of the image, well inside the pages given back.
        const std::string text = "inside_the_image";
        const uint32_t at = imageAt + imageLength / 2;
        Ck44ChunkImages_SetWord(file, at, static_cast<uint32_t>(text.size()));
        memcpy(file.data() + at + 4, text.c_str(), text.size() + 1);
        Ck44ChunkImages_SetWord(file, list.at + 12, at + c.pointsPast);

        LoadFromDisk(file);
        const char* read = std::string(c.tag) == "STRG" ? Strings_Get(0)
                                                         : (g_FeatureList.empty() ? nullptr : g_FeatureList[0]);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(std::string(read), text);
        // The rest of the image still goes.
        EXPECT_GT(WadBack_GivenBackBytes(), 0u);
    }
}

}  // namespace Ck44Chunk
