// Structs the engine makes for its own objects (animation curves, their
// channels, sequences, their tracks) that game code adds members to and
// then lets go of, while the engine still holds the object: read again
// through the built-ins after the collector has run, the struct is the same
// one, with its members, and weak references to it stay alive. Once the
// engine lets the object go, the struct goes with the next collections.
#include <functional>
#include <memory>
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
    void KeepWeak(const V& s, const char* name = "weak")
    {
        V weak = Call("weak_ref_create", {s});
        SetMember(holder, name, weak.v);
    }
    double WeakAlive(const char* name = "weak")
    {
        V weak;
        RValue_Assign(&weak.v, holder->FindOwnValue(name));
        return Call("weak_ref_alive", {weak}).Num();
    }
    // A value the rooted holder keeps for the script (undefined lets it go).
    void Keep(const char* name, const V& value) { SetMember(holder, name, value.v); }
    V Kept(const char* name)
    {
        V out;
        RValue_Assign(&out.v, holder->FindOwnValue(name));
        return out;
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

// A child whose struct names its parent's struct, where the parent belongs to
// its struct (free-standing, or let go by the engine): once the script lets
// both go, both are freed; the child's struct must not keep the parent alive.
TEST_P(Ck40GcEngineStructs, ChildStructsNamingTheirFreeStandingParentGoWithIt)
{
    struct Case {
        const char* name;
        // Makes the parent and its child; returns {child, parent}.
        std::function<std::pair<V, V>()> make;
    };
    const std::vector<Case> cases = {
        {"sub-track of a track made by sequence_track_new",
         [] {
             V parent = Call("sequence_track_new", {SEQTRACK_GROUP});
             V child = Call("sequence_track_new", {SEQTRACK_GRAPHIC});
             Set(parent, "tracks", Array({child}));
             return std::pair{child, parent};
         }},
        {"track two levels below a free-standing track",
         [] {
             V parent = Call("sequence_track_new", {SEQTRACK_GROUP});
             V middle = Call("sequence_track_new", {SEQTRACK_GROUP});
             V child = Call("sequence_track_new", {SEQTRACK_GRAPHIC});
             Set(middle, "tracks", Array({child}));
             Set(parent, "tracks", Array({middle}));
             return std::pair{child, parent};
         }},
        {"channel of a destroyed curve",
         [] {
             V parent = Call("animcurve_create");
             V child = Call("animcurve_channel_new");
             Set(parent, "channels", Array({child}));
             Call("animcurve_destroy", {0});
             return std::pair{child, parent};
         }},
        {"keyframe of a free-standing track",
         [] {
             V parent = Call("sequence_track_new", {SEQTRACK_REAL});
             V child = Call("sequence_keyframe_new", {SEQTRACK_REAL});
             Set(parent, "keyframes", Array({child}));
             return std::pair{child, parent};
         }},
        {"key of a free-standing keyframe",
         [] {
             V parent = Call("sequence_keyframe_new", {SEQTRACK_REAL});
             V child = Call("sequence_keyframedata_new", {SEQTRACK_REAL});
             Set(parent, "channels", Array({child}));
             return std::pair{child, parent};
         }},
        {"point of a channel made by animcurve_channel_new",
         [] {
             V parent = Call("animcurve_channel_new");
             V child = Call("animcurve_point_new");
             Set(parent, "points", Array({child}));
             return std::pair{child, parent};
         }},
        {"channel of a curve embedded in a free-standing key",
         [] {
             V curve = Call("animcurve_create");
             V child = Call("animcurve_channel_new");
             Set(curve, "channels", Array({child}));
             Call("animcurve_destroy", {0});
             V parent = Call("sequence_keyframedata_new", {SEQTRACK_REAL});
             Set(parent, "curve", curve);
             return std::pair{child, parent};
         }},
        // A track read from the game data keeps its own curves in the curve
        // table while it lives.
        {"channel of a curve of a track its sequence let go",
         [] {
             V seq = Call("sequence_create");
             auto track = std::make_unique<CSequenceTrack>(SEQTRACK_REAL);
             track->ownedCurves.push_back(AnimCurve_Create());
             Sequence_Get(0)->tracks.push_back(std::move(track));
             V parent = Get(seq, "tracks", 0);
             V child = Call("animcurve_channel_new");
             Set(Call("animcurve_get", {0}), "channels", Array({child}));
             Set(seq, "tracks", Array({}));
             Call("sequence_destroy", {0});
             return std::pair{child, parent};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto [child, parent] = c.make();
            ASSERT_EQ(child.Kind(), VALUE_STRUCT);
            ASSERT_EQ(parent.Kind(), VALUE_STRUCT);
            Call("struct_set", {child, "up", parent});
            KeepWeak(child, "weakChild");
            KeepWeak(parent, "weakParent");
        }
        for (int i = 0; i < 3; ++i) CollectAsFramesDo();
        EXPECT_EQ(WeakAlive("weakChild"), 0);
        EXPECT_EQ(WeakAlive("weakParent"), 0);
        EXPECT_EQ(AnimCurve_Count(), 0);
        EXPECT_TRUE(TableConsistent());
    }
}

// The same structs keep their members while something still holds the
// parent: the script itself, a struct the engine holds, or another parent in
// the engine's table.
TEST_P(Ck40GcEngineStructs, ChildStructsKeepTheirMembersWhileTheParentIsHeld)
{
    struct Case {
        const char* name;
        // Makes the child (tagged by the caller) under a held parent.
        std::function<V(Ck40GcEngineStructs&)> make;
        // The child's struct read again through the parent.
        std::function<V(Ck40GcEngineStructs&)> reread;
        // Lets the parent go.
        std::function<void(Ck40GcEngineStructs&)> drop;
    };
    const std::vector<Case> cases = {
        {"sub-track of a free-standing track the script keeps",
         [](Ck40GcEngineStructs& t) {
             V parent = Call("sequence_track_new", {SEQTRACK_GROUP});
             V child = Call("sequence_track_new", {SEQTRACK_GRAPHIC});
             Set(parent, "tracks", Array({child}));
             Call("struct_set", {child, "up", parent});
             t.Keep("parent", parent);
             return child;
         },
         [](Ck40GcEngineStructs& t) { return Get(t.Kept("parent"), "tracks", 0); },
         [](Ck40GcEngineStructs& t) { t.Keep("parent", V()); }},
        {"sub-track of a free-standing track a sequence's struct names",
         [](Ck40GcEngineStructs&) {
             V seq = Call("sequence_create");
             V parent = Call("sequence_track_new", {SEQTRACK_GROUP});
             V child = Call("sequence_track_new", {SEQTRACK_GRAPHIC});
             Set(parent, "tracks", Array({child}));
             Call("struct_set", {child, "up", parent});
             Call("struct_set", {seq, "spare", parent});
             return child;
         },
         [](Ck40GcEngineStructs&) {
             return Get(Call("struct_get", {Call("sequence_get", {0}), "spare"}), "tracks", 0);
         },
         [](Ck40GcEngineStructs&) { Call("sequence_destroy", {0}); }},
        {"channel of a destroyed curve that a curve in the table shares",
         [](Ck40GcEngineStructs&) {
             V gone = Call("animcurve_create");
             V kept = Call("animcurve_create");
             V child = Call("animcurve_channel_new");
             Set(gone, "channels", Array({child}));
             Set(kept, "channels", Array({child}));
             Call("animcurve_destroy", {0});
             Call("struct_set", {child, "up", gone});
             return child;
         },
         [](Ck40GcEngineStructs&) { return Call("animcurve_get_channel", {1, 0}); },
         [](Ck40GcEngineStructs&) { Call("animcurve_destroy", {1}); }},
        {"channel of a curve that a free-standing key and a key in a sequence share",
         [](Ck40GcEngineStructs&) {
             V seq = Call("sequence_create");
             V track = Call("sequence_track_new", {SEQTRACK_REAL});
             V keyframe = Call("sequence_keyframe_new", {SEQTRACK_REAL});
             V inSequence = Call("sequence_keyframedata_new", {SEQTRACK_REAL});
             Set(keyframe, "channels", Array({inSequence}));
             Set(track, "keyframes", Array({keyframe}));
             Set(seq, "tracks", Array({track}));
             V curve = Call("animcurve_create");
             V child = Call("animcurve_channel_new");
             Set(curve, "channels", Array({child}));
             Call("animcurve_destroy", {0});
             V freeStanding = Call("sequence_keyframedata_new", {SEQTRACK_REAL});
             Set(freeStanding, "curve", curve);
             Set(inSequence, "curve", curve);
             Call("struct_set", {child, "up", freeStanding});
             return child;
         },
         [](Ck40GcEngineStructs&) {
             V track = Get(Call("sequence_get", {0}), "tracks", 0);
             V key = Get(Get(track, "keyframes", 0), "channels", 0);
             return Get(Get(key, "curve"), "channels", 0);
         },
         [](Ck40GcEngineStructs&) { Call("sequence_destroy", {0}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            V child = c.make(*this);
            ASSERT_EQ(child.Kind(), VALUE_STRUCT);
            Call("struct_set", {child, "tag", 7});
            KeepWeak(child);
        }
        CollectAsFramesDo();
        {
            V again = c.reread(*this);
            ASSERT_EQ(again.Kind(), VALUE_STRUCT);
            EXPECT_EQ(Call("struct_get", {again, "tag"}).Num(), 7);
        }
        EXPECT_EQ(WeakAlive(), 1);

        c.drop(*this);
        for (int i = 0; i < 3; ++i) CollectAsFramesDo();
        EXPECT_EQ(WeakAlive(), 0);
        EXPECT_TRUE(TableConsistent());
        // The next case finds the tables empty again.
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        AnimCurve_FreeAll();
    }
}

}  // namespace Ck40Gc
