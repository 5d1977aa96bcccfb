// A layer-drawing test whose game is started by the runner (Run_StartRoom):
// the game is ended and the runner's rooms let go before the drawing
// fixture's own teardown puts its room back.
#pragma once

#include "../graphics/LayerDrawTest.h"
#include "../runner/RoomGame.h"

class RunRoomDrawTest : public drawtest::LayerDrawTest {
protected:
    void TearDown() override
    {
        if (gameUp) {
            Run_EndGame();
            Room_InitAll();
            g_GameHeader.roomOrder.clear();
            g_RunRoom = room;
        }
        LayerDrawTest::TearDown();
    }
};
