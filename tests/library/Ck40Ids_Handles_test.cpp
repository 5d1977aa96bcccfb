// A count refused for its kind is reported under its own argument position.
#include <gtest/gtest.h>

#include <string>

#include "DsTestUtil.h"

namespace Ck40Ids {

using ds_test::Call;
using ds_test::V;

struct Ck40IdsHandlesTest : ds_test::DsTest {
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    }
};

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
