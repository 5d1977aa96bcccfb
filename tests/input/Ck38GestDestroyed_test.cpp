// Instances that go away during a drag: one destroyed by another's DragStart
// (in the same batch) and then freed by the room, and one made under the
// start point by a Dragging event. Neither gets a further event of the drag;
// the one still there gets them all, and the global form goes on throughout.
#include <algorithm>
#include <vector>

#include "GestureGame.h"
#include "objects/Command_Instance.h"
#include "objects/Room.h"

namespace Ck38Gest {

using namespace gesturetest;

CInstance* s_ck38GestVictim = nullptr;
int32_t s_ck38GestMade = -1;

// Records every event; the pad's DragStart destroys the victim, its first
// Dragging makes a new pad at the drag's start.
void Ck38GestDestroyed_Event(CInstance* self, CInstance* other)
{
    RecordGesture(self, other);
    if (g_CurrentEventNumber == GESTURE_DRAG_START && s_ck38GestVictim && self != s_ck38GestVictim) {
        Command_Destroy(s_ck38GestVictim);
        s_ck38GestVictim = nullptr;
    }
    if (g_CurrentEventNumber == GESTURE_DRAGGING && s_ck38GestMade < 0) {
        CInstance* made = Command_Create(0, 100, 100, 0, nullptr, nullptr);
        made->m_spriteIndex = 0;
        s_ck38GestMade = made->m_id;
    }
}

struct Ck38GestDestroyed : GestureGame {
    TCompiledEvent Handler() const override { return Ck38GestDestroyed_Event; }
    std::vector<int32_t> Instances(int32_t sub) const
    {
        std::vector<int32_t> out;
        for (const GestureSeen* s : Of(sub)) out.push_back(s->instance);
        return out;
    }
};

TEST_F(Ck38GestDestroyed, InstancesGoneOrMadeDuringADragGetNoMoreOfIt)
{
    // A second pad over the first, later in the instance order.
    CInstance* victim = Create(0, 104, 100);
    victim->m_spriteIndex = 0;
    const int32_t victimId = victim->m_id;
    s_ck38GestVictim = victim;
    s_ck38GestMade = -1;

    for (int32_t i = 0; i < 12; ++i) Frame({{0, 100, 100}});
    // The pad's DragStart came first and destroyed the victim before its turn.
    EXPECT_EQ(Instances(GESTURE_DRAG_START), std::vector<int32_t>{pad->m_id});
    room->RemoveDestroyedInstances(false);
    EXPECT_EQ(Instance_FindById(victimId), nullptr);

    for (int32_t x : {120, 140, 160}) Frame({{0, x, 100}});
    Frame({});
    ASSERT_GE(s_ck38GestMade, 0);
    const std::vector<int32_t> padOnly(3, pad->m_id);
    EXPECT_EQ(Instances(GESTURE_DRAGGING), padOnly);
    EXPECT_EQ(Instances(GESTURE_DRAG_END), std::vector<int32_t>{pad->m_id});
    // The global form reached the watcher every frame.
    EXPECT_EQ(Of(GESTURE_DRAGGING + GESTURE_GLOBAL_OFFSET).size(), 3u);
    EXPECT_EQ(Of(GESTURE_DRAG_END + GESTURE_GLOBAL_OFFSET).size(), 1u);

    // The pad made under the start point is found by the next touch there.
    s_gesturesSeen.clear();
    Frame({{0, 100, 100}});
    Frame({});
    std::vector<int32_t> taps = Instances(GESTURE_TAP);
    std::sort(taps.begin(), taps.end());
    EXPECT_EQ(taps, (std::vector<int32_t>{pad->m_id, s_ck38GestMade}));
}

}  // namespace Ck38Gest
