// Every list, stack, queue, priority-queue and grid built-in that reads a
// number, a flag or a text, called with a struct whose valueOf / toString runs
// game code at that argument (or in a cell it converts): the game code
// destroys, empties or resizes the structure or its partner, or frees every
// structure and makes new ones on the same indices. The built-in must finish
// without touching freed memory, and every structure left must still write a
// text that reads back.
#include <functional>
#include <string>

#include "DsTestUtil.h"
#include "NativeMember.h"
#include "core/Struct.h"

using namespace ds_test;

namespace {

// The game code the next conversion runs (once).
std::function<void()> g_Check24Ds_SweepHit;

// Both conversion methods come through here. Without a hit set it does nothing, so the same
// structs can be stored and converted freely outside the call under test.
void Check24Ds_Sweep_RunHit()
{
    if (g_Check24Ds_SweepHit) {
        // The function is copied and the global cleared before the call. The hit runs built-ins
        // that may convert a struct again, and with the global still set that would start the hit
        // inside itself. The copy also keeps the running function alive.
        const std::function<void()> hit = g_Check24Ds_SweepHit;
        g_Check24Ds_SweepHit = nullptr;
        hit();
    }
}

// Whatever the hit did, the conversion gives 1: as a flag it is true, and as an index it lies
// inside the five-item structures and the 3 x 3 grids, so the built-in goes on to touch the
// storage.
void Check24Ds_Sweep_ValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    Check24Ds_Sweep_RunHit();
    RValue_SetReal(&r, 1);
}

void Check24Ds_Sweep_ToString(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    Check24Ds_Sweep_RunHit();
    // The result slot is released before the string is constructed over it.
    RValue_Release(&r);
    // This is the text of an empty list, version 303. A list read that converts its text argument
    // gets something it accepts, while for the other kinds the version is not theirs.
    RValue_InitString(&r, "2F01000000000000");
}

// Each call makes a new struct with both methods, so it reacts whether a built-in asks for a
// number or a text.
V Check24Ds_Sweep_Struct()
{
    V v;
    ZBObjectBase* o = RValue_SetNewStruct(&v.v);
    TestStruct_PutNative(o, "valueOf", Check24Ds_Sweep_ValueOf);
    TestStruct_PutNative(o, "toString", Check24Ds_Sweep_ToString);
    return v;
}

struct SweepRow {
    const char* name;
    // The count includes the structure's handle as argument 0, so 3 means the handle and two more.
    int argc;
    // The kind is the middle part of the built-in names, from which the create, destroy, clear,
    // write and read calls are put together.
    const char* kind;
    bool partner;  // argument 1 is a second structure of the kind
};

