// Data-structure built-ins given a handle that is a number no int32 holds
// (NaN, an infinity, 2^32, -2^32 - 3, an int64 past the range): it names no
// structure and is reported, where NaN and 2^32 named structure 0. And a
// held count refused for its kind names its own argument position.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "DsTestUtil.h"
#include "library/DsGrid.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "library/DsQueue.h"

namespace Ck40Ids {

using ds_test::Call;
using ds_test::V;

std::vector<V> Ck40IdsHandles()
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<V> values;
    for (double d : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 4294967296.0, -4294967299.0})
        values.emplace_back(d);
    values.push_back(V::Int64(int64_t{1} << 32));
    values.push_back(V::Int64(-(int64_t{1} << 32) - 3));
    return values;
}

struct Ck40IdsHandlesTest : ds_test::DsTest {
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    }
};

TEST_F(Ck40IdsHandlesTest, AHandleNamingNothingIsNoStructure)
{
    // Slot 0 of each pool holds one of the game's structures.
    struct Kind {
        const char* create;
        std::vector<V> createArgs;
        const char* destroy;
        const char* size;
        const char* typeName;
        bool (*zeroLives)();
    };
    const Kind kinds[] = {
        {"ds_list_create", {}, "ds_list_destroy", "ds_list_size", "ds_list", [] { return g_DsListPool.Get(0) != nullptr; }},
        {"ds_map_create", {}, "ds_map_destroy", "ds_map_size", "ds_map", [] { return g_DsMapPool.Get(0) != nullptr; }},
        {"ds_queue_create", {}, "ds_queue_destroy", "ds_queue_size", "ds_queue",
         [] { return g_DsQueuePool.Get(0) != nullptr; }},
        {"ds_grid_create", {V(2), V(2)}, "ds_grid_destroy", "ds_grid_width", "ds_grid",
         [] { return g_DsGridPool.Get(0) != nullptr; }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.create);
        std::vector<V> made;
        while (!kind.zeroLives() && made.size() < 1000) made.push_back(Call(kind.create, kind.createArgs));
        ASSERT_TRUE(kind.zeroLives());
        std::vector<V> handles = Ck40IdsHandles();
        for (size_t k = 0; k < handles.size(); ++k) {
            SCOPED_TRACE(k);
            const std::string invalid = std::string(" argument 1 invalid reference to (") + kind.typeName + ")";
            EXPECT_EQ(ReportOf([&] { Call(kind.size, {handles[k]}); }), kind.size + invalid);
            const std::string destroyed = ReportOf([&] { Call(kind.destroy, {handles[k]}); });
            // ds_map_destroy passes over an emptied slot quietly; either way map 0 stays.
            if (std::string(kind.destroy) != "ds_map_destroy") {
                EXPECT_EQ(destroyed, kind.destroy + invalid);
            }
            EXPECT_TRUE(kind.zeroLives());
        }
        // A number an int32 holds still names its structure.
        Call(kind.destroy, {V(0.5)});
        EXPECT_FALSE(kind.zeroLives());
        for (V& m : made) {
            if (m.Index() != 0) Call(kind.destroy, {m});
        }
    }
}

TEST_F(Ck40IdsHandlesTest, ARefusedSizeNamesItsOwnArgument)
{
    const V buffer = Call("buffer_create", {V(16), V(1), V(1)});
    EXPECT_EQ(ReportOf([&] { Call("buffer_resize", {buffer, V()}); }),
              "buffer_resize argument 2 incorrect type (undefined) expecting a Number (ZBGI32)");
    EXPECT_EQ(ReportOf([&] { Call("buffer_create", {V(), V(1), V(1)}); }),
              "buffer_create argument 1 incorrect type (undefined) expecting a Number (ZBGI32)");
    Call("buffer_delete", {buffer});
}

}  // namespace Ck40Ids
