// Shared pieces of the rollback checks: the state of the small game's room
// with a header, the diff report of two states, and counting in a text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "RollbackGame.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "rollback/Rollback_Session.h"
#include "rollback/Rollback_State.h"
#include "rooms/Layer.h"

namespace rollcheck {

using Bytes = std::vector<uint8_t>;

struct StateTest : rollback_test::RollbackGameTest {
    // A 12-byte header (frame, room) and the instance block of the room.
    Bytes State(uint64_t frame = 0, int32_t roomIndex = 0)
    {
        Bytes state(12, 0);
        memcpy(state.data(), &frame, 8);
        memcpy(state.data() + 8, &roomIndex, 4);
        const Bytes block = Block();
        state.insert(state.end(), block.begin(), block.end());
        return state;
    }
    static std::string Diff(const Bytes& a, const Bytes& b, bool printAll = false)
    {
        ConsoleCapture out;
        Rollback_DiffStates(a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()),
                            printAll);
        return out.error.Text();
    }
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    static bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }
};

// The message of the script error a call raises, "" when none.
inline std::string ReportFrom(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ZBTXSException& e) {
        const RValue* m = e.m_value.pObj ? e.m_value.pObj->FindValue("message") : nullptr;
        return m && RValue_GetText(m) ? RValue_GetText(m) : "?";
    }
    return "";
}

// The small game with the rollback built-ins entered and no session.
struct GameTest : StateTest {
    void SetUp() override
    {
        StateTest::SetUp();
        if (Function_FindBuiltin("rollback_create_game") < 0) EnterBuiltinArea(BUILTIN_AREA_MULTIPLAYER);
        Run_AttachBuiltins();
        Variable_BuiltIn_Init();
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
    }
    void TearDown() override
    {
        rollback_test::ResetRollback();
        StateTest::TearDown();
    }
    // Calls the built-in and drops its result; the script error it raises.
    static std::string Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        return ReportFrom([&] {
            RValue r = CallBuiltin(name, args, self);
            RValue_Release(&r);
        });
    }
};

// The small game with an instance layer for the session's player objects, run
// frame by frame until its session's game runs.
struct LayeredGameTest : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        Layer_CreateInRoom(room, 0, "Instances");
    }
    // Runs frames until the game of the session runs.
    static void RunUntilRunning()
    {
        for (int32_t f = 0; f < 4 && !g_Rollback.running; ++f) ASSERT_EQ(ReportFrom([] { Rollback_FrameHook(); }), "");
        ASSERT_TRUE(g_Rollback.running);
    }
    // The active instances of an object.
    static int32_t CountOf(int32_t object)
    {
        int32_t n = 0;
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
            if (i->m_objectIndex == object) ++n;
        return n;
    }
};

}  // namespace rollcheck