// A new built-in needs a row with its full argument count. The kinds here are list, stack, queue,
// priority and grid; another kind would also need its own branch in the fill function and its own
// number in the ds_exists check.
const SweepRow kSweepRows[] = {
    {"ds_list_add", 3, "list", false},
    {"ds_list_insert", 3, "list", false},
    {"ds_list_replace", 3, "list", false},
    {"ds_list_delete", 2, "list", false},
    {"ds_list_find_index", 2, "list", false},
    {"ds_list_find_value", 2, "list", false},
    {"ds_list_is_map", 2, "list", false},
    {"ds_list_is_list", 2, "list", false},
    {"ds_list_mark_as_list", 2, "list", false},
    {"ds_list_mark_as_map", 2, "list", false},
    {"ds_list_sort", 2, "list", false},
    {"ds_list_set", 3, "list", false},
    {"ds_list_set_pre", 3, "list", false},
    {"ds_list_set_post", 3, "list", false},
    {"ds_list_read", 3, "list", false},
    {"ds_list_copy", 2, "list", true},
    {"ds_stack_push", 3, "stack", false},
    {"ds_stack_read", 3, "stack", false},
    {"ds_stack_copy", 2, "stack", true},
    {"ds_queue_enqueue", 3, "queue", false},
    {"ds_queue_read", 3, "queue", false},
    {"ds_queue_copy", 2, "queue", true},
    {"ds_priority_add", 3, "priority", false},
    {"ds_priority_change_priority", 3, "priority", false},
    {"ds_priority_find_priority", 2, "priority", false},
    {"ds_priority_delete_value", 2, "priority", false},
    {"ds_priority_read", 3, "priority", false},
    {"ds_priority_copy", 2, "priority", true},
    {"ds_grid_resize", 3, "grid", false},
    {"ds_grid_clear", 2, "grid", false},
    {"ds_grid_set", 4, "grid", false},
    {"ds_grid_set_pre", 4, "grid", false},
    {"ds_grid_set_post", 4, "grid", false},
    {"ds_grid_add", 4, "grid", false},
    {"ds_grid_multiply", 4, "grid", false},
    {"ds_grid_set_region", 6, "grid", false},
    {"ds_grid_add_region", 6, "grid", false},
    {"ds_grid_multiply_region", 6, "grid", false},
    {"ds_grid_set_disk", 5, "grid", false},
    {"ds_grid_add_disk", 5, "grid", false},
    {"ds_grid_multiply_disk", 5, "grid", false},
    {"ds_grid_set_grid_region", 8, "grid", true},
    {"ds_grid_add_grid_region", 8, "grid", true},
    {"ds_grid_multiply_grid_region", 8, "grid", true},
    {"ds_grid_get", 3, "grid", false},
    {"ds_grid_get_sum", 5, "grid", false},
    {"ds_grid_get_max", 5, "grid", false},
    {"ds_grid_get_min", 5, "grid", false},
    {"ds_grid_get_mean", 5, "grid", false},
    {"ds_grid_get_disk_sum", 4, "grid", false},
    {"ds_grid_get_disk_max", 4, "grid", false},
    {"ds_grid_get_disk_min", 4, "grid", false},
    {"ds_grid_get_disk_mean", 4, "grid", false},
    {"ds_grid_value_exists", 6, "grid", false},
    {"ds_grid_value_x", 6, "grid", false},
    {"ds_grid_value_y", 6, "grid", false},
    {"ds_grid_value_disk_exists", 5, "grid", false},
    {"ds_grid_value_disk_x", 5, "grid", false},
    {"ds_grid_value_disk_y", 5, "grid", false},
    {"ds_grid_sort", 3, "grid", false},
    {"ds_grid_read", 3, "grid", false},
    {"ds_grid_copy", 2, "grid", true},
};

std::string Check24Ds_Sweep_Fn(const std::string& kind, const char* verb) { return "ds_" + kind + "_" + verb; }

V Check24Ds_Sweep_Create(const std::string& kind)
{
    // With sides of 3, index 1 has neighbours on both sides, and a later resize to 1 x 1 puts that
    // same index out of range.
    if (kind == "grid") return Call("ds_grid_create", {V(3), V(3)});
    return Call(Check24Ds_Sweep_Fn(kind, "create").c_str());
}

// A structure whose every item (or cell) converts through game code.
V Check24Ds_Sweep_Filled(const std::string& kind)
{
    // Grids get nine structs and the other kinds five items. In a priority queue both the value
    // and its priority are structs, so either can be the one that converts.
    V h = Check24Ds_Sweep_Create(kind);
    if (kind == "grid") {
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y) Call("ds_grid_set", {h, V(x), V(y), Check24Ds_Sweep_Struct()});
        return h;
    }
    for (int i = 0; i < 5; ++i) {
        if (kind == "list") Call("ds_list_add", {h, Check24Ds_Sweep_Struct()});
        if (kind == "stack") Call("ds_stack_push", {h, Check24Ds_Sweep_Struct()});
        if (kind == "queue") Call("ds_queue_enqueue", {h, Check24Ds_Sweep_Struct()});
        if (kind == "priority") Call("ds_priority_add", {h, Check24Ds_Sweep_Struct(), Check24Ds_Sweep_Struct()});
    }
    return h;
}

// HIT_COUNT is the loop bound and not an action. A new hit goes before it and needs a case in the
// switch of the test.
enum SweepHit { DESTROY, EMPTY, FREE_ALL, DESTROY_PARTNER, FREE_ALL_AND_REMAKE, EMPTY_PARTNER, HIT_COUNT };

struct Check24Ds_ValueOfSweep : QuietDsTest {
    void TearDown() override
    {
        // A hit that did not run still refers to local variables of the test. It is dropped here
        // in case the test ended before clearing it.
        g_Check24Ds_SweepHit = nullptr;
        QuietDsTest::TearDown();
    }
};

}  // namespace

