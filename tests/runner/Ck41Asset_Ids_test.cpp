// Asset indices, asset types, view slots and object, sprite and mask indices
// given to the tag, room and object built-ins as numbers that no int32 holds
// (NaN, the infinities, numbers past the range) name nothing. Read as other
// numbers are, NaN (and 2^32 where the value wrapped) named index 0: object
// 0's tags, view 0, object 0 placed in a room, sprite 0.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "runner/Run_RoomTable.h"

namespace Ck41Asset {

using V = ds_test::V;

const double kNaN = std::nan("");
const double kInf = std::numeric_limits<double>::infinity();

struct Ck41AssetIds : LoaderFixture {
    std::vector<uint8_t> file;

    void SetUp() override
    {
        LoaderFixture::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        PackGame g;
        g.header.projectName = "Ck41Ids";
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
        g.tags.assets = {{0, 0, {"enemy"}}};  // obj_ship, object 0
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
    static std::vector<std::string> TagsOfShip() { return Texts(ds_test::Call("asset_get_tags", {V("obj_ship")})); }
    static std::vector<double> Viewport(double view)
    {
        V a = ds_test::Call("room_get_viewport", {V(0), V(view)});
        std::vector<double> out;
        for (int32_t i = 0; a.Kind() == VALUE_ARRAY && i < Array_Length(a.v.pRefArray); ++i)
            out.push_back(Array_ItemPtr(a.v.pRefArray, i)->val);
        return out;
    }
};

TEST_F(Ck41AssetIds, TagBuiltinsTakeNoAssetAndNoTypeFromNumbersNoInt32Holds)
{
    const std::vector<std::string> enemy = {"enemy"};
    for (const double none : {kNaN, kInf, -kInf}) {
        SCOPED_TRACE(none);
        // As the index, with object type 0: not obj_ship.
        EXPECT_EQ(ds_test::Call("asset_has_tags", {V(none), V("enemy"), V(0)}).Num(), 0);
        EXPECT_EQ(ds_test::Call("asset_has_any_tag", {V(none), V("enemy"), V(0)}).Num(), 0);
        EXPECT_TRUE(Texts(ds_test::Call("asset_get_tags", {V(none), V(0)})).empty());
        EXPECT_EQ(ds_test::Call("asset_add_tags", {V(none), V("boss"), V(0)}).Num(), 0);
        EXPECT_EQ(ds_test::Call("asset_remove_tags", {V(none), V("enemy"), V(0)}).Num(), 0);
        EXPECT_EQ(TagsOfShip(), enemy);
        EXPECT_EQ(ds_test::Call("asset_clear_tags", {V(none), V(0)}).Num(), 0);
        EXPECT_EQ(TagsOfShip(), enemy);
        // As the type of index 0: not the object type.
        EXPECT_EQ(ds_test::Call("asset_has_tags", {V(0), V("enemy"), V(none)}).Num(), 0);
        EXPECT_EQ(ds_test::Call("asset_add_tags", {V(0), V("boss"), V(none)}).Num(), 0);
        EXPECT_EQ(ds_test::Call("asset_remove_tags", {V(0), V("enemy"), V(none)}).Num(), 0);
        EXPECT_EQ(ds_test::Call("asset_clear_tags", {V(0), V(none)}).Num(), 0);
        EXPECT_EQ(TagsOfShip(), enemy);
        // As the type of the query: neither objects nor every type.
        V ids = ds_test::Call("tag_get_asset_ids", {V("enemy"), V(none)});
        ASSERT_EQ(ids.Kind(), VALUE_ARRAY);
        EXPECT_EQ(Array_Length(ids.v.pRefArray), 0);
    }
    V objects = ds_test::Call("tag_get_asset_ids", {V("enemy"), V(0)});
    ASSERT_EQ(Array_Length(objects.v.pRefArray), 1);
    EXPECT_EQ(Array_ItemPtr(objects.v.pRefArray, 0)->v32, 0);
}

TEST_F(Ck41AssetIds, ViewSlotsNoInt32HoldsNameNoView)
{
    ds_test::Call("room_set_viewport", {V(0), V(0), V(true), V(1), V(2), V(300), V(200)});
    ds_test::Call("room_set_camera", {V(0), V(0), V(7)});
    ds_test::Call("room_set_camera", {V(0), V(1), V(8)});
    const std::vector<double> port0 = {1, 1, 2, 300, 200};
    const std::vector<double> zeros = {0, 0, 0, 0, 0};
    ASSERT_EQ(Viewport(0), port0);
    for (const double none : {kNaN, kInf, -kInf, 4294967296.0, 4294967297.0, -4294967296.0}) {
        SCOPED_TRACE(none);
        EXPECT_EQ(Viewport(none), zeros);
        EXPECT_EQ(ds_test::Call("room_get_camera", {V(0), V(none)}).Num(), -1);
        ds_test::Call("room_set_viewport", {V(0), V(none), V(false), V(9), V(9), V(9), V(9)});
        ds_test::Call("room_set_camera", {V(0), V(none), V(99)});
    }
    EXPECT_EQ(Viewport(0), port0);
    EXPECT_EQ(ds_test::Call("room_get_camera", {V(0), V(0)}).Num(), 7);
    EXPECT_EQ(ds_test::Call("room_get_camera", {V(0), V(1)}).Num(), 8);

    // A camera id no int32 holds is no camera, not camera 0 (or the one of its low word).
    for (const double none : {kNaN, kInf, 4294967296.0, 4294967304.0}) {
        SCOPED_TRACE(none);
        ds_test::Call("room_set_camera", {V(0), V(0), V(none)});
        EXPECT_EQ(ds_test::Call("room_get_camera", {V(0), V(0)}).Num(), -1);
    }
}

// Indices that are stored, not looked up: NaN is none, not index 0 (numbers
// past the range are held at its ends, naming none either).
TEST_F(Ck41AssetIds, StoredObjectSpriteAndMaskIndicesOfNaNAreNone)
{
    V made = ds_test::Call("room_instance_add", {V(0), V(5), V(6), V(kNaN)});
    ASSERT_FALSE(Room_Get(0)->m_definition.empty());
    const RoomInstanceDef& d = Room_Get(0)->m_definition.back();
    EXPECT_EQ(made.Index(), d.id);
    EXPECT_EQ(d.objectIndex, -1);

    ds_test::Call("object_set_sprite", {V(1), V(3)});
    ds_test::Call("object_set_mask", {V(1), V(4)});
    ds_test::Call("object_set_sprite", {V(1), V(kNaN)});
    ds_test::Call("object_set_mask", {V(1), V(kNaN)});
    EXPECT_EQ(ds_test::Call("object_get_sprite", {V(1)}).Num(), -1);
    EXPECT_EQ(ds_test::Call("object_get_mask", {V(1)}).Num(), -1);
    EXPECT_EQ(std::string(errors.Text()), "");
}

}  // namespace Ck41Asset
