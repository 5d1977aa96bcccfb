// instance_create_layer given a layer id that is a number no int32 holds:
// it names no layer (NaN read as layer 0 made the instance on the room's
// layer of id 0).
#include <gtest/gtest.h>

#include <limits>

#include "Check31LayGame.h"
#include "ConsoleCapture.h"

namespace Ck40Inst {

using namespace check31lay;
using testval::Num;

// The "Back" layer has id 0 here.
struct Ck40InstLayerZero : Check31LayGame {
    void AdjustGame(PackGame& g) override
    {
        Check31LayGame::AdjustGame(g);
        g.rooms[0]->layers[1].id = 0;
    }
};

TEST_F(Ck40InstLayerZero, ALayerIdNoInt32HoldsNamesNoLayer)
{
    Step(1);
    const int32_t before = g_RunRoom->m_active.count;
    for (double layer : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity(),
                         4294967296.0}) {
        SCOPED_TRACE(layer);
        ConsoleCapture capture;
        EXPECT_EQ(Check31Lay_Call("instance_create_layer", {Num(50), Num(50), Num(layer), Num(1)}), -4);
        EXPECT_STREQ(capture.error.Text(), "Specified layer does not exist\n");
    }
    EXPECT_EQ(g_RunRoom->m_active.count, before);
    // Layer 0 itself is there.
    const double made = Check31Lay_Call("instance_create_layer", {Num(50), Num(50), Num(0), Num(1)});
    CInstance* i = Instance_FindById(static_cast<int32_t>(made));
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->m_layerId, 0);
}

}  // namespace Ck40Inst
