// Map built-ins given an index that no int32 holds: NaN for the map, list
// or buffer of the secure and replace built-ins names none, where it was
// read as 0 and saved map 0, wrote or read buffer 0, or marked list 0; and a
// marked int64 past the range names no child, where its low word named
// structure 0 and the clear destroyed it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DsTestUtil.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"
#include "library/DsList.h"
#include "library/DsMap.h"

using namespace ds_test;

namespace Ck40Map {

struct Ck40MapIds : DsTest {
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        Buffer_FreeAll();
    }
    void TearDown() override
    {
        Buffer_FreeAll();
        DsTest::TearDown();
    }
    V Buffer() { return Call("buffer_create", {V(512), V(static_cast<int32_t>(buffer_grow)), V(1)}); }
};

TEST_F(Ck40MapIds, NaNNamesNoMapToSaveSecurely)
{
    const V m0 = Call("ds_map_create");
    ASSERT_EQ(m0.Index(), 0);
    Call("ds_map_add", {m0, V("secret"), V(7)});
    const V b = Buffer();
    for (double nan : {std::nan(""), -std::nan("")}) {
        SCOPED_TRACE(nan);
        Call("buffer_seek", {b, V(0), V(0)});
        Call("ds_map_secure_save_buffer", {V(nan), b});
        Call("buffer_seek", {b, V(0), V(0)});
        const V back = Call("ds_map_secure_load_buffer", {b});
        ASSERT_EQ(back.Kind(), VALUE_REF);
        ASSERT_GE(back.Index(), 1);
        // Saved as a map that names nothing: no pairs, not map 0's.
        EXPECT_EQ(Call("ds_map_size", {back}).Num(), 0);
        EXPECT_TRUE(Call("ds_map_find_value", {back, V("secret")}).IsUndefined());
    }
}

TEST_F(Ck40MapIds, NaNNamesNoBufferToSaveInOrLoadFrom)
{
    const V m = Call("ds_map_create");
    Call("ds_map_add", {m, V("score"), V(12)});
    const V b0 = Buffer();
    ASSERT_EQ(b0.Num(), 0);
    const double nan = std::nan("");

    const std::string report = ReportOf([&] {
        EXPECT_EQ(Call("ds_map_secure_save_buffer", {m, V(nan)}).Num(), -1);
    });
    EXPECT_NE(report.find("Illegal Buffer Index -1"), std::string::npos) << report;
    EXPECT_EQ(Call("buffer_tell", {b0}).Num(), 0);

    // Buffer 0 holds a secure map; NaN does not name it.
    Call("ds_map_secure_save_buffer", {m, b0});
    Call("buffer_seek", {b0, V(0), V(0)});
    const V loaded = Call("ds_map_secure_load_buffer", {V(nan)});
    EXPECT_EQ(loaded.Kind(), VALUE_NUMBER);
    EXPECT_EQ(loaded.Num(), -1);
    EXPECT_EQ(Call("buffer_tell", {b0}).Num(), 0);
    EXPECT_EQ(Call("ds_map_size", {Call("ds_map_secure_load_buffer", {b0})}).Num(), 1);
}

TEST_F(Ck40MapIds, NaNNamesNoChildToReplaceWith)
{
    const V list0 = Call("ds_list_create");
    const V map0 = Call("ds_map_create");
    const V m = Call("ds_map_create");
    ASSERT_EQ(list0.Index(), 0);
    ASSERT_EQ(map0.Index(), 0);
    struct Case {
        const char* builtin;
        const char* report;
    };
    for (const Case& c : {Case{"ds_map_replace_list", "Invalid list index for value"},
                          Case{"ds_map_replace_map", "Invalid map index for value"}}) {
        SCOPED_TRACE(c.builtin);
        const std::string report = ReportOf([&] {
            EXPECT_EQ(Call(c.builtin, {m, V("child"), V(std::nan(""))}).Num(), 0);
        });
        EXPECT_NE(report.find(c.report), std::string::npos) << report;
        EXPECT_EQ(Call("ds_map_size", {m}).Num(), 0);
    }
    // Map 0 given NaN is not "the same map".
    const std::string same = ReportOf([&] { Call("ds_map_replace_map", {map0, V("child"), V(std::nan(""))}); });
    EXPECT_NE(same.find("Invalid map index for value"), std::string::npos) << same;
    EXPECT_EQ(Call("ds_map_size", {map0}).Num(), 0);
}

TEST_F(Ck40MapIds, AMarkedInt64PastTheRangeNamesNoChild)
{
    const V list0 = Call("ds_list_create");
    const V map0 = Call("ds_map_create");
    ASSERT_EQ(list0.Index(), 0);
    ASSERT_EQ(map0.Index(), 0);
    for (const char* mark : {"ds_list_mark_as_list", "ds_list_mark_as_map"}) {
        for (int64_t id : {int64_t{1} << 32, -(int64_t{1} << 32)}) {
            SCOPED_TRACE(testing::Message() << mark << " " << id);
            const V holder = Call("ds_list_create");
            Call("ds_list_add", {holder, V::Int64(id)});
            Call(mark, {holder, V(0)});
            Call("ds_list_destroy", {holder});
            EXPECT_TRUE(Call("ds_exists", {list0, V(DS_TYPE_LIST)}).v.val != 0);
            EXPECT_TRUE(Call("ds_exists", {map0, V(DS_TYPE_MAP)}).v.val != 0);
        }
    }
    // An int64 inside the range still names its child.
    const V holder = Call("ds_list_create");
    Call("ds_list_add", {holder, V::Int64(0)});
    Call("ds_list_mark_as_map", {holder, V(0)});
    Call("ds_list_destroy", {holder});
    EXPECT_FALSE(Call("ds_exists", {map0, V(DS_TYPE_MAP)}).v.val != 0);
}

}  // namespace Ck40Map

namespace Ck40Map {

// Map 0 was destroyed, map 1 lives: an int64 whose low word is 0 is no
// index of an empty slot and gets the argument error like any other.
TEST_F(Ck40MapIds, DestroyOfAnInt64PastTheRangeIsReported)
{
    const V m0 = Call("ds_map_create");
    const V m1 = Call("ds_map_create");
    ASSERT_EQ(m0.Index(), 0);
    Call("ds_map_destroy", {m0});
    EXPECT_EQ(ReportOf([&] { Call("ds_map_destroy", {V(0)}); }), "");
    for (int64_t id : {int64_t{1} << 32, (int64_t{1} << 32) + 1}) {
        SCOPED_TRACE(id);
        const std::string report = ReportOf([&] { Call("ds_map_destroy", {V::Int64(id)}); });
        EXPECT_NE(report.find("invalid reference to (ds_map)"), std::string::npos) << report;
        EXPECT_TRUE(Call("ds_exists", {m1, V(DS_TYPE_MAP)}).v.val != 0);
    }
}

}  // namespace Ck40Map
