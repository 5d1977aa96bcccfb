// Numbers past the int32 range given to the vertex built-ins and to the
// buffer built-ins that read vertex buffers, as a vertex buffer, a buffer, a
// format, a type, a first vertex, a count or an offset, act as the nearest
// end of the range does: they name nothing and lie past every end (before
// every start), where the low word of 2^32 + 1 would name buffer 1 and that
// of 2^32 + 2 a count of two.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "VertexBufferTest.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"
#include "render/Graphics_Batch.h"

namespace Ck39VbwVertex {

using testval::I64;
using testval::Num;

constexpr double kTwo32 = 4294967296.0;
constexpr double kFixed = 0, kGrow = 1, kWrap = 2;  // the buffers every case starts with
constexpr double kTriangles = PR_TRIANGLELIST;

class Ck39VbwVertexCalls : public VertexBufferTest {
protected:
    void SetUp() override
    {
        VertexBufferTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        format = Format();  // 20 bytes a vertex
    }
    void TearDown() override
    {
        Buffer_FreeAll();
        VertexBuffer_FreeAll();
        VertexBufferTest::TearDown();
    }

    // Vertex buffer 0 holds three vertices and 1 two, both ended; 2 is begun
    // and empty. Buffer 0 is fixed, of 64 bytes 0x40.., 1 an empty grow
    // buffer of 8 and 2 a wrap buffer of 40 bytes 0x80...
    void Start()
    {
        Vertex_SetReleaseMode(true);
        VertexBuffer_FreeAll();
        Buffer_FreeAll();
        for (int n : {3, 2}) {
            const double vb = Call("vertex_create_buffer", {});
            Call("vertex_begin", {vb, double(format)});
            for (int i = 0; i < n; ++i) Vertex(vb, 4 * n + i, 2 * i, 0x102030u * uint32_t(n), i, n);
            Call("vertex_end", {vb});
        }
        Call("vertex_begin", {Call("vertex_create_buffer", {}), double(format)});
        EXPECT_EQ(Call("buffer_create", {64, double(buffer_fixed), 1}), kFixed);
        EXPECT_EQ(Call("buffer_create", {8, double(buffer_grow), 1}), kGrow);
        EXPECT_EQ(Call("buffer_create", {40, double(buffer_wrap), 1}), kWrap);
        for (int i = 0; i < 64; ++i) Call("buffer_poke", {kFixed, double(i), double(buffer_u8), double(0x40 + i)});
        for (int i = 0; i < 40; ++i) Call("buffer_poke", {kWrap, double(i), double(buffer_u8), double(0x80 + i)});
        GR_Batch_Flush();
        g_Render.stats.batches = 0;
        capture.error.m_text.clear();
        capture.release.m_text.clear();
        g_ErrorAbortRequested = false;
    }

    // What game code and the player can see afterwards: the result, the
    // reports, the batches drawn, each vertex buffer and each buffer.
    std::string State(const RValue& result, const std::string& report)
    {
        GR_Batch_Flush();
        char line[160];
        std::string s = "report '" + report + "' consoles '" + capture.error.m_text + capture.release.m_text + "'";
        const bool number = KindOf(&result) == VALUE_NUMBER || KindOf(&result) == VALUE_BOOL;
        snprintf(line, sizeof line, " result kind %u %g drawn %d", KindOf(&result), number ? result.val : 0.0,
                 int(g_Render.stats.batches));
        s += line;
        for (int32_t i = 0; i < VertexBuffer_TableSize(); ++i) {
            const Buffer_Vertex* b = VertexBuffer_Get(i);
            if (!b) continue;
            snprintf(line, sizeof line, "\nvertex %d: format %s building %s frozen %d vertices %d at %u of %u ", i,
                     b->formatId == format ? "ours" : std::to_string(b->formatId).c_str(),
                     b->buildingFormatId == format ? "ours" : std::to_string(b->buildingFormatId).c_str(),
                     int(b->frozen), b->vertexCount, b->writeOffset, b->capacity);
            s += line;
            if (!b->data) continue;
            for (uint32_t k = 0; k < std::min(b->writeOffset, 200u); ++k) {
                snprintf(line, sizeof line, "%02x", b->data[k]);
                s += line;
            }
        }
        for (int32_t i = 0; i < 8; ++i) {
            const IBuffer* b = Buffer_Get(i);
            if (!b) continue;
            snprintf(line, sizeof line, "\nbuffer %d: type %u size %d at %d used %d ", i, b->m_type, b->m_size,
                     b->m_position, b->m_usedSize);
            s += line;
            for (int32_t k = 0; k < std::min(b->m_size, 200); ++k) {
                snprintf(line, sizeof line, "%02x", b->m_data[k]);
                s += line;
            }
        }
        return s;
    }

