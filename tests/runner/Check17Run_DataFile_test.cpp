// The data-file reader given files damaged as a user's copy may be: a chunk
// the others refer to is missing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "data/Form.h"
#include "data/TexturePages.h"
#include "render/Graphics_EmbeddedImages.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"

namespace {

// Renames the first chunk with the tag to one the second pass passes over,
// as if the file had none.
bool Check17Run_DropChunk(std::vector<uint8_t>& file, const char* tag)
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

struct Check17RunDataFile : LoaderFixture {};

// With the texture module's readers, as the runner loads a file.
struct Check17RunDataFileTextures : LoaderFixture {
    void SetUp() override
    {
        LoaderFixture::SetUp();
        GR_Texture_ClearTable();
        GR_Texture_RegisterChunkReaders();
    }
    void TearDown() override
    {
        LoaderFixture::TearDown();
        GR_Texture_ClearTable();
    }
};

}  // namespace

// Without the list of texture pages no page number of an entry names a page,
// and none is turned into a texture id: kept, each number would draw whatever
// texture has that id (a surface of the game, the application surface).
TEST_F(Check17RunDataFile, PageEntriesWithoutTexturePagesNameNoTexture)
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
    ASSERT_TRUE(Check17Run_DropChunk(file, "TXTR"));
    ASSERT_TRUE(LoadPasses(file)) << errors.Text();
    EXPECT_TRUE(g_TexturePages.empty());
    ASSERT_EQ(g_TPageEntries.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(g_TPageEntries[i].entry.texturePage, TPAGE_NO_TEXTURE) << "entry " << i;
    EXPECT_NE(std::string(errors.Text()).find("3 texture-page entries but no texture pages"), std::string::npos)
        << errors.Text();
}

// An embedded image whose entry names a page the file lacks names no texture,
// as a sprite's entry does; kept, its page number was taken for a texture id,
// and as the "fallbacktexture" image it stood in for every missing texture.
TEST_F(Check17RunDataFileTextures, EmbeddedImageNamingNoPageNamesNoTexture)
{
    // Textures made before the file is read, so that page numbers and
    // texture ids differ and page 5 is a texture id that exists.
    for (int i = 0; i < 6; ++i) GR_Texture_CreateFromPage(nullptr, 0, 0);
    PackGame g;
    PackTexturePage page;
    page.external = true;
    page.width = page.height = 4;
    g.texturePages = {page};
    for (int16_t p : {int16_t(0), int16_t(5)}) {
        PackTPageEntry e;
        e.sourceWidth = e.targetWidth = e.boundingWidth = 4;
        e.sourceHeight = e.targetHeight = e.boundingHeight = 4;
        e.page = p;
        g.texturePageEntries.push_back(e);
    }
    g.embeddedImages = {{"spr_ok", 0}, {"fallbacktexture", 1}};
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    ASSERT_TRUE(LoadPasses(file)) << errors.Text();
    ASSERT_EQ(g_Render.textures.pageMap.size(), 1u);
    const EmbeddedImage* ok = EmbeddedImage_Find("spr_ok", false);
    const EmbeddedImage* stray = EmbeddedImage_Find("fallbacktexture", false);
    ASSERT_TRUE(ok && ok->entry && stray && stray->entry);
    EXPECT_EQ(ok->entry->texturePage, g_Render.textures.pageMap[0]);
    EXPECT_EQ(stray->entry->texturePage, TPAGE_NO_TEXTURE);
    EXPECT_EQ(g_Render.textures.fallbackId, -1);
}
