// The data-structure built-ins read positions, indices, operands and texts
// after finding the structure; a struct given there runs its valueOf or
// toString, script code that may destroy or resize that structure. The built-in then works on the
// structure its handle names once the arguments are read.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "DsTestUtil.h"
#include "NativeMember.h"
#include "core/Struct.h"
#include "library/Buffer_Manager.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "library/DsQueue.h"

using namespace ds_test;

namespace {

enum VLib7DsKind { VLIB7_LIST, VLIB7_MAP, VLIB7_GRID, VLIB7_STACK, VLIB7_QUEUE, VLIB7_PRIORITY, VLIB7_BUFFER };

VLib7DsKind g_VLib7DsKind = VLIB7_LIST;
int32_t g_VLib7DsTarget = -1;
bool g_VLib7DsResize = false;  // shrink the grid to 1 x 1 instead
double g_VLib7DsNumber = 3;    // what the struct's valueOf gives
std::string g_VLib7DsText;     // and its toString

void VLib7Ds_Hit()
{
    if (g_VLib7DsResize) {
        Call("ds_grid_resize", {V::Ref(REFTYPE_DS_GRID, g_VLib7DsTarget), V(1), V(1)});
        return;
    }
    switch (g_VLib7DsKind) {
    case VLIB7_LIST: DsList_DestroyIndex(g_VLib7DsTarget); break;
    case VLIB7_MAP: DsMap_DestroyIndex(g_VLib7DsTarget); break;
    case VLIB7_GRID: DsGrid_DestroyIndex(g_VLib7DsTarget); break;
    case VLIB7_STACK: DsStack_DestroyIndex(g_VLib7DsTarget); break;
    case VLIB7_QUEUE: DsQueue_DestroyIndex(g_VLib7DsTarget); break;
    case VLIB7_PRIORITY: DsPriority_DestroyIndex(g_VLib7DsTarget); break;
    case VLIB7_BUFFER: Buffer_Free(g_VLib7DsTarget); break;
    }
}

void VLib7Ds_ValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    VLib7Ds_Hit();
    RValue_SetReal(&r, g_VLib7DsNumber);
}

void VLib7Ds_ToString(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    VLib7Ds_Hit();
    RValue_Release(&r);
    RValue_InitString(&r, g_VLib7DsText.c_str());
}

V VLib7Ds_Hostile()
{
    V v;
    ZBObjectBase* o = RValue_SetNewStruct(&v.v);
    const char* names[] = {"valueOf", "toString"};
    TBuiltinFunction fns[] = {VLib7Ds_ValueOf, VLib7Ds_ToString};
    for (int i = 0; i < 2; ++i) {
        TestStruct_PutNative(o, names[i], fns[i]);
    }
    return v;
}

struct VLib7DsTest : DsTest {
    void TearDown() override
    {
        g_VLib7DsTarget = -1;
        g_VLib7DsResize = false;
        g_VLib7DsNumber = 3;
        g_VLib7DsText.clear();
        DsTest::TearDown();
    }
};

// An argument: "t" the target, "o" another structure of its kind, "k" the
// struct, "w" the text of the target, a number, else a text.
V VLib7Ds_Arg(const std::string& token, uint32_t refType, int32_t target, int32_t other, const V& hostile)
{
    if (token == "t") return V::Ref(refType, target);
    if (token == "w") return V(g_VLib7DsText.c_str());
    if (token == "o") return V::Ref(refType, other);
    if (token == "k") return hostile;
    if (isdigit(static_cast<unsigned char>(token[0]))) return V(std::stod(token));
    return V(token.c_str());
}

