// A state compared with the room through its plan (the sync test's check of
// a frame run again) matches only while every field of each instance's fixed
// part is what a save would write: each field changed alone is found, in the
// comparison of every vector width the processor has.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RollbackGame.h"
#include "rollback/Rollback_Sync.h"

using namespace rollback_test;

namespace {

// A change of one field of the fixed part by d (+1 to make it, -1 to undo it).
struct FieldCase {
    // Names the field in the failure message, the only way to tell which row of the table a
    // mismatch came from.
    const char* what;
    // Must undo itself exactly when called with +1 and then -1, because the bytes are compared
    // again afterwards. Flag and bit cases ignore the second argument: the same XOR applied twice
    // gives back the old value.
    std::function<void(CInstance*, int32_t)> change;
};

const std::vector<FieldCase>& FieldCases()
{
    // The members are written directly, so a case moves one field and nothing is derived from it:
    // changing hspeed leaves speed as it was. Steps are 1 or 0.5, which small floats add and take
    // away without rounding, so x goes 10, 11, 10. A field added to the fixed part needs a row
    // here to be covered.
    static const std::vector<FieldCase> cases = {
        {"a flag", [](CInstance* i, int32_t) { i->m_instanceFlags ^= INSTANCE_SOLID; }},
        {"persistent", [](CInstance* i, int32_t) { i->m_instanceFlags ^= INSTANCE_PERSISTENT; }},
        {"sprite", [](CInstance* i, int32_t d) { i->m_spriteIndex += d; }},
        {"sequence frame time", [](CInstance* i, int32_t d) { i->m_sequenceFrameTime += d; }},
        {"previous sequence frame time", [](CInstance* i, int32_t d) { i->m_sequenceFrameTimePrevious += d; }},
        {"sequence speed", [](CInstance* i, int32_t d) { i->m_sequenceSpeedFactor += d; }},
        {"image index", [](CInstance* i, int32_t d) { i->m_imageIndex += d; }},
        {"image speed", [](CInstance* i, int32_t d) { i->m_imageSpeed += d; }},
        {"x scale", [](CInstance* i, int32_t d) { i->m_imageXScale += d; }},
        {"y scale", [](CInstance* i, int32_t d) { i->m_imageYScale += d; }},
        {"angle", [](CInstance* i, int32_t d) { i->m_imageAngle += d; }},
        {"alpha", [](CInstance* i, int32_t d) { i->m_imageAlpha -= 0.5f * d; }},
        {"blend", [](CInstance* i, int32_t) { i->m_imageBlend ^= 1; }},
        {"mask", [](CInstance* i, int32_t d) { i->m_maskIndex += d; }},
        {"depth", [](CInstance* i, int32_t d) { i->m_depth += d; }},
        {"x", [](CInstance* i, int32_t d) { i->m_x += d; }},
        {"y", [](CInstance* i, int32_t d) { i->m_y += d; }},
        {"x start", [](CInstance* i, int32_t d) { i->m_xStart += d; }},
        {"y start", [](CInstance* i, int32_t d) { i->m_yStart += d; }},
        {"x previous", [](CInstance* i, int32_t d) { i->m_xPrevious += d; }},
        {"y previous", [](CInstance* i, int32_t d) { i->m_yPrevious += d; }},
        {"direction", [](CInstance* i, int32_t d) { i->m_direction += d; }},
        {"speed", [](CInstance* i, int32_t d) { i->m_speed += d; }},
        {"friction", [](CInstance* i, int32_t d) { i->m_friction += d; }},
        {"gravity direction", [](CInstance* i, int32_t d) { i->m_gravityDirection += d; }},
        {"gravity", [](CInstance* i, int32_t d) { i->m_gravity += d; }},
        {"hspeed", [](CInstance* i, int32_t d) { i->m_hspeed += d; }},
        {"vspeed", [](CInstance* i, int32_t d) { i->m_vspeed += d; }},
        {"box left", [](CInstance* i, int32_t d) { i->m_bboxLeft -= d; }},
        {"box top", [](CInstance* i, int32_t d) { i->m_bboxTop -= d; }},
        {"box right", [](CInstance* i, int32_t d) { i->m_bboxRight += d; }},
        {"box bottom", [](CInstance* i, int32_t d) { i->m_bboxBottom += d; }},
        {"first alarm", [](CInstance* i, int32_t d) { i->m_alarms[0] += d; }},
        {"ninth alarm", [](CInstance* i, int32_t d) { i->m_alarms[8] += d; }},
        {"last alarm", [](CInstance* i, int32_t d) { i->m_alarms[INSTANCE_ALARM_COUNT - 1] += d; }},
        {"mouse over", [](CInstance* i, int32_t) { i->m_mouseOverState ^= 1; }},
        {"frame count", [](CInstance* i, int32_t d) { i->m_cachedFrameCount += d; }},
    };
    return cases;
}

struct Check27Rb_FixedPartMatch : RollbackGameTest {
    void TearDown() override
    {
        // The width limit is set through a free function and outlives the fixture, so it goes back
        // to 64, the widest the test uses. Being in TearDown, this also happens when an ASSERT
        // leaves the test early.
        Rollback_LimitVectorBytes(64);
        RollbackGameTest::TearDown();
    }
};

TEST_F(Check27Rb_FixedPartMatch, EachFieldChangedAloneIsFoundInEveryWidth)
{
    // Two instances, so that a change is also looked for in the second one, after a first that
    // matches.
    CInstance* a = Create(0, 10, 20);
    CInstance* b = Create(0, 30, 40);
    SetNumber(a, "hp", 3);
    SetNumber(b, "hp", 4);
    // The boxes current: the save and the comparison read them as they are.
    for (CInstance* i : {a, b}) {
        if (i->m_instanceFlags & INSTANCE_BBOX_DIRTY) i->EnsureBoundingBox(true);
        ASSERT_EQ(i->m_instanceFlags & INSTANCE_BBOX_DIRTY, 0u);
    }
    RollbackWriter w;
    std::vector<int32_t> list;
    int32_t count = 0;
    ASSERT_TRUE(Rollback_SerialiseInstances(w, &list, &count, false));
    // A copy of the saved bytes, the fixed reference for every comparison below; nothing is saved
    // again.
    const std::vector<uint8_t> first(w.Data(), w.Data() + w.Size());
    // The plan belongs to the last save, so it is fetched right after it; 0 is taken to mean that
    // no plan was made.
    const uint32_t plan = Rollback_LastBlockPlan();
    ASSERT_NE(plan, 0u);
    // Reads the live instances at each call. The result is the number of bytes matched: the full
    // size when all agree, 0 when something differs. The list's length is passed in bytes, 4 for
    // each entry.
    auto match = [&] {
        return Rollback_InstancesMatch(plan, first.data(), first.size(), 0, list.data(),
                                       static_cast<int32_t>(list.size() * 4));
    };
    for (const int32_t width : {16, 32, 64}) {
        Rollback_LimitVectorBytes(width);
        // Without this match at the start, the zeros expected below would prove nothing.
        ASSERT_EQ(match(), first.size()) << "unchanged, width " << width;
        for (const FieldCase& c : FieldCases())
            for (CInstance* changed : {a, b}) {
                const std::string what = std::string(c.what) + " of the " + (changed == a ? "first" : "second") +
                                         ", width " + std::to_string(width);
                c.change(changed, 1);
                // An EXPECT, so one missed field doesn't hide the others: 37 fields on two
                // instances give 74 changes per width.
                EXPECT_EQ(match(), 0u) << what;
                c.change(changed, -1);
                // Shows that the undo was complete; a leftover change would make each later case
                // report 0 whether or not its own field is compared.
                EXPECT_EQ(match(), first.size()) << what << ": undone";
            }
    }
}

}  // namespace
