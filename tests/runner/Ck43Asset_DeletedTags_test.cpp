// The tags of a deleted path or object go with it: the tag queries no longer
// list it, and a path that path_assign later puts in the emptied slot starts
// without the tags of the one deleted from there. A deleted timeline's later
// timelines move down one index, and their tags with them.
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
#include "objects/Room.h"
#include "runner/Run_RoomTable.h"

namespace Ck43Asset {

using V = ds_test::V;

constexpr int32_t kCk43KindObject = 0, kCk43KindPath = 5, kCk43KindTimeline = 8;

struct Ck43AssetDeletedTags : LoaderFixture {
    std::vector<uint8_t> file;

    void SetUp() override
    {
        LoaderFixture::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        PackGame g;
        g.header.projectName = "Ck43Tags";
        g.header.majorVersion = 2;
        g.header.roomOrder = {0};
        PackObjectType ship, rock;
        ship.name = "obj_ship";
        rock.name = "obj_rock";
        g.objects = {ship, rock};
        PackRoom level;
        level.name = "room_level";
        g.rooms = {level};
        PackPath patrol, spare;
        patrol.name = "pth_patrol";
        patrol.points = {{0, 0, 100}, {10, 0, 100}};
        spare.name = "pth_spare";
        spare.points = {{5, 5, 100}, {5, 25, 100}, {30, 25, 100}};
        g.paths = {patrol, spare};
        g.tags.names = {"enemy", "route"};
        g.tags.assets = {{kCk43KindObject, 0, {"enemy"}},
                         {kCk43KindObject, 1, {"enemy"}},
                         {kCk43KindPath, 0, {"route"}},
                         {kCk43KindPath, 1, {"route"}}};
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        Object_InitTable();
        Object_RegisterChunkLoader();
        Room_RegisterChunkLoader();
        Path_RegisterChunkLoader();
        ASSERT_TRUE(LoadPasses(file)) << errors.Text();
    }
    void TearDown() override
    {
        LoaderFixture::TearDown();
        Object_FreeTable();
    }
    // The indices of the references tag_get_asset_ids gives, with their kinds checked.
    static std::vector<int32_t> Ids(const char* tag, int32_t kind)
    {
        V ids = ds_test::Call("tag_get_asset_ids", {V(tag), V(kind)});
        std::vector<int32_t> out;
        EXPECT_EQ(ids.Kind(), VALUE_ARRAY);
        for (int32_t i = 0; ids.Kind() == VALUE_ARRAY && i < Array_Length(ids.v.pRefArray); ++i) {
            const RValue* r = Array_ItemPtr(ids.v.pRefArray, i);
            EXPECT_EQ(KindOf(r), VALUE_REF);
            EXPECT_EQ(static_cast<uint32_t>(static_cast<uint64_t>(r->v64) >> 32), 0x1000000u + uint32_t(kind));
            out.push_back(r->v32);
        }
        return out;
    }
    static int32_t TagCount(int32_t index, int32_t kind)
    {
        V tags = ds_test::Call("asset_get_tags", {V(index), V(kind)});
        return tags.Kind() == VALUE_ARRAY ? Array_Length(tags.v.pRefArray) : -1;
    }
};

TEST_F(Ck43AssetDeletedTags, ADeletedPathLeavesTheTagQueries)
{
    ASSERT_EQ(Ids("route", kCk43KindPath), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(ds_test::Call("path_delete", {V(0)}).Num(), 1);
    EXPECT_EQ(Ids("route", kCk43KindPath), std::vector<int32_t>{1});
    EXPECT_EQ(TagCount(0, kCk43KindPath), 0);
    EXPECT_EQ(ds_test::Call("asset_has_any_tag", {V(0), V("route"), V(kCk43KindPath)}).Num(), 0);

    // A path assigned into the emptied slot is a new one, without those tags.
    ds_test::Call("path_assign", {V(0), V(1)});
    ASSERT_TRUE(Path_Exists(0));
    EXPECT_EQ(ds_test::Call("path_get_number", {V(0)}).Num(), 3);
    EXPECT_EQ(TagCount(0, kCk43KindPath), 0);
    EXPECT_EQ(Ids("route", kCk43KindPath), std::vector<int32_t>{1});
    // It takes tags of its own as any path does.
    EXPECT_EQ(ds_test::Call("asset_add_tags", {V(0), V("route"), V(kCk43KindPath)}).Num(), 1);
    EXPECT_EQ(Ids("route", kCk43KindPath), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(std::string(errors.Text()), "");
}

TEST_F(Ck43AssetDeletedTags, ADeletedObjectLeavesTheTagQueries)
{
    ASSERT_EQ(Ids("enemy", kCk43KindObject), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(ds_test::Call("object_delete", {V(0)}).Num(), 1);
    EXPECT_EQ(Ids("enemy", kCk43KindObject), std::vector<int32_t>{1});
    V all = ds_test::Call("tag_get_asset_ids", {V("enemy"), V(-1)});
    ASSERT_EQ(all.Kind(), VALUE_ARRAY);
    EXPECT_EQ(Array_Length(all.v.pRefArray), 1);
    EXPECT_EQ(TagCount(0, kCk43KindObject), 0);
    // The one left keeps its tag.
    EXPECT_EQ(ds_test::Call("asset_has_tags", {V("obj_rock"), V("enemy")}).Num(), 1);
    EXPECT_EQ(std::string(errors.Text()), "");
}

TEST_F(Ck43AssetDeletedTags, TheTimelinesAfterADeletedOneKeepTheirTags)
{
    std::vector<int32_t> made;
    for (int32_t k = 0; k < 3; ++k) made.push_back(ds_test::Call("timeline_add", {}).v.v32);
    const char* tags[] = {"first", "second", "third"};
    for (int32_t k = 0; k < 3; ++k)
        ASSERT_EQ(ds_test::Call("asset_add_tags", {V(made[k]), V(tags[k]), V(kCk43KindTimeline)}).Num(), 1);
    ASSERT_EQ(Ids("second", kCk43KindTimeline), std::vector<int32_t>{made[1]});
    EXPECT_EQ(ds_test::Call("timeline_delete", {V(made[0])}).Num(), 1);
    // The second timeline now sits where the first was, and the third below it.
    EXPECT_EQ(Ids("first", kCk43KindTimeline), std::vector<int32_t>{});
    EXPECT_EQ(Ids("second", kCk43KindTimeline), std::vector<int32_t>{made[0]});
    EXPECT_EQ(Ids("third", kCk43KindTimeline), std::vector<int32_t>{made[1]});
    EXPECT_EQ(TagCount(made[2], kCk43KindTimeline), 0);
    // The last slot is empty: a delete there moves nothing.
    EXPECT_EQ(ds_test::Call("timeline_delete", {V(made[1])}).Num(), 1);
    EXPECT_EQ(Ids("third", kCk43KindTimeline), std::vector<int32_t>{});
    EXPECT_EQ(Ids("second", kCk43KindTimeline), std::vector<int32_t>{made[0]});
    EXPECT_EQ(std::string(errors.Text()), "");
}

}  // namespace Ck43Asset