TEST_F(VLib7DsTest, AStructureTheLaterArgumentsTookAwayIsNotTouched)
{
    struct Case {
        const char* name;
        VLib7DsKind kind;
        bool resize;
        std::vector<std::string> args;
        int32_t gone;  // the argument whose structure went, from 1; 0: none
    };
    const Case cases[] = {
        {"ds_list_insert", VLIB7_LIST, false, {"t", "k", "9"}, 1},
        {"ds_list_replace", VLIB7_LIST, false, {"t", "k", "9"}, 1},
        {"ds_list_delete", VLIB7_LIST, false, {"t", "k"}, 1},
        {"ds_list_find_value", VLIB7_LIST, false, {"t", "k"}, 1},
        {"ds_list_is_map", VLIB7_LIST, false, {"t", "k"}, 1},
        {"ds_list_is_list", VLIB7_LIST, false, {"t", "k"}, 1},
        {"ds_list_mark_as_map", VLIB7_LIST, false, {"t", "k"}, 1},
        {"ds_list_set", VLIB7_LIST, false, {"t", "k", "9"}, 1},
        {"ds_list_set_pre", VLIB7_LIST, false, {"t", "k", "9"}, 1},
        {"ds_list_set_post", VLIB7_LIST, false, {"t", "k", "9"}, 1},
        {"ds_map_replace_list", VLIB7_MAP, false, {"t", "a", "k"}, 1},
        {"ds_map_replace_map", VLIB7_MAP, false, {"t", "a", "k"}, 1},
        {"ds_grid_resize", VLIB7_GRID, false, {"t", "k", "2"}, 1},
        {"ds_grid_set", VLIB7_GRID, false, {"t", "k", "0", "9"}, 1},
        {"ds_grid_get", VLIB7_GRID, false, {"t", "0", "k"}, 1},
        {"ds_grid_set_pre", VLIB7_GRID, false, {"t", "k", "0", "9"}, 1},
        {"ds_grid_multiply", VLIB7_GRID, false, {"t", "0", "0", "k"}, 1},
        {"ds_grid_set_region", VLIB7_GRID, false, {"t", "0", "0", "k", "3", "9"}, 1},
        {"ds_grid_multiply_region", VLIB7_GRID, false, {"t", "0", "0", "3", "3", "k"}, 1},
        {"ds_grid_multiply_region", VLIB7_GRID, true, {"t", "0", "0", "3", "3", "k"}, 0},
        {"ds_grid_add_disk", VLIB7_GRID, false, {"t", "1", "1", "k", "9"}, 1},
        {"ds_grid_multiply_disk", VLIB7_GRID, true, {"t", "1", "1", "3", "k"}, 0},
        {"ds_grid_set_grid_region", VLIB7_GRID, false, {"t", "o", "0", "0", "k", "3", "0", "0"}, 1},
        {"ds_grid_set_grid_region", VLIB7_GRID, false, {"o", "t", "0", "0", "k", "3", "0", "0"}, 2},
        {"ds_grid_get_sum", VLIB7_GRID, false, {"t", "0", "0", "k", "3"}, 1},
        {"ds_grid_get_mean", VLIB7_GRID, false, {"t", "0", "0", "k", "3"}, 1},
        {"ds_grid_get_max", VLIB7_GRID, false, {"t", "0", "0", "k", "3"}, 1},
        {"ds_grid_value_exists", VLIB7_GRID, false, {"t", "0", "0", "k", "3", "5"}, 1},
        {"ds_grid_get_disk_sum", VLIB7_GRID, false, {"t", "1", "1", "k"}, 1},
        {"ds_grid_get_disk_mean", VLIB7_GRID, false, {"t", "1", "1", "k"}, 1},
        {"ds_grid_get_disk_min", VLIB7_GRID, false, {"t", "1", "1", "k"}, 1},
        {"ds_grid_value_disk_x", VLIB7_GRID, false, {"t", "1", "1", "k", "5"}, 1},
        {"ds_grid_sort", VLIB7_GRID, false, {"t", "k", "1"}, 1},
        {"ds_stack_read", VLIB7_STACK, false, {"t", "k"}, 1},
        {"ds_queue_read", VLIB7_QUEUE, false, {"t", "w", "k"}, 1},
        {"ds_list_read", VLIB7_LIST, false, {"t", "k"}, 1},
        {"ds_map_read", VLIB7_MAP, false, {"t", "k"}, 1},
        {"ds_priority_read", VLIB7_PRIORITY, false, {"t", "k"}, 1},
        {"ds_grid_read", VLIB7_GRID, false, {"t", "w", "k"}, 1},
    };
    const uint32_t refTypes[] = {REFTYPE_DS_LIST,  REFTYPE_DS_MAP,   REFTYPE_DS_GRID,
                                 REFTYPE_DS_STACK, REFTYPE_DS_QUEUE, REFTYPE_DS_PRIORITY};
    const char* refNames[] = {"ds_list", "ds_map", "ds_grid", "ds_stack", "ds_queue", "ds_priority"};
    const char* creators[] = {"", "", "", "ds_stack_create", "ds_queue_create", "ds_priority_create"};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.resize ? " (resize)" : ""));
        DS_FreeAll();
        const uint32_t refType = refTypes[c.kind];
        int32_t target = -1, other = -1;
        if (c.kind == VLIB7_LIST) {
            target = Call("ds_list_create").Index();
            Call("ds_list_add", {V::Ref(refType, target), V(5), V(6), V(7), V(8)});
        } else if (c.kind == VLIB7_MAP) {
            target = Call("ds_map_create").Index();
            other = Call("ds_map_create").Index();
            Call("ds_map_add", {V::Ref(refType, target), V("a"), V(1)});
        } else if (c.kind != VLIB7_GRID) {
            target = Call(creators[c.kind]).Index();
        } else {
            other = Call("ds_grid_create", {V(4), V(4)}).Index();
            target = Call("ds_grid_create", {V(4), V(4)}).Index();
            Call("ds_grid_clear", {V::Ref(refType, target), V(5)});
        }
        // ds_map_replace_list and _map take the structure whose index the
        // struct gives (3) as their value: make it exist.
        if (c.kind == VLIB7_MAP) {
            while (Call("ds_list_create").Index() < 3) {
            }
            while (Call("ds_map_create").Index() < 3) {
            }
        }
        // A read takes the text its structure writes, from the struct too,
        // and 0 (not the old form) from the struct's valueOf.
        const std::string name = c.name;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, "_read") == 0) {
            g_VLib7DsText =
                Call((name.substr(0, name.size() - 5) + "_write").c_str(), {V::Ref(refType, target)}).Text();
            g_VLib7DsNumber = 0;
        } else {
            g_VLib7DsText.clear();
            g_VLib7DsNumber = 3;
        }
        g_VLib7DsKind = c.kind;
        g_VLib7DsTarget = target;
        g_VLib7DsResize = c.resize;
        const V hostile = VLib7Ds_Hostile();
        std::vector<V> args;
        for (const std::string& token : c.args) args.push_back(VLib7Ds_Arg(token, refType, target, other, hostile));
        const std::string report = ReportOf([&] { Call(c.name, args); });
        if (c.gone == 0) {
            EXPECT_EQ(report, "");
            EXPECT_EQ(Call("ds_grid_width", {V::Ref(refType, target)}).Num(), 1);
            EXPECT_EQ(Call("ds_grid_get", {V::Ref(refType, target), V(0), V(0)}).Num(), 15);
        } else {
            EXPECT_EQ(report, std::string(c.name) + " argument " + std::to_string(c.gone) + " invalid reference to (" +
                                  refNames[c.kind] + ")");
        }
    }
}

}  // namespace

