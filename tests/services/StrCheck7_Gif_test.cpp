// gif_save with a name argument that cannot be read: the report leaves the
// animation open and its output buffer owned by it.
#include <gtest/gtest.h>

#include "GifServicesTest.h"
#include "ServicesTestUtil.h"
#include "core/Code_Function.h"
#include "data/Header.h"
#include "library/Buffer_Manager.h"
#include "services/Function_Gif.h"

using namespace services_test;

namespace {

struct StrCheck7Gif : GifServicesTest {
    static int32_t LiveBuffers()
    {
        int32_t n = 0;
        for (int32_t i = 0; i < 64; ++i) n += Buffer_Get(i) != nullptr;
        return n;
    }
};

TEST_F(StrCheck7Gif, AnUnreadableNameLeavesTheAnimationOpen)
{
    const V gif = Call("gif_open", {V(4), V(4)});
    ASSERT_EQ(gif.Num(), 0);
    const int32_t buffers = LiveBuffers();
    V unset;
    unset.v.kind = VALUE_UNSET;
    EXPECT_EQ(ReportOf([&] { Call("gif_save", {gif, unset}); }),
              "gif_save argument 2 incorrect type (unknown) expecting a String (ZBGS)");
    EXPECT_EQ(LiveBuffers(), buffers);
    // Still open: it can be saved after all, and its buffer is the one handed over.
    const V buffer = Call("gif_save_buffer", {gif});
    EXPECT_GE(buffer.Num(), 0);
    EXPECT_EQ(LiveBuffers(), buffers);
}

}  // namespace
