// Skeletal sprites whose texts hold absurd numbers: the size of the pose
// past the integer range, and numbers past the float range.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SkeletonFixtures.h"
#include "SkeletonSprites.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "sprites/Sprite_Main.h"
#include "sys/skeleton/Skeleton.h"

using namespace objtest;

namespace {

TPageEntry g_SkelCheck9SizePage{};

// One 16 x 16 region on the root, its "scaleX" as given.
std::string SkelCheck9Size_Json(const char* scaleX)
{
    return std::string(R"({"bones": [{"name": "root"}],
      "slots": [{"name": "s", "bone": "root", "attachment": "head"}],
      "skins": {"default": {"s": {"head": {"width": 16, "height": 16, "scaleX": )") +
           scaleX + "}}}}}";
}

struct SkelCheck9Sizes : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"skel"}}));
        Sprite_InstallHooks();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        g_ErrorSuppress = true;
    }
    void TearDown() override
    {
        g_ErrorSuppress = false;
        Function_Free();
        GameTest::TearDown();
        Sprite_Init();
        Skel_SetYDown(false);
        SkelAtlas_SetHooks(nullptr, nullptr);
    }
    double SpriteCall(const char* name, int32_t sprite)
    {
        RValue a;
        RValue_InitReal(&a, sprite);
        CInstance* i = Create(0);
        RValue r = CallBuiltin(name, {a}, i, i);
        const double d = RValue_ToReal(&r);
        RValue_Release(&r);
        return d;
    }
};

}  // namespace

// A size past the integer range holds at the largest integer (it wrapped to
// the smallest); a number no float holds reads as absent, as a number that
// is not finite does (it became an infinity and the size nothing at all).
TEST_F(SkelCheck9Sizes, AbsurdScalesGiveSizesInRange)
{
    const struct {
        const char* scaleX;
        double width;
    } cases[] = {{"2", 32}, {"1e30", INT32_MAX}, {"-1e30", INT32_MAX}, {"1e39", 16}, {"-1e300", 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scaleX);
        const int32_t sprite = SkelFixture_AddSprite(SkelCheck9Size_Json(c.scaleX).c_str(), &g_SkelCheck9SizePage);
        EXPECT_EQ(SpriteCall("sprite_get_width", sprite), c.width);
        EXPECT_EQ(SpriteCall("sprite_get_height", sprite), 16);
    }
}

// Vertices past the float range are refused as numbers that are not finite are.
TEST_F(SkelCheck9Sizes, VerticesPastTheFloatRangeAreRefused)
{
    std::string error;
    SkelAtlas* atlas = SkelAtlas_Read(kSkelFixtureAtlas, strlen(kSkelFixtureAtlas), "", nullptr, &error);
    ASSERT_NE(atlas, nullptr) << error;
    const std::string json = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
      "skins": {"default": {"s": {"b": {"type": "boundingbox", "vertexCount": 3,
      "vertices": [0, 0, 1e39, 0, 1, 1]}}}}})";
    std::vector<char> copy(json.begin(), json.end());
    SkelData* data = SkelData_Read(atlas, copy.data(), copy.size(), &error);
    EXPECT_EQ(data, nullptr);
    EXPECT_NE(error.find("holds no number"), std::string::npos) << error;
    SkelData_Free(data);
    SkelAtlas_Free(atlas);
}
