// Whole states handed to the listener's load as a peer would hand them: cut
// short or patched, they are refused without a change, or taken whole.
#include <gtest/gtest.h>

#include "RollCheck.h"
#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Struct.h"
#include "library/Function_Math.h"
#include "objects/Function_Instance.h"
#include "rollback/Rollback_Session.h"

using namespace rollcheck;

namespace {

struct RollCheckLoad : StateTest {
    // The listener's own state of the room, copied out of its block.
    Bytes Saved(std::vector<int32_t>* list)
    {
        uint8_t* state = nullptr;
        int32_t* ids = nullptr;
        int32_t length = 0, listSize = 0;
        EXPECT_TRUE(Rollback_Listener()->SaveGameState(&state, &length, &ids, &listSize));
        const Bytes bytes(state, state + length);
        list->assign(ids, ids + listSize / 4);
        Rollback_Listener()->FreeBuffer(state);
        Rollback_Listener()->FreeBuffer(ids);
        return bytes;
    }
    bool Load(const Bytes& state, const std::vector<int32_t>& list)
    {
        return Rollback_Listener()->LoadGameState(state.data(), static_cast<int32_t>(state.size()), list.data(),
                                                  static_cast<int32_t>(list.size() * 4));
    }
    void TearDown() override
    {
        rollback_test::ResetRollback();
        StateTest::TearDown();
    }
};

// A room whose managed instances hold members of the kinds the stream
// carries: numbers, texts, a struct holding itself, an array both hold, a
// reference to the other instance and a method bound to the struct.
void Dress(CInstance* ship, CInstance* rock)
{
    using T = rollback_test::RollbackGameTest;
    T::SetNumber(ship, "hp", 3);
    ship->AddString("name", "ship", PROP_DEFAULT);
    ZBObjectBase* s = T::NewStruct(ship, "s");
    T::SetNumber(s, "n", 2);
    T::SetValue(s, "me", *T::Member(ship, "s"));
    RValue array;
    RValue_InitArray(&array);
    RValue one;
    RValue_InitReal(&one, 1.5);
    Array_SetValue(&array, &one, nullptr, 2);
    T::SetValue(ship, "a", array);
    T::Put(rock, "b", array);
    RValue ref;
    RValue_InitRef(&ref, REFTYPE_INSTANCE, rock->m_id);
    T::Put(ship, "target", ref);
    RValue m;
    RValue_InitUndefined(&m);
    ASSERT_TRUE(Method_FromFunctionId(&m, Function_FindBuiltin("is_struct")));
    RValue_Assign(&static_cast<CScriptRef*>(m.pObj)->m_boundSelf, T::Member(ship, "s"));
    T::Put(rock, "m", m);
}

// A state cut anywhere, the inputs and random state after the instances
// included, is refused and leaves the room, the frame and the random state
// as they were. Taken as it came, a state cut after its instances set them
// and the frame and then reported the load failed.
TEST_F(RollCheckLoad, AStateCutAnywhereIsRefusedWithoutAChange)
{
    Rollback_EnsureInputDefinition();
    Rollback_SetupInputs(2);
    CInstance* ship = Create(0);
    CInstance* rock = Create(1);
    Dress(ship, rock);
    std::vector<int32_t> list;
    g_Rollback.currentFrame = 4;
    const Bytes state = Saved(&list);
    ship->m_x = 7;
    SetNumber(ship, "hp", 5);
    Random_SetSeed(77);
    g_Rollback.currentFrame = 9;
    std::vector<int32_t> nowList;
    const Bytes now = Saved(&nowList);

    ConsoleCapture quiet;
    for (size_t cut = 0; cut < state.size(); ++cut) {
        const Bytes part(state.begin(), state.begin() + static_cast<long>(cut));
        EXPECT_FALSE(Load(part, list)) << cut;
        std::vector<int32_t> afterList;
        ASSERT_EQ(Saved(&afterList), now) << "changed by a state cut at " << cut;
        EXPECT_EQ(afterList, nowList);
    }
    ASSERT_TRUE(Load(state, list));
    EXPECT_EQ(g_Rollback.currentFrame, 4);
    EXPECT_EQ(ship->m_x, 0);
    std::vector<int32_t> againList;
    g_Rollback.currentFrame = 4;
    EXPECT_EQ(Saved(&againList), state);
}

// Every byte of a state patched, as a peer's damaged state would come: the
// load, the state summary and the diff report read it without a fault, and a
// load it refuses changes nothing.
TEST_F(RollCheckLoad, APatchedStateIsReadSafelyEverywhere)
{
    Rollback_EnsureInputDefinition();
    Rollback_SetupInputs(2);
    CInstance* ship = Create(0);
    CInstance* rock = Create(1);
    Dress(ship, rock);
    std::vector<int32_t> list;
    const Bytes state = Saved(&list);

    ConsoleCapture quiet;
    for (const uint8_t pattern : {0x00, 0xFF, 0x80, 0x7F}) {
        for (size_t at = 12; at < state.size(); ++at) {
            Bytes patched = state;
            if (patched[at] == pattern) continue;
            patched[at] = pattern;
            Rollback_StateSummary(patched.data(), static_cast<int32_t>(patched.size()));
            Rollback_DiffStates(state.data(), static_cast<int32_t>(state.size()), patched.data(),
                                static_cast<int32_t>(patched.size()), false);
            const bool taken = Load(patched, list);
            std::vector<int32_t> afterList;
            const Bytes after = Saved(&afterList);
            if (!taken) {
                EXPECT_EQ(after, state) << "changed by a refused state patched at " << at;
            }
            // Back to the state for the next patch.
            ASSERT_TRUE(Load(state, list)) << at;
            std::vector<int32_t> backList;
            ASSERT_EQ(Saved(&backList), state) << "not taken back after a patch at " << at;
        }
    }
}

}  // namespace
