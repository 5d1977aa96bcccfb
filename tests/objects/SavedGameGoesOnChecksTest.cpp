// A saved game loaded back goes on as the game that saved it went on: the
// same positions, motion, animation, alarms and paths frame after frame.
#include <sstream>
#include <string>
#include <vector>

#include "ObjCheck.h"
#include "SavedRoomGame.h"
#include "library/Buffer_Manager.h"
#include "objects/Path.h"
#include "runner/Run_SaveGame.h"

using namespace objtest;

namespace {

struct Check26Save_GoesOn : objcheck::SavedRoomGameTest {
    // What the frames move: position, motion, frame, alarms, path and flags.
    static std::string Trace(CInstance* i)
    {
        std::ostringstream out;
        if (i == nullptr) return "gone";
        out << i->m_x << "," << i->m_y << " v " << i->m_speed << "/" << i->m_direction << " h " << i->m_hspeed << " "
            << i->m_vspeed << " img " << i->m_imageIndex << " a0 " << i->GetAlarm(0) << " a3 " << i->GetAlarm(3);
        if (const InstancePathTimeline* p = i->m_pathTimeline)
            out << " path " << p->pathIndex << " " << p->pathPosition << " " << p->pathSpeed << " tl "
                << p->timelinePosition;
        out << " flags " << (i->m_instanceFlags & ~(INSTANCE_BBOX_DIRTY | INSTANCE_PRECISE_BBOX));
        return out.str();
    }
    // One line a frame: both instances and the events that ran.
    std::vector<std::string> RunFrames(int32_t n)
    {
        std::vector<std::string> t;
        for (int32_t k = 0; k < n; ++k) {
            Log().clear();
            Run_Frame();
            std::string line = Trace(Find(100001)) + " | " + Trace(Find(100002)) + " |";
            for (const std::string& e : Log()) line += " " + e;
            t.push_back(line);
        }
        return t;
    }
};

}  // namespace

TEST_F(Check26Save_GoesOn, MotionAnimationAlarmsAndPathsGoOnAsBeforeTheSave)
{
    ObjectDef actor{"actor",
                    -1,
                    {{EVENT_STEP, STEP_NORMAL, LogEvent},
                     {EVENT_ALARM, 0, LogEvent},
                     {EVENT_ALARM, 3, LogEvent},
                     {EVENT_OTHER, OTHER_END_OF_PATH, LogEvent}}};
    ObjectDef block{"block", -1, {{EVENT_STEP, STEP_NORMAL, LogEvent}, {EVENT_ALARM, 0, LogEvent}}};
    ASSERT_NO_FATAL_FAILURE(StartRooms({actor, block}));
    CPath* path = Path_Data(Path_Add());
    path->AddPoint(0, 0, 100);
    path->AddPoint(40, 0, 50);
    path->AddPoint(40, 30, 100);
    // A path that turns and reverses at its end, an animation and two
    // alarms on one; motion with friction and gravity and an alarm on the other.
    CInstance* a = Find(100001);
    CInstance* b = Find(100002);
    a->SetSpriteIndex(objcheck::SPRITE_BOX);
    a->m_imageSpeed = 0.4f;
    a->SetPosition(50, 100);
    a->StartPath(0, 7, 1, 0, true, 3);
    a->SetAlarm(0, 3);
    a->SetAlarm(3, 9);
    b->SetPosition(10, 10);
    b->SetSpeed(5);
    b->SetDirection(30);
    b->m_friction = 0.25f;
    b->m_gravity = 0.5f;
    b->m_gravityDirection = 270;
    b->SetAlarm(0, 4);
    Run_Frame();
    // Thirty frames from the save (the path ends and turns back), then the
    // same thirty again from the load.
    const int32_t save = Buffer_Create(16, buffer_grow, 1);
    ASSERT_TRUE(Game_SaveBuffer(save));
    const std::vector<std::string> before = RunFrames(30);
    ASSERT_TRUE(Game_QueueLoadBuffer(save));
    const std::vector<std::string> after = RunFrames(30);
    std::string events;
    for (const std::string& line : before) events += line;
    ASSERT_NE(events.find("actor:2:0:"), std::string::npos);
    ASSERT_NE(events.find("actor:2:3:"), std::string::npos);
    ASSERT_NE(events.find("block:2:0:"), std::string::npos);
    ASSERT_NE(events.find("actor:7:8:"), std::string::npos);
    for (size_t k = 0; k < before.size(); ++k) EXPECT_EQ(after[k], before[k]) << "frame " << k;
    Buffer_Free(save);
}
