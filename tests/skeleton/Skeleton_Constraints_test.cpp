// IK constraints, draw-order and deform timelines of the skeleton layer, and
// the texts that misuse them refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "SkeletonFixtures.h"
#include "sys/skeleton/Skeleton.h"

namespace {

struct SkelRig {
    SkelAtlas* atlas = nullptr;
    SkelData* data = nullptr;
    Skel* skeleton = nullptr;
    std::string error;
    explicit SkelRig(const std::string& json)
    {
        atlas = SkelAtlas_Read(kSkelFixtureAtlas, strlen(kSkelFixtureAtlas), "dir/", nullptr, &error);
        if (atlas) data = SkelData_Read(atlas, json.data(), json.size(), &error);
        if (data) skeleton = Skel_Create(data);
    }
    ~SkelRig()
    {
        Skel_Free(skeleton);
        SkelData_Free(data);
        SkelAtlas_Free(atlas);
    }
    // Poses the animation at time t from the setup pose.
    void Pose(const char* animation, float t)
    {
        Skel_SetBonesToSetupPose(skeleton);
        Skel_SetSlotsToSetupPose(skeleton);
        SkelAnimation_Apply(SkelData_FindAnimation(data, animation), skeleton, -1, t, false, nullptr, 1);
        Skel_UpdateWorldTransform(skeleton);
    }
    const SkelBone& Bone(const char* name) const { return skeleton->bones[size_t(Skel_FindBone(skeleton, name))]; }
};

// root; arm 10 long along x; forearm 10 further; target t and goal g placed in root.
const char kSkelIkJson[] = R"({
  "bones": [
    {"name": "root"},
    {"name": "arm", "parent": "root", "length": 10},
    {"name": "forearm", "parent": "arm", "length": 10, "x": 10},
    {"name": "t", "parent": "root", "x": 10, "y": 10},
    {"name": "solo", "parent": "root", "length": 10, "y": 50},
    {"name": "g", "parent": "root", "y": 70}
  ],
  "ik": [
    {"name": "reach", "bones": ["arm", "forearm"], "target": "t", "order": 1},
    {"name": "point", "bones": ["solo"], "target": "g", "mix": 0.5, "stretch": true, "order": 0}
  ],
  "animations": {
    "flip": {"ik": {"reach": [{"time": 0, "mix": 1, "bendPositive": false}, {"time": 1, "mix": 0}]}},
    "full": {"ik": {"point": [{"time": 0, "mix": 1}]}}
  }
})";

}  // namespace

