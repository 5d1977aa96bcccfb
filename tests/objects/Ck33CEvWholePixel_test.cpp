// Collision events in whole-pixel box mode, in a game run by the runner: a
// nine-slice instance, whose scaled box is not whole numbers, gets its
// Collision events with an instance that starts within its last partial
// pixel, as place_meeting meets it, whichever of the two moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "EventRowLink.h"
#include "TestValues.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"

namespace {

using testval::Num;

enum : int32_t { CK33CEV_BOX = 0, CK33CEV_NINE = 1 };

// "self>other" per Collision event, in order.
std::vector<std::string> g_ck33CEvHits;

void Ck33CEv_Event(CInstance* self, CInstance* other)
{
    if (g_CurrentEventType == EVENT_COLLISION)
        g_ck33CEvHits.push_back(std::to_string(self->m_id) + ">" + std::to_string(other->m_id));
}

std::vector<std::string>& Ck33CEv_RowNames()
{
    static std::vector<std::string> names = {"txs_Object_obj_box_4_1", "txs_Object_obj_nine_4_0"};
    return names;
}

struct Ck33CEvWholePixel : RunnerEventGameTest, testing::WithParamInterface<bool> {
    void SetUp() override
    {
        g_ck33CEvHits.clear();
        ASSERT_NO_FATAL_FAILURE(MakeFolder("cevwhole"));
        PackGame g = EventGame_Make("CevWhole", 320, 240, 1, Ck33CEv_RowNames());
        if (GetParam()) g.options.flags |= PackOption_InclusiveBoundingBoxes;
        EventGame_AddWhitePage(g);
        // A 16 x 16 box about its centre, and one with nine-slice bounds from
        // its top left corner.
        PackSprite box = EventGame_WhiteBox("spr_box", 8);
        PackSprite nine = box;
        nine.name = "spr_nine";
        nine.originX = nine.originY = 0;
        nine.nineSlice = PackNineSlice{4, 4, 4, 4};
        g.sprites = {box, nine};
        // Each has a Collision event with the other.
        PackObjectType boxType;
        boxType.name = "obj_box";
        boxType.sprite = 0;
        boxType.events.push_back({EVENT_COLLISION, CK33CEV_NINE, 0});
        PackObjectType nineType;
        nineType.name = "obj_nine";
        nineType.sprite = 1;
        nineType.events.push_back({EVENT_COLLISION, CK33CEV_BOX, 1});
        g.objects = {boxType, nineType};
        g.rooms = {EventGame_Room("room_cev", 320, 240, {})};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck33CEv_RowNames, Ck33CEv_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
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
    static void Step(int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i) Run_Step();
    }
    static int32_t Count(const CInstance* self, const CInstance* other)
    {
        const std::string key = std::to_string(self->m_id) + ">" + std::to_string(other->m_id);
        return static_cast<int32_t>(std::count(g_ck33CEvHits.begin(), g_ck33CEvHits.end(), key));
    }
};

// The nine-slice box at 1.3 times ends within a pixel (its last one in
// whole-pixel mode, the one after it in float mode): a box starting at the
// next whole pixel meets it (as place_meeting says), one a pixel further does
// not. The events follow place_meeting's answer.
TEST_P(Ck33CEvWholePixel, ANineSliceBoxCollidesWithABoxStartingWithinItsLastPartialPixel)
{
    struct Case {
        const char* what;
        double x, y;  // the box's place (origin in its middle)
        bool meets;
    };
    const Case cases[] = {
        {"right, within the last pixel", 128, 108, true},
        {"below, within the last pixel", 108, 128, true},
        {"right, a pixel further", 129, 108, false},
        {"below, a pixel further", 108, 129, false},
    };
    for (const bool moveNine : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (moveNine ? ", the nine-slice moved last" : ", the box moved last"));
            CInstance* nine = Make(CK33CEV_NINE, 0, 0);
            CInstance* box = Make(CK33CEV_BOX, 300, 200);
            ASSERT_TRUE(nine && box);
            nine->SetImageXScale(1.3f);
            nine->SetImageYScale(1.3f);
            // Both settle apart, so only the one moved last is searched.
            Step(2);
            g_ck33CEvHits.clear();
            if (moveNine) {
                box->SetPosition(static_cast<float>(c.x), static_cast<float>(c.y));
                Step(1);
                g_ck33CEvHits.clear();
                nine->SetPosition(100, 100);
            } else {
                nine->SetPosition(100, 100);
                Step(1);
                g_ck33CEvHits.clear();
                box->SetPosition(static_cast<float>(c.x), static_cast<float>(c.y));
            }
            // The per-instance answer, by id (a walk of one instance).
            const bool meets = Real("place_meeting", {Num(100), Num(100), Num(box->m_id)}, nine) == 1.0;
            EXPECT_EQ(meets, c.meets);
            Step(1);
            EXPECT_EQ(Count(nine, box), meets ? 1 : 0);
            EXPECT_EQ(Count(box, nine), meets ? 1 : 0);
            // While they stay, the events go on each step.
            g_ck33CEvHits.clear();
            Step(1);
            EXPECT_EQ(Count(nine, box), meets ? 1 : 0);
            EXPECT_EQ(Count(box, nine), meets ? 1 : 0);
            Real("instance_destroy", {Num(nine->m_id)}, nullptr);
            Real("instance_destroy", {Num(box->m_id)}, nullptr);
            Step(1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, Ck33CEvWholePixel, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "WholePixel" : "Float"; });

}  // namespace
