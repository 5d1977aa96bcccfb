// A skeletal instance turned by an image_angle past some 1.08e38 degrees,
// where the product with pi leaves the float range: its posed bounding
// polygons, its box and the bone places the built-ins report are those of
// the same angle less whole turns.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "TestValues.h"
#include "core/Array.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"

namespace Ck48SkeletonHugeAngles {

using testval::Num;
using testval::Str;

TPageEntry g_Ck48SkeletonPage{};

struct Ck48SkeletonHugeAngles : skelgame::OneObjectSkeletonTest {
    void SetUp() override
    {
        skelgame::OneObjectSkeletonTest::SetUp();
        EnterBuiltinArea(BUILTIN_AREA_DS);
    }
    // What the instance reports at its angle now: its box, the built-ins'
    // bounds and the places of bone b2.
    static std::vector<double> Seen(CInstance* i, int32_t map)
    {
        Compute_BoundingBox(i, true);
        std::vector<double> out = {i->m_bboxLeft, i->m_bboxTop, i->m_bboxRight, i->m_bboxBottom};
        RValue box = CallBuiltin("skeleton_get_minmax", {}, i, i);
        for (int32_t k = 0; k < 4; ++k) out.push_back(RValue_ToReal(Array_ItemPtr(box.pRefArray, k)));
        RValue_Release(&box);
        RValue bounds = CallBuiltin("skeleton_get_bounds", {Num(0)}, i, i);
        for (int32_t k = 2; k < Array_Length(bounds.pRefArray); ++k)
            out.push_back(RValue_ToReal(Array_ItemPtr(bounds.pRefArray, k)));
        RValue_Release(&bounds);
        skelgame::SkeletonGameTest::Number("skeleton_bone_state_get", {Str("b2"), Num(map)}, i);
        for (const char* key : {"worldX", "worldY"})
            out.push_back(skelgame::SkeletonGameTest::Number("ds_map_find_value", {Num(map), Str(key)}, i));
        return out;
    }
};

TEST_F(Ck48SkeletonHugeAngles, BoundsAndBonePlacesAreThoseOfTheFoldedAngle)
{
    CInstance* i = Create(0, 100, 50);
    i->SetSpriteIndex(SkelFixture_AddSprite(kSkelFixtureJson, &g_Ck48SkeletonPage));
    i->m_imageSpeed = 0;
    const int32_t map = int32_t(skelgame::SkeletonGameTest::Number("ds_map_create", {}, i));
    const struct {
        float huge, folded;
    } cases[] = {{1.1e38f, 56}, {3e38f, 152}, {-1.5e38f, -256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "image_angle " << c.huge);
        i->SetImageAngle(c.folded);
        const std::vector<double> folded = Seen(i, map);
        ASSERT_GT(folded.size(), 10u);  // the box polygon's points are there
        i->SetImageAngle(c.huge);
        const std::vector<double> huge = Seen(i, map);
        for (double v : huge) EXPECT_TRUE(std::isfinite(v)) << v;
        EXPECT_EQ(huge, folded);
    }
}

}  // namespace Ck48SkeletonHugeAngles
