// The view variables read without a running room and between draws: with no
// room there is no view being drawn, so view_current reads -1 like the other
// view rows, and view 0 once a room runs.
#include "BuiltinCalls.h"
#include "CamEdgeTest.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Room.h"
#include "render/Render_State.h"

namespace check32cam_view_variables {

using Check32CamViewVariablesTest = cam_edge::CamEdgeTest;

double Check32CamRead(const char* name, int32_t index = 0)
{
    RValue r;
    RValue_InitUndefined(&r);
    Variable_GetBuiltIn(nullptr, Variable_BuiltIn_Find(name), index, &r);
    const double v = RValue_AsReal(&r);
    RValue_Release(&r);
    return v;
}

TEST_F(Check32CamViewVariablesTest, ViewCurrentIsMinusOneWithoutARoom)
{
    if (Variable_BuiltIn_Find("view_current") < 0) Variable_BuiltIn_Init();
    g_RunRoom = nullptr;
    g_Render.roomViews.current = 0;  // as the last room's draw left it
    EXPECT_EQ(Check32CamRead("view_current"), -1);
    EXPECT_EQ(Check32CamRead("view_xport"), -1);  // its neighbours in the table
    EXPECT_EQ(Check32CamRead("view_camera"), 0);

    CRoom room;
    g_RunRoom = &room;
    EXPECT_EQ(Check32CamRead("view_current"), 0);
    g_Render.roomViews.current = 3;  // during view 3's draw
    EXPECT_EQ(Check32CamRead("view_current"), 3);
    g_Render.roomViews.current = 0;
    g_RunRoom = nullptr;
}

}  // namespace check32cam_view_variables