    std::string Run(const std::function<RValue(RValue)>& call, const RValue& x)
    {
        Start();
        RValue result;
        RValue_InitUndefined(&result);
        const std::string report = ReportedScriptError([&] { result = call(x); });
        const std::string s = State(result, report);
        RValue_Release(&result);
        return s;
    }

    int32_t format = -1;
};

// The end of the int32 range nearest a number.
double HeldEnd(double x) { return x > 0 ? 2147483647.0 : -2147483648.0; }

// The built-in called with numbers and x in place of the argument at, in the
// validating or the fast mode of the vertex writers.
std::function<RValue(RValue)> With(const char* name, std::vector<double> numbers, size_t at, bool fast = false)
{
    return [=](RValue x) {
        Vertex_SetReleaseMode(!fast);
        std::vector<RValue> args;
        for (double d : numbers) args.push_back(Num(d));
        args.insert(args.begin() + std::ptrdiff_t(at), x);
        return CallBuiltin(name, std::move(args));
    };
}

struct Row {
    const char* name;
    double past;  // the number given; its kind is a number unless int64 is set
    std::function<RValue(RValue)> call;
    bool int64 = false;
};

TEST_F(Ck39VbwVertexCalls, ANumberPastTheRangeActsAsTheRangesEnd)
{
    const double P = kTwo32, N = -kTwo32, F = format;
    const double fixed = double(buffer_fixed), grow = double(buffer_grow);
    const std::vector<Row> rows = {
        // Copying vertex buffers into buffers.
        {"buffer_create_from_vertex_buffer vertex buffer", P + 1,
         With("buffer_create_from_vertex_buffer", {fixed, 1}, 0)},
        {"buffer_create_from_vertex_buffer type", P + grow, With("buffer_create_from_vertex_buffer", {0, 1}, 1)},
        {"buffer_create_from_vertex_buffer alignment", P + 4,
         With("buffer_create_from_vertex_buffer", {0, fixed}, 2)},
        {"buffer_create_from_vertex_buffer int64 vertex buffer", P + 1,
         With("buffer_create_from_vertex_buffer", {fixed, 1}, 0), true},
        {"buffer_create_from_vertex_buffer_ext vertex buffer", P + 1,
         With("buffer_create_from_vertex_buffer_ext", {fixed, 1, 0, 2}, 0)},
        {"buffer_create_from_vertex_buffer_ext type", P + grow,
         With("buffer_create_from_vertex_buffer_ext", {0, 1, 0, 2}, 1)},
        {"buffer_create_from_vertex_buffer_ext first", P + 1,
         With("buffer_create_from_vertex_buffer_ext", {0, fixed, 1, 2}, 3)},
        {"buffer_create_from_vertex_buffer_ext negative first", N + 1,
         With("buffer_create_from_vertex_buffer_ext", {0, fixed, 1, 2}, 3)},
        {"buffer_create_from_vertex_buffer_ext count", P + 2,
         With("buffer_create_from_vertex_buffer_ext", {0, fixed, 1, 0}, 4)},
        {"buffer_create_from_vertex_buffer_ext negative count", N + 2,
         With("buffer_create_from_vertex_buffer_ext", {0, fixed, 1, 0}, 4)},
        {"buffer_copy_from_vertex_buffer vertex buffer", P + 1,
         With("buffer_copy_from_vertex_buffer", {0, 2, kFixed, 0}, 0)},
        {"buffer_copy_from_vertex_buffer first", P + 1, With("buffer_copy_from_vertex_buffer", {0, 2, kFixed, 0}, 1)},
        {"buffer_copy_from_vertex_buffer count", P + 1, With("buffer_copy_from_vertex_buffer", {0, 0, kFixed, 0}, 2)},
        {"buffer_copy_from_vertex_buffer destination", P + kFixed,
         With("buffer_copy_from_vertex_buffer", {0, 0, 2, 0}, 3)},
        {"buffer_copy_from_vertex_buffer offset", P + 4, With("buffer_copy_from_vertex_buffer", {0, 0, 2, kFixed}, 4)},
        {"buffer_copy_from_vertex_buffer negative offset", N + 4,
         With("buffer_copy_from_vertex_buffer", {0, 0, 2, kFixed}, 4)},
        {"buffer_copy_from_vertex_buffer grow offset", P + 4,
         With("buffer_copy_from_vertex_buffer", {0, 0, 2, kGrow}, 4)},
        {"buffer_copy_from_vertex_buffer wrap offset", P + 4,
         With("buffer_copy_from_vertex_buffer", {0, 0, 2, kWrap}, 4)},
        {"buffer_copy_from_vertex_buffer int64 offset", P + 4,
         With("buffer_copy_from_vertex_buffer", {0, 0, 2, kFixed}, 4), true},
        // Vertex buffers made from buffers.
        {"vertex_create_buffer_from_buffer buffer", P + kFixed, With("vertex_create_buffer_from_buffer", {F}, 0)},
        {"vertex_create_buffer_from_buffer format", P + F, With("vertex_create_buffer_from_buffer", {kFixed}, 1)},
        {"vertex_create_buffer_from_buffer_ext buffer", P + kFixed,
         With("vertex_create_buffer_from_buffer_ext", {F, 0, 2}, 0)},
        {"vertex_create_buffer_from_buffer_ext format", P + F,
         With("vertex_create_buffer_from_buffer_ext", {kFixed, 0, 2}, 1)},
        {"vertex_create_buffer_from_buffer_ext offset", P + 20,
         With("vertex_create_buffer_from_buffer_ext", {kFixed, F, 1}, 2)},
        {"vertex_create_buffer_from_buffer_ext negative offset", N + 20,
         With("vertex_create_buffer_from_buffer_ext", {kFixed, F, 1}, 2)},
        {"vertex_create_buffer_from_buffer_ext wrap offset", P + 20,
         With("vertex_create_buffer_from_buffer_ext", {kWrap, F, 1}, 2)},
        {"vertex_create_buffer_from_buffer_ext count", P + 2,
         With("vertex_create_buffer_from_buffer_ext", {kFixed, F, 0}, 3)},
        {"vertex_create_buffer_from_buffer_ext int64 count", P + 2,
         With("vertex_create_buffer_from_buffer_ext", {kFixed, F, 0}, 3), true},
        // The other vertex built-ins.
        {"vertex_begin vertex buffer", P + 1, With("vertex_begin", {F}, 0)},
        {"vertex_begin format", P + F, With("vertex_begin", {1}, 1)},
        {"vertex_end vertex buffer", P + 2, With("vertex_end", {}, 0)},
        {"vertex_position vertex buffer", P + 2, With("vertex_position", {5, 6}, 0)},
        {"vertex_colour vertex buffer", P + 2, With("vertex_colour", {255, 1}, 0)},
        {"vertex_texcoord vertex buffer", P + 2, With("vertex_texcoord", {0.5, 0.25}, 0)},
        {"fast vertex_position int64 vertex buffer", P + 2, With("vertex_position", {5, 6}, 0, true), true},
        {"fast vertex_colour int64 vertex buffer", P + 2, With("vertex_colour", {255, 1}, 0, true), true},
        {"vertex_submit vertex buffer", P + 0, With("vertex_submit", {kTriangles, -1}, 0)},
        {"vertex_submit kind", P + kTriangles, With("vertex_submit", {0, -1}, 1)},
        {"fast vertex_submit int64 vertex buffer", P + 0, With("vertex_submit", {kTriangles, -1}, 0, true), true},
        {"vertex_freeze vertex buffer", P + 1, With("vertex_freeze", {}, 0)},
        {"fast vertex_freeze vertex buffer", P + 1, With("vertex_freeze", {}, 0, true)},
        {"vertex_delete_buffer vertex buffer", P + 1, With("vertex_delete_buffer", {}, 0)},
        {"vertex_delete_buffer int64 vertex buffer", P + 1, With("vertex_delete_buffer", {}, 0), true},
        {"vertex_get_number vertex buffer", P + 0, With("vertex_get_number", {}, 0)},
        {"vertex_get_buffer_size vertex buffer", P + 0, With("vertex_get_buffer_size", {}, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RValue past = row.int64 ? I64(static_cast<int64_t>(row.past)) : Num(row.past);
        const RValue end = row.int64 ? I64(row.past > 0 ? INT32_MAX : INT32_MIN) : Num(HeldEnd(row.past));
        EXPECT_EQ(Run(row.call, past), Run(row.call, end));
    }
}

// A format number past the int32 range deletes no format, and a custom
// element's type or usage past it is refused, not taken as its low word's.
TEST_F(Ck39VbwVertexCalls, FormatNumbersPastTheRangeNameNone)
{
    Call("vertex_format_delete", {kTwo32 + format});
    const double vb = Call("vertex_create_buffer", {});
    EXPECT_EQ(ReportedScriptError([&] { Call("vertex_begin", {vb, double(format)}); }), "")
        << "the format is still there";
    Call("vertex_format_begin", {});
    for (const auto& [type, usage] : {std::pair{kTwo32 + 1, 1.0}, std::pair{1.0, kTwo32 + 1}}) {
        SCOPED_TRACE(testing::Message() << type << " " << usage);
        EXPECT_NE(ReportedScriptError([&] { Call("vertex_format_add_custom", {type, usage}); }), "");
    }
}

}  // namespace Ck39VbwVertex
