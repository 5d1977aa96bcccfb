// The object asset built-ins in a game run by the runner whose object types
// carry sprites, masks, parents, flags and physics in the data: what the
// getters answer for the types and for ids that name none, what instances
// made before and after a setter take, and parents refused as cycles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"

namespace {

using namespace runnerroom;
using testval::Num;

// 0 base (sprite 0, solid, invisible, persistent, physics), 1 mid under it
// (sprite 1, mask 2), 2 leaf under the mid, 3 lone; sprite k is a box of
// 8 (k + 1) pixels.
enum : int32_t { CK33OA_BASE = 0, CK33OA_MID = 1, CK33OA_LEAF = 2, CK33OA_LONE = 3 };

struct Ck33AssetObjects : RunnerRoomGameTest {
    Ck33AssetObjects()
    {
        projectName = "ObjectAssets";
        PackObjectType base, mid, leaf, lone;
        base.name = "obj_base";
        base.sprite = 0;
        base.solid = true;
        base.visible = false;
        base.persistent = true;
        base.usesPhysics = true;
        mid.name = "obj_mid";
        mid.parent = CK33OA_BASE;
        mid.sprite = 1;
        mid.mask = 2;
        leaf.name = "obj_leaf";
        leaf.parent = CK33OA_MID;
        lone.name = "obj_lone";
        objects = {base, mid, leaf, lone};
    }
    void AdjustGame(PackGame& g) override
    {
        PackTexturePage page;
        page.kind = PackImageKind::Raw;
        page.image = Pack_RawImage(64, 64, 0, std::vector<uint8_t>(size_t(64) * 64 * 4, 0xFF));
        g.texturePages.push_back(page);
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t size = 8 * (k + 1);
            PackTPageEntry entry;
            entry.sourceWidth = entry.targetWidth = entry.boundingWidth = size;
            entry.sourceHeight = entry.targetHeight = entry.boundingHeight = size;
            g.texturePageEntries.push_back(entry);
            PackSprite s;
            s.name = "spr_" + std::to_string(k);
            s.width = s.height = size;
            s.bboxRight = s.bboxBottom = size - 1;
            s.bboxMode = 1;
            s.collisionKind = 0;
            s.frames.push_back(static_cast<uint32_t>(k));
            s.masks.push_back(std::vector<uint8_t>(Pack_MaskSize(size, size), 0xFF));
            g.sprites.push_back(s);
        }
    }
    // A result as a number (a reference by its index); NaN for anything else.
    static double Number(RValue r)
    {
        double v = std::nan("");
        const uint32_t kind = r.kind & KIND_MASK;
        if (kind == VALUE_REF) v = static_cast<int32_t>(r.bits & 0xFFFFFFFFu);
        else if (kind == VALUE_NUMBER || kind == VALUE_BOOL) v = r.val;
        RValue_Release(&r);
        return v;
    }
    // The call's number and the script error it raised ("" none).
    static std::pair<double, std::string> Try(const char* name, std::vector<RValue> args)
    {
        double v = std::nan("");
        const std::string error = ReportedScriptError([&] { v = Number(CallBuiltin(name, std::move(args))); });
        return {v, error};
    }
    static CInstance* Make(int32_t object)
    {
        return Instance_FindById(
            static_cast<int32_t>(CallBuiltinResult("instance_create_depth", {Num(40), Num(40), Num(0), Num(object)})));
    }
};

TEST_F(Ck33AssetObjects, GettersAnswerTheDataAndTheirDefaultsForIdsThatNameNoType)
{
    Step(1);
    struct Row {
        int32_t object;
        double sprite, mask, parent, solid, visible, persistent, physics;
    };
    const Row rows[] = {{CK33OA_BASE, 0, -1, -1, 1, 0, 1, 1},
                        {CK33OA_MID, 1, 2, 0, 0, 1, 0, 0},
                        {CK33OA_LEAF, -1, -1, 1, 0, 1, 0, 0},
                        {CK33OA_LONE, -1, -1, -1, 0, 1, 0, 0}};
    const char* getters[] = {"object_get_sprite",  "object_get_mask",       "object_get_parent", "object_get_solid",
                             "object_get_visible", "object_get_persistent", "object_get_physics"};
    for (const Row& r : rows) {
        const double want[] = {r.sprite, r.mask, r.parent, r.solid, r.visible, r.persistent, r.physics};
        for (size_t k = 0; k < std::size(getters); ++k)
            EXPECT_EQ(Try(getters[k], {Num(r.object)}), std::make_pair(want[k], std::string()))
                << getters[k] << " " << r.object;
        RValue exists = CallBuiltin("object_exists", {Num(r.object)});
        EXPECT_EQ(exists.kind & KIND_MASK, uint32_t(VALUE_BOOL));
        EXPECT_EQ(exists.val, 1);
    }
    // Ids that name no type: the quiet two answer false and "<undefined>",
    // the others report the reference and give no value.
    for (const double bad : {-1.0, double(g_ObjectCount), 100000.0, 1e12}) {
        EXPECT_EQ(Try("object_exists", {Num(bad)}), std::make_pair(0.0, std::string())) << bad;
        RValue name = CallBuiltin("object_get_name", {Num(bad)});
        EXPECT_STREQ(RValue_GetText(&name), "<undefined>");
        RValue_Release(&name);
        for (const char* g : getters)
            EXPECT_EQ(Try(g, {Num(bad)}).second, std::string(g) + " argument 1 invalid reference to (object)") << bad;
    }
    EXPECT_EQ(Try("object_is_ancestor", {Num(CK33OA_LEAF), Num(CK33OA_BASE)}).first, 1);
    EXPECT_EQ(Try("object_is_ancestor", {Num(CK33OA_LEAF), Num(CK33OA_LEAF)}).first, 0);
    EXPECT_EQ(Try("object_is_ancestor", {Num(CK33OA_BASE), Num(CK33OA_LEAF)}).first, 0);
}

