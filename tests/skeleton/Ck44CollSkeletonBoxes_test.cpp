// The shape queries on a skeletal instance without the precise flag: they
// answer from its bounding box, as they do for every other sprite, and only
// a precise query tests the skeleton's bounding polygons. Turned by 45
// degrees, the fixture's square polygon leaves the corners of its box empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "TestValues.h"
#include "objects/Geometry.h"

using namespace objtest;

namespace Ck44CollSkeletonBoxes {

TPageEntry g_page{};

using Ck44CollSkeletonBoxes = skelgame::OneObjectSkeletonTest;

constexpr double kNoone = -4;

// A shape query of object 0 without notme: the shape's numbers, then the
// object, the precise flag and notme.
double Query(const char* name, const std::vector<double>& shape, double precise, CInstance* self)
{
    std::vector<RValue> args;
    for (double v : shape) args.push_back(testval::Num(v));
    for (double v : {0.0, precise, 0.0}) args.push_back(testval::Num(v));
    return skelgame::SkeletonGameTest::Number(name, std::move(args), self);
}

TEST_F(Ck44CollSkeletonBoxes, QueriesWithoutThePreciseFlagAnswerFromTheBox)
{
    CInstance* s = Create(0, 100, 50);
    s->SetSpriteIndex(SkelFixture_AddSprite(kSkelFixtureJson, &g_page));
    s->m_imageSpeed = 0;
    s->SetImageAngle(45);
    Compute_BoundingBox(s, true);
    const double l = s->m_bboxLeft, t = s->m_bboxTop;
    const double cx = (s->m_bboxLeft + s->m_bboxRight) / 2, cy = (s->m_bboxTop + s->m_bboxBottom) / 2;
    ASSERT_GT(s->m_bboxRight - l, 12.0);  // the turned square's box, wider than the square
    const double self = double(s->m_id);
    // Each shape lies in the box's top-left corner, outside the turned square.
    const struct {
        const char* name;
        std::vector<double> shape;
    } corners[] = {
        {"collision_point", {l + 1, t + 1}},
        {"collision_rectangle", {l + 0.6, t + 0.6, l + 1.6, t + 1.6}},
        {"collision_line", {l + 0.5, t + 1, l + 1.5, t + 1.2}},
        {"collision_circle", {l + 1.5, t + 1.5, 0.8}},
        {"collision_ellipse", {l + 0.7, t + 0.7, l + 2.3, t + 2.3}},
    };
    for (const auto& c : corners) {
        for (double precise : {0.0, 1.0}) {
            SCOPED_TRACE(testing::Message() << c.name << " precise " << precise);
            EXPECT_EQ(Query(c.name, c.shape, precise, s), precise != 0 ? kNoone : self);
        }
    }
    // At the middle, inside the square, both meet it.
    for (double precise : {0.0, 1.0}) EXPECT_EQ(Query("collision_point", {cx, cy}, precise, s), self);
}

// Without a bounding shape in its pose a skeleton covers no place: no
// point, rectangle or line over it meets it, precise or not.
TEST_F(Ck44CollSkeletonBoxes, ASkeletonWithoutABoundingShapeMeetsNothing)
{
    std::string json = kSkelFixtureJson;
    const std::string attached = R"("attachment": "box")";
    json.replace(json.find(attached), attached.size(), R"("attachment": "none")");
    CInstance* s = Create(0, 100, 50);
    s->SetSpriteIndex(SkelFixture_AddSprite(json.c_str(), &g_page));
    s->m_imageSpeed = 0;
    const struct {
        const char* name;
        std::vector<double> shape;
    } around[] = {
        {"collision_point", {100.5, 50.5}},
        {"collision_rectangle", {90, 40, 110, 60}},
        {"collision_line", {90, 50.5, 110, 50.5}},
    };
    for (const auto& c : around)
        for (double precise : {0.0, 1.0}) {
            SCOPED_TRACE(testing::Message() << c.name << " precise " << precise);
            EXPECT_EQ(Query(c.name, c.shape, precise, s), kNoone);
        }
}

}  // namespace Ck44CollSkeletonBoxes
