// What a script gives a moment key's "event" lives as long as the key: a
// free-standing key whose event is bound to the key's own struct goes with it
// once let go, and a key the engine holds in a sequence keeps its event after
// the script lets the key's struct go, wherever the key is moved.
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/GC_Support.h"
#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "animation/AnimCurve.h"
#include "animation/Sequence.h"
#include "animation/Sequence_Events.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Script.h"
#include "core/Array.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/Variable.h"
#include "core/Variable_Names.h"
#include "data/Header.h"

using namespace objtest;

namespace Ck42MomentKey {

using ds_test::ReportOf;
using ds_test::V;

constexpr int32_t kMomentTrack = 16;

std::vector<ZBObjectBase*> s_calls;
void RecordCall(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    s_calls.push_back(reinterpret_cast<ZBObjectBase*>(self));
}

// The parameter: swept objects are freed on the collector thread.
struct Ck42MomentKeyTest : GameTest, testing::WithParamInterface<bool> {
    void SetUp() override
    {
        GameTest::SetUp();
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        AnimCurve_FreeAll();
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        if (Function_FindBuiltin("sequence_get_tracks") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        else Run_AttachBuiltins();
        // As in a running game: the collector keeps what the engine holds
        // only while the global roots exist (they outlive the test).
        if (g_pGCRootContainer == nullptr) GC_CreateGlobalRoots(0, false);
        m_threadWasRunning = GC_ThreadRunning();
        GCTest_UseThread(GetParam());
        s_calls.clear();
    }
    void TearDown() override
    {
        GCTest_UseThread(m_threadWasRunning);
        GCTest_RestoreSwitches();
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        AnimCurve_FreeAll();
        g_GameHeader.version2 = m_version2;
        GameTest::TearDown();
    }
    bool m_version2 = false;
    bool m_threadWasRunning = false;

    static V Call(const char* name, std::vector<V> args = {}) { return ds_test::Call(name, std::move(args)); }
    static void Set(const V& o, const char* name, V value)
    {
        Variable_SetValue(o.v.pObj, Code_Variable_Lookup(name), NO_ARRAY_INDEX, &value.v);
    }
    static V Array(std::vector<V> items)
    {
        V a;
        RefArray* r = RValue_InitArray(&a.v);
        Array_Resize(r, static_cast<int32_t>(items.size()));
        for (size_t i = 0; i < items.size(); ++i) RValue_CopyConstruct(&r->items[i], &items[i].v);
        return a;
    }
    // A method bound to the given struct, recording the self it runs with.
    static V MethodBoundTo(const V& self)
    {
        V method;
        method.v.pObj = JS_NewBuiltinFunction(RecordCall, 0, false);
        method.v.kind = VALUE_STRUCT;
        RValue_Assign(&static_cast<CScriptRef*>(method.v.pObj)->m_boundSelf, &self.v);
        return method;
    }
    // A moment key whose event is a method bound to the key's own struct,
    // in a keyframe at frame 2.
    static V KeyframeWithSelfBoundMoment()
    {
        V key = Call("sequence_keyframedata_new", {kMomentTrack});
        Set(key, "event", MethodBoundTo(key));
        V keyframe = Call("sequence_keyframe_new", {kMomentTrack});
        Set(keyframe, "frame", 2);
        Set(keyframe, "length", 0);
        Set(keyframe, "channels", Array({key}));
        return keyframe;
    }
    static V NewSequence()
    {
        V seq = Call("sequence_create");
        Set(seq, "length", 10);
        Set(seq, "loopmode", 1);
        Set(seq, "playbackSpeed", 1);
        Set(seq, "playbackSpeedType", 1);
        return seq;
    }
    // Keeps a struct through the collections a test runs while it holds it.
    struct Rooted {
        explicit Rooted(const V& v) : object(v.v.pObj) { GC_AddRoot(object); }
        ~Rooted() { GC_RemoveRoot(object); }
        ZBObjectBase* object;
    };
    static void CollectFully()
    {
        for (int i = 0; i < 3; ++i) {
            for (int g = 0; g < 4; ++g) GC_CollectGenerations(-1);
            GC_Collect();
            if (GC_ThreadRunning()) GC_WaitForThread();
            GC_ProcessDecRefList();
        }
    }
    // Plays the sequence of that index once through; the calls of the
    // moment events made meanwhile.
    static size_t PlayOnce(int32_t sequenceIndex)
    {
        s_calls.clear();
        CSequenceInstance* inst = SequenceInstance_Create();
        inst->sequenceIndex = sequenceIndex;
        V instStruct;
        SequenceScript_SetValue(&instStruct.v, inst);
        GC_AddRoot(instStruct.v.pObj);
        SequenceElementView view;
        for (int i = 0; i < 12; ++i) {
            Sequence_ClearKeyLists();
            Sequence_StepInstance(inst, view, false, 60);
            Sequence_DeliverKeys();
        }
        GC_RemoveRoot(instStruct.v.pObj);
        return s_calls.size();
    }
};

INSTANTIATE_TEST_SUITE_P(Ck42MomentKeyThread, Ck42MomentKeyTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "ThreadOn" : "ThreadOff"; });

TEST_P(Ck42MomentKeyTest, AFreeStandingMomentKeyWhoseEventIsBoundToItGoesOnceDropped)
{
    // The first key and keyframe make their shared prototypes.
    {
        V keyframe = Call("sequence_keyframe_new", {kMomentTrack});
        V key = Call("sequence_keyframedata_new", {kMomentTrack});
        Set(key, "event", 3);
        Set(keyframe, "channels", Array({key}));
    }
    CollectFully();
    const int32_t before = g_GCObjectTable.count;
    {
        V key = Call("sequence_keyframedata_new", {kMomentTrack});
        Set(key, "event", MethodBoundTo(key));
    }
    {
        V keyframe = KeyframeWithSelfBoundMoment();
    }
    {
        // The event bound to the keyframe that holds the key.
        V key = Call("sequence_keyframedata_new", {kMomentTrack});
        V keyframe = Call("sequence_keyframe_new", {kMomentTrack});
        Set(keyframe, "channels", Array({key}));
        Set(key, "event", MethodBoundTo(keyframe));
    }
    CollectFully();
    EXPECT_EQ(g_GCObjectTable.count, before);
}

TEST_P(Ck42MomentKeyTest, AMomentKeyGivenToASequenceKeepsItsEventOnceTheScriptLetsItGo)
{
    int32_t index = -1;
    {
        V seq = NewSequence();
        Set(seq, "momentKeyframes", Array({KeyframeWithSelfBoundMoment()}));
        index = static_cast<CSequence*>(SequenceScript_FromValue(&seq.v, SEQKIND_SEQUENCE))->index;
    }
    CollectFully();
    EXPECT_EQ(PlayOnce(index), 1u) << "the event runs after the script's structs went";
    CollectFully();
    EXPECT_EQ(PlayOnce(index), 1u) << "and again after a further collection";

    // Once the sequence goes, so do the key and its event.
    CollectFully();
    const int32_t held = g_GCObjectTable.count;
    Call("sequence_destroy", {index});
    CollectFully();
    EXPECT_LT(g_GCObjectTable.count, held);
}

// A keyframe moved from one sequence to another keeps its event through the
// move: the first sequence drops it, the second takes it.
TEST_P(Ck42MomentKeyTest, AMomentKeyMovedBetweenSequencesKeepsItsEvent)
{
    int32_t first = -1, second = -1;
    {
        V a = NewSequence();
        V b = NewSequence();
        first = static_cast<CSequence*>(SequenceScript_FromValue(&a.v, SEQKIND_SEQUENCE))->index;
        second = static_cast<CSequence*>(SequenceScript_FromValue(&b.v, SEQKIND_SEQUENCE))->index;
        V keyframe = KeyframeWithSelfBoundMoment();
        const Rooted keepA(a), keepB(b), keepKeyframe(keyframe);
        Set(a, "momentKeyframes", Array({keyframe}));
        CollectFully();
        EXPECT_EQ(PlayOnce(first), 1u);
        // A keyframe of one sequence is refused by another.
        EXPECT_EQ(ReportOf([&] { Set(b, "momentKeyframes", Array({keyframe})); }),
                  "Entry 0 in array passed to keyframes property belongs to another track");
        CollectFully();
        EXPECT_EQ(PlayOnce(first), 1u);
        EXPECT_EQ(PlayOnce(second), 0u);
        Set(a, "momentKeyframes", Array({}));
        CollectFully();
        Set(b, "momentKeyframes", Array({keyframe}));
    }
    CollectFully();
    EXPECT_EQ(PlayOnce(first), 0u);
    EXPECT_EQ(PlayOnce(second), 1u);
}

}  // namespace Ck42MomentKey
