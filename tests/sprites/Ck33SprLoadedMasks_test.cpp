// Collision queries through the built-in table against instances showing
// sprites loaded from files: sprite_add's box, the masks sprite_collision_mask
// builds for it (one per frame, or each joined with the first), the opaque
// box of a sprite_add_ext load, a sprite_replace under a standing instance and
// a sprite deleted while an instance shows it.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../library/DsTestUtil.h"
#include "CollisionGameTest.h"
#include "SpriteAsyncLoads.h"
#include "core/Code_Function.h"
#include "library/Async_Queue.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "platform/LoadSave.h"
#include "render/PNG_Write.h"
#include "render/Texture_LoadManager.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

using namespace objtest;

namespace {

using Ck33SprMaskV = ds_test::V;

int32_t g_ck33SprMaskEvents = 0;
void Ck33SprMask_RecordEvent(CRoom*, int32_t, int32_t sub)
{
    if (sub == ASYNC_IMAGE_LOADED) ++g_ck33SprMaskEvents;
}

struct Ck33SprLoadedMaskGame : CollisionGameTest {
    std::string dir;
    SpriteAsyncLoads async;

    void SetUp() override
    {
        GameTest::SetUp();
        StartCollisionGame({ObjectDef{"shape"}, ObjectDef{"probe"}});
        char pattern[] = "/tmp/ostrel_ck33sprmask_XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        dir = made;
        LoadSave_SetSaveFolder(dir.c_str());
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        async.Begin(Ck33SprMask_RecordEvent);
        g_ck33SprMaskEvents = 0;
    }
    void TearDown() override
    {
        async.End();
        LoadSave_SetSaveFolder(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        CollisionGameTest::TearDown();
    }
    void WritePNG(const std::string& name, int32_t w, int32_t h, const std::vector<uint32_t>& px)
    {
        ASSERT_TRUE(PNG_WriteFile((dir + "/" + name).c_str(), reinterpret_cast<const uint8_t*>(px.data()), w, h));
    }
    // collision_point (precise) at (x, y) against the shapes.
    bool PointHits(double x, double y, CInstance* self)
    {
        RValue result = CallBuiltinOnNumbers("collision_point", {x, y, 0, 1, 0}, self);
        const bool hit = (result.kind & KIND_MASK) != VALUE_NUMBER || (result.val != -4 && result.val != 0);
        RValue_Release(&result);
        return hit;
    }
};

// An 8 x 8 strip of two 4 x 8 frames: frame 0 shows only (1, 1), frame 1 only
// (2, 6); the key pixel (0, 7) of frame 0 is opaque too.
std::vector<uint32_t> Ck33SprMask_Strip()
{
    std::vector<uint32_t> px(8 * 8, 0);
    px[1 * 8 + 1] = 0xFF0000FFu;
    px[6 * 8 + 6] = 0xFF00FF00u;
    px[7 * 8 + 0] = 0xFFFF0000u;
    return px;
}

TEST_F(Ck33SprLoadedMaskGame, QueriesMeetTheMasksOfLoadedSprites)
{
    WritePNG("two.png", 8, 8, Ck33SprMask_Strip());
    const Ck33SprMaskV added = ds_test::Call("sprite_add", {Ck33SprMaskV("two.png"), 2, 0, 0, 0, 0});
    ASSERT_EQ(added.Kind(), VALUE_REF);
    CInstance* shape = Create(0, 100, 100);
    shape->SetSpriteIndex(added.Index());
    CInstance* probe = Create(1, 0, 0);

    // sprite_add's sprite collides by its whole frame.
    EXPECT_TRUE(PointHits(101, 101, probe));
    EXPECT_TRUE(PointHits(102, 102, probe));
    EXPECT_FALSE(PointHits(104, 101, probe));

    // Separate precise masks: each frame's own pixels, within the union box.
    ds_test::Call("sprite_collision_mask", {added, 1, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(ds_test::Call("sprite_get_bbox_top", {added}).Num(), 1);
    EXPECT_EQ(ds_test::Call("sprite_get_bbox_right", {added}).Num(), 2);
    EXPECT_TRUE(PointHits(101, 101, probe));
    EXPECT_FALSE(PointHits(102, 102, probe));
    EXPECT_FALSE(PointHits(102, 106, probe));
    shape->m_imageIndex = 1;
    EXPECT_TRUE(PointHits(102, 106, probe));
    EXPECT_FALSE(PointHits(101, 101, probe));

    // Joined masks: frame 1 also holds frame 0's pixels, frame 0 only its own.
    ds_test::Call("sprite_collision_mask", {added, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(PointHits(101, 101, probe));
    EXPECT_TRUE(PointHits(102, 106, probe));
    shape->m_imageIndex = 0;
    EXPECT_TRUE(PointHits(101, 101, probe));
    EXPECT_FALSE(PointHits(102, 106, probe));

    // sprite_replace under the standing instance: the new 4 x 4 frame's box.
    WritePNG("full.png", 4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    ASSERT_EQ(ds_test::Call("sprite_replace", {added, Ck33SprMaskV("full.png"), 1, 0, 0, 0, 0}).Num(), 1);
    EXPECT_TRUE(PointHits(103, 103, probe));
    EXPECT_FALSE(PointHits(104, 104, probe));

    // sprite_add_ext's sprite collides by the box of its opaque pixels, then
    // by the masks sprite_collision_mask gives it.
    const Ck33SprMaskV ext = ds_test::Call("sprite_add_ext", {Ck33SprMaskV("two.png"), 2, 0, 0, false});
    for (int32_t i = 0; i < 5000 && g_ck33SprMaskEvents < 1; ++i) {
        g_TextureLoadManager.Update();
        Http_ProcessResponses();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(g_ck33SprMaskEvents, 1);
    CInstance* loaded = Create(0, 200, 200);
    loaded->SetSpriteIndex(ext.Index());
    EXPECT_FALSE(PointHits(201, 200, probe));  // above the opaque rows
    EXPECT_TRUE(PointHits(201, 201, probe));
    EXPECT_TRUE(PointHits(202, 202, probe));
    EXPECT_FALSE(PointHits(203, 202, probe));  // right of the opaque columns
    ds_test::Call("sprite_collision_mask", {ext, 1, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(PointHits(201, 201, probe));
    EXPECT_FALSE(PointHits(202, 202, probe));

    // Deleted while shown: nothing of it is met any more.
    EXPECT_EQ(ds_test::Call("sprite_delete", {ext}).Num(), 1);
    EXPECT_FALSE(PointHits(201, 201, probe));
    EXPECT_TRUE(PointHits(103, 103, probe));
}

}  // namespace