namespace {

// json_encode makes the text of a struct key by its toString, which may
// destroy the map: the pairs it had are encoded, and the map is gone.
TEST_F(VLib7DsTest, AMapThatAKeyTextDestroysEncodesThePairsItHad)
{
    if (Function_FindBuiltin("json_encode") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
    const int32_t map = Call("ds_map_create").Index();
    const V handle = V::Ref(REFTYPE_DS_MAP, map);
    g_VLib7DsKind = VLIB7_MAP;
    g_VLib7DsTarget = map;
    g_VLib7DsText = "key";
    const V hostile = VLib7Ds_Hostile();
    Call("ds_map_add", {handle, hostile, V(7)});
    EXPECT_EQ(Call("json_encode", {handle}).Text(), R"({"key":7.0})");
    EXPECT_EQ(g_DsMapPool.Get(map), nullptr);
}

}  // namespace

namespace {

// ds_map_secure_save_buffer makes the map's text after finding the buffer; a
// struct key's toString may delete that buffer.
TEST_F(VLib7DsTest, ASecureSaveIntoABufferAKeyTextDeletedIsRefused)
{
    if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    const V map = Call("ds_map_create");
    const int32_t buffer = static_cast<int32_t>(Call("buffer_create", {V(64), V(1), V(1)}).Num());
    g_VLib7DsKind = VLIB7_BUFFER;
    g_VLib7DsTarget = buffer;
    g_VLib7DsText = "key";
    const V hostile = VLib7Ds_Hostile();
    Call("ds_map_add", {map, hostile, V(7)});
    EXPECT_EQ(ReportOf([&] {
                  Call("ds_map_secure_save_buffer", {map, V(buffer)});
              }),
              "Illegal Buffer Index " + std::to_string(buffer));
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
    Buffer_FreeAll();
}

}  // namespace

namespace {

// A struct cell read as a number (summed or multiplied) runs its valueOf,
// which may destroy the grid: the sum is of the cells the grid had, and a
// multiply ends there.
TEST_F(VLib7DsTest, AGridThatACellDestroysIsNotTouchedAfterIt)
{
    struct Case {
        const char* name;
        int second;                // -1: the grid alone; 0 or 1: its place beside another grid
        std::vector<double> args;  // after the grid or grids
        double result;
    };
    const Case cases[] = {
        {"ds_grid_get_sum", -1, {0, 0, 3, 3}, 15 * 5 + 3},
        {"ds_grid_multiply", -1, {1, 1, 2}, 0},
        {"ds_grid_multiply_region", -1, {0, 0, 3, 3, 2}, 0},
        {"ds_grid_multiply_disk", -1, {1, 1, 2, 2}, 0},
        {"ds_grid_multiply_grid_region", 0, {0, 0, 3, 3, 0, 0}, 0},
        {"ds_grid_multiply_grid_region", 1, {0, 0, 3, 3, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.second);
        DS_FreeAll();
        const V other = Call("ds_grid_create", {V(4), V(4)});
        Call("ds_grid_clear", {other, V(2)});
        const V grid = Call("ds_grid_create", {V(4), V(4)});
        Call("ds_grid_clear", {grid, V(5)});
        g_VLib7DsKind = VLIB7_GRID;
        g_VLib7DsTarget = grid.Index();
        g_VLib7DsNumber = 3;
        const V hostile = VLib7Ds_Hostile();
        Call("ds_grid_set", {grid, V(1), V(1), hostile});
        std::vector<V> args{grid};
        if (c.second == 0) args.push_back(other);
        if (c.second == 1) args.insert(args.begin(), other);
        for (double d : c.args) args.push_back(V(d));
        EXPECT_EQ(Call(c.name, args).Num(), c.result);
        EXPECT_EQ(g_DsGridPool.Get(grid.Index()), nullptr);
    }
}

}  // namespace
