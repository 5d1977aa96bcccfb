// Texture pages whose image bytes in the data file cannot be an image: what
// the error console says as the file loads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "data/TexturePages.h"
#include "render/Graphics_TextureTable.h"

namespace {

struct Ck33DataPages : LoaderFixture {
    void TearDown() override
    {
        LoaderFixture::TearDown();
        GR_Texture_ClearTable();
    }
};

// The offset of page record `page` of the file's "TXTR" chunk.
uint32_t Ck33DataPages_Record(const std::vector<uint8_t>& file, uint32_t page)
{
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t length = 0;
        memcpy(&length, file.data() + at + 4, 4);
        if (memcmp(file.data() + at, "TXTR", 4) == 0) {
            uint32_t record = 0;
            memcpy(&record, file.data() + at + 12 + 4 * page, 4);
            return record;
        }
        at += 8 + length;
    }
    return 0;
}

}  // namespace

// An image is told by its first four bytes. One of fewer bytes has none to
// tell, and no decoder reads it. That is said once for the page as the file
// loads, as it is for four bytes of no known kind; the rest of the file loads.
TEST_F(Ck33DataPages, AnImageTooShortToTellItsKindIsReported)
{
    for (uint32_t length : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(length);
        UnloadGame();
        GR_Texture_ClearTable();
        errors.Clear();
        PackGame g;
        PackTexturePage page;
        page.kind = PackImageKind::Raw;
        page.image = Pack_RawImage(1, 1, 0, {1, 2, 3, 4});
        g.texturePages = {page, page};
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        const uint32_t record = Ck33DataPages_Record(file, 1);
        ASSERT_NE(record, 0u);
        memcpy(file.data() + record + 8, &length, 4);
        GR_Texture_RegisterChunkReaders();
        EXPECT_TRUE(LoadPasses(file)) << errors.Text();
        EXPECT_EQ(std::string(errors.Text()), "Game data: texture page 1: an image of " + std::to_string(length) +
                                                  " bytes is too short to tell its kind; it is not decoded\n");
        ASSERT_EQ(g_TexturePages.size(), 2u);
        EXPECT_EQ(g_TexturePages[0].kind, TextureImageKind::Raw);
    }
}
