// What game code keeps through the collector's steps and what goes: a flood
// of garbage made with automatic collection off, structs held only by an old
// data structure after a copy into it, a time source's callback arguments,
// and struct values without an object handed to the type, method and weak
// reference built-ins. Liveness is read as game code would: members read
// back through the built-ins, weak references for what must go.
#include <functional>
#include <string>
#include <vector>

#include "../objects/GC_Support.h"
#include "Builtins.h"
#include "core/Builtin_Names.h"
#include "core/Code_Call.h"

namespace {

// Each test builds values through the game built-ins, hangs what must stay on a rooted holder
// struct, drives the collector by hand, and then asks weak references and the member "val" what
// survived. A weak reference has to hang on the holder itself, otherwise a pass could take it
// along with its target. The small helpers make, copy and read back the RValues passed to
// CallBuiltin, so a test still owns its local values and releases them itself. The root is removed
// at the end of a test or table case. The bool parameter goes to StartWithAreas and selects the
// run without or with the collector thread.
struct Ck36GcReach : GCBuiltinsTestBase, testing::WithParamInterface<bool> {
    void SetUp() override
    {
        StartWithAreas(GetParam(), {BUILTIN_AREA_MISC, BUILTIN_AREA_MATH, BUILTIN_AREA_DS, BUILTIN_AREA_TIME});
    }
};

// Runs each TEST_P twice, and the suffix ThreadOff or ThreadOn in the test name tells which run
// failed.
INSTANTIATE_TEST_SUITE_P(Ck36GcThread, Ck36GcReach, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "ThreadOn" : "ThreadOff"; });

