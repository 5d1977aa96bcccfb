// The one-room runner game of RunnerRoomGame.h for network checks across the
// games one process runs: built-ins called by name, and the next game started
// in the same process as a follow-on game is.
#pragma once

#include <utility>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"

namespace net_test {

struct NetRunnerGameTest : runnerroom::RunnerRoomGameTest {
    static double Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double out = RValue_AsReal(&r);
        RValue_Release(&r);
        return out;
    }
    void NextGame()
    {
        Run_End();
        started = false;
        TearDown();
        SetUp();
    }
};

}  // namespace net_test