TEST_F(Check24Ds_ValueOfSweep, GameCodeInAnyArgumentOrCellLeavesSoundStructures)
{
    for (const SweepRow& row : kSweepRows) {
        const std::string kind = row.kind;
        // Position argc: no argument converts through game code, only the cells.
        for (int at = 1; at <= row.argc; ++at) {
            // Each row runs argc positions times six hits: ds_list_add, with three arguments, is
            // called 3 x 6 = 18 times, each time on newly filled structures.
            for (int hit = 0; hit < HIT_COUNT; ++hit) {
                SCOPED_TRACE(std::string(row.name) + " argument " + std::to_string(at) + " hit " +
                             std::to_string(hit));
                V h = Check24Ds_Sweep_Filled(kind);
                V partner = Check24Ds_Sweep_Filled(kind);
                // The hit is set after both structures are filled, so that no conversion during
                // the filling can use it up. It refers to h, partner and kind by reference and is
                // valid for this pass of the loop alone.
                g_Check24Ds_SweepHit = [&, hit] {
                    switch (hit) {
                    case DESTROY: Call(Check24Ds_Sweep_Fn(kind, "destroy").c_str(), {h}); break;
                    case EMPTY:
                        // ds_grid_clear takes a value and leaves the sides as they are, so a grid
                        // is shrunk to one cell instead. Cell (1, 1), which the call is working
                        // on, is then gone.
                        if (kind == "grid") Call("ds_grid_resize", {h, V(1), V(1)});
                        else Call(Check24Ds_Sweep_Fn(kind, "clear").c_str(), {h});
                        break;
                    case FREE_ALL: DS_FreeAll(); break;
                    case DESTROY_PARTNER: Call(Check24Ds_Sweep_Fn(kind, "destroy").c_str(), {partner}); break;
                    case FREE_ALL_AND_REMAKE:
                        // After this h and partner name new structures wherever their indices are
                        // used again. The first is a default one and the second, for a grid, is 1
                        // x 1, so a size or pointer the built-in took before the conversion no
                        // longer fits.
                        DS_FreeAll();
                        Check24Ds_Sweep_Create(kind);
                        if (kind == "grid") Call("ds_grid_create", {V(1), V(1)});
                        else Check24Ds_Sweep_Create(kind);
                        break;
                    case EMPTY_PARTNER:
                        if (kind == "grid") Call("ds_grid_resize", {partner, V(1), V(1)});
                        else Call(Check24Ds_Sweep_Fn(kind, "clear").c_str(), {partner});
                        break;
                    }
                };
                std::vector<V> args{h};
                for (int i = 1; i < row.argc; ++i) {
                    // The tested position is checked first, so at position 1 the struct takes the
                    // partner's place. When at equals argc no argument matches, and the
                    // conversions are left to the stored items.
                    if (i == at) args.push_back(Check24Ds_Sweep_Struct());
                    else if (i == 1 && row.partner) args.push_back(partner);
                    else args.push_back(V(1));
                }
                // A destroyed structure gives the argument error, which game
                // code sees as a script exception.
                try {
                    CallRow(row.name, args);
                } catch (const ZBTXSException&) {
                }
                // A call that converted nothing leaves the hit set. It is cleared before the
                // checks, whose own calls must not destroy what they are looking at.
                g_Check24Ds_SweepHit = nullptr;
                // What is left writes a text that reads back to itself.
                for (V* s : {&h, &partner}) {
                    // The number is the type that ds_exists asks for: 2 list, 3 stack, 4 queue, 5
                    // grid, 6 priority queue. A structure the hit destroyed is skipped, while one
                    // remade on the same index is checked like the others.
                    if (!Call("ds_exists", {*s, V(kind == "list"       ? 2
                                                     : kind == "stack" ? 3
                                                     : kind == "queue" ? 4
                                                     : kind == "grid"  ? 5
                                                                       : 6)})
                             .Num())
                        continue;
                    // Structs write as their kind alone and read back
                    // undefined: the second generation must be stable.
                    V copy = Check24Ds_Sweep_Create(kind), again = Check24Ds_Sweep_Create(kind);
                    const std::string text = Call(Check24Ds_Sweep_Fn(kind, "write").c_str(), {*s}).Text();
                    Call(Check24Ds_Sweep_Fn(kind, "read").c_str(), {copy, V(text.c_str())});
                    const std::string second = Call(Check24Ds_Sweep_Fn(kind, "write").c_str(), {copy}).Text();
                    Call(Check24Ds_Sweep_Fn(kind, "read").c_str(), {again, V(second.c_str())});
                    // The first text may differ from the second, because the structs are lost on
                    // the way. From then on nothing may change, so the second and third texts are
                    // the ones compared.
                    EXPECT_EQ(Call(Check24Ds_Sweep_Fn(kind, "write").c_str(), {again}).Text(), second);
                }
                // This frees the two copies and whatever the hit made as well, so the next pass
                // starts with no structures left over.
                DS_FreeAll();
            }
        }
    }
}
