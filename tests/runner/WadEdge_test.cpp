// Texture-page chunks in an order the packer never writes: a file damaged so
// that "TXTR" appears twice, or "TPAG" again after "TXTR". The texture reader
// turns the page numbers of the entries into texture ids once; a chunk that
// would have them mapped twice or never is refused and the first reading kept.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "data/Form.h"
#include "data/TexturePages.h"
#include "data/Wad.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"

namespace {

// Appends a copy of the first chunk with the tag at the end of the file and
// mends the FORM length. Offsets inside are absolute, so the copy reads the
// same records as the original.
bool WadEdge_AppendChunkCopy(std::vector<uint8_t>& file, const char* tag)
{
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t length = 0;
        memcpy(&length, file.data() + at + 4, 4);
        if (memcmp(file.data() + at, tag, 4) == 0) {
            const std::vector<uint8_t> chunk(file.begin() + at, file.begin() + at + 8 + length);
            file.insert(file.end(), chunk.begin(), chunk.end());
            const uint32_t form = static_cast<uint32_t>(file.size() - 8);
            memcpy(file.data() + 4, &form, 4);
            return true;
        }
        at += 8 + length;
    }
    return false;
}

struct WadEdgeLoad : LoaderFixture {
    void TearDown() override
    {
        LoaderFixture::TearDown();
        GR_Texture_ClearTable();
    }
};

TEST_F(WadEdgeLoad, TexturePageChunksOutOfOrderAreRefused)
{
    struct Case {
        const char* repeated;
        const char* error;
    } cases[] = {
        {"TXTR", "Bad TXTR chunk: a second list of texture pages; the first one is kept\n"},
        {"TPAG", "Bad TPAG chunk: texture-page entries after the texture pages; the entries read before are kept\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeated);
        UnloadGame();
        Form_ResetChunkLoaders();
        GR_Texture_ClearTable();
        GR_Texture_RegisterChunkReaders();
        // A texture made before the file is read, so that no page's texture id
        // equals its page number.
        GR_Texture_CreateFromPage(nullptr, 0, 0);

        PackGame g;
        PackTexturePage page;
        page.external = true;
        page.width = page.height = 4;
        g.texturePages = {page, page};
        for (int16_t p : {int16_t(1), int16_t(0)}) {
            PackTPageEntry e;
            e.sourceWidth = e.targetWidth = e.boundingWidth = 4;
            e.sourceHeight = e.targetHeight = e.boundingHeight = 4;
            e.page = p;
            g.texturePageEntries.push_back(e);
        }
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        const size_t copyAt = file.size();
        ASSERT_TRUE(WadEdge_AppendChunkCopy(file, c.repeated));

        bool first = false, second = true;
        LoadPasses(file, &first, &second);
        EXPECT_TRUE(first) << errors.Text();
        EXPECT_FALSE(second);
        // The second chunk is named, then its reader says what it kept.
        EXPECT_EQ(std::string(errors.Text()),
                  "Game data: a second " + std::string(c.repeated) + " chunk at offset " +
                      std::to_string(copyAt) + "\n" + c.error);
        ASSERT_EQ(g_Render.textures.pageMap.size(), 2u);
        ASSERT_EQ(g_TPageEntries.size(), 2u);
        EXPECT_EQ(g_TPageEntries[0].entry.texturePage, g_Render.textures.pageMap[1]);
        EXPECT_EQ(g_TPageEntries[1].entry.texturePage, g_Render.textures.pageMap[0]);
        errors.Clear();
    }
}

}  // namespace
