// Skeleton "SPRT" records (kind 2) from the packer's writer read back: the
// scrambled texts, pages taking the record's page entries (extra atlas pages
// reusing the last), the one-page form of versions 0 and 1, a text that is
// no skeleton reported while the load goes on, and cut records refused with
// the chunk error.
#include <string>
#include <vector>

#include "../skeleton/SkeletonFixtures.h"
#include "Builtins.h"
#include "SpriteTest.h"
#include "data/TexturePages.h"
#include "runner/Run_Startup.h"
#include "sprites/Sprite_Skeleton.h"

using namespace spritetest;

namespace {

const char kThreePageAtlas[] =
    "one.png\nsize: 16, 16\nr1\n  xy: 0, 0\n  size: 4, 4\n\n"
    "two.png\nsize: 16, 16\nr2\n  xy: 0, 0\n  size: 4, 4\n\n"
    "three.png\nsize: 16, 16\nr3\n  xy: 0, 0\n  size: 4, 4\n";
const char kThreePageJson[] = R"({"bones": [{"name": "root"}],
    "slots": [{"name": "s", "bone": "root", "attachment": "r3"}],
    "skins": {"default": {"s": {"r3": {"width": 4, "height": 4}}}}})";

PackSprite SkeletonRecord(const std::string& name, int32_t version, std::string json, std::string atlas,
                          std::vector<std::pair<int32_t, int32_t>> pages, std::vector<uint32_t> entries)
{
    PackSprite s = Sprite(name, 40, 30, 0);
    s.kind = 2;
    s.version = 3;
    for (uint32_t e : entries) s.frames.push_back(e);
    PackSkeleton k;
    k.version = version;
    k.json = std::move(json);
    k.atlas = std::move(atlas);
    k.pages = std::move(pages);
    s.skeleton = k;
    return s;
}

struct SkeletonPackTest : SpriteLoaderTest {
    void TearDown() override
    {
        Sprite_Init();
        SpriteLoaderTest::TearDown();
    }
};

}  // namespace

TEST_F(SkeletonPackTest, RecordsLoadWithTheirPages)
{
    const std::string brokenJson = R"({"bones": [{"name": "r"}, {"name": "x", "parent": "q"}]})";
    SkeletonLoad_ClearErrors();
    ASSERT_TRUE(Load(Game({
        SkeletonRecord("spr_three", 3, kThreePageJson, kThreePageAtlas, {{16, 16}, {32, 32}}, {1, 2}),
        SkeletonRecord("spr_chain", 1, kSkelFixtureJson, kSkelFixtureAtlas, {{64, 32}}, {3}),
        SkeletonRecord("spr_broken", 2, brokenJson, kSkelFixtureAtlas, {{64, 32}}, {0}),
    }))) << capture.error.Text();

    CSprite* three = Sprite_Data(0);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->m_kind, SPRITE_KIND_SKELETON);
    EXPECT_EQ(three->m_frameCount, INT32_MAX);
    EXPECT_EQ(three->m_width, 40);  // the record's size
    CSkeletonSprite* k = Sprite_GetSkeleton(three);
    ASSERT_NE(k, nullptr);
    ASSERT_TRUE(k->IsValid()) << k->m_error;
    ASSERT_EQ(k->GetAtlasPageCount(), 3);
    // Pages take the record's entries 1 and 2 (sources 4 and 8); the third reuses the second.
    const int32_t sources[3] = {4, 8, 8};
    for (int32_t p = 0; p < 3; ++p) {
        const TPageEntry* e = SkeletonPage_Entry(k->m_atlas->pages[size_t(p)]);
        ASSERT_NE(e, nullptr) << p;
        EXPECT_EQ(e->sourceX, sources[p]) << p;
        EXPECT_EQ(k->GetAtlasPageTexture(p), e->texturePage);
    }
    EXPECT_EQ(k->m_atlas->pages[1].width, 32);
    EXPECT_EQ(k->m_atlas->pages[2].width, 32);

    // Version 1: one page of the record's size on its first entry.
    CSkeletonSprite* chain = Sprite_GetSkeleton(Sprite_Data(1));
    ASSERT_NE(chain, nullptr);
    ASSERT_TRUE(chain->IsValid()) << chain->m_error;
    EXPECT_EQ(chain->ListAnimations(), (std::vector<std::string>{"walk", "jump"}));
    EXPECT_EQ(chain->m_atlas->pages[0].width, 64);
    EXPECT_EQ(chain->m_atlas->pages[0].height, 32);

    // A text that is no skeleton: reported, the sprite stays a skeleton sprite without data.
    CSprite* broken = Sprite_Data(2);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->m_kind, SPRITE_KIND_SKELETON);
    EXPECT_FALSE(Sprite_GetSkeleton(broken)->IsValid());
    const std::string out = capture.release.Text();
    EXPECT_NE(out.find(std::string(77, '!') + "\n" + std::string(77, '!') +
                       "\nSpine Error Detected: spr_broken - parent of bone \"x\" is no earlier bone\n"),
              std::string::npos)
        << out;
    // The start-up reports what the load could not read as one script error.
    EXPECT_EQ(SkeletonLoad_ErrorCount(), 1);
    EXPECT_NE(ReportedScriptError([] { Run_ReportSkeletonErrors(); })
                  .find("Spine Errors Detected: 1 errors found - last error:\nSpine Error Detected: spr_broken - parent "
                        "of bone \"x\" is no earlier bone\n\n see console output for further errors"),
              std::string::npos);
    SkeletonLoad_ClearErrors();
    EXPECT_EQ(ReportedScriptError([] { Run_ReportSkeletonErrors(); }), "");
}

// Every cut of the kind block fails the chunk with the loader's reason.
TEST_F(SkeletonPackTest, CutRecordsAreRefused)
{
    const PackGame game = Game({SkeletonRecord("spr_three", 3, kThreePageJson, kThreePageAtlas, {{16, 16}}, {1})});
    const std::vector<uint8_t> whole = Pack(game);
    const uint32_t record = RecordOffset(whole, 0);
    // The kind block follows the 21-word head of a version-3 record: the
    // entry list (2 words), the version, unused and length words (4), then
    // the page count. (A newer version is no cut: SkeletonRecordVersions_test.)
    const uint32_t countAt = record + 4 * (21 + 2 + 4);
    struct Case {
        uint32_t at, value;
        const char* reason;
    } cases[] = {
        {countAt, 0x7FFFFFFFu, "skeleton page count"},
        {countAt - 8, 0x7FFFFFF0u, "skeleton texts"},
        {record + 4 * 21, 0x7FFFFFF0u, "skeleton page entries"},
    };
    for (const Case& c : cases) {
        file = whole;
        PutU32(file, c.at, c.value);
        capture.error.Clear();
        EXPECT_FALSE(LoadPasses(file)) << c.reason;
        EXPECT_NE(std::string(capture.error.Text()).find(c.reason), std::string::npos) << capture.error.Text();
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        Sprite_RegisterChunkLoader();
    }
}
