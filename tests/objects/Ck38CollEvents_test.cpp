// Collision passes in a room where the events themselves churn it: they
// destroy, change, make, deactivate and move instances, change sprites,
// masks, angles and solidity and run queries and movement built-ins. In the
// quiet frames between (events that only count), every pass performs
// exactly the events of the pairs that meet, against a pass over every pair.
#include <random>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Event_TestGame.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "data/Header.h"
#include "library/DsList.h"
#include "objects/Collision.h"
#include "objects/CollisionTree.h"
#include "objects/Geometry.h"

namespace Ck38Coll {

using testval::Num;
using namespace objtest;

// 0 a 16x16 box about its centre, 1 the same precise, 2 without frames,
// 3 a turned rectangle, 4 precise in two frames.
bool ChurnSprite(int32_t s, CollisionSprite* out)
{
    if (s < 0 || s > 4) return false;
    *out = CollisionSprite{};
    out->bboxRight = 15;
    out->bboxBottom = 15;
    out->originX = 8;
    out->originY = 8;
    out->frameCount = s == 2 ? 0 : (s == 4 ? 2 : 1);
    out->collisionKind = (s == 1 || s == 4) ? COLLISION_KIND_PRECISE : (s == 3 ? COLLISION_KIND_ROTATED : 0);
    return true;
}
bool ChurnExists(int32_t s) { return s >= 0 && s <= 4; }
int32_t ChurnFrames(int32_t s) { return s == 2 ? 0 : (s == 4 ? 2 : 1); }

struct ChurnState {
    std::mt19937 rng{5};
    int32_t list = -1;
    int32_t events = 0;
    bool quiet = false;
};
ChurnState g_churn;

int32_t ChurnPick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(g_churn.rng); }

void ChurnCall(const char* name, std::vector<RValue> args, CInstance* self, CInstance* other)
{
    ReportedScriptError([&] {
        RValue r = CallBuiltin(name, std::move(args), self, other);
        RValue_Release(&r);
    });
}

// Every collision event: counted, and outside the quiet frames one change
// of the room by self or other.
void ChurnEvent(CInstance* s, CInstance* o)
{
    ++g_churn.events;
    if (g_churn.quiet) return;
    CInstance* who = ChurnPick(0, 1) ? s : o;
    CInstance* next = who == s ? o : s;
    const float x = who->m_x, y = who->m_y;
    switch (ChurnPick(0, 16)) {
    case 0: ChurnCall("instance_destroy", {}, who, next); break;
    case 1: ChurnCall("instance_change", {Num(ChurnPick(0, 2)), Num(ChurnPick(0, 1))}, who, next); break;
    case 2:
        ChurnCall("instance_create_depth", {Num(x + ChurnPick(-20, 20)), Num(y), Num(0), Num(ChurnPick(0, 2))}, who,
                  next);
        break;
    case 3:
        ChurnCall("instance_deactivate_object", {Num(ChurnPick(0, 2))}, who, next);
        ChurnCall("instance_activate_object", {Num(ChurnPick(0, 2))}, who, next);
        break;
    case 4: ChurnCall("instance_activate_all", {}, who, next); break;
    case 5: ChurnCall("place_meeting", {Num(x + 3), Num(y), Num(-3)}, who, next); break;
    case 6:
        ChurnCall("collision_rectangle_list",
                  {Num(0), Num(0), Num(300), Num(300), Num(-3), Num(1), Num(1), Num(g_churn.list), Num(1)}, who, next);
        break;
    case 7: ChurnCall("move_contact_solid", {Num(ChurnPick(0, 359)), Num(5)}, who, next); break;
    case 8: ChurnCall("move_bounce_all", {Num(ChurnPick(0, 1))}, who, next); break;
    case 9: ChurnCall("move_outside_all", {Num(ChurnPick(0, 359)), Num(10)}, who, next); break;
    case 10: who->SetMaskIndex(ChurnPick(0, 3) == 0 ? 2 : -1); break;
    case 11: who->SetSpriteIndex(ChurnPick(0, 4)); break;
    case 12:
        if (ChurnPick(0, 1)) who->m_instanceFlags |= INSTANCE_SOLID;
        else who->m_instanceFlags &= ~INSTANCE_SOLID;
        who->UpdateCollisionTree();
        break;
    case 13: who->SetImageAngle(static_cast<float>(ChurnPick(0, 359))); break;
    case 14: ChurnCall("instance_destroy", {Num(ChurnPick(0, 2))}, who, next); break;
    case 15: ChurnCall("position_destroy", {Num(x), Num(y)}, who, next); break;
    case 16: ChurnCall("position_change", {Num(x), Num(y), Num(ChurnPick(0, 2)), Num(1)}, who, next); break;
    }
}

