// The position built-ins hold to the rollback session's managed-object rules
// as instance_destroy and instance_change do: a managed instance is neither
// destroyed nor changed while the session locks managed objects (also with
// error reports suppressed), and a managed instance destroyed during a frame
// waits for the frame to be confirmed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RollCheck.h"
#include "TestValues.h"
#include "core/Error.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "rollback/Rollback_Session.h"
#include "rooms/Layer.h"

using namespace rollcheck;
using testval::Num;

namespace Ck40Lock {

constexpr int32_t SHIP = 0;   // managed
constexpr int32_t LOOSE = 2;  // not managed
constexpr float AT = 50.0f;   // where the ship stands

// Sprite 0: a 16x16 box centred on the position.
bool BoxSprite(int32_t s, CollisionSprite* out)
{
    if (s != 0) return false;
    *out = CollisionSprite{};
    out->bboxRight = 15;
    out->bboxBottom = 15;
    out->originX = 8;
    out->originY = 8;
    out->frameCount = 1;
    return true;
}
bool BoxExists(int32_t s) { return s == 0; }
int32_t BoxFrames(int32_t) { return 1; }

std::function<void()> s_update, s_draw;
void Update()
{
    if (s_update) s_update();
}
void Draw()
{
    if (s_draw) s_draw();
}

struct Ck40LockPosition : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        g_pSpriteGetCollision = BoxSprite;
        g_pSpriteExists = BoxExists;
        g_pSpriteFrameCount = BoxFrames;
        Layer_CreateInRoom(room, 0, "Instances");
    }
    void TearDown() override
    {
        s_update = nullptr;
        s_draw = nullptr;
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        g_pSpriteGetCollision = nullptr;
        g_pSpriteExists = nullptr;
        g_pSpriteFrameCount = nullptr;
        GameTest::TearDown();
    }
    // An empty room and no session, then the ship.
    int32_t Ship()
    {
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) Call("instance_destroy", {}, i);
        room->RemoveDestroyedInstances(false);
        UpdateActiveLists();
        CInstance* s = Create(SHIP, AT, AT);
        s->SetSpriteIndex(0);
        return s->m_id;
    }
    // Runs a one-player sync test for that many frames with s_update and
    // s_draw as the game's steps, then ends it; the mismatches it found.
    static int32_t RunSyncTest(int32_t frames)
    {
        ConsoleCapture quiet;
        Call("rollback_create_game", {Num(1)});
        g_RollbackRunnerSteps.update = Update;
        g_RollbackRunnerSteps.draw = Draw;
        testing::internal::CaptureStderr();
        for (int32_t f = 0; f < frames; ++f) {
            Rollback_FrameHook();
            UpdateActiveLists();
        }
        testing::internal::GetCapturedStderr();
        auto* sync = dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend);
        const int32_t mismatches = sync ? sync->Mismatches() : -1;
        s_update = nullptr;
        s_draw = nullptr;
        Call("rollback_leave_game", {});
        Rollback_FrameHook();
        return mismatches;
    }
};

struct LockCase {
    const char* name;
    std::vector<RValue> args;
    const char* report;  // the report the draw step's call raises
};

// Called from the draw step, where managed objects are locked, the call
// reports and leaves the managed ship as it was; with error reports
// suppressed it reports nothing and still leaves it.
TEST_F(Ck40LockPosition, ALockedManagedInstanceIsNeitherDestroyedNorChanged)
{
    const char* destroyed = "Unable to destroy managed object during draw or destroy event";
    const char* changed = "Unable to change managed object: Managed object can't be changed during the draw event";
    const LockCase cases[] = {
        {"position_destroy", {Num(AT), Num(AT)}, destroyed},
        {"position_change", {Num(AT), Num(AT), Num(LOOSE), testval::Bool(false)}, changed},
        {"position_change", {Num(AT), Num(AT), Num(LOOSE), testval::Bool(true)}, changed},
        {"instance_change", {Num(LOOSE), testval::Bool(false)}, changed},
    };
    for (const bool suppressed : {false, true}) {
        for (const LockCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (suppressed ? ", reports suppressed" : ""));
            const int32_t shipId = Ship();
            std::vector<std::string> reports;
            s_draw = [&] {
                CInstance* s = Instance_FindById(shipId);
                if (s == nullptr) return;
                g_ErrorSuppress = suppressed;
                reports.push_back(Call(c.name, c.args, s));
                g_ErrorSuppress = false;
            };
            RunSyncTest(4);
            ASSERT_FALSE(reports.empty());
            for (const std::string& r : reports) {
                if (suppressed) EXPECT_EQ(r, "");
                else EXPECT_NE(r.find(c.report), std::string::npos) << r;
            }
            CInstance* ship = Instance_FindById(shipId);
            ASSERT_NE(ship, nullptr);
            EXPECT_EQ(ship->m_objectIndex, SHIP);
            EXPECT_FALSE(ship->m_instanceFlags &
                         (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING | INSTANCE_DESTROY_STARTED));
        }
    }
}

// Destroyed in the game's update of a running sync test, the managed ship
// waits for its frame to be confirmed, as with instance_destroy: it is no
// longer there for the game at once, its Destroy has not run yet, and both
// runs of the frame agree.
TEST_F(Ck40LockPosition, AManagedInstanceDestroyedAtAPositionWaitsForItsFrame)
{
    const LockCase cases[] = {
        {"instance_destroy", {}, ""},
        {"position_destroy", {Num(AT), Num(AT)}, ""},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t shipId = Ship();
        std::vector<uint32_t> flagsAfter;
        std::vector<double> existsAfter;
        s_update = [&] {
            CInstance* s = Instance_FindById(shipId);
            if (g_Rollback.currentFrame != 2 || s == nullptr) return;
            EXPECT_EQ(Call(c.name, c.args, s), "");
            flagsAfter.push_back(s->m_instanceFlags);
            RValue r = CallBuiltin("instance_exists", {Num(shipId)});
            existsAfter.push_back(r.val);
            RValue_Release(&r);
        };
        EXPECT_EQ(RunSyncTest(7), 0);
        ASSERT_FALSE(flagsAfter.empty());
        for (uint32_t f : flagsAfter) {
            EXPECT_TRUE(f & INSTANCE_DESTROY_PENDING);
            EXPECT_FALSE(f & (INSTANCE_DESTROYED | INSTANCE_DESTROY_STARTED));
        }
        for (double e : existsAfter) EXPECT_EQ(e, 0.0);
    }
}

}  // namespace Ck40Lock
