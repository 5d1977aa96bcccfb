// object_event_clear of collision events: a collision event with an object
// also answers the object's descendants, and clearing one of those keys
// leaves the others as they were.
#include "Event_TestGame.h"
#include "ObjCheck.h"
#include "TestValues.h"
#include "objects/Collision.h"
#include "objects/CollisionTree.h"
#include "objects/Function_ObjectAssets.h"

using namespace objtest;
using testval::Num;

namespace {

// 0 "hunter" with a collision event with 1 "prey"; 2 "cub" and 3 "runt"
// descend from the prey (the runt under the cub); 4 "stalker" under the hunter.
enum : int32_t { HUNTER = 0, PREY = 1, CUB = 2, RUNT = 3, STALKER = 4 };

struct ClearCollision : GameTest {
    std::unique_ptr<objcheck::SpriteHooks> sprites;

    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"hunter", -1, {{EVENT_COLLISION, PREY, LogEvent}}}, ObjectDef{"prey"},
                              ObjectDef{"cub", PREY}, ObjectDef{"runt", CUB}, ObjectDef{"stalker", HUNTER}}));
        sprites = std::make_unique<objcheck::SpriteHooks>();
        Function_Free();
        Function_AddArea(BUILTIN_AREA_RESOURCE);
        ObjectAssets_RegisterBuiltins();
        CollisionTree_Reset();
    }
    void TearDown() override
    {
        Function_Free();
        CollisionTree_Reset();
        CollisionTree_Free();
        FreeColPairs();
        sprites.reset();
        GameTest::TearDown();
    }
    static bool Has(int32_t object, int32_t other)
    {
        return Object_FindByIndex(object)->GetEvent(EVENT_COLLISION, other) != nullptr;
    }
};

}  // namespace

TEST_F(ClearCollision, Check26Events_ClearingADescendantsKeyKeepsTheOthers)
{
    ASSERT_TRUE(Has(HUNTER, PREY) && Has(HUNTER, CUB) && Has(HUNTER, RUNT));
    ASSERT_TRUE(Has(STALKER, PREY) && Has(STALKER, CUB) && Has(STALKER, RUNT));
    objcheck::Real("object_event_clear", {Num(HUNTER), Num(EVENT_COLLISION), Num(CUB)});
    // No more collisions with the cub and its kind; the prey's stays, for
    // the hunter and for the stalker that inherits it.
    for (int32_t object : {HUNTER, STALKER}) {
        EXPECT_TRUE(Has(object, PREY)) << object;
        EXPECT_FALSE(Has(object, CUB)) << object;
        EXPECT_FALSE(Has(object, RUNT)) << object;
    }

    // And the collision pass finds the prey but not the cub.
    auto make = [this](int32_t obj) {
        CInstance* i = Create(obj, 50, 50);
        i->SetSpriteIndex(objcheck::SPRITE_BOX);
        return i;
    };
    CInstance* hunter = make(HUNTER);
    make(PREY);
    make(CUB);
    Log().clear();
    HandleCollision();
    EXPECT_EQ(Log(), (std::vector<std::string>{"hunter:4:1:" + std::to_string(hunter->m_id)}));
}

TEST_F(ClearCollision, Check26Events_ClearingTheObjectsKeyTakesItsDescendantsToo)
{
    objcheck::Real("object_event_clear", {Num(HUNTER), Num(EVENT_COLLISION), Num(PREY)});
    for (int32_t object : {HUNTER, STALKER})
        for (int32_t other : {PREY, CUB, RUNT}) EXPECT_FALSE(Has(object, other)) << object << " " << other;
    EXPECT_EQ(Collision_PairSetCount(), 0);
}