// Object 0 meets 1 and itself, the solid 1 meets 2, and 2 (a child of 0)
// meets 1 as well as what it inherits.
struct Ck38CollEvents : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        g_pSpriteGetCollision = ChurnSprite;
        g_pSpriteExists = ChurnExists;
        g_pSpriteFrameCount = ChurnFrames;
        ObjectDef a{"a", -1, {EventDef{EVENT_COLLISION, 1, ChurnEvent}, EventDef{EVENT_COLLISION, 0, ChurnEvent}}};
        ObjectDef b{"b", -1, {EventDef{EVENT_COLLISION, 2, ChurnEvent}}};
        b.solid = true;
        ObjectDef c{"c", 0, {EventDef{EVENT_COLLISION, 1, ChurnEvent}}};
        ASSERT_TRUE(LoadGame({a, b, c}));
        CollisionTree_Reset();
        g_CollisionTrackAll = false;
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        g_churn = ChurnState{};
        g_churn.list = DsList_CreateIndex();
    }
    void TearDown() override
    {
        DsList_DestroyIndex(g_churn.list);
        g_GameOptions.inclusiveBoundingBoxes = false;
        Function_Free();
        CollisionTree_Reset();
        CollisionTree_Free();
        g_CollisionTrackAll = false;
        g_pSpriteGetCollision = nullptr;
        g_pSpriteExists = nullptr;
        g_pSpriteFrameCount = nullptr;
        GameTest::TearDown();
    }
    void Churn(bool whole);
};

// The events a pass over every pair of live instances expects: one per
// side that has an event with the other's object, for each meeting pair.
int32_t ChurnExpectedEvents()
{
    std::vector<CInstance*> live;
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
        if (!i->IsSkipped()) live.push_back(i);
    int32_t expected = 0;
    for (size_t p = 0; p < live.size(); ++p)
        for (size_t q = p + 1; q < live.size(); ++q) {
            CInstance* a = live[p];
            CInstance* b = live[q];
            const int32_t sides = (a->m_pObject->GetEvent(EVENT_COLLISION, b->m_objectIndex) != nullptr) +
                                  (b->m_pObject->GetEvent(EVENT_COLLISION, a->m_objectIndex) != nullptr);
            if (sides > 0 && Collision_Instance(a, b, true)) expected += sides;
        }
    return expected;
}

void Ck38CollEvents::Churn(bool whole)
{
    g_GameOptions.inclusiveBoundingBoxes = whole;
    std::mt19937 rng(whole ? 27 : 11);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto make = [&](int32_t obj, int32_t sprite) {
        CInstance* i = Create(obj, uni(0, 200), uni(0, 200));
        i->SetSpriteIndex(sprite);
        i->SetHSpeed(uni(-3, 3));
        i->SetVSpeed(uni(-3, 3));
    };
    for (int32_t k = 0; k < 60; ++k) make(k % 3, k % 5);
    int32_t quietEvents = 0;
    for (int32_t frame = 0; frame < 3000; ++frame) {
        g_churn.quiet = frame % 100 >= 50;
        // The motion step: each live instance moves by its speed within the
        // room, turning back at its edges.
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) {
            if (i->IsSkipped()) continue;
            if (i->m_spriteIndex < 0) i->SetSpriteIndex(0);
            if (i->m_hspeed == 0 && i->m_vspeed == 0) {
                i->SetHSpeed(uni(-3, 3));
                i->SetVSpeed(uni(-3, 3));
            }
            i->m_xPrevious = i->m_x;
            i->m_yPrevious = i->m_y;
            const float nx = i->m_x + i->m_hspeed, ny = i->m_y + i->m_vspeed;
            if (nx < 0 || nx > 200) i->SetHSpeed(-i->m_hspeed);
            if (ny < 0 || ny > 200) i->SetVSpeed(-i->m_vspeed);
            i->SetPosition(nx, ny);
        }
        const int32_t expected = g_churn.quiet ? ChurnExpectedEvents() : 0;
        const int32_t before = g_churn.events;
        HandleCollision();
        if (g_churn.quiet) {
            ASSERT_EQ(g_churn.events - before, expected) << "frame " << frame;
            quietEvents += expected;
        }
        UpdateActiveLists();
        g_RunRoom->RemoveDestroyedInstances(false);
        int32_t live = 0;
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) ++live;
        if (live < 30) make(static_cast<int32_t>(uni(0, 2.99f)), 0);
    }
    // The quiet frames saw many meetings, and the others many changes.
    EXPECT_GT(quietEvents, 1000);
    EXPECT_GT(g_churn.events - quietEvents, 300);
}

TEST_F(Ck38CollEvents, PassesStaySoundWhileEventsChurnTheRoom) { Churn(false); }
TEST_F(Ck38CollEvents, WholePixelPassesStaySoundWhileEventsChurnTheRoom) { Churn(true); }

}  // namespace Ck38Coll
