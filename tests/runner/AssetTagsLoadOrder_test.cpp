// The asset tags of a data file as game code reads them: each asset keeps its
// tags in file order, a tag named again (in the same record or a later record
// of the same asset) is kept once where it first came, an empty name is
// dropped, and another asset's tags do not count against it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "objects/Object_Class.h"
#include "runner/Run_RoomTable.h"

namespace {

using Check21RunTagV = ds_test::V;

constexpr int32_t kCheck21RunManyTags = 6000;
constexpr int32_t kCheck21RunDistinctTags = 4000;

std::string Check21RunManyTagName(int32_t i) { return "wave_" + std::to_string(i % kCheck21RunDistinctTags); }

struct Check21Run_TagLoad : LoaderFixture {
    std::vector<uint8_t> file;

    void SetUp() override
    {
        LoaderFixture::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        PackGame g;
        g.header.projectName = "TagOrder";
        g.header.majorVersion = 2;
        g.header.roomOrder = {0};
        PackObjectType ship, rock, boss;
        ship.name = "obj_ship";
        rock.name = "obj_rock";
        boss.name = "obj_boss";
        g.objects = {ship, rock, boss};
        PackRoom level;
        level.name = "room_level";
        g.rooms = {level};
        g.tags.names = {"enemy", "small", "fast", "armoured"};
        PackTaggedAsset many{0, 2, {}};
        for (int32_t i = 0; i < kCheck21RunManyTags; ++i) many.tags.push_back(Check21RunManyTagName(i));
        g.tags.assets = {
            {0, 1, {"small", "enemy", "small", "", "fast", "enemy"}},
            {0, 0, {"fast"}},
            // A second record of obj_rock: its new tags go after the first's.
            {0, 1, {"fast", "armoured", "enemy", "armoured"}},
            many,
        };
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        Object_InitTable();
        Object_RegisterChunkLoader();
        Room_RegisterChunkLoader();
        ASSERT_TRUE(LoadPasses(file)) << errors.Text();
    }
    void TearDown() override
    {
        LoaderFixture::TearDown();
        Object_FreeTable();
    }
    std::vector<std::string> TagsOf(const char* asset)
    {
        Check21RunTagV a = ds_test::Call("asset_get_tags", {Check21RunTagV(asset)});
        std::vector<std::string> out;
        for (int32_t i = 0; a.Kind() == VALUE_ARRAY && i < a.v.pRefArray->length; ++i)
            out.push_back(RValue_GetText(&a.v.pRefArray->items[i]));
        return out;
    }
};

}  // namespace

TEST_F(Check21Run_TagLoad, TagsKeepFileOrderWithRepeatsDroppedPerAsset)
{
    EXPECT_EQ(TagsOf("obj_rock"), (std::vector<std::string>{"small", "enemy", "fast", "armoured"}));
    EXPECT_EQ(TagsOf("obj_ship"), (std::vector<std::string>{"fast"}));
    std::vector<std::string> expected;
    for (int32_t i = 0; i < kCheck21RunDistinctTags; ++i) expected.push_back(Check21RunManyTagName(i));
    EXPECT_EQ(TagsOf("obj_boss"), expected);
    // The loaded tags answer queries as the built-ins' own tags do.
    Check21RunTagV ids = ds_test::Call("tag_get_asset_ids", {Check21RunTagV("fast"), Check21RunTagV(0)});
    ASSERT_EQ(ids.Kind(), VALUE_ARRAY);
    EXPECT_EQ(ids.v.pRefArray->length, 2);
    EXPECT_EQ(ds_test::Call("asset_has_tags", {Check21RunTagV("obj_boss"), Check21RunTagV("wave_3999")}).Num(), 1);
    EXPECT_EQ(std::string(errors.Text()), "");
}
