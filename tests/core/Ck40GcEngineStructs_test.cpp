// Structs the engine makes for its own objects (animation curves, their
// channels, sequences, their tracks) that game code adds members to and
// then lets go of, while the engine still holds the object: read again
// through the built-ins after the collector has run, the struct is the same
// one, with its members, and weak references to it stay alive. Once the
// engine lets the object go, the struct goes with the next collections.
#include <functional>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/GC_Support.h"
#include "animation/AnimCurve.h"
#include "animation/Sequence.h"
#include "animation/Sequence_Data.h"
#include "animation/Sequence_Instance.h"
#include "core/Builtin_Names.h"
#include "core/Variable.h"
#include "core/Variable_Names.h"
#include "data/Header.h"

namespace Ck40Gc {

using ds_test::V;

struct Ck40GcEngineStructs : GCBuiltinsTestBase, testing::WithParamInterface<bool> {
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
    static V Get(const V& o, const char* name, int32_t index = NO_ARRAY_INDEX)
    {
        V out;
        Variable_GetValue(o.v.pObj, Code_Variable_Lookup(name), index, &out.v, false, false);
        return out;
    }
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
    // The frames' steps after gc_collect, the collector thread's work taken in.
    static void CollectAsFramesDo()
    {
        Call("gc_collect");
        for (int i = 0; i < 4; ++i) GC_CollectGenerations(-1);
        GC_Collect();
        GC_ProcessDecRefList();
    }
    // A weak reference to the struct, kept by the rooted holder (a test's own
    // values are no root).
    void KeepWeak(const V& s)
    {
        V weak = Call("weak_ref_create", {s});
        SetMember(holder, "weak", weak.v);
    }
    double WeakAlive()
    {
        V weak;
        RValue_Assign(&weak.v, holder->FindOwnValue("weak"));
        return Call("weak_ref_alive", {weak}).Num();
    }

    ZBObjectBase* holder = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Ck40GcThread, Ck40GcEngineStructs, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "ThreadOn" : "ThreadOff"; });

TEST_P(Ck40GcEngineStructs, MembersAddedToStructsTheEngineHoldsOutliveCollections)
{
    struct Case {
        const char* name;
        // Makes the object and returns its struct; the engine keeps the object.
        std::function<V()> make;
        // The struct read again through the built-ins.
        std::function<V()> reread;
        // Lets the engine drop the object.
        std::function<void()> drop;
    };
    const std::vector<Case> cases = {
        {"curve in the curve table", [] { return Call("animcurve_create"); },
         [] { return Call("animcurve_get", {0}); }, [] { Call("animcurve_destroy", {0}); }},
        {"channel of a curve in the table",
         [] {
             V curve = Call("animcurve_create");
             V channel = Call("animcurve_channel_new");
             Set(curve, "channels", Array({channel}));
             return channel;
         },
         [] { return Call("animcurve_get_channel", {0, 0}); }, [] { Call("animcurve_destroy", {0}); }},
        {"sequence", [] { return Call("sequence_create"); }, [] { return Call("sequence_get", {0}); },
         [] { Call("sequence_destroy", {0}); }},
        {"track of a sequence",
         [] {
             V seq = Call("sequence_create");
             V track = Call("sequence_track_new", {SEQTRACK_GRAPHIC});
             Set(seq, "tracks", Array({track}));
             return track;
         },
         [] { return Get(Call("sequence_get", {0}), "tracks", 0); }, [] { Call("sequence_destroy", {0}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            V made = c.make();
            ASSERT_EQ(made.Kind(), VALUE_STRUCT);
            Call("struct_set", {made, "tag", 7});
            KeepWeak(made);
        }
        CollectAsFramesDo();
        {
            V again = c.reread();
            ASSERT_EQ(again.Kind(), VALUE_STRUCT);
            EXPECT_EQ(Call("struct_get", {again, "tag"}).Num(), 7);
        }
        EXPECT_EQ(WeakAlive(), 1);

        // Once the engine has let the object go, nothing keeps the struct.
        c.drop();
        for (int i = 0; i < 3; ++i) CollectAsFramesDo();
        EXPECT_EQ(WeakAlive(), 0);
        EXPECT_TRUE(TableConsistent());
    }
}

}  // namespace Ck40Gc