TEST(SkeletonConstraints, IkBendsTwoBonesOntoTheTargetAndTurnsOneByItsMix)
{
    SkelRig rig(kSkelIkJson);
    ASSERT_NE(rig.skeleton, nullptr) << rig.error;
    ASSERT_EQ(rig.data->ik.size(), 2u);
    EXPECT_EQ(rig.data->ik[0].name, "point");  // sorted by order
    Skel_SetYDown(false);
    struct Case {
        const char* animation;
        float t;
        float armRotation, forearmRotation;  // world degrees
        bool reaches;
        float soloRotation, soloScale;
    } cases[] = {
        // Bending positive: the elbow lies below the line to (10, 10).
        // "point" at its mix of one half: half way round, half way stretched.
        {nullptr, 0, 0, 90, true, 45, 1.5},
        {"flip", 0, 90, 0, true, 45, 1.5},
        // Mix 0 halfway through flip's second key leaves the arm at half.
        {"flip", 0.5, 45, 45, false, 45, 1.5},
        {"flip", 1, 0, 0, false, 45, 1.5},
        // Full mix: straight up at g, stretched from 10 to the 20 it is away.
        {"full", 0, 0, 90, true, 90, 2},
    };
    for (const Case& c : cases) {
        if (c.animation) {
            rig.Pose(c.animation, c.t);
        } else {
            Skel_SetBonesToSetupPose(rig.skeleton);
            Skel_UpdateWorldTransform(rig.skeleton);
        }
        const SkelBone &arm = rig.Bone("arm"), &forearm = rig.Bone("forearm"), &solo = rig.Bone("solo");
        const std::string what = std::string(c.animation ? c.animation : "setup") + " " + std::to_string(c.t);
        EXPECT_NEAR(SkelBone_WorldRotationX(arm), c.armRotation, 1e-3) << what;
        EXPECT_NEAR(SkelBone_WorldRotationX(forearm), c.forearmRotation, 1e-3) << what;
        const float tipX = forearm.worldX + forearm.a * 10, tipY = forearm.worldY + forearm.c * 10;
        EXPECT_EQ(std::hypot(tipX - 10, tipY - 10) < 1e-3, c.reaches) << what << " " << tipX << "," << tipY;
        EXPECT_NEAR(SkelBone_WorldRotationX(solo), c.soloRotation, 1e-3) << what;
        EXPECT_NEAR(SkelBone_WorldScaleX(solo), c.soloScale, 1e-4) << what;
        // The local pose itself is never written.
        EXPECT_NEAR(arm.rotation, 0, 1e-6);
    }
    // The same reach on a y-down skeleton moved away: still onto the target.
    Skel_SetYDown(true);
    rig.skeleton->x = 100, rig.skeleton->y = 50;
    Skel_SetBonesToSetupPose(rig.skeleton);
    Skel_UpdateWorldTransform(rig.skeleton);
    const SkelBone &forearm = rig.Bone("forearm"), &t = rig.Bone("t");
    EXPECT_NEAR(forearm.worldX + forearm.a * 10, t.worldX, 1e-3);
    EXPECT_NEAR(forearm.worldY + forearm.c * 10, t.worldY, 1e-3);
    Skel_SetYDown(false);
}

TEST(SkeletonConstraints, DrawOrderKeysMoveSlotsAndDeformKeysMoveVertices)
{
    const std::string json = R"({
      "bones": [{"name": "root"}],
      "slots": [{"name": "a", "bone": "root", "attachment": "box"}, {"name": "b", "bone": "root"},
                {"name": "c", "bone": "root", "attachment": "heavy"}],
      "skins": {"default": {
        "a": {"box": {"type": "boundingbox", "vertexCount": 3, "vertices": [0, 0, 10, 0, 0, 10]},
              "other": {"type": "boundingbox", "vertexCount": 3, "vertices": [0, 0, 10, 0, 0, 10]}},
        "c": {"heavy": {"type": "boundingbox", "vertexCount": 3,
                        "vertices": [1, 0, 0, 0, 1, 1, 0, 10, 0, 1, 1, 0, 0, 10, 1]}}}},
      "animations": {
        "shuffle": {"drawOrder": [{"time": 0, "offsets": [{"slot": "a", "offset": 2}]},
                                  {"time": 1, "offsets": [{"slot": "b", "offset": -1}, {"slot": "c", "offset": -1}]},
                                  {"time": 2}]},
        "bend": {"deform": {"default": {
          "a": {"box": [{"time": 0}, {"time": 1, "offset": 2, "vertices": [4, 0]}],
                "other": [{"time": 0, "vertices": [50, 50]}]},
          "c": {"heavy": [{"time": 0, "offset": 4, "vertices": [0, 6]}]}}}}
      }
    })";
    SkelRig rig(json);
    ASSERT_NE(rig.skeleton, nullptr) << rig.error;
    struct Order {
        float t;
        std::vector<int32_t> order;
    } orders[] = {{0.5f, {1, 2, 0}}, {1, {1, 2, 0}}, {1.5f, {1, 2, 0}}, {2, {0, 1, 2}}};
    // Key 1 moves b and c down by one each: b, c, a again, differently got.
    for (const Order& o : orders) {
        rig.Pose("shuffle", o.t);
        EXPECT_EQ(rig.skeleton->drawOrder, o.order) << o.t;
    }
    rig.Pose("bend", 0.5f);
    float box[6], heavy[6];
    Skel_ComputeWorldVertices(rig.skeleton, rig.skeleton->slots[0], rig.skeleton->slots[0].attachment, box, 0, 2);
    Skel_ComputeWorldVertices(rig.skeleton, rig.skeleton->slots[2], rig.skeleton->slots[2].attachment, heavy, 0, 2);
    EXPECT_NEAR(box[2], 12, 1e-5);  // halfway to +4; "other" is not shown and changes nothing
    EXPECT_NEAR(box[3], 0, 1e-5);
    EXPECT_NEAR(heavy[4], 0, 1e-5);
    EXPECT_NEAR(heavy[5], 16, 1e-5);  // the third weight's offset
    // A slot showing another attachment ignores the deform it holds.
    rig.skeleton->slots[0].attachment = Skel_GetAttachment(rig.skeleton, 0, "other");
    Skel_ComputeWorldVertices(rig.skeleton, rig.skeleton->slots[0], rig.skeleton->slots[0].attachment, box, 0, 2);
    EXPECT_NEAR(box[2], 10, 1e-5);
    // Back to the setup pose: no deform.
    Skel_SetSlotsToSetupPose(rig.skeleton);
    Skel_ComputeWorldVertices(rig.skeleton, rig.skeleton->slots[0], rig.skeleton->slots[0].attachment, box, 0, 2);
    EXPECT_NEAR(box[2], 10, 1e-5);
}

