// A moment key made by a script keeps what its "event" member was given only
// while something keeps the key: once the script lets a free-standing key go,
// an event value reaching back to the key's own struct must not keep it.
#include <functional>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/GC_Support.h"
#include "animation/AnimCurve.h"
#include "animation/Sequence.h"
#include "animation/Sequence_Instance.h"
#include "core/Builtin_Names.h"
#include "core/Variable.h"
#include "core/Variable_Names.h"
#include "data/Header.h"

namespace Ck40Key {

using ds_test::V;

constexpr int32_t kMomentTrack = 16;

struct Ck40KeyMomentEvent : GCBuiltinsTestBase, testing::WithParamInterface<bool> {
    bool version2 = false;
    void SetUp() override
    {
        version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        AnimCurve_FreeAll();
        StartWithAreas(GetParam(), {BUILTIN_AREA_MISC, BUILTIN_AREA_MATH, BUILTIN_AREA_RESOURCE});
        holder = NewStruct();
        GC_AddRoot(holder);
    }
    void TearDown() override
    {
        GC_RemoveRoot(holder);
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        AnimCurve_FreeAll();
        g_GameHeader.version2 = version2;
        GCBuiltinsTestBase::TearDown();
    }

    static V Call(const char* name, std::vector<V> args = {}) { return ds_test::Call(name, std::move(args)); }
    static void Set(const V& o, const char* name, const V& value)
    {
        V copy = value;
        Variable_SetValue(o.v.pObj, Code_Variable_Lookup(name), NO_ARRAY_INDEX, &copy.v);
    }
    static V Array(std::vector<V> items)
    {
        V a;
        RefArray* r = RValue_InitArray(&a.v);
        Array_Resize(r, static_cast<int32_t>(items.size()));
        for (size_t i = 0; i < items.size(); ++i) RValue_CopyConstruct(&r->items[i], &items[i].v);
        return a;
    }
    static void CollectAsFramesDo()
    {
        Call("gc_collect");
        for (int i = 0; i < 4; ++i) GC_CollectGenerations(-1);
        GC_Collect();
        GC_ProcessDecRefList();
    }
    void KeepWeak(const V& s, const char* name)
    {
        V weak = Call("weak_ref_create", {s});
        SetMember(holder, name, weak.v);
    }
    double WeakAlive(const char* name)
    {
        V weak;
        RValue_Assign(&weak.v, holder->FindOwnValue(name));
        return Call("weak_ref_alive", {weak}).Num();
    }

    ZBObjectBase* holder = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Ck40KeyThread, Ck40KeyMomentEvent, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "ThreadOn" : "ThreadOff"; });

TEST_P(Ck40KeyMomentEvent, AFreeStandingMomentKeyWhoseEventReachesItGoesOnceLetGo)
{
    struct Case {
        const char* name;
        // The key's event value, given the key's struct; returns the struct
        // whose life is watched.
        std::function<V(const V& key)> event;
    };
    const std::vector<Case> cases = {
        {"the key's own struct", [](const V& key) { return key; }},
        {"a struct naming the key",
         [](const V& key) {
             V s;
             RValue_SetNewStruct(&s.v);
             Call("struct_set", {s, "key", key});
             return s;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            V key = Call("sequence_keyframedata_new", {kMomentTrack});
            ASSERT_EQ(key.Kind(), VALUE_STRUCT);
            Set(key, "event", c.event(key));
            KeepWeak(key, "weakKey");
        }
        for (int i = 0; i < 3; ++i) CollectAsFramesDo();
        EXPECT_EQ(WeakAlive("weakKey"), 0);
        EXPECT_TRUE(TableConsistent());
    }
}

// The same for a key inside a keyframe the script made: the keyframe's
// struct, named by the key's event, goes with it.
TEST_P(Ck40KeyMomentEvent, AMomentKeyOfAFreeStandingKeyframeNamingItGoesWithIt)
{
    {
        V keyframe = Call("sequence_keyframe_new", {kMomentTrack});
        V key = Call("sequence_keyframedata_new", {kMomentTrack});
        Set(keyframe, "channels", Array({key}));
        Set(key, "event", keyframe);
        KeepWeak(key, "weakKey");
        KeepWeak(keyframe, "weakFrame");
    }
    for (int i = 0; i < 3; ++i) CollectAsFramesDo();
    EXPECT_EQ(WeakAlive("weakKey"), 0);
    EXPECT_EQ(WeakAlive("weakFrame"), 0);
    EXPECT_TRUE(TableConsistent());
}

// A key in a sequence the engine holds keeps its event, whatever it names,
// after the script has let the key's struct go; once the sequence goes, so
// does the event.
TEST_P(Ck40KeyMomentEvent, AMomentKeyInAHeldSequenceKeepsItsEventThroughCollections)
{
    {
        V seq = Call("sequence_create");
        V keyframe = Call("sequence_keyframe_new", {kMomentTrack});
        V key = Call("sequence_keyframedata_new", {kMomentTrack});
        Set(keyframe, "channels", Array({key}));
        Set(seq, "momentKeyframes", Array({keyframe}));
        V event;
        RValue_SetNewStruct(&event.v);
        Call("struct_set", {event, "key", key});
        Call("struct_set", {event, "tag", 5});
        Set(key, "event", event);
        KeepWeak(event, "weakEvent");
    }
    for (int i = 0; i < 3; ++i) CollectAsFramesDo();
    EXPECT_EQ(WeakAlive("weakEvent"), 1);
    {
        V keyframes = Call("struct_get", {Call("sequence_get", {0}), "momentKeyframes"});
        ASSERT_EQ(keyframes.Kind(), VALUE_ARRAY);
        V keyframe;
        RValue_Assign(&keyframe.v, &keyframes.v.pRefArray->items[0]);
        V channels = Call("struct_get", {keyframe, "channels"});
        V key;
        RValue_Assign(&key.v, &channels.v.pRefArray->items[0]);
        V event = Call("struct_get", {key, "event"});
        ASSERT_EQ(event.Kind(), VALUE_STRUCT);
        EXPECT_EQ(Call("struct_get", {event, "tag"}).Num(), 5);
    }
    Call("sequence_destroy", {0});
    for (int i = 0; i < 3; ++i) CollectAsFramesDo();
    EXPECT_EQ(WeakAlive("weakEvent"), 0);
    EXPECT_TRUE(TableConsistent());
}

}  // namespace Ck40Key
