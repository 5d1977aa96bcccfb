// The bytes a fixed room saves to are pinned: the sync test compares the
// checksums of states saved in two runs of a frame and peers compare them
// across processes, so any way of writing a state (a whole save, a patched
// one, noted or only compared, the listener's whole state) must give these
// bytes exactly.
#include <gtest/gtest.h>

#include <string>

#include "RollbackGame.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Struct.h"
#include "objects/Command_Instance.h"
#include "objects/Function_Instance.h"
#include "rollback/Rollback_Sync.h"

using namespace rollback_test;
using testval::Num;
using testval::Str;

namespace {

using Bytes = std::vector<uint8_t>;

// FNV-1a over the bytes: with the length and the checksum it pins them.
uint64_t Fnv(const Bytes& b)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t c : b) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

struct Pin {
    size_t size;
    uint32_t checksum;
    uint64_t fnv;
};

void ExpectPinned(const Bytes& b, const Pin& pin, const std::string& what)
{
    EXPECT_EQ(b.size(), pin.size) << what;
    EXPECT_EQ(Rollback_Checksum(b.data(), static_cast<int32_t>(b.size())), pin.checksum) << what;
    EXPECT_EQ(Fnv(b), pin.fnv) << what;
}

struct BytesTest : RollbackGameTest {
    int32_t savedIdCounter = 0;
    CInstance *a = nullptr, *b = nullptr, *c = nullptr;

    void SetUp() override
    {
        RollbackGameTest::SetUp();
        savedIdCounter = g_InstanceIdCounter;
        g_InstanceIdCounter = 200000;
    }
    void TearDown() override
    {
        ResetRollback();
        g_InstanceIdCounter = savedIdCounter;
        RollbackGameTest::TearDown();
    }
    static RValue Numbers(int32_t n)
    {
        RValue a;
        RValue_InitArray(&a);
        for (int32_t k = 0; k < n; ++k) {
            const RValue v = Num(k * 1.5);
            Array_SetValue(&a, &v, nullptr, k);
        }
        return a;
    }

    // Two ships and a rock holding a value of each form a patch follows (a
    // number, a bool, texts, undefined, a member not set yet, an array of
    // numbers two hold, small structs, one held twice, one with a text, a
    // path), and an instance the state does not save; everyForm: also the
    // forms only a whole save writes (32 and 64-bit integers, an array of
    // mixed values, a struct in a struct, a struct holding itself, an
    // instance reference and an instance shown as a struct). The member
    // names are this test's own: their ids, which order a record's members,
    // follow the order the test first uses them in whatever ran before.
    void Build(bool everyForm)
    {
        a = Create(0, 10, 20);
        b = Create(0, 30.5f, 40);
        c = Create(1, -3, 7);
        Create(2, 1, 1);
        SetNumber(a, "pb_hp", 3);
        SetValue(a, "pb_alive", testval::Bool(1));
        Put(a, "pb_name", Str("unit"));
        Put(a, "pb_motto", Str("a text of more than sixteen bytes"));
        Put(a, "pb_empty", Str(""));
        SetValue(a, "pb_none", testval::Undef());
        RValue unset;
        RValue_InitUnset(&unset);
        SetValue(a, "pb_later", unset);
        RValue path = Numbers(3);
        SetValue(a, "pb_path", path);
        SetValue(b, "pb_path", path);
        RValue_Release(&path);
        ZBObjectBase* s = NewStruct(a, "pb_s");
        SetNumber(s, "pb_n", 2);
        SetNumber(s, "pb_m", -0.25);
        SetValue(a, "pb_again", *Member(a, "pb_s"));
        ZBObjectBase* wide = NewStruct(b, "pb_wide");
        Put(wide, "pb_t", Str("x"));
        SetNumber(wide, "pb_k", 4);
        SetNumber(b, "pb_hp", 5);
        b->m_imageAngle = 90;
        b->m_alarms[2] = 12;
        b->m_depth = -4;
        SetNumber(c, "pb_hp", 1);
        c->SetPathIndex(0);
        c->m_pathTimeline->pathPosition = 0.25f;
        if (!everyForm) return;
        SetValue(a, "pb_count", testval::I32(-7));
        SetValue(a, "pb_big", testval::I64(int64_t{1} << 40));
        RValue mixed;
        RValue_InitArray(&mixed);
        RValue word = Str("word");
        Array_SetValue(&mixed, &word, nullptr, 0);
        RValue_Release(&word);
        RValue inner = Numbers(2);
        Array_SetValue(&mixed, &inner, nullptr, 1);
        RValue_Release(&inner);
        Put(c, "pb_mixed", mixed);
        SetNumber(NewStruct(wide, "pb_deep"), "pb_d", 8);
        ZBObjectBase* self = NewStruct(c, "pb_self");
        SetValue(self, "pb_me", *Member(c, "pb_self"));
        RValue ref;
        RValue_InitRef(&ref, REFTYPE_INSTANCE, b->m_id);
        SetValue(c, "pb_target", ref);
        RValue shown;
        shown.pObj = a;
        shown.flags = 0;
        shown.kind = VALUE_STRUCT;
        SetValue(b, "pb_who", shown);
    }
    // Values change, their forms stay.
    void Step()
    {
        SetNumber(a, "pb_hp", 9);
        a->m_x = 11;
        SetNumber(Member(a, "pb_s")->pObj, "pb_n", 7);
        SetNumber(Member(b, "pb_wide")->pObj, "pb_k", 5);
        c->m_pathTimeline->pathPosition = 0.5f;
    }
    // The instance block, written whole or patched.
    static Bytes Save(bool patched, bool noted)
    {
        RollbackWriter w;
        std::vector<int32_t> list;
        int32_t count = 0;
        EXPECT_TRUE(patched ? Rollback_PatchInstances(w, &list, &count, noted)
                            : Rollback_SerialiseInstances(w, &list, &count, noted));
        return Bytes(w.Data(), w.Data() + w.Size());
    }
    static Bytes Whole(bool noted) { return Save(false, noted); }
    static Bytes Patched(bool noted) { return Save(true, noted); }
    static Bytes ListenerState()
    {
        uint8_t* state = nullptr;
        int32_t length = 0, listSize = 0;
        int32_t* list = nullptr;
        EXPECT_TRUE(Rollback_Listener()->SaveGameState(&state, &length, &list, &listSize));
        Bytes bytes(state, state + length);
        Rollback_Listener()->FreeBuffer(state);
        Rollback_Listener()->FreeBuffer(list);
        return bytes;
    }
};

