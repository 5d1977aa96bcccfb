// The runner's frames under a sync-test session: the two-room game with the
// multiplayer built-ins, its managed objects started with the rollback steps,
// and a run of frames that must find no frame running differently twice.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "../runner/RoomGame.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "RollbackGame.h"
#include "core/Variable_BuiltIn.h"
#include "rollback/Rollback_Session.h"
#include "rooms/Layer.h"

namespace rollback_test {

struct RunnerSyncTest : roomtest::TwoRoomGameTest {
    // The consoles while the game runs (its lines stay off the test log).
    std::optional<ConsoleCapture> quiet;

    void SetUp() override
    {
        roomtest::TwoRoomGameTest::SetUp();
        EnterBuiltinArea(BUILTIN_AREA_MULTIPLAYER);
        Run_AttachBuiltins();
        Variable_BuiltIn_Init();
        ResetRollback();
    }
    void TearDown() override
    {
        quiet.reset();
        ResetRollback();
        roomtest::TwoRoomGameTest::TearDown();
    }

    // Marks the objects first..last managed, starts the runner with the
    // rollback steps and gives the first room its instance layer.
    void StartManaged(int32_t first, int32_t last)
    {
        for (int32_t o = first; o <= last; ++o) Object_FindByIndex(o)->m_flags |= OBJECT_MANAGED;
        quiet.emplace();
        Run_InstallRollbackSteps();
        Run_Start();
        ASSERT_EQ(g_RunState.running, 1);
        Layer_CreateInRoom(g_RunRoom, 0, "Instances");
    }

    // Runs up to that many frames of the started game; the sync test's
    // session must report no mismatch (shown with the first errLimit
    // characters of what the run wrote to stderr).
    void ExpectFramesRunTheSame(int32_t frames, size_t errLimit = std::string::npos)
    {
        testing::internal::CaptureStderr();
        for (int32_t f = 0; f < frames && g_RunState.running == 1; ++f) Run_Frame();
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(g_RollbackSession, nullptr);
        auto* sync = dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend);
        ASSERT_NE(sync, nullptr);
        EXPECT_EQ(sync->Mismatches(), 0) << err.substr(0, errLimit);
    }
};

}  // namespace rollback_test
