// The next game of the process for the overlay's tests: the pass of the test
// ends and another begins on the same game data.
#pragma once

#include <gtest/gtest.h>

#include "OverlayGame.h"
#include "runner/Run_Main.h"

namespace Ck47OvlNextGame {

struct Ck47OvlNextGameTest : overlaygame::OverlayGameTest {
    void NextGame()
    {
        Run_End();
        started = Run_Begin((folder + "/ostrel").c_str(),
                            "-game \"" + folder + "/data.win\" -noaudio -savedir \"" + folder + "/save\"");
        ASSERT_TRUE(started) << consoles.error.Text();
        DebugOverlayScale = 1.0f;
    }
};

}  // namespace Ck47OvlNextGame
