// A system made by code that runs while a persistent room is let go (after
// the particles' room end: a sequence's clean-up event) got its element in
// the room being left. The next room places the system again, and the
// element left behind named the system on: back in that room the system was
// drawn twice, and once the system was gone, whatever system took its slot.
#include <functional>

#include "ParticleGame.h"

namespace Ck43PartRoomLeft {

using testval::Num;

struct Ck43PartRoomLeftElements : parttest::ParticleGame {
    // The elements of the room that name the system.
    static int32_t ElementsNaming(const CRoom* r, int32_t id)
    {
        int32_t n = 0;
        for (const CLayer* l = r->m_layers.first; l; l = l->m_next)
            for (const CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next)
                if (e->m_type == eLayerElementType_ParticleSystem &&
                    static_cast<const CLayerParticleElement*>(e)->m_systemId == id)
                    ++n;
        return n;
    }
    // The room change as the runner makes it, with code of the room left run
    // after its particles' room end.
    void Switch(CRoom* to, const std::function<void()>& whileLeaving = nullptr)
    {
        Particle_RoomEnd();
        if (whileLeaving) whileLeaving();
        g_RunRoom = to;
        Particle_RoomStart();
    }
};

TEST_F(Ck43PartRoomLeftElements, ASystemMadeWhileARoomIsLeftIsDrawnOnceWhenItComesBack)
{
    CRoom* yard = room;
    yard->m_persistent = true;
    CRoom hall;
    int32_t kept = -1, dropped = -1;
    Switch(&hall, [&] {
        kept = Handle("part_system_create", {});
        dropped = Handle("part_system_create", {});
    });
    ASSERT_GE(kept, 0);
    ASSERT_GE(dropped, 0);
    EXPECT_EQ(ElementsNaming(&hall, kept), 1);
    Call("part_system_destroy", {Num(dropped)});

    // Back in the yard the system has one element; a system made there
    // takes the free slot, and no element left behind names it.
    Switch(yard);
    EXPECT_EQ(ElementsNaming(yard, kept), 1) << "drawn twice";
    EXPECT_EQ(Placement(kept), "dynamic 0");
    const int32_t later = Handle("part_system_create", {});
    EXPECT_EQ(later, dropped);
    EXPECT_EQ(ElementsNaming(yard, later), 1) << "an element left behind draws the system in its slot";
    Particle_RoomEnd();
    EXPECT_EQ(ElementsNaming(yard, kept), 0);
    EXPECT_EQ(Errors(), "");
}

}  // namespace Ck43PartRoomLeft