TEST(SkeletonConstraints, MisusedConstraintsAndTimelinesAreRefused)
{
    const std::string head = R"({"bones": [{"name": "root"}, {"name": "a", "parent": "root"},
        {"name": "b", "parent": "root"}], "slots": [{"name": "s", "bone": "a", "attachment": "box"},
        {"name": "r", "bone": "b"}], "skins": {"default": {"s": {"box": {"type": "boundingbox",
        "vertexCount": 3, "vertices": [0, 0, 1, 0, 0, 1]}}, "r": {"pic": {"path": "head"}}}}})";
    const std::string cases[] = {
        R"("ik": [{"name": "k", "bones": ["a", "b"], "target": "root"}])",  // b is no child of a
        R"("ik": [{"name": "k", "bones": [], "target": "root"}])",
        R"("ik": [{"name": "k", "bones": ["zz"], "target": "root"}])",
        R"("ik": [{"name": "k", "bones": ["a"], "target": "zz"}])",
        R"("animations": {"x": {"ik": {"zz": [{"time": 0}]}}})",
        R"("animations": {"x": {"drawOrder": [{"time": 0, "offsets": [{"slot": "s", "offset": 5}]}]}})",
        R"("animations": {"x": {"drawOrder": [{"time": 0, "offsets": [{"slot": "r", "offset": 0},
            {"slot": "s", "offset": 0}]}]}})",  // out of slot order
        R"("animations": {"x": {"drawOrder": [{"time": 0, "offsets": [{"slot": "s", "offset": 1},
            {"slot": "r", "offset": 0}]}]}})",  // two slots to one place
        R"("animations": {"x": {"deform": {"zz": {"s": {"box": [{"time": 0}]}}}}})",
        R"("animations": {"x": {"deform": {"default": {"s": {"zz": [{"time": 0}]}}}}})",
        R"("animations": {"x": {"deform": {"default": {"r": {"pic": [{"time": 0}]}}}}})",  // a region
        R"("animations": {"x": {"deform": {"default": {"s": {"box": [{"time": 0, "offset": 5,
            "vertices": [1, 2]}]}}}}})",
        R"("animations": {"x": {"attachments": {"default": {"s": {"box": {"deform": [{"time": 0,
            "vertices": [1, 2, 3, 4, 5, 6, 7]}]}}}}}})",
    };
    for (const std::string& tail : cases) {
        const std::string text = head.substr(0, head.size() - 1) + ", " + tail + "}";
        SkelRig rig(text);
        EXPECT_EQ(rig.data, nullptr) << tail;
        EXPECT_FALSE(rig.error.empty()) << tail;
    }
    SkelRig fine(head);
    EXPECT_NE(fine.data, nullptr) << fine.error;
}
