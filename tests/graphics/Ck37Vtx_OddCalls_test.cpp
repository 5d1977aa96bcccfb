// Vertex formats and buffers driven the way careless game code drives them:
// a format naming one usage twice, buffers closed with no vertex drawn with
// every kind, and long random runs of the vertex, format and buffer built-ins
// with stale handles, deleted formats, odd kinds and values that are no
// numbers, in both writer modes, after which every buffer is still whole.
#include <cmath>
#include <cstdint>
#include <vector>

#include "VertexBufferTest.h"
#include "core/Builtin_Names.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"

namespace Ck37Vtx {

using testval::Num;

class Ck37VtxOddCalls : public VertexBufferTest {
protected:
    void SetUp() override
    {
        VertexBufferTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    }
    int32_t Ck37VtxLit()
    {
        int32_t n = 0;
        for (uint32_t p : Read(target)) n += (p & 0xFFFFFF) != 0;
        return n;
    }
    void Ck37VtxForget()
    {
        capture.error.m_text.clear();
        capture.release.m_text.clear();
        g_ErrorAbortRequested = false;
    }
};

// Every live buffer's bytes lie inside its block, and its counts are sane.
void Ck37VtxExpectBuffersWhole(const char* when)
{
    for (int32_t i = 0; i < VertexBuffer_TableSize(); ++i) {
        const Buffer_Vertex* b = VertexBuffer_Get(i);
        if (!b) continue;
        ASSERT_GE(b->vertexCount, 0) << when << " buffer " << i;
        if (b->data) {
            ASSERT_LE(b->writeOffset, b->capacity) << when << " buffer " << i;
        } else {
            ASSERT_TRUE(b->frozen) << when << " buffer " << i << " lost its block without being frozen";
        }
    }
}

// The validating position writer fills the first unwritten position element,
// so a format of two positions draws from the first; the second is carried.
TEST_F(Ck37VtxOddCalls, AFormatOfTwoPositionsDrawsAtTheFirst)
{
    Call("vertex_format_begin", {});
    Call("vertex_format_add_position", {});
    Call("vertex_format_add_position", {});
    Call("vertex_format_add_colour", {});
    const double format = Call("vertex_format_end", {});
    const double vb = Call("vertex_create_buffer", {});
    Call("vertex_begin", {vb, format});
    const double corners[][2] = {{0, 0}, {16, 0}, {0, 16}};
    for (const auto& c : corners) {
        Call("vertex_position", {vb, c[0], c[1]});
        Call("vertex_position", {vb, 100, 100});
        Call("vertex_colour", {vb, 0x00FF00, 1});
    }
    Call("vertex_end", {vb});
    EXPECT_EQ(Call("vertex_get_number", {vb}), 3.0);
    for (const bool frozen : {false, true}) {
        if (frozen) {
            ASSERT_EQ(Call("vertex_freeze", {vb}), 0.0);
        }
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        Call("vertex_submit", {vb, 4, -1});
        EXPECT_EQ(Pixel(2, 2), RGBA(0, 255, 0)) << frozen;
        EXPECT_EQ(Pixel(12, 12), RGBA(0, 0, 0)) << frozen;
    }
    EXPECT_TRUE(capture.error.m_text.empty()) << capture.error.m_text;
}

// A buffer opened and closed with no vertex, from the block or frozen, draws
// nothing with any kind it accepts and refuses the others with the kind's
// message only.
TEST_F(Ck37VtxOddCalls, AnEmptyBufferDrawsNothingWithEveryKind)
{
    const int32_t format = Format();
    for (const bool frozen : {false, true}) {
        const double vb = Call("vertex_create_buffer", {});
        Call("vertex_begin", {vb, double(format)});
        Call("vertex_end", {vb});
        if (frozen) {
            ASSERT_EQ(Call("vertex_freeze", {vb}), 0.0);
        }
        for (int32_t kind = 0; kind <= 7; ++kind) {
            SCOPED_TRACE(std::string(frozen ? "frozen" : "from the block") + ", kind " + std::to_string(kind));
            const bool accepted = kind >= 1 && kind <= (frozen ? 5 : 6);
            GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
            Call("vertex_submit", {vb, double(kind), -1});
            EXPECT_EQ(Ck37VtxLit(), 0);
            EXPECT_EQ(Reported("vertex_submit: Primitive type error."), !accepted);
        }
        Call("vertex_delete_buffer", {vb});
    }
}

// Random runs over the vertex built-ins on a few live buffers and formats,
// with now and then a handle that was deleted, was never issued or is no
// number, formats deleted while buffers are open on them, buffers made from
// deleted or odd standard-library buffers, and the writer modes switched in
// the middle of vertices: nothing writes outside a block, and every buffer
// left is whole.
TEST_F(Ck37VtxOddCalls, RandomRunsOfOddCallsLeaveEveryBufferWhole)
{
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    const double nan = std::nan("");
    std::vector<double> formats, buffers, sources, gone;
    // Mostly a live handle, else one that was deleted, names nothing or is no number.
    auto pick = [&](const std::vector<double>& live) -> double {
        switch (next() % 20) {
        case 0: return -1;
        case 1: return nan;
        case 2: return double(next() % 64);
        case 3: return gone.empty() ? 1e10 : gone[next() % gone.size()];
        default: return live.empty() ? 0 : live[next() % live.size()];
        }
    };
    auto value = [&]() -> double {
        switch (next() % 16) {
        case 0: return nan;
        case 1: return -double(next() % 1000);
        case 2: return 1e30;
        default: return double(next() % 32) + 0.5;
        }
    };
    // Keeps a pool small: when it is full, one of it is deleted first.
    auto make = [&](std::vector<double>& pool, const char* deleter, double handle) {
        if (pool.size() >= 6) {
            const size_t at = next() % pool.size();
            Call(deleter, {pool[at]});
            gone.push_back(pool[at]);
            pool.erase(pool.begin() + std::ptrdiff_t(at));
        }
        if (handle >= 0) pool.push_back(handle);
    };
    struct Writer {
        const char* name;
        int32_t argc;
    };
    const Writer writers[] = {{"vertex_position", 3}, {"vertex_position_3d", 4}, {"vertex_colour", 3},
                              {"vertex_argb", 2},     {"vertex_texcoord", 3},    {"vertex_normal", 4},
                              {"vertex_float1", 2},   {"vertex_float2", 3},      {"vertex_float3", 4},
                              {"vertex_float4", 5},   {"vertex_ubyte4", 5}};
    const char* const adds[] = {"vertex_format_add_position", "vertex_format_add_position_3d",
                                "vertex_format_add_colour", "vertex_format_add_normal", "vertex_format_add_texcoord"};
    for (int32_t step = 0; step < 100000; ++step) {
        switch (next() % 64) {
        case 0:
        case 1: Vertex_SetReleaseMode(next() % 2 == 0); break;
        case 2: Call("vertex_format_begin", {}); break;
        case 3:
        case 4: Call(adds[next() % 5], {}); break;
        case 5: Call("vertex_format_add_custom", {double(1 + next() % 7), double(next() % 16)}); break;
        case 6: {
            const double f = Call("vertex_format_end", {});
            if (!std::isnan(f)) make(formats, "vertex_format_delete", f);
            break;
        }
        case 7: make(buffers, "vertex_delete_buffer", Call("vertex_create_buffer_ext", {double(next() % 300)})); break;
        case 8:
        case 9:
        case 10:
        case 11: Call("vertex_begin", {pick(buffers), pick(formats)}); break;
        case 12:
        case 13: Call("vertex_end", {pick(buffers)}); break;
        case 14: Call("vertex_freeze", {pick(buffers)}); break;
        case 15:
        case 16:
            Call("vertex_submit", {pick(buffers), double(int32_t(next() % 9) - 1), next() % 4 ? -1 : value()});
            break;
        case 17: Call("vertex_get_number", {pick(buffers)}); break;
        case 18: {
            const double s = Call("buffer_create", {double(next() % 200), double(next() % 4), 1});
            for (uint64_t i = next() % 50; i > 0; --i) Call("buffer_write", {s, 1, double(next() % 256)});
            make(sources, "buffer_delete", s);
            break;
        }
        case 19:
            make(buffers, "vertex_delete_buffer",
                 Call("vertex_create_buffer_from_buffer", {pick(sources), pick(formats)}));
            break;
        case 20:
            make(buffers, "vertex_delete_buffer",
                 Call("vertex_create_buffer_from_buffer_ext",
                      {pick(sources), pick(formats), double(next() % 300), double(next() % 30)}));
            break;
        case 21: Call("buffer_create_from_vertex_buffer", {pick(buffers), double(next() % 5), 1}); break;
        case 22:
            Call("buffer_copy_from_vertex_buffer",
                 {pick(buffers), double(next() % 5), double(next() % 10), pick(sources), double(next() % 100)});
            break;
        case 23: GR_Batch_Flush(); break;
        default: {
            const Writer& w = writers[next() % (sizeof writers / sizeof writers[0])];
            std::vector<RValue> args{Num(pick(buffers))};
            for (int32_t i = 1; i < w.argc; ++i) args.push_back(Num(value()));
            RValue r = CallBuiltin(w.name, std::move(args));
            RValue_Release(&r);
            break;
        }
        }
        Ck37VtxForget();
        if (step % 1000 == 999) {
            Ck37VtxExpectBuffersWhole("during the run");
            if (HasFatalFailure()) return;
        }
    }
    Vertex_SetReleaseMode(true);
    GR_Batch_Flush();
    Ck37VtxExpectBuffersWhole("after the run");
    for (double s : sources) Call("buffer_delete", {s});
    Ck37VtxForget();
}

}  // namespace Ck37Vtx
