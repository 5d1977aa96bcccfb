// Placement queries in whole-pixel box mode between a nine-slice instance,
// whose scaled box is not whole numbers, and plain boxes: the queries that
// search the collision tree meet what the per-instance test meets, as the
// queries that walk the instances do.
#include <gtest/gtest.h>

#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "library/DsList.h"
#include "objects/Instance.h"

namespace {

using namespace runnerroom;
using testval::Num;

enum : int32_t { CK33COLL_BOX = 0, CK33COLL_NINE = 1, CK33COLL_WALL = 2 };

struct Ck33CollWholeTree : RunnerRoomGameTest {
    Ck33CollWholeTree()
    {
        projectName = "WholeTree";
        PackObjectType box;
        box.name = "obj_box";
        box.sprite = 0;
        PackObjectType nine;
        nine.name = "obj_nine";
        nine.sprite = 1;
        PackObjectType wall;
        wall.name = "obj_wall";
        wall.sprite = 0;
        wall.solid = true;
        objects = {box, nine, wall};
    }
    void AdjustGame(PackGame& g) override
    {
        g.options.flags |= PackOption_InclusiveBoundingBoxes;
        PackTexturePage page;
        page.kind = PackImageKind::Raw;
        page.image = Pack_RawImage(16, 16, 0, std::vector<uint8_t>(size_t(16) * 16 * 4, 0xFF));
        g.texturePages.push_back(page);
        PackTPageEntry entry;
        entry.sourceWidth = entry.targetWidth = entry.boundingWidth = 16;
        entry.sourceHeight = entry.targetHeight = entry.boundingHeight = 16;
        g.texturePageEntries = {entry};
        // A 16 x 16 box about its centre, and one with nine-slice bounds
        // from its top left corner.
        PackSprite box;
        box.name = "spr_box";
        box.width = box.height = 16;
        box.bboxRight = box.bboxBottom = 15;
        box.bboxMode = 1;
        box.collisionKind = 0;
        box.originX = box.originY = 8;
        box.frames.push_back(0);
        box.masks.push_back(std::vector<uint8_t>(Pack_MaskSize(16, 16), 0xFF));
        PackSprite nine = box;
        nine.name = "spr_nine";
        nine.originX = nine.originY = 0;
        nine.nineSlice = PackNineSlice{4, 4, 4, 4};
        g.sprites = {box, nine};
    }
    static double Real(const char* name, std::vector<RValue> args, CInstance* self)
    {
        RValue r = CallBuiltin(name, std::move(args), self, self);
        const double v = r.kind == VALUE_REF ? static_cast<double>(static_cast<int32_t>(r.bits & 0xFFFFFFFFu)) : r.val;
        RValue_Release(&r);
        return v;
    }
    static CInstance* Make(int32_t obj, double x, double y)
    {
        return Instance_FindById(int32_t(Real("instance_create_depth", {Num(x), Num(y), Num(0), Num(obj)}, nullptr)));
    }
};

TEST_F(Ck33CollWholeTree, ATreeSearchMeetsABoxThatStartsWithinTheLastPixelOfANineSliceBox)
{
    Step(1);
    CInstance* nine = Make(CK33COLL_NINE, 100, 100);
    ASSERT_NE(nine, nullptr);
    nine->SetImageXScale(1.3f);
    nine->SetImageYScale(1.3f);
    nine->EnsureBoundingBox(true);
    ASSERT_GT(nine->m_bboxRight, 119.0f);
    ASSERT_LT(nine->m_bboxRight, 120.0f);  // its last column, 119, covered in part
    // near starts at 120 (within one pixel of the nine-slice box's right), far at 121.
    CInstance* near = Make(CK33COLL_BOX, 128, 108);
    CInstance* far = Make(CK33COLL_BOX, 129, 108);
    ASSERT_TRUE(near && far);
    const double nearId = near->m_id;
    // The per-instance answer, by id (a walk of one instance).
    ASSERT_EQ(Real("place_meeting", {Num(100), Num(100), Num(nearId)}, nine), 1.0);
    ASSERT_EQ(Real("place_meeting", {Num(100), Num(100), Num(far->m_id)}, nine), 0.0);

    EXPECT_EQ(Real("place_meeting", {Num(100), Num(100), Num(CK33COLL_BOX)}, nine), 1.0);
    EXPECT_EQ(Real("instance_place", {Num(100), Num(100), Num(-3)}, nine), nearId);
    EXPECT_EQ(Real("place_empty", {Num(100), Num(100)}, nine), 0.0);
    EXPECT_EQ(Real("place_meeting", {Num(128), Num(108), Num(CK33COLL_NINE)}, near), 1.0);
    const int32_t list = DsList_CreateIndex();
    EXPECT_EQ(Real("instance_place_list", {Num(100), Num(100), Num(CK33COLL_BOX), Num(list), Num(1)}, nine), 1.0);
    EXPECT_EQ(CallBuiltinResult("ds_list_find_value", {Num(list), Num(0)}), nearId);
    DsList_DestroyIndex(list);

    // A solid wall below, starting within the nine-slice box's last row.
    near->SetPosition(400, 400);
    far->SetPosition(400, 440);
    ASSERT_EQ(Real("place_free", {Num(100), Num(100)}, nine), 1.0);
    CInstance* wall = Make(CK33COLL_WALL, 108, 128);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(Real("place_free", {Num(100), Num(100)}, nine), 0.0);
}

}  // namespace
