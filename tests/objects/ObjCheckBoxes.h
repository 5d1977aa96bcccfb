// A game of objects drawn with the checks' box sprite, for the shape and
// motion checks: its objects loaded, the sprite hooks and a fresh collision
// tree set up, the built-ins in the game's area.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Event_TestGame.h"
#include "ObjCheck.h"
#include "core/Variable_BuiltIn.h"
#include "objects/CollisionTree.h"
#include "objects/Path.h"

namespace objcheck {

struct BoxGameTest : objtest::GameTest {
    std::unique_ptr<SpriteHooks> sprites;

    void LoadBoxGame(const std::vector<std::optional<objtest::ObjectDef>>& objects)
    {
        ASSERT_TRUE(objtest::LoadGame(objects));
        sprites = std::make_unique<SpriteHooks>();
        CollisionTree_Reset();
        g_CollisionTrackAll = false;
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
    }
    void TearDown() override
    {
        Function_Free();
        CollisionTree_Reset();
        CollisionTree_Free();
        g_CollisionTrackAll = false;
        sprites.reset();
        objtest::GameTest::TearDown();
    }
    // The motion and path built-ins beside the game's, with the built-in
    // variables and no paths; after LoadBoxGame. Left before TearDown.
    void EnterMotionBuiltins()
    {
        Function_AddArea(BUILTIN_AREA_RESOURCE);
        Variable_BuiltIn_Init();
        Path_FreeAll();
    }
    void LeaveMotionBuiltins()
    {
        Path_FreeAll();
        Variable_BuiltIn_Free();
    }
    CInstance* Make(int32_t obj, float x, float y)
    {
        CInstance* i = Create(obj, x, y);
        i->SetSpriteIndex(SPRITE_BOX);
        return i;
    }
};

}  // namespace objcheck
