// A game of object types for the collision checks made through the built-in
// table: the sprites' hooks and mask tests installed, the collision tree
// empty and the game area's built-ins entered; all taken down after.
#pragma once

#include <optional>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "core/Code_Function.h"
#include "objects/CollisionTree.h"
#include "sprites/Sprite_Collision.h"
#include "sprites/Sprite_Main.h"

struct CollisionGameTest : objtest::GameTest {
    // Called from a derived fixture's SetUp, after GameTest::SetUp.
    void StartCollisionGame(const std::vector<std::optional<objtest::ObjectDef>>& objects)
    {
        ASSERT_TRUE(objtest::LoadGame(objects));
        Sprite_InstallHooks();
        SpriteCollision_InstallMaskTests();
        CollisionTree_Reset();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
    }
    void TearDown() override
    {
        Function_Free();
        CollisionTree_Reset();
        CollisionTree_Free();
        Sprite_Init();
        objtest::GameTest::TearDown();
    }
};
