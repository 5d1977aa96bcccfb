// The object tests' saved-game fixture: the runner's two-room saved-game game
// with the object tests' sprites hooked in, and no path left from an earlier
// test or for a later one.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "../runner/SaveRoomGame.h"
#include "ObjCheck.h"
#include "objects/Path.h"

namespace objcheck {

struct SavedRoomGameTest : SaveRoomGameTest {
    std::unique_ptr<SpriteHooks> sprites;

    void SetUp() override
    {
        SaveRoomGameTest::SetUp();
        Path_FreeAll();
    }
    void TearDown() override
    {
        Game_DropPendingLoad();
        sprites.reset();
        SaveRoomGameTest::TearDown();
        Path_FreeAll();
    }
    // Loads the objects into the two rooms, hooks the sprites in and starts
    // the game in room 0; the log is cleared of the start's events.
    void StartRooms(const std::vector<std::optional<objtest::ObjectDef>>& objects, bool room1Persistent = false)
    {
        ASSERT_NO_FATAL_FAILURE(LoadRooms(objects, room1Persistent));
        sprites = std::make_unique<SpriteHooks>();
        Run_Start();
        ASSERT_EQ(g_RunState.roomIndex, 0);
        objtest::Log().clear();
    }
    // The instance of the running room with that id, on its active or its
    // inactive list.
    static CInstance* Find(int32_t id, bool inactive = false)
    {
        for (CInstance* i = inactive ? g_RunRoom->m_inactive.first : g_RunRoom->m_active.first; i; i = i->m_roomNext)
            if (i->m_id == id) return i;
        return nullptr;
    }
};

}  // namespace objcheck
