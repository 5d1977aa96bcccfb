// Tag built-ins given an asset index or asset type that no tag key can hold:
// the key keeps the type in its top 8 bits and the index in its low 24, so
// such a pair would name another asset. They are refused and leave every
// asset's tags as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "objects/Object_Class.h"
#include "objects/Path.h"
#include "runner/Run_RoomTable.h"

namespace {

using TagEdgeV = ds_test::V;

TagEdgeV TagEdge_Call(const char* name, std::vector<TagEdgeV> args = {})
{
    return ds_test::Call(name, std::move(args));
}

struct AssetEdgeTags : LoaderFixture {
    std::vector<uint8_t> file;

    void SetUp() override
    {
        LoaderFixture::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        PackGame g;
        g.header.projectName = "TagEdges";
        g.header.majorVersion = 2;
        g.header.roomOrder = {0, 1};
        PackObjectType ship, rock;
        ship.name = "obj_ship";
        rock.name = "obj_rock";
        g.objects = {ship, rock};
        PackRoom title, level;
        title.name = "room_title";
        level.name = "room_level";
        g.rooms = {title, level};
        g.tags.names = {"enemy", "menu"};
        // Object 1 and room 1 carry a tag each.
        g.tags.assets = {{0, 1, {"enemy"}}, {3, 1, {"menu"}}};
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
        TagEdgeV a = TagEdge_Call("asset_get_tags", {TagEdgeV(asset)});
        std::vector<std::string> out;
        for (int32_t i = 0; a.Kind() == VALUE_ARRAY && i < a.v.pRefArray->length; ++i)
            out.push_back(RValue_GetText(&a.v.pRefArray->items[i]));
        return out;
    }
};

}  // namespace

TEST_F(AssetEdgeTags, IndexOrTypeOutsideTheKeyIsRefusedAndNamesNoOtherAsset)
{
    const double beyond = 0x1000000 + 1;  // would be index 1 of its type
    struct Case {
        const char* name;
        std::vector<TagEdgeV> args;
    };
    const std::vector<Case> cases = {
        {"asset_add_tags", {TagEdgeV(beyond), TagEdgeV("boss"), TagEdgeV(0)}},
        {"asset_add_tags", {TagEdgeV(1), TagEdgeV("boss"), TagEdgeV(256 + 3)}},  // would be type 3, a room
        {"asset_add_tags", {TagEdgeV(1), TagEdgeV("boss"), TagEdgeV(-1)}},
        {"asset_remove_tags", {TagEdgeV(beyond), TagEdgeV("enemy"), TagEdgeV(0)}},
        {"asset_remove_tags", {TagEdgeV(1), TagEdgeV("menu"), TagEdgeV(256 + 3)}},
        {"asset_has_tags", {TagEdgeV(beyond), TagEdgeV("enemy"), TagEdgeV(0)}},
        {"asset_has_any_tag", {TagEdgeV(1), TagEdgeV("menu"), TagEdgeV(256 + 3)}},
        {"asset_clear_tags", {TagEdgeV(beyond), TagEdgeV(0)}},
        {"asset_clear_tags", {TagEdgeV(1), TagEdgeV(256 + 3)}},
    };
    for (const Case& c : cases) {
        errors.Clear();
        EXPECT_EQ(TagEdge_Call(c.name, c.args).Num(), 0) << c.name;
        EXPECT_NE(std::string(errors.Text()).find("out of range"), std::string::npos) << c.name;
    }
    for (TagEdgeV type : {TagEdgeV(256 + 3), TagEdgeV(-1)}) {
        TagEdgeV tags = TagEdge_Call("asset_get_tags", {TagEdgeV(1), type});
        ASSERT_EQ(tags.Kind(), VALUE_ARRAY);
        EXPECT_EQ(tags.v.pRefArray->length, 0);
    }
    EXPECT_EQ(TagsOf("obj_rock"), std::vector<std::string>{"enemy"});
    EXPECT_EQ(TagsOf("room_level"), std::vector<std::string>{"menu"});
    TagEdgeV ids = TagEdge_Call("tag_get_asset_ids", {TagEdgeV("boss"), TagEdgeV(-1)});
    ASSERT_EQ(ids.Kind(), VALUE_ARRAY);
    EXPECT_EQ(ids.v.pRefArray->length, 0);

    // The largest index a key holds is still an asset of its own.
    errors.Clear();
    EXPECT_EQ(TagEdge_Call("asset_add_tags", {TagEdgeV(0xFFFFFF), TagEdgeV("boss"), TagEdgeV(0)}).Num(), 1);
    EXPECT_EQ(TagEdge_Call("asset_has_tags", {TagEdgeV(0xFFFFFF), TagEdgeV("boss"), TagEdgeV(0)}).Num(), 1);
    EXPECT_EQ(std::string(errors.Text()), "");
    EXPECT_EQ(TagsOf("obj_rock"), std::vector<std::string>{"enemy"});
}
