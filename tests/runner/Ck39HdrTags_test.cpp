// Tag built-ins given an asset index or asset type that is negative or past
// the 32-bit range: the tag key keeps the index in its low 24 bits and the
// type in its top 8, so -16777215 or 2^32 + 1 taken as they wrap would name
// asset 1, and a type of 2^32 - 1 would be -1, every type. Such a value names
// no asset: nothing is found, changed or listed.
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

namespace Ck39HdrTags {

using V = ds_test::V;

struct Ck39HdrTags : LoaderFixture {
    std::vector<uint8_t> file;

    void SetUp() override
    {
        LoaderFixture::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        PackGame g;
        g.header.projectName = "TagIndices";
        g.header.majorVersion = 2;
        g.header.roomOrder = {0};
        PackObjectType ship, rock;
        ship.name = "obj_ship";
        rock.name = "obj_rock";
        g.objects = {ship, rock};
        PackRoom level;
        level.name = "room_level";
        g.rooms = {level};
        g.tags.names = {"enemy"};
        g.tags.assets = {{0, 1, {"enemy"}}};  // obj_rock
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
    static std::vector<std::string> Texts(const V& array)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; array.Kind() == VALUE_ARRAY && i < Array_Length(array.v.pRefArray); ++i)
            out.push_back(RValue_GetText(Array_ItemPtr(array.v.pRefArray, i)));
        return out;
    }
    std::vector<std::string> TagsOfRock() { return Texts(ds_test::Call("asset_get_tags", {V("obj_rock")})); }
};

TEST_F(Ck39HdrTags, IndicesAndTypesThatWouldWrapOntoAnotherAssetNameNone)
{
    const std::vector<std::string> enemy = {"enemy"};
    // Each of these would be obj_rock (object 1) taken in its low bits.
    const std::vector<std::pair<const char*, std::vector<V>>> indices = {
        {"-16777215", {V(-16777215)}},
        {"2^32 + 1", {V(4294967297.0)}},
        {"int64 2^32 + 1", {V::Int64(4294967297LL)}},
        {"-2^32 + 1", {V(-4294967295.0)}},
    };
    for (const auto& [what, index] : indices) {
        SCOPED_TRACE(what);
        const V& i = index[0];
        EXPECT_EQ(ds_test::Call("asset_has_tags", {i, V("enemy"), V(0)}).Num(), 0);
        EXPECT_EQ(ds_test::Call("asset_has_any_tag", {i, V("enemy"), V(0)}).Num(), 0);
        EXPECT_TRUE(Texts(ds_test::Call("asset_get_tags", {i, V(0)})).empty());
        EXPECT_EQ(ds_test::Call("asset_add_tags", {i, V("boss"), V(0)}).Num(), 0);
        EXPECT_EQ(ds_test::Call("asset_remove_tags", {i, V("enemy"), V(0)}).Num(), 0);
        EXPECT_EQ(TagsOfRock(), enemy);
        EXPECT_EQ(ds_test::Call("asset_clear_tags", {i, V(0)}).Num(), 0);
        EXPECT_EQ(TagsOfRock(), enemy);
    }
    // A type of 2^32 would be type 0, objects.
    EXPECT_EQ(ds_test::Call("asset_has_tags", {V(1), V("enemy"), V(4294967296.0)}).Num(), 0);
    EXPECT_EQ(ds_test::Call("asset_clear_tags", {V(1), V(4294967296.0)}).Num(), 0);
    EXPECT_EQ(TagsOfRock(), enemy);
    // The type for the tag query: 2^32 - 1 is not -1 (every type), nor 2^32 + 0 objects.
    for (const double type : {4294967295.0, 4294967296.0}) {
        V ids = ds_test::Call("tag_get_asset_ids", {V("enemy"), V(type)});
        ASSERT_EQ(ids.Kind(), VALUE_ARRAY);
        EXPECT_EQ(Array_Length(ids.v.pRefArray), 0) << type;
    }
    V all = ds_test::Call("tag_get_asset_ids", {V("enemy"), V(-1)});
    ASSERT_EQ(Array_Length(all.v.pRefArray), 1);
    EXPECT_EQ(Array_ItemPtr(all.v.pRefArray, 0)->v32, 1);
}

// The last index a key holds is an asset of its own; -1 (what a name that no
// asset has gives) is not that asset.
TEST_F(Ck39HdrTags, NoAssetIsNotTheLastIndexOfItsType)
{
    ASSERT_EQ(ds_test::Call("asset_add_tags", {V(0xFFFFFF), V("boss"), V(0)}).Num(), 1);
    for (const double none : {-1.0, -2.0}) {
        EXPECT_EQ(ds_test::Call("asset_has_tags", {V(none), V("boss"), V(0)}).Num(), 0);
        EXPECT_EQ(ds_test::Call("asset_has_any_tag", {V(none), V("boss"), V(0)}).Num(), 0);
        EXPECT_TRUE(Texts(ds_test::Call("asset_get_tags", {V(none), V(0)})).empty());
        EXPECT_EQ(ds_test::Call("asset_remove_tags", {V(none), V("boss"), V(0)}).Num(), 0);
        EXPECT_EQ(ds_test::Call("asset_clear_tags", {V(none), V(0)}).Num(), 0);
    }
    EXPECT_EQ(ds_test::Call("asset_has_tags", {V(0xFFFFFF), V("boss"), V(0)}).Num(), 1);
    EXPECT_EQ(Texts(ds_test::Call("asset_get_tags", {V(0xFFFFFF), V(0)})), std::vector<std::string>{"boss"});
}

// A tag list that is neither a string nor an array: the list reader's line on
// the error console, and the built-in's starting result. Both tag tests read
// their list under one name.
TEST_F(Ck39HdrTags, ATagListOfAnotherKindIsSaidUnderTheReadersName)
{
    const std::string should = " should be string or array of strings\n";
    const struct {
        const char* builtin;
        std::vector<V> args;
        std::string line;
        bool array;  // the result is an empty array, else 0
    } cases[] = {
        {"asset_add_tags", {V("obj_rock"), V(5)}, "asset_add_tags: parameter 2" + should, false},
        {"asset_remove_tags", {V("obj_rock"), V()}, "asset_remove_tags: parameter 2" + should, false},
        {"asset_has_tags", {V("obj_rock"), V(5)}, "asset_has_tag: parameter 2" + should, false},
        {"asset_has_any_tag", {V("obj_rock"), V(5)}, "asset_has_tag: parameter 2" + should, false},
        {"asset_has_any_tag", {V(1), V(true), V(0)}, "asset_has_tag: parameter 2" + should, false},
        {"tag_get_assets", {V(5)}, "tag_get_assets: parameter 1" + should, true},
        {"tag_get_asset_ids", {V(5), V(0)}, "tag_get_asset_ids: parameter 1" + should, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtin);
        errors.Clear();
        V r = ds_test::Call(c.builtin, c.args);
        if (c.array) {
            ASSERT_EQ(r.Kind(), VALUE_ARRAY);
            EXPECT_EQ(Array_Length(r.v.pRefArray), 0);
        } else {
            EXPECT_EQ(r.Kind(), VALUE_NUMBER);
            EXPECT_EQ(r.Num(), 0);
        }
        EXPECT_EQ(std::string(errors.Text()), c.line);
        EXPECT_EQ(TagsOfRock(), std::vector<std::string>{"enemy"});
    }
}

}  // namespace Ck39HdrTags