// Each room before and after a step, written whole and (where a patch
// follows every value) patched, noted and only compared; then the
// listener's whole state of it in a sync test and in a session with peers.
TEST_F(BytesTest, AFixedRoomSavesToPinnedBytesHoweverTheStateIsWritten)
{
    struct Case {
        bool everyForm;
        Pin first, stepped, listener;
    };
    const Case cases[] = {
        {false,
         {1020, 4160920341u, 0x1ad72aaf4d84edf1ull},
         {1020, 3950360515u, 0x9fb0dfa6394fd1a4ull},
         {1107, 3315982382u, 0x756d44cd68640947ull}},
        {true,
         {1267, 4189276668u, 0x5aaa3d1d24895eb9ull},
         {1267, 22341163u, 0x1ce245d4f3961dfcull},
         {1354, 508114290u, 0xc4f51cc9fa0887d1ull}},
    };
    for (const Case& k : cases) {
        const std::string what = k.everyForm ? "every form" : "patched forms";
        Build(k.everyForm);
        for (const bool noted : {true, false}) {
            const std::string how = what + (noted ? ", noted" : ", compared");
            ExpectPinned(Whole(noted), k.first, "whole, " + how);
            if (k.everyForm) continue;
            Whole(true);
            ExpectPinned(Patched(noted), k.first, "patched, " + how);
        }
        Step();
        for (const bool noted : {true, false}) {
            const std::string how = what + (noted ? ", noted" : ", compared");
            if (!k.everyForm) ExpectPinned(Patched(noted), k.stepped, "patched after a step, " + how);
            ExpectPinned(Whole(noted), k.stepped, "whole after a step, " + how);
        }
        // Around the instance block: the frame, the room, the inputs and
        // the random state.
        g_Rollback.currentFrame = 41;
        g_RollbackInputs.last = {1, 2, 3};
        Random_SetSeed(1234);
        for (const int32_t type : {ROLLBACK_SYNC_TEST, ROLLBACK_REMOTE}) {
            g_Rollback.sessionType = type;
            for (const char* time : {"first", "again"})
                ExpectPinned(ListenerState(), k.listener, what + ", listener " + std::to_string(type) + ", " + time);
        }
        for (CInstance* i : Rollback_SavedInstances()) Instance_DestroyTarget(i, i, TARGET_SELF, false, true);
        room->RemoveDestroyedInstances(false);
        ResetRollback();
    }
}

}  // namespace
