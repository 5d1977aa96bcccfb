// A room with a physics world for the physics tests: the object tests' game,
// the physics built-ins entered, every sprite index from 0 up existing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "objects/Collision.h"
#include "physics/Physics_Object.h"
#include "physics/Physics_Step.h"
#include "physics/Physics_World.h"

namespace phytest {

inline RValue Num(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

struct PhysicsTest : objtest::GameTest {
    bool (*savedSpriteExists)(int32_t) = nullptr;

    void SetUp() override
    {
        GameTest::SetUp();
        EnterBuiltinArea(BUILTIN_AREA_PHYSICS);
        savedSpriteExists = g_pSpriteExists;
        g_pSpriteExists = [](int32_t sprite) { return sprite >= 0; };
        // Debug mode: what Box2D would stop on is reported.
        Physics_InstallAssertHandler();
    }
    void TearDown() override
    {
        GameTest::TearDown();
        PhysicsFixture_FreeAll();
        g_pSpriteExists = savedSpriteExists;
        Physics_RemoveAssertHandler();
    }

    double Call(const char* name, std::vector<RValue> args = {}, CInstance* self = nullptr)
    {
        RValue r = CallBuiltin(name, std::move(args), self, self);
        const double d = KindOf(&r) == VALUE_NUMBER ? r.val : -999;
        RValue_Release(&r);
        return d;
    }
    // A world at 0.1 metres per pixel stepping 60 times a second, no gravity.
    CPhysicsWorld* MakeWorld(float scale = 0.1f)
    {
        room->m_speed = 60;
        Call("physics_world_create", {Num(scale)});
        auto* w = Physics_CurrentWorld();
        w->m_updateSpeed = 60;
        w->SetGravity(0, 0);
        return w;
    }
    // A box fixture template of half size w x h pixels.
    int32_t Box(float w, float h, float density)
    {
        const int32_t f = int32_t(Call("physics_fixture_create"));
        Call("physics_fixture_set_box_shape", {Num(f), Num(w), Num(h)});
        Call("physics_fixture_set_density", {Num(f), Num(density)});
        return f;
    }
    // Uses physics on every object type, so that the collision-pair set is kept.
    static void UsePhysics()
    {
        Object_ForEach([](CObjectType* t) { t->m_usesPhysics = true; });
        Object_RebuildEventLists();
    }
    static CPhysicsObject* Body(CInstance* i) { return Physics_ObjectOf(i); }
    void Step(int32_t fps = 60) { PhysicsWorldUpdate(room, fps, false); }
    // An 8 x 8 box (object 0) pressed onto a static floor (object 1) under
    // gravity 10, stepped once at 30 frames: two sub-steps, so the pair
    // touches over two manifolds of two points each. The box.
    CInstance* PressBoxOnFloor()
    {
        UsePhysics();
        MakeWorld()->SetGravity(0, 10);
        CInstance* top = Create(0, 100, 84);
        CInstance* floor = Create(1, 100, 100);
        Call("physics_fixture_bind", {Num(Box(8, 8, 1)), Num(top->m_id)}, top);
        Call("physics_fixture_bind", {Num(Box(50, 8, 0)), Num(floor->m_id)}, floor);
        Step(30);
        return top;
    }
};

// Two dynamic 4 x 4 boxes of objects 0 and 1 at (100, 50) and (160, 50) in a
// world falling at 10.
struct TwoBoxesTest : PhysicsTest {
    CInstance* a = nullptr;
    CInstance* b = nullptr;

    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef("obj_a"), objtest::ObjectDef("obj_b")}));
        MakeWorld(0.1f)->SetGravity(0, 10);
        a = Create(0, 100, 50);
        b = Create(1, 160, 50);
        const int32_t box = Box(4, 4, 1);
        Call("physics_fixture_bind", {Num(box), Num(a->m_id)}, a);
        Call("physics_fixture_bind", {Num(box), Num(b->m_id)}, b);
    }
};

}  // namespace phytest
