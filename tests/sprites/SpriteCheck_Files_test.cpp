// Sprites loaded from files at run time through the built-in table, on a
// writer-built game: what the loaded sprite says of itself afterwards.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "../skeleton/SkeletonFixtures.h"
#include "ConsoleCapture.h"
#include "Pack_Vector.h"
#include "LoaderFixture.h"
#include "SpriteTest.h"
#include "core/Code_Variable.h"
#include "core/Struct.h"
#include "platform/LoadSave.h"
#include "render/Graphics_TextureTable.h"
#include "render/PNG_Write.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using SV = ds_test::V;
using ds_test::Call;

class SpriteCheckFiles : public RenderTest {
protected:
    ConsoleCapture capture;
    std::vector<uint8_t> file;
    std::string dir;

    void SetUp() override
    {
        RenderTest::SetUp();
        char pattern[] = "/tmp/ostrel_spritecheck_files_XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        dir = std::filesystem::canonical(made).string();
        std::filesystem::create_directories(dir + "/save/art");
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        // Two sprites of the data file with a stored mask each.
        std::vector<std::optional<PackSprite>> sprites;
        for (const char* name : {"spr_data", "spr_data2"}) {
            PackSprite s = spritetest::Sprite(name, 4, 4, 1);
            s.masks.push_back(spritetest::Mask(4, 4, [](int32_t x, int32_t y) { return x == y; }));
            sprites.push_back(s);
        }
        file = spritetest::Pack(spritetest::Game(sprites));
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        GR_Texture_RegisterChunkReaders();
        Sprite_RegisterChunkLoader();
        ASSERT_TRUE(Code_Load(file.data(), uint32_t(file.size())) && LoadGameChunks(file.data(), uint32_t(file.size())))
            << capture.error.Text();
        LoadSave_SetSaveFolder((dir + "/save").c_str());
        const std::vector<uint32_t> pixels(8 * 4, RGBA(10, 20, 30));
        ASSERT_TRUE(PNG_WriteFile((dir + "/save/strip.png").c_str(), reinterpret_cast<const uint8_t*>(pixels.data()), 8, 4));
    }
    void TearDown() override
    {
        Sprite_Init();
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        LoadSave_SetSaveFolder(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        RenderTest::TearDown();
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        FILE* f = fopen((dir + "/save/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    // The fixture skeleton with an 8 x 4 "RAW " page image.
    void WriteSkeleton()
    {
        Write("art/chain.atlas", kSkelFixtureAtlas);
        Write("art/chain.json", kSkelFixtureJson);
        std::string page = "RAW ";
        const int32_t size[3] = {8, 4, 0};
        page.append(reinterpret_cast<const char*>(size), sizeof size);
        page.append(8 * 4 * 4, '\x7f');
        Write("art/chain.png", page);
    }
    // The "name" member of sprite_get_info of the sprite.
    static std::string InfoName(const SV& sprite)
    {
        SV info = Call("sprite_get_info", {sprite});
        RValue name;
        if (info.Kind() != VALUE_STRUCT || !JS_GetIndexedProperty(&info.v, "name", &name)) return "<no info>";
        const char* text = RValue_GetText(&name);
        std::string out = text ? text : "<null>";
        RValue_Release(&name);
        return out;
    }
};

// A skeleton read from a ".json" file is the sprite of its slot as an image
// would be: it answers to the slot's name and index.
TEST_F(SpriteCheckFiles, SkeletonFilesKeepTheSlotsNameAndIndex)
{
    WriteSkeleton();
    SV added = Call("sprite_add", {SV("art/chain.json"), SV(1), SV(0), SV(0), SV(0), SV(0)});
    ASSERT_EQ(added.Kind(), VALUE_REF) << capture.error.Text();
    const CSprite* a = Sprite_Data(added.Index());
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->m_kind, SPRITE_KIND_SKELETON);
    EXPECT_EQ(InfoName(added), Sprite_GetName(added.Index()));
    EXPECT_EQ(a->m_index, added.Index());

    // Replacing an image sprite's frames by the skeleton keeps its slot too.
    SV image = Call("sprite_add", {SV("strip.png"), SV(1), SV(0), SV(0), SV(0), SV(0)});
    ASSERT_EQ(image.Kind(), VALUE_REF);
    EXPECT_EQ(Call("sprite_replace", {image, SV("art/chain.json"), SV(1), SV(0), SV(0), SV(0), SV(0)}).Num(), 1);
    const CSprite* r = Sprite_Data(image.Index());
    ASSERT_EQ(r->m_kind, SPRITE_KIND_SKELETON);
    EXPECT_EQ(InfoName(image), Sprite_GetName(image.Index()));
    EXPECT_EQ(r->m_index, image.Index());
}

// A sprite of the data file replaced by a vector or skeleton file leaves its
// stored masks behind: they were made for frames of another size, and a
// mask looked up afterwards would be read at the new size.
TEST_F(SpriteCheckFiles, ReplacedSpritesForgetTheirStoredMasks)
{
    // One frame of one 32 x 32 square, no masks.
    PackVector v;
    v.version = 7;
    PackVectorItem shape;
    shape.id = 1;
    shape.bounds[1] = shape.bounds[3] = 640;
    PackVectorGroup group;
    PackVectorFill fill;
    fill.kind = 1;
    fill.colour = 0xFFFFFFFFu;
    group.fills.push_back(fill);
    PackVectorSubShape sub;
    sub.fillPoints = {0, 0, 640, 0, 640, 640, 0, 640};
    sub.fillTriangles = {0, 1, 2, 0, 2, 3};
    sub.fillEdges = {0, 1, 1, 2, 2, 3, 3, 0};
    sub.fillEdgeOffsets = {-1, -1, 1, -1, 1, 1, -1, 1};
    group.subShapes.push_back(sub);
    shape.groups.push_back(group);
    v.items.push_back(shape);
    v.bounds[1] = v.bounds[3] = 640;
    v.frames.push_back({});
    v.frames[0].objects.push_back({});
    std::vector<uint8_t> block;
    std::string error;
    ASSERT_TRUE(Pack_VectorBlock(v, block, &error)) << error;
    Write("art/square.zbs", std::string(block.begin(), block.end()));
    WriteSkeleton();

    const struct {
        const char* sprite;
        const char* file;
        int32_t kind;
    } cases[] = {{"spr_data", "art/square.zbs", SPRITE_KIND_VECTOR}, {"spr_data2", "art/chain.json", SPRITE_KIND_SKELETON}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const int32_t index = Sprite_Find(c.sprite);
        ASSERT_GE(index, 0);
        ASSERT_NE(Sprite_Data(index)->GetMaskData(0), nullptr);
        const SV s = SV::Ref(REFTYPE_SPRITE, index);
        EXPECT_EQ(Call("sprite_replace", {s, SV(c.file), SV(1), SV(0), SV(0), SV(0), SV(0)}).Num(), 1)
            << capture.error.Text();
        const CSprite* r = Sprite_Data(index);
        ASSERT_EQ(r->m_kind, c.kind);
        EXPECT_NE(r->m_width, 4);
        EXPECT_EQ(r->GetMaskData(0), nullptr);
    }
}

}  // namespace
