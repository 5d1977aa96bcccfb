// A collision game whose room is also drawn: the objects "mover" and
// "still" with the resource and graphic built-ins, and an off-screen render
// target (with culling off) to read the drawn pixels from.
#pragma once

#include <gtest/gtest.h>

#include "../graphics/GraphicsTestEnv.h"
#include "CollisionGameTest.h"
#include "render/Render_State.h"

// The render fixture as a member: its setup, its target and pixel reads.
struct DrawnCollisionTarget : RenderTest {
    void TestBody() override {}
    using RenderTest::H;
    using RenderTest::Read;
    using RenderTest::SetPixelProjection;
    using RenderTest::SetUp;
    using RenderTest::target;
    using RenderTest::TearDown;
    using RenderTest::W;
};

struct DrawnCollisionGameTest : CollisionGameTest {
    DrawnCollisionTarget gl;

    void SetUp() override
    {
        GameTest::SetUp();
        gl.SetUp();
        StartCollisionGame({objtest::ObjectDef{"mover"}, objtest::ObjectDef{"still"}});
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        g_Render.draw.cullingDisabled = true;
    }
    void TearDown() override
    {
        g_Render.draw.cullingDisabled = false;
        CollisionGameTest::TearDown();
        gl.TearDown();
    }
};