TEST_F(Ck33AssetObjects, InstancesMadeBeforeASetterKeepTheirValuesAndLaterOnesTakeTheNew)
{
    Step(1);
    CInstance* before = Make(CK33OA_MID);
    ASSERT_NE(before, nullptr);
    CallBuiltinNumbers("object_set_sprite", {CK33OA_MID, 0});
    CallBuiltinNumbers("object_set_mask", {CK33OA_MID, 0});
    CallBuiltinNumbers("object_set_visible", {CK33OA_MID, 0});
    CallBuiltinNumbers("object_set_solid", {CK33OA_MID, 1});
    CallBuiltinNumbers("object_set_persistent", {CK33OA_MID, 1});
    CInstance* after = Make(CK33OA_MID);
    ASSERT_NE(after, nullptr);
    Step(1);
    EXPECT_EQ(before->m_spriteIndex, 1);
    EXPECT_EQ(before->m_maskIndex, 2);
    EXPECT_EQ(before->m_instanceFlags & (INSTANCE_VISIBLE | INSTANCE_SOLID | INSTANCE_PERSISTENT), INSTANCE_VISIBLE);
    EXPECT_EQ(after->m_spriteIndex, 0);
    EXPECT_EQ(after->m_maskIndex, 0);
    EXPECT_EQ(after->m_instanceFlags & (INSTANCE_VISIBLE | INSTANCE_SOLID | INSTANCE_PERSISTENT),
              INSTANCE_SOLID | INSTANCE_PERSISTENT);
    // Each collides by its own mask: the old one 24 pixels wide, the new one 8.
    EXPECT_EQ(Try("collision_point", {Num(44), Num(44), Num(CK33OA_LEAF), Num(0), Num(0)}).first, -4);
    EXPECT_EQ(Try("collision_point", {Num(60), Num(60), Num(CK33OA_MID), Num(0), Num(0)}).first, before->m_id);
    EXPECT_EQ(Try("collision_point", {Num(70), Num(70), Num(CK33OA_MID), Num(0), Num(0)}).first, -4);
    // A sprite or mask that names none is stored and drawn as none.
    CallBuiltinNumbers("object_set_sprite", {CK33OA_LONE, 999});
    CallBuiltinNumbers("object_set_mask", {CK33OA_LONE, -7});
    CInstance* none = Make(CK33OA_LONE);
    ASSERT_NE(none, nullptr);
    Step(2);
    EXPECT_EQ(none->m_spriteIndex, 999);
    EXPECT_EQ(Try("collision_point", {Num(40), Num(40), Num(CK33OA_LONE), Num(0), Num(0)}).first, -4);
}

TEST_F(Ck33AssetObjects, AParentThatWouldMakeACycleIsRefusedAndChangesNothing)
{
    Step(1);
    Make(CK33OA_MID);
    Make(CK33OA_LEAF);
    ASSERT_EQ(Try("instance_number", {Num(CK33OA_BASE)}).first, 2);
    for (const int32_t descendant : {CK33OA_MID, CK33OA_LEAF}) {
        EXPECT_EQ(Try("object_set_parent", {Num(CK33OA_BASE), Num(descendant)}).second,
                  "Creating a cycle in the parent relation.");
        EXPECT_EQ(Try("object_get_parent", {Num(CK33OA_BASE)}).first, -1);
        EXPECT_EQ(Try("object_get_parent", {Num(descendant)}).first, descendant - 1);
        EXPECT_EQ(Try("instance_number", {Num(CK33OA_BASE)}).first, 2);
    }
    // Its own parent: nothing happens and nothing is said.
    EXPECT_EQ(Try("object_set_parent", {Num(CK33OA_MID), Num(CK33OA_MID)}).second, "");
    EXPECT_EQ(Try("object_get_parent", {Num(CK33OA_MID)}).first, CK33OA_BASE);
    // No parent, then the old child's child as parent: no cycle any more.
    EXPECT_EQ(Try("object_set_parent", {Num(CK33OA_MID), Num(-1)}).second, "");
    EXPECT_EQ(Try("instance_number", {Num(CK33OA_BASE)}).first, 0);
    EXPECT_EQ(Try("object_set_parent", {Num(CK33OA_BASE), Num(CK33OA_LEAF)}).second, "");
    EXPECT_EQ(Try("object_is_ancestor", {Num(CK33OA_BASE), Num(CK33OA_MID)}).first, 1);
    EXPECT_EQ(Try("object_set_parent", {Num(CK33OA_MID), Num(CK33OA_BASE)}).second,
              "Creating a cycle in the parent relation.");
    Step(1);
}

}  // namespace
