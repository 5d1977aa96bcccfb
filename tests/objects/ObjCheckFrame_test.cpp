// One frame of a running game, recorded event by event: the order of the
// animation end, begin step, alarm, keyboard, step, outside and boundary,
// collision and end step events, and what an event changes for the events
// after it in the same frame.
#include "../runner/RoomGame.h"
#include "ObjCheck.h"
#include "input/IO_State.h"

using namespace objtest;

namespace {

enum : int32_t { FRAME_ACTOR = 0, FRAME_BLOCK = 1 };
constexpr int32_t kKeyA = 65;

struct FrameOrder : roomtest::TwoRoomGameTest {
    std::unique_ptr<objcheck::SpriteHooks> sprites;

    void TearDown() override
    {
        IO_ClearKeys();
        sprites.reset();
        roomtest::TwoRoomGameTest::TearDown();
    }
    CInstance* Find(int32_t id)
    {
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
            if (i->m_id == id) return i;
        return nullptr;
    }
    void Start(const std::vector<std::optional<ObjectDef>>& objects)
    {
        ASSERT_NO_FATAL_FAILURE(LoadRooms(objects));
        Run_Start();
        ASSERT_EQ(g_RunState.roomIndex, 0);
        sprites = std::make_unique<objcheck::SpriteHooks>();
        IO_ResetKeyMap();  // keys stand for themselves
        Run_Frame();       // the input's first step takes the state as it finds it
        Log().clear();
    }
};

// The events of one object, each logging itself.
std::vector<EventDef> FrameLogged(const std::vector<std::pair<int32_t, int32_t>>& events)
{
    std::vector<EventDef> defs;
    for (auto [type, sub] : events) defs.push_back({type, sub, LogEvent});
    return defs;
}

}  // namespace

TEST_F(FrameOrder, EveryKindOfEventInItsPlaceWithinTheFrame)
{
    ASSERT_NO_FATAL_FAILURE(Start({
        ObjectDef{"actor", -1,
                  FrameLogged({{EVENT_STEP, STEP_END},
                               {EVENT_OTHER, OTHER_ANIMATION_END},
                               {EVENT_COLLISION, FRAME_BLOCK},
                               {EVENT_OTHER, OTHER_INTERSECT_BOUNDARY},
                               {EVENT_OTHER, OTHER_OUTSIDE_ROOM},
                               {EVENT_STEP, STEP_NORMAL},
                               {EVENT_KEYPRESS, kKeyA},
                               {EVENT_KEYBOARD, kKeyA},
                               {EVENT_ALARM, 0},
                               {EVENT_STEP, STEP_BEGIN}})},
        ObjectDef{"block"},
    }));
    CInstance* actor = Find(100001);
    CInstance* block = Find(100002);
    ASSERT_TRUE(actor && block);
    // Both wholly left of the room, overlapping; the actor's animation ends
    // in this frame and its alarm runs out.
    for (CInstance* i : {actor, block}) {
        i->SetSpriteIndex(objcheck::SPRITE_BOX);
        i->SetPosition(-50, 20);
    }
    actor->m_imageIndex = 1.5f;
    actor->SetAlarm(0, 1);
    IO_OnKeyDown(kKeyA, 0, false);
    Run_Frame();
    const std::string a = std::to_string(actor->m_id);
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "actor:7:7:" + a,   // the animation advances before the step events
                         "actor:3:1:" + a,   // begin step
                         "actor:2:0:" + a,   // alarm
                         "actor:5:65:" + a,  // keyboard
                         "actor:9:65:" + a,  // key press
                         "actor:3:0:" + a,   // step
                         "actor:7:0:" + a,   // outside room
                         "actor:7:1:" + a,   // intersect boundary
                         "actor:4:1:" + a,   // collision
                         "actor:3:2:" + a,   // end step
                     }));
    // The next frame: the key is held (no press), the alarm and the
    // animation end are spent, the instance is still outside (no second
    // outside event), the boundary and the collision repeat.
    Log().clear();
    Run_Frame();
    EXPECT_EQ(Log(), (std::vector<std::string>{"actor:3:1:" + a, "actor:5:65:" + a, "actor:3:0:" + a, "actor:7:1:" + a,
                                               "actor:4:1:" + a, "actor:3:2:" + a}));
}
