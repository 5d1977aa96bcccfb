// tileset_get_info of a tile set read from the data file names the texture
// its image is on, the one tileset_get_texture's entry names: the device's
// own white page is made before the data file is read, so a page's texture
// id is not its number in the file.
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "LoaderFixture.h"
#include "SpriteTest.h"
#include "TestValues.h"
#include "core/Code_Variable.h"
#include "core/ZBObjectBase.h"
#include "render/Graphics_TextureHandle.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "rooms/Background.h"

namespace {

using testval::Num;

PackTexturePage Audit32SprPage(uint32_t side)
{
    PackTexturePage page;
    page.kind = PackImageKind::Raw;
    page.image = Pack_RawImage(side, side, 0, std::vector<uint8_t>(size_t(side) * side * 4, 0xFF));
    return page;
}

// Two pages; the tile set's image is on page 1.
PackGame Audit32SprTileSetGame()
{
    PackGame g;
    g.header.majorVersion = 2;
    g.texturePages = {Audit32SprPage(16), Audit32SprPage(32)};
    PackTPageEntry first;
    first.sourceWidth = first.sourceHeight = first.targetWidth = first.targetHeight = 16;
    first.boundingWidth = first.boundingHeight = 16;
    PackTPageEntry tiles = first;
    tiles.sourceX = 8;
    tiles.sourceY = 4;
    tiles.page = 1;
    g.texturePageEntries = {first, tiles};
    PackBackground b;
    b.name = "ts_page1";
    b.pageEntry = 1;
    PackTileSet ts;
    ts.tileWidth = ts.tileHeight = 8;
    ts.columns = 2;
    ts.tileCount = 4;
    ts.frameTable = {0, 1, 2, 3};
    b.tileSet = ts;
    g.backgrounds = {b};
    return g;
}

class Audit32SprTileSetInfo : public RenderTest {
protected:
    ConsoleCapture capture;
    std::vector<uint8_t> file;
    int32_t ownTexture = -1;

    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        file = spritetest::Pack(Audit32SprTileSetGame());
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        GR_Texture_RegisterChunkReaders();
        Background_RegisterChunkLoader();
        // A texture made before the data file is read, as the device's white page is.
        const uint32_t white = 0xFFFFFFFFu;
        ownTexture = GR_Texture_Create(1, 1, &white, 4, 6);
        ASSERT_TRUE(Code_Load(file.data(), uint32_t(file.size())) && LoadGameChunks(file.data(), uint32_t(file.size())))
            << capture.error.Text();
        if (Function_FindBuiltin("tileset_get_info") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        ASSERT_EQ(g_Render.textures.pageMap.size(), 2u);
        ASSERT_NE(g_Render.textures.pageMap[1], 1);
    }
    void TearDown() override
    {
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        if (ownTexture >= 0) GR_Texture_Free(ownTexture);
        RenderTest::TearDown();
    }
};

}  // namespace

TEST_F(Audit32SprTileSetInfo, TextureIsThePagesTextureId)
{
    RValue info = CallBuiltin("tileset_get_info", {Num(0)});
    ASSERT_EQ(KindOf(&info), VALUE_STRUCT);
    const RValue* texture = info.pObj->FindValue("texture");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->val, g_Render.textures.pageMap[1]);
    // The same texture as the handle of the tile set's entry.
    RValue handle = CallBuiltin("tileset_get_texture", {Num(0)});
    int32_t id = -1;
    TPageEntry* entry = nullptr;
    ASSERT_EQ(TextureHandle_Resolve(ZBGetPointer(&handle, 0), &id, &entry), TEXTURE_HANDLE_ENTRY);
    EXPECT_EQ(texture->val, entry->texturePage);
    RValue_Release(&handle);
    RValue_Release(&info);
    EXPECT_EQ(std::string(capture.error.Text()), "");
}
