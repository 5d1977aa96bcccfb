// A small game for the rollback tests: managed object types loaded through
// the object tests' game writer, a running room, and the state block of the
// room's managed instances.
#pragma once

#include "../objects/Event_TestGame.h"
#include "core/Struct.h"
#include "core/Variable.h"
#include "library/Function_Math.h"
#include "rollback/Rollback_Input.h"
#include "rollback/Rollback_State.h"
#include "rollback/Rollback_Stream.h"

namespace rollback_test {

// Ends any session and clears the rollback state the tests set up.
inline void ResetRollback()
{
    Rollback_ResetGameState();
    g_Rollback = RollbackState{};
    g_RollbackInputs = RollbackInputs{};
    g_RollbackRunnerSteps = {};
    g_RandomSeedReadOnly = false;
    g_RollbackGameRunning = 0;
}

struct RollbackGameTest : objtest::GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"ship"}, objtest::ObjectDef{"rock"},
                                       objtest::ObjectDef{"loose"}}));
        Object_FindByIndex(0)->m_flags |= OBJECT_MANAGED;
        Object_FindByIndex(1)->m_flags |= OBJECT_MANAGED;
    }
    // The instance block of the room, and its saved-instance list.
    std::vector<uint8_t> Block(std::vector<int32_t>* list = nullptr)
    {
        RollbackWriter w;
        std::vector<int32_t> ids;
        int32_t count = 0;
        Rollback_SerialiseInstances(w, &ids, &count);
        if (list) *list = ids;
        return std::vector<uint8_t>(w.Data(), w.Data() + w.Size());
    }
    bool Load(const std::vector<uint8_t>& block, const std::vector<int32_t>& list)
    {
        int32_t pos = 0;
        return Rollback_DeserialiseInstances(block.data(), static_cast<int32_t>(block.size()), &pos, list.data(),
                                             static_cast<int32_t>(list.size() * 4));
    }
    static void SetNumber(ZBObjectBase* o, const char* name, double v) { o->AddReal(name, v, PROP_DEFAULT); }
    static void SetValue(ZBObjectBase* o, const char* name, const RValue& v)
    {
        o->AddRValue(name, &v, PROP_DEFAULT);
    }
    // Sets the member to the value and releases it.
    static void Put(ZBObjectBase* o, const char* name, RValue v)
    {
        SetValue(o, name, v);
        RValue_Release(&v);
    }
    // A new plain struct the member holds.
    static ZBObjectBase* NewStruct(ZBObjectBase* holder, const char* name)
    {
        RValue s;
        RValue_InitUndefined(&s);
        ZBObjectBase* o = RValue_SetNewStruct(&s);
        Put(holder, name, s);
        return o;
    }
    static RValue* Member(ZBObjectBase* o, const char* name) { return o->FindValue(name); }
};

}  // namespace rollback_test
