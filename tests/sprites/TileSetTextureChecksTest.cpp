// tileset_get_uvs, tileset_get_texture and tileset_get_info of a tile set read
// from the data file, in the order the runner loads: the device's own white
// page is made before the data file is read, so a page's texture id is not its
// number.
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "LoaderFixture.h"
#include "SpriteTest.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "core/ZBObjectBase.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureHandle.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "rooms/Background.h"

namespace {

using TileSetV = ds_test::V;
using ds_test::Call;

PackTexturePage Check27SprRawPage(uint32_t side)
{
    PackTexturePage page;
    page.kind = PackImageKind::Raw;
    page.image = Pack_RawImage(side, side, 0, std::vector<uint8_t>(size_t(side) * side * 4, 0xFF));
    return page;
}

// Page 0 of 16 x 16 and page 1 of 32 x 32; the tile set's 16 x 16 image sits
// at (8, 4) of page 1.
PackGame Check27SprTileSetGame()
{
    PackGame g;
    g.header.majorVersion = 2;
    g.texturePages = {Check27SprRawPage(16), Check27SprRawPage(32)};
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

class Check27SprTileSetTextures : public RenderTest {
protected:
    ConsoleCapture capture;
    std::vector<uint8_t> file;
    int32_t ownTexture = -1;

    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        file = spritetest::Pack(Check27SprTileSetGame());
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        GR_Texture_RegisterChunkReaders();
        Background_RegisterChunkLoader();
        // A texture made before the data file is read, as the device's white page is.
        const uint32_t white = 0xFFFFFFFFu;
        ownTexture = GR_Texture_Create(1, 1, &white, 4, 6);
        ASSERT_TRUE(Code_Load(file.data(), uint32_t(file.size())) && LoadGameChunks(file.data(), uint32_t(file.size())))
            << capture.error.Text();
        if (Function_FindBuiltin("tileset_get_uvs") < 0 || Function_FindBuiltin("tileset_get_info") < 0)
            EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        if (Function_FindBuiltin("texture_get_uvs") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        if (Function_FindBuiltin("texture_get_texel_width") < 0) EnterBuiltinArea(BUILTIN_AREA_SHADERS);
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
    static std::vector<double> Numbers(const TileSetV& v)
    {
        std::vector<double> out;
        const RefArray* a = v.Kind() == VALUE_ARRAY ? v.v.pRefArray : nullptr;
        for (int32_t i = 0; a && i < a->length; ++i) out.push_back(a->items[i].val);
        return out;
    }
};

}  // namespace

// The coordinates are those of the tile set's own page, and its handle names
// that page: drawing through it shows the tile set.
TEST_F(Check27SprTileSetTextures, UVsAndHandleNameTheTileSetsOwnPage)
{
    const std::vector<double> uvs = {0.25, 0.125, 0.75, 0.625, 0, 0, 1, 1};
    EXPECT_EQ(Numbers(Call("tileset_get_uvs", {TileSetV(0)})), uvs) << capture.error.Text();
    const TileSetV handle = Call("tileset_get_texture", {TileSetV(0)});
    ASSERT_EQ(handle.Kind(), VALUE_PTR);
    EXPECT_EQ(Numbers(Call("texture_get_uvs", {handle})), uvs);
    EXPECT_DOUBLE_EQ(Call("texture_get_texel_width", {handle}).Num(), 1.0 / 32);
}

// tileset_get_info's "texture" is that page's texture id, the one the entry
// behind tileset_get_texture's handle names.
TEST_F(Check27SprTileSetTextures, InfoNamesThePagesTextureId)
{
    const TileSetV info = Call("tileset_get_info", {TileSetV(0)});
    ASSERT_EQ(info.Kind(), VALUE_STRUCT);
    const RValue* texture = info.v.pObj->FindValue("texture");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->val, g_Render.textures.pageMap[1]);
    const TileSetV handle = Call("tileset_get_texture", {TileSetV(0)});
    int32_t id = -1;
    TPageEntry* entry = nullptr;
    ASSERT_EQ(TextureHandle_Resolve(ZBGetPointer(const_cast<RValue*>(&handle.v), 0), &id, &entry),
              TEXTURE_HANDLE_ENTRY);
    EXPECT_EQ(texture->val, entry->texturePage);
    EXPECT_EQ(std::string(capture.error.Text()), "");
}
