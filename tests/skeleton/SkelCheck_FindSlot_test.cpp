// The slots under a point on poses that are mirrored by a negative scale:
// a region or mesh covers the same points whichever way its corners run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SkeletonFixtures.h"
#include "sprites/Sprite_SkeletonInstance.h"
#include "sys/skeleton/Skeleton.h"

namespace {

struct SkelCheckFindRig {
    SkelAtlas* atlas = nullptr;
    SkelData* data = nullptr;
    std::string error;
    explicit SkelCheckFindRig(const char* json)
    {
        atlas = SkelAtlas_Read(kSkelFixtureAtlas, strlen(kSkelFixtureAtlas), "", nullptr, &error);
        if (atlas) data = SkelData_Read(atlas, json, strlen(json), &error);
    }
    ~SkelCheckFindRig()
    {
        SkelData_Free(data);
        SkelAtlas_Free(atlas);
        Skel_SetYDown(false);
    }
};

// One slot per kind on the root: a 16 x 16 region, a mesh triangle and a box.
const char kKindsJson[] = R"({"bones": [{"name": "root"}],
  "slots": [{"name": "quad", "bone": "root", "attachment": "quad"},
            {"name": "tri", "bone": "root", "attachment": "tri"},
            {"name": "box", "bone": "root", "attachment": "box"}],
  "skins": {"default": {
    "quad": {"quad": {"path": "head", "x": 20, "width": 16, "height": 16}},
    "tri": {"tri": {"type": "mesh", "path": "head", "uvs": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, 2],
                    "vertices": [40, -8, 56, -8, 40, 8]}},
    "box": {"box": {"type": "boundingbox", "vertexCount": 4, "vertices": [60, -8, 76, -8, 76, 8, 60, 8]}}}}})";

}  // namespace

TEST(SkelCheckFindSlot, MirroredPosesFindTheSameSlots)
{
    SkelCheckFindRig rig(kKindsJson);
    ASSERT_NE(rig.data, nullptr) << rig.error;
    Skel_SetYDown(true);
    // Points inside each attachment, by its x along the root (y 0 is inside all).
    struct Case {
        float localX;
        const char* slot;
    } cases[] = {{20, "quad"}, {43, "tri"}, {68, "box"}};
    struct Scale {
        float x, y;
    } scales[] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {2, 1}, {-2, 0.5f}};
    for (const Scale& sc : scales) {
        CSkeletonInstance s;
        s.Build(rig.data);
        s.Update(0, 100, 50, sc.x, sc.y, 0, 30);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "scale " << sc.x << ", " << sc.y << " " << c.slot);
            // The root's x axis follows the x scale; y 0 stays on the axis.
            const float px = 100 + c.localX * sc.x;
            const float py = 50 + 1.0f * (sc.y > 0 ? 1 : -1);
            EXPECT_EQ(SkeletonInstance_FindSlotsAtPoint(s, px, py), std::vector<std::string>{c.slot});
        }
        // Outside every attachment: nothing.
        EXPECT_TRUE(SkeletonInstance_FindSlotsAtPoint(s, 100 + 30 * sc.x, 50 + 30).empty());
    }
}