RValue Ck36Gc_Num(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

RValue Ck36Gc_Text(const char* s)
{
    RValue v;
    RValue_InitString(&v, s);
    return v;
}

// Gives a built-in its own counted value, so the caller's RValue stays valid for later calls and
// is still the caller's to release.
RValue Ck36Gc_Copy(const RValue& v)
{
    RValue c;
    RValue_CopyConstruct(&c, &v);
    return c;
}

// For built-ins called for their effect: the result is released at once, so it cannot keep a
// struct reachable and spoil a liveness check.
void Ck36Gc_Call(const char* name, std::vector<RValue> args)
{
    RValue r = CallBuiltin(name, std::move(args));
    RValue_Release(&r);
}

// weak_ref_alive of a weak reference as a number (NaN when undefined).
double Ck36Gc_Alive(const RValue& weak) { return CallBuiltinResult("weak_ref_alive", {Ck36Gc_Copy(weak)}); }

// The member "val" of a struct value read back through the table.
double Ck36Gc_Val(const RValue& s)
{
    // A value that is no struct, or a struct value with a null object, reads as -1, which differs
    // from the values the tests store (42, 9 and 5), so a lost struct shows up as a failed
    // comparison.
    if (KindOf(&s) != VALUE_STRUCT || s.pObj == nullptr) return -1;
    return CallBuiltinResult("struct_get", {Ck36Gc_Copy(s), Ck36Gc_Text("val")});
}

// Does no work and hands back the result slot untouched; the time source test just needs a
// function to build a method value from.
RValue* Ck36Gc_Callback(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

}  // namespace

// Checks both halves of switching collection off: the table must grow by the whole flood while it
// is off, and ordinary steps must bring it back down once it is on, without touching what the
// holder reaches.
TEST_P(Ck36GcReach, GarbageMadeWithCollectionOffGoesOnceItIsOnAgain)
{
    ZBObjectBase* holder = NewStruct();
    GC_AddRoot(holder);
    ZBObjectBase* kept = NewStruct();
    kept->AddReal("val", 42, PROP_DEFAULT);
    // This member is the one path from a root to kept, so reading 42 at the end shows that marking
    // went through the holder.
    SetMember(holder, "kept", GCTest_StructValue(kept));
    Ck36Gc_Call("gc_enable", {Ck36Gc_Num(0)});
    ASSERT_EQ(CallBuiltinResult("gc_is_enabled", {}), 0);
    // Weak references to some of the garbage, kept in an array the holder keeps.
    RValue weaks = CallBuiltin("array_create", {Ck36Gc_Num(0)});
    SetMember(holder, "weaks", weaks);
    // Taken after holder, kept and the weaks array exist, so the later bounds measure the flood
    // and not the setup.
    const int32_t before = g_GCObjectTable.count;
    for (int i = 0; i < 20000; ++i) {
        ZBObjectBase* g = NewStruct();
        // One inner struct fills all three elements, so a round adds three collected objects: g,
        // the array and the inner struct.
        RValue a = CallBuiltin("array_create", {Ck36Gc_Num(3), GCTest_StructValue(NewStruct())});
        SetMember(g, "arr", a);
        // Member "arr" now holds the array; with the local reference gone, the whole group hangs
        // on g, which nothing rooted refers to.
        RValue_Release(&a);
        // Samples rounds 0, 1000, up to 19000, which gives 20 weak references.
        if (i % 1000 == 0)
            Ck36Gc_Call("array_push", {Ck36Gc_Copy(weaks), CallBuiltin("weak_ref_create", {GCTest_StructValue(g)})});
        // The frames' steps: nothing runs while collection is off.
        if (i % 97 == 0) GC_CollectGenerations(-1);
    }
    // 20000 rounds of three objects make 60000; the weak references may add to that, hence a lower
    // bound and not an exact count.
    EXPECT_GE(g_GCObjectTable.count, before + 60000);
    EXPECT_EQ(CallBuiltinResult("weak_ref_any_alive", {Ck36Gc_Copy(weaks)}), 1);

    Ck36Gc_Call("gc_enable", {Ck36Gc_Num(1)});
    // Uses the same step as the frames instead of a full collection, so the backlog must go
    // through normal stepping. The limit of 5000 steps lets a collector that makes no progress
    // fail the check below instead of hanging the test.
    for (int i = 0; i < 5000 && g_GCObjectTable.count > before + 100; ++i) GC_CollectGenerations(-1);
    GC_ProcessDecRefList();
    // The slack of 100 leaves room for the 20 weak references, which the holder still reaches
    // through weaks.
    EXPECT_LE(g_GCObjectTable.count, before + 100);
    EXPECT_EQ(CallBuiltinResult("weak_ref_any_alive", {Ck36Gc_Copy(weaks)}), 0);
    EXPECT_EQ(Ck36Gc_Val(GCTest_StructValue(kept)), 42);
    EXPECT_TRUE(TableConsistent());
    RValue_Release(&weaks);
    GC_RemoveRoot(holder);
}

// Covers a reference from an old object to a young one that a copy built-in creates, not a plain
// add. A pass over the young objects must still find the struct through the aged destination.
TEST_P(Ck36GcReach, StructCopiedIntoAnOldStructureStaysUntilTheStructureGoes)
{
    struct Case {
        const char* name;
        const char* kind;  // "list", "map", ...: the create, clear and destroy built-ins
        std::vector<double> createArgs;
        std::function<void(const RValue& ds, const RValue& s)> put;
        std::function<void(const RValue& dest, const RValue& src)> copy;
        std::function<RValue(const RValue& ds)> read;
    };
    // In each row put stores a struct in a structure, copy moves the contents across, and read
    // fetches the place where the copied struct must land. The destination already holds another
    // struct from put, so a read such as list index 0 returns the new one only if the copy
    // replaced the old contents.
    const std::vector<Case> cases = {
        {"list_copy",
         "list",
         {},
         [](const RValue& d, const RValue& s) {
             Ck36Gc_Call("ds_list_add", {Ck36Gc_Copy(d), Ck36Gc_Copy(s)});
         },
         [](const RValue& d, const RValue& s) {
             Ck36Gc_Call("ds_list_copy", {Ck36Gc_Copy(d), Ck36Gc_Copy(s)});
         },
         [](const RValue& d) {
             return CallBuiltin("ds_list_find_value", {Ck36Gc_Copy(d), Ck36Gc_Num(0)});
         }},
        {"map_copy",
         "map",
         {},
         [](const RValue& d, const RValue& s) {
             Ck36Gc_Call("ds_map_add", {Ck36Gc_Copy(d), Ck36Gc_Text("k"), Ck36Gc_Copy(s)});
         },
         [](const RValue& d, const RValue& s) {
             Ck36Gc_Call("ds_map_copy", {Ck36Gc_Copy(d), Ck36Gc_Copy(s)});
         },
         [](const RValue& d) {
             return CallBuiltin("ds_map_find_value", {Ck36Gc_Copy(d), Ck36Gc_Text("k")});
         }},
        {"map_copy_of_a_key",
         "map",
         {},
         [](const RValue& d, const RValue& s) {
             // Here the struct is the key and the value is a plain 1, so the collector has to
             // follow map keys too; read gets the key back with ds_map_find_first.
             Ck36Gc_Call("ds_map_add", {Ck36Gc_Copy(d), Ck36Gc_Copy(s), Ck36Gc_Num(1)});
         },
         [](const RValue& d, const RValue& s) {
             Ck36Gc_Call("ds_map_copy", {Ck36Gc_Copy(d), Ck36Gc_Copy(s)});
         },
         [](const RValue& d) { return CallBuiltin("ds_map_find_first", {Ck36Gc_Copy(d)}); }},
        {"grid_copy",
         "grid",
         {2, 2},
         [](const RValue& d, const RValue& s) {
             Ck36Gc_Call("ds_grid_set", {Ck36Gc_Copy(d), Ck36Gc_Num(1), Ck36Gc_Num(1), Ck36Gc_Copy(s)});
         },
         [](const RValue& d, const RValue& s) {
             Ck36Gc_Call("ds_grid_copy", {Ck36Gc_Copy(d), Ck36Gc_Copy(s)});
         },
         [](const RValue& d) {
             return CallBuiltin("ds_grid_get", {Ck36Gc_Copy(d), Ck36Gc_Num(1), Ck36Gc_Num(1)});
         }},
        {"grid_set_grid_region",
         "grid",
         {2, 2},
         [](const RValue& d, const RValue& s) {
             Ck36Gc_Call("ds_grid_set", {Ck36Gc_Copy(d), Ck36Gc_Num(1), Ck36Gc_Num(1), Ck36Gc_Copy(s)});
         },
         [](const RValue& d, const RValue& s) {
             // Copies the single source cell (1,1) to (0,0) of the destination. The destination's
             // earlier struct sits at (1,1), so reading (0,0) can only find the copied one.
             Ck36Gc_Call("ds_grid_set_grid_region", {Ck36Gc_Copy(d), Ck36Gc_Copy(s), Ck36Gc_Num(1), Ck36Gc_Num(1),
                                                     Ck36Gc_Num(1), Ck36Gc_Num(1), Ck36Gc_Num(0), Ck36Gc_Num(0)});
         },
         [](const RValue& d) {
             return CallBuiltin("ds_grid_get", {Ck36Gc_Copy(d), Ck36Gc_Num(0), Ck36Gc_Num(0)});
         }},
        {"stack_copy",
         "stack",
         {},
         [](const RValue& d, const RValue& s) {
             Ck36Gc_Call("ds_stack_push", {Ck36Gc_Copy(d), Ck36Gc_Copy(s)});
         },
         [](const RValue& d, const RValue& s) {
             Ck36Gc_Call("ds_stack_copy", {Ck36Gc_Copy(d), Ck36Gc_Copy(s)});
         },
         [](const RValue& d) { return CallBuiltin("ds_stack_top", {Ck36Gc_Copy(d)}); }},
        {"queue_copy",
         "queue",
         {},
         [](const RValue& d, const RValue& s) {
             Ck36Gc_Call("ds_queue_enqueue", {Ck36Gc_Copy(d), Ck36Gc_Copy(s)});
         },
         [](const RValue& d, const RValue& s) {
             Ck36Gc_Call("ds_queue_copy", {Ck36Gc_Copy(d), Ck36Gc_Copy(s)});
         },
         [](const RValue& d) { return CallBuiltin("ds_queue_head", {Ck36Gc_Copy(d)}); }},
        {"priority_copy",
         "priority",
         {},
         [](const RValue& d, const RValue& s) {
             Ck36Gc_Call("ds_priority_add", {Ck36Gc_Copy(d), Ck36Gc_Copy(s), Ck36Gc_Num(1)});
         },
         [](const RValue& d, const RValue& s) {
             Ck36Gc_Call("ds_priority_copy", {Ck36Gc_Copy(d), Ck36Gc_Copy(s)});
         },
         [](const RValue& d) { return CallBuiltin("ds_priority_find_max", {Ck36Gc_Copy(d)}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string kind = c.kind;
        // Builds a fresh argument list on each call because the vector is moved into CallBuiltin;
        // the grid rows pass 2 and 2, the others nothing.
        auto make = [&] {
            std::vector<RValue> args;
            for (double d : c.createArgs) args.push_back(Ck36Gc_Num(d));
            return CallBuiltin(("ds_" + kind + "_create").c_str(), std::move(args));
        };
        // The destination holds a struct first (its collector record is made
        // then) and grows old through full collections.
        RValue dest = make();
        c.put(dest, GCTest_StructValue(NewStruct()));
        for (int i = 0; i < 4; ++i) GC_Collect();
        // Source and struct are made after the destination has aged; made earlier, they would have
        // aged with it and the old-to-young case would be lost.
        RValue src = make();
        ZBObjectBase* s = NewStruct();
        s->AddReal("val", 9, PROP_DEFAULT);
        RValue weak = CallBuiltin("weak_ref_create", {GCTest_StructValue(s)});
        ZBObjectBase* holder = NewStruct();
        GC_AddRoot(holder);
        // The holder keeps the weak reference but not the struct, so it does not affect the
        // outcome.
        SetMember(holder, "weak", weak);
        c.put(src, GCTest_StructValue(s));
        c.copy(dest, src);
        // Now only the old destination holds it.
        if (kind == "grid") Ck36Gc_Call("ds_grid_clear", {Ck36Gc_Copy(src), Ck36Gc_Num(0)});
        else Ck36Gc_Call(("ds_" + kind + "_clear").c_str(), {Ck36Gc_Copy(src)});
        // Shallow passes come first, while the struct is still young, and the deeper ones follow
        // as it ages.
        for (int32_t depth : {0, 0, 0, 1, 1, 2, 3, 4}) {
            GC_CollectGenerations(depth);
            GC_ProcessDecRefList();
            // Stops the test at the first loss, because the code below compares and reads through
            // the struct.
            ASSERT_EQ(Ck36Gc_Alive(weak), 1) << depth;
        }
        RValue back = c.read(dest);
        // The same object must come back: the copy shares the struct and does not clone it.
        EXPECT_EQ(back.pObj, s);
        EXPECT_EQ(Ck36Gc_Val(back), 9);
        RValue_Release(&back);
        Ck36Gc_Call(("ds_" + kind + "_destroy").c_str(), {Ck36Gc_Copy(dest)});
        Ck36Gc_Call(("ds_" + kind + "_destroy").c_str(), {Ck36Gc_Copy(src)});
        RValue_Release(&dest);
        RValue_Release(&src);
        GC_Collect();
        // Proves the earlier survival came from the destination; a leaked reference or a stale
        // record would keep the struct alive here.
        EXPECT_EQ(Ck36Gc_Alive(weak), 0);
        RValue_Release(&weak);
        GC_RemoveRoot(holder);
    }
    EXPECT_TRUE(TableConsistent());
}

// The struct sits inside the argument array, so the collector must go from the time source to the
// array and on to the struct.
TEST_P(Ck36GcReach, TimeSourceArgumentsKeepAStructUntilTheSourceIsDestroyed)
{
    ZBObjectBase* holder = NewStruct();
    GC_AddRoot(holder);
    RValue method;
    Method_Create(&method, Ck36Gc_Callback, nullptr);
    ZBObjectBase* s = NewStruct();
    s->AddReal("val", 5, PROP_DEFAULT);
    RValue args = CallBuiltin("array_create", {Ck36Gc_Num(1), GCTest_StructValue(s)});
    RValue weak = CallBuiltin("weak_ref_create", {GCTest_StructValue(s)});
    SetMember(holder, "weak", weak);
    // Until the source exists, the holder keeps the array and the method reachable; both members
    // are removed again after time_source_create, which leaves the source as their keeper.
    SetMember(holder, "args", args);
    SetMember(holder, "method", method);
    RValue source = CallBuiltin(
        "time_source_create", {Ck36Gc_Num(0), Ck36Gc_Num(100), Ck36Gc_Num(1), Ck36Gc_Copy(method), Ck36Gc_Copy(args)});
    ASSERT_EQ(KindOf(&source), static_cast<uint32_t>(VALUE_NUMBER));
    RValue_Release(&args);
    RValue_Release(&method);
    Ck36Gc_Call("struct_remove", {GCTest_StructValue(holder), Ck36Gc_Text("args")});
    Ck36Gc_Call("struct_remove", {GCTest_StructValue(holder), Ck36Gc_Text("method")});
    // Full collections, so age alone cannot explain the struct's survival.
    for (int i = 0; i < 4; ++i) GC_Collect();
    EXPECT_EQ(Ck36Gc_Alive(weak), 1);
    EXPECT_EQ(Ck36Gc_Val(GCTest_StructValue(s)), 5);
    Ck36Gc_Call("time_source_destroy", {Ck36Gc_Copy(source)});
    RValue_Release(&source);
    for (int i = 0; i < 2; ++i) GC_Collect();
    EXPECT_EQ(Ck36Gc_Alive(weak), 0);
    RValue_Release(&weak);
    GC_RemoveRoot(holder);
}

// method(undefined, n) for a script that does not exist gives a struct value
// without an object; every built-in of the area takes it without harm.
TEST_P(Ck36GcReach, StructValueWithoutAnObjectIsTakenSafely)
{
    // Makes a new value for each use, so no row depends on what an earlier built-in did with its
    // argument.
    auto hollow = [] {
        RValue u;
        RValue_InitUndefined(&u);
        return CallBuiltin("method", {u, Ck36Gc_Num(FUNCTION_ID_SCRIPT_BASE + 99999)});
    };
    RValue v = hollow();
    ASSERT_EQ(KindOf(&v), static_cast<uint32_t>(VALUE_STRUCT));
    // Without this shape the rows below would test ordinary values and prove nothing about the
    // null object.
    ASSERT_EQ(v.pObj, nullptr);
    struct Row {
        const char* builtin;
        uint32_t kind;  // of the result
        double value;   // for a bool result
        const char* error;
    };
    // An empty error means the built-in must stay silent; value counts only in the rows that
    // expect a bool, where 0 means the hollow value is neither struct, method nor callable.
    const Row rows[] = {
        {"weak_ref_create", VALUE_UNDEFINED, 0, "invalid argument passed to weak_ref_create"},
        {"weak_ref_alive", VALUE_UNDEFINED, 0, ""},
        {"method_get_self", VALUE_UNDEFINED, 0, ""},
        {"method_get_index", VALUE_UNDEFINED, 0, ""},
        {"is_struct", VALUE_BOOL, 0, ""},
        {"is_method", VALUE_BOOL, 0, ""},
        {"is_callable", VALUE_BOOL, 0, ""},
        {"instanceof", VALUE_UNDEFINED, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.builtin);
        uint32_t kind = VALUE_UNDEFINED;  // also when the report is thrown
        // Not a possible bool result, so a bool row cannot pass unless the built-in really
        // returned one.
        double value = -1;
        const std::string error = ReportedScriptError([&] {
            RValue r = CallBuiltin(row.builtin, {hollow()});
            kind = KindOf(&r);
            if (kind == VALUE_BOOL) value = r.val;
            RValue_Release(&r);
        });
        EXPECT_EQ(kind, row.kind);
        if (row.kind == VALUE_BOOL) {
            EXPECT_EQ(value, row.value);
        }
        EXPECT_EQ(error, row.error);
    }
    // In an array of weak references it makes the answer undefined.
    RValue any = CallBuiltin("weak_ref_any_alive", {CallBuiltin("array_create", {Ck36Gc_Num(2), hollow()})});
    EXPECT_EQ(KindOf(&any), static_cast<uint32_t>(VALUE_UNDEFINED));
    // Called, it is refused with a report.
    EXPECT_NE(ReportedScriptError([&] {
                  // Any non-empty report passes; the wording is left open here, unlike in the rows
                  // above.
                  Ck36Gc_Call("method_call", {hollow(), CallBuiltin("array_create", {Ck36Gc_Num(0)})});
              }),
              "");
    RValue_Release(&v);
}
