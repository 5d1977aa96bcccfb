// A running game saved and loaded back through the built-ins: the frames
// after the load play as the frames after the save did, with an instance
// following a path and running a time line, and another falling and
// animating mid-frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "SaveRoomGame.h"
#include "TestValues.h"
#include "animation/TimeLine.h"
#include "objects/Instance.h"
#include "objects/Path.h"
#include "runner/Run_Frame.h"

namespace Ck38Save {

using testval::Num;
// The paths and time lines a test adds go with it.
struct Ck38SaveRun : SaveRoomGameTest {
    void TearDown() override
    {
        SaveRoomGameTest::TearDown();
        Path_FreeAll();
        TimeLine_FreeAll();
    }
};

// What the frames change in an instance, as text ("gone" without it).
std::string Ck38Save_Motion(int32_t id)
{
    const CInstance* i = Instance_FindById(id);
    if (i == nullptr) return "gone";
    const InstancePathTimeline* p = i->m_pathTimeline;
    char out[320];
    std::snprintf(out, sizeof out,
                  "x=%g y=%g image=%g speed=%g hspeed=%g vspeed=%g path=%d at %g timeline=%d at %g flags=%x", i->m_x,
                  i->m_y, i->m_imageIndex, i->m_speed, i->m_hspeed, i->m_vspeed, p ? p->pathIndex : -1,
                  p ? p->pathPosition : 0, p ? p->timelineIndex : -1, p ? p->timelinePosition : 0, i->m_instanceFlags);
    return out;
}

constexpr int32_t kCk38SaveFrames = 5;

}  // namespace Ck38Save

using namespace Ck38Save;

TEST_F(Ck38SaveRun, FramesAfterALoadPlayAsAfterTheSave)
{
    objtest::ObjectDef a("obj_a", -1, {});
    objtest::ObjectDef b("obj_b", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}, true));
    EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
    Run_Start();
    const double timeline = Call("timeline_add", {});
    const double path = Call("path_add", {});
    ASSERT_GE(timeline, 0);
    ASSERT_GE(path, 0);
    for (const std::vector<double>& point : {std::vector<double>{0, 0}, {200, 0}, {200, 100}})
        Call("path_add_point", {Num(path), Num(point[0]), Num(point[1]), Num(100)});
    CInstance* follower = Instance_FindById(100001);
    RValue started = CallBuiltin("path_start", {Num(path), Num(3), Num(1), Num(0)}, follower);
    RValue_Release(&started);
    follower->SetTimelineIndex(static_cast<int32_t>(timeline));
    follower->SetTimelineSpeed(0.5f);
    follower->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING | INSTANCE_TIMELINE_LOOP;
    CInstance* faller = Instance_FindById(100002);
    faller->m_imageSpeed = 0.3f;
    faller->m_gravity = 0.5f;
    Run_Frame();
    Run_Frame();

    const double save = Call("buffer_create", {Num(16), Num(1), Num(1)});
    Call("game_save_buffer", {Num(save)});
    for (int32_t f = 0; f < kCk38SaveFrames; ++f) Run_Frame();
    const std::string followed = Ck38Save_Motion(100001), fell = Ck38Save_Motion(100002);
    ConsoleCapture consoles;
    Call("game_load_buffer", {Num(save)});
    for (int32_t f = 0; f < kCk38SaveFrames; ++f) Run_Frame();
    EXPECT_EQ(std::string(consoles.error.Text()), "");
    EXPECT_EQ(Ck38Save_Motion(100001), followed);
    EXPECT_EQ(Ck38Save_Motion(100002), fell);
    EXPECT_NE(followed.find("path=" + std::to_string(static_cast<int32_t>(path))), std::string::npos) << followed;
}
