// The data-file reader given files damaged as a user's copy may be: a chunk
// the others refer to is missing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "data/TexturePages.h"

namespace {

// Renames the first chunk with the tag to one the second pass passes over,
// as if the file had none.
bool Audit17Run_DropChunk(std::vector<uint8_t>& file, const char* tag)
{
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t length = 0;
        memcpy(&length, file.data() + at + 4, 4);
        if (memcmp(file.data() + at, tag, 4) == 0) {
            memcpy(file.data() + at, "DAFL", 4);
            return true;
        }
        at += 8 + length;
    }
    return false;
}

struct Audit17RunDataFile : LoaderFixture {};

}  // namespace

// Without the list of texture pages no page number of an entry names a page,
// and none is turned into a texture id: kept, each number would draw whatever
// texture has that id (a surface of the game, the application surface).
TEST_F(Audit17RunDataFile, PageEntriesWithoutTexturePagesNameNoTexture)
{
    PackGame g;
    PackTexturePage page;
    page.kind = PackImageKind::Raw;
    page.image = Pack_RawImage(1, 1, 0, {1, 2, 3, 4});
    g.texturePages = {page};
    for (int16_t p : {int16_t(0), int16_t(0), int16_t(3)}) {
        PackTPageEntry e;
        e.sourceWidth = e.targetWidth = e.boundingWidth = 1;
        e.sourceHeight = e.targetHeight = e.boundingHeight = 1;
        e.page = p;
        g.texturePageEntries.push_back(e);
    }
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    ASSERT_TRUE(Audit17Run_DropChunk(file, "TXTR"));
    ASSERT_TRUE(LoadPasses(file)) << errors.Text();
    EXPECT_TRUE(g_TexturePages.empty());
    ASSERT_EQ(g_TPageEntries.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(g_TPageEntries[i].entry.texturePage, TPAGE_NO_TEXTURE) << "entry " << i;
    EXPECT_NE(std::string(errors.Text()).find("3 texture-page entries but no texture pages"), std::string::npos)
        << errors.Text();
}
