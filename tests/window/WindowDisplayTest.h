// A display test with the window built-ins registered and no display change
// pending at either end of the test.
#pragma once

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "core/Builtin_Names.h"
#include "platform/Window_State.h"

class WindowDisplayTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        DisplayChangeCountdown = 0;
        if (Function_FindBuiltin("window_set_size") < 0)
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    }
    void TearDown() override
    {
        DisplayChangeCountdown = 0;
        DisplayTest::TearDown();
    }
    // Drops the window's minimum and maximum sizes a test set.
    static void ClearTrackLimits()
    {
        SharedRunnerBlock& b = g_SharedRunnerBlock;
        b.minTrackWidth = b.minTrackHeight = b.maxTrackWidth = b.maxTrackHeight = 0;
    }
};
