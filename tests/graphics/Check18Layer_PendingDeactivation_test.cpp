// An instance deactivated during a draw pass is only moved to the end of its
// layer's elements when the step's changes are applied: until then the walk
// over the layer passes it over and draws the instances after it.
#include "LayerDrawTest.h"

using namespace drawtest;

namespace {

int32_t s_check18PendingVictim = -1;

void Check18Pending_DeactivateVictim(CInstance* self, CInstance* other)
{
    objtest::LogEvent(self, other);
    RValue r = CallBuiltin("instance_deactivate_object", {testval::Num(s_check18PendingVictim)}, self);
    RValue_Release(&r);
}

void Check18Pending_Log(CInstance* self, CInstance* other) { objtest::LogEvent(self, other); }

std::vector<std::string> Check18Pending_Events()
{
    std::vector<std::string> out;
    for (const std::string& line : objtest::Log()) out.push_back(line.substr(0, line.rfind(':')));
    return out;
}

// The draw pass (sub 0) or the Pre-Draw pass (sub 76) over one layer holding
// [first, victim, later, later], where first's event deactivates victim.
struct Check18PendingDraw : LayerDrawTest {
    void Check18Pending_Check(int32_t sub)
    {
        using objtest::EventDef;
        StartGame({objtest::ObjectDef{"first", -1, {EventDef{8, sub, Check18Pending_DeactivateVictim}}},
                   objtest::ObjectDef{"victim", -1, {EventDef{8, sub, Check18Pending_Log}}},
                   objtest::ObjectDef{"later", -1, {EventDef{8, sub, Check18Pending_Log}}}});
        CLayer* layer = Layer_Create(room, 0, "L");
        // Instances join the head of the layer: made from the last.
        for (int32_t obj : {2, 2, 1, 0}) Command_Create(obj, 0, 0, 0, nullptr, nullptr, layer->m_id);
        ASSERT_EQ(static_cast<CLayerInstanceElement*>(layer->m_elementsHead)->m_instance->m_objectIndex, 0);
        s_check18PendingVictim = static_cast<CLayerInstanceElement*>(layer->m_elementsHead->m_next)->m_instance->m_id;
        const std::string s = std::to_string(sub);
        const std::vector<std::string> expected{"first:8:" + s, "later:8:" + s, "later:8:" + s};
        auto pass = [&] {
            objtest::Log().clear();
            if (sub == 0) DrawTheRoom(View(0, 0));
            else Perform_PreDrawEvent(View(0, 0), 8, sub, false);
            return Check18Pending_Events();
        };
        EXPECT_EQ(pass(), expected) << "deactivated in this pass, not yet moved";
        // Applied: the deactivated instance stands at the end, where the walk stops.
        UpdateActiveLists();
        EXPECT_EQ(pass(), expected);
        Room_ReleaseLayerElements(room);
    }
};

TEST_F(Check18PendingDraw, TheDrawPassDrawsTheInstancesAfterOneDeactivatedInIt) { Check18Pending_Check(0); }
TEST_F(Check18PendingDraw, ThePreDrawPassRunsTheInstancesAfterOneDeactivatedInIt) { Check18Pending_Check(76); }

}  // namespace
