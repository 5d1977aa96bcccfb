// The GUI layer's tests on a 1280 x 720 display (the window's back buffer),
// the GUI settings and the display's size put back after each.
#pragma once

#include <cstdint>

#include "ServicesTestUtil.h"
#include "input/IO_Mapping.h"
#include "render/Render_State.h"

namespace services_test {

struct GuiDisplayTest : ServicesTest {
    GUISettings saved;
    int32_t savedWidth = 0, savedHeight = 0;
    void SetUp() override
    {
        ServicesTest::SetUp();
        saved = g_IO.gui;
        savedWidth = g_Render.display.backBufferWidth;
        savedHeight = g_Render.display.backBufferHeight;
        g_Render.display.backBufferWidth = 1280;
        g_Render.display.backBufferHeight = 720;
    }
    void TearDown() override
    {
        g_Render.display.backBufferWidth = savedWidth;
        g_Render.display.backBufferHeight = savedHeight;
        g_IO.gui = saved;
        ServicesTest::TearDown();
    }
};

}  // namespace services_test
