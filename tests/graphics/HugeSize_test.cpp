// Sizes from game code that no buffer can have (negative, beyond the largest
// block, far beyond any count) are refused with a report before anything is
// allocated; the calls run under an address-space cap so that a wrong
// multi-gigabyte request fails instead of being served.
#include <cmath>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "GraphicsTestEnv.h"
#include "HugeSizeCap.h"
#include "TestValues.h"
#include "VertexBufferTest.h"
#include "data/Header.h"
#include "render/Function_Vertex.h"
#include "render/Graphics_VertexBuffer.h"

namespace {

class HugeSizeVertexTest : public VertexBufferTest {};

TEST_F(HugeSizeVertexTest, CreateBufferExtRefusesSizesNoBlockCanHave)
{
    struct Case {
        double size;
        double capacity;  // -1: refused
    };
    const Case cases[] = {
        {-1, -1},                // was taken unsigned: a 4 GB block
        {-2147483648.0, -1},     // -2^31
        {2147483648.0, -1},      // 2^31: beyond the largest block
        {4294967296.0 + 16, -1}, // 2^32 + 16 would wrap to 16
        {1e12, -1},
        {std::nan(""), 256},     // no number: size 0, the smallest block
        {0, 256},
        {100000, 100000},
    };
    HugeSizeCap cap;
    ASSERT_TRUE(cap.Active());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const double vb = Call("vertex_create_buffer_ext", {c.size});
        if (c.capacity < 0) {
            EXPECT_EQ(vb, -1.0);
            EXPECT_TRUE(builtincalls::Reported(capture, "vertex_create_buffer_ext: "));
        } else {
            ASSERT_GE(vb, 0.0);
            EXPECT_EQ(Call("vertex_get_buffer_size", {vb}), c.capacity);
            Call("vertex_delete_buffer", {vb});
        }
    }
    EXPECT_EQ(VertexBuffer_Get(0), nullptr);  // no refused size left a buffer behind
}

}  // namespace
