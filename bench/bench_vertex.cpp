// Script vertex buffers: 100,000 vertices of (position, colour, texture
// coordinate) written per frame through the built-in table with the
// validating bodies and with the fast bodies, and as the floor the same bytes
// stored straight into an array; then a buffer of 6,000 or 60,000 vertices
// submitted from its CPU block (copied into the batch) against frozen (drawn
// from its GPU copy).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BenchGL.h"
#include "core/Builtin_Names.h"
#include "core/Code_Function.h"
#include "core/RValue.h"
#include "render/Function_Vertex.h"
#include "render/Graphics_VertexBuffer.h"
#include "render/Graphics_VertexFormat.h"
#include "render/Render_State.h"
#include "runner/Run_Startup.h"

namespace {

constexpr int kVertices = 100000;

void EnterVertexBuiltins()
{
    if (Function_FindBuiltin("vertex_begin") >= 0) return;
    Run_AttachBuiltins();
    Function_AddArea(BUILTIN_AREA_BUFFERS);
}

int32_t MakeFormat()
{
    VertexFormat_Begin(0);
    VertexFormat_AddFixed(VFA_POSITION);
    VertexFormat_AddFixed(VFA_COLOUR);
    VertexFormat_AddFixed(VFA_TEXCOORD);
    return VertexFormat_End();
}

// Argument values of one writer call, reused for every vertex.
struct CallArgs {
    RValue values[4];
    RValue* pointers[4];
    explicit CallArgs(std::initializer_list<double> v)
    {
        int i = 0;
        for (double d : v) {
            RValue_InitReal(&values[i], d);
            pointers[i] = &values[i];
            ++i;
        }
    }
};

// The rows of vertex_begin, the three writers and vertex_end.
void FindWriterRows(int32_t rows[5])
{
    const char* const names[5] = {"vertex_begin", "vertex_position", "vertex_colour", "vertex_texcoord", "vertex_end"};
    for (int i = 0; i < 5; ++i) rows[i] = Function_FindBuiltin(names[i]);
}

// Writes kVertices vertices into the buffer through the table, with
// whatever bodies are registered.
void WriteFrame(int32_t vb, int32_t format, int32_t rows[5])
{
    RValue result;
    RValue_InitUndefined(&result);
    CallArgs begin{double(vb), double(format)}, end{double(vb)};
    CallArgs position{double(vb), 0, 0}, colour{double(vb), double(0x80C0FF), 1.0}, texcoord{double(vb), 0.5, 0.5};
    Builtin_Call(nullptr, nullptr, result, 2, rows[0], begin.pointers);
    for (int i = 0; i < kVertices; ++i) {
        position.values[1].val = double(i & 255);
        position.values[2].val = double(i >> 8 & 255);
        Builtin_Call(nullptr, nullptr, result, 3, rows[1], position.pointers);
        Builtin_Call(nullptr, nullptr, result, 3, rows[2], colour.pointers);
        Builtin_Call(nullptr, nullptr, result, 3, rows[3], texcoord.pointers);
    }
    Builtin_Call(nullptr, nullptr, result, 1, rows[4], end.pointers);
}

void RunWriters(benchmark::State& state, bool validating)
{
    EnterVertexBuiltins();
    Vertex_SetReleaseMode(validating);
    const int32_t format = MakeFormat();
    const int32_t vb = VertexBuffer_Create(32768);
    int32_t rows[5];
    FindWriterRows(rows);
    WriteFrame(vb, format, rows);  // grows the block once
    for (auto _ : state) {
        WriteFrame(vb, format, rows);
        benchmark::DoNotOptimize(VertexBuffer_Get(vb)->data);
    }
    state.counters["vertices"] = VertexBuffer_Get(vb)->vertexCount;
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
    Vertex_SetReleaseMode(true);
    VertexBuffer_Delete(vb);
    VertexFormat_Delete(uint32_t(format));
}

void BM_VertexWriteValidating(benchmark::State& state) { RunWriters(state, true); }
BENCHMARK(BM_VertexWriteValidating)->Unit(benchmark::kMillisecond);

void BM_VertexWriteFast(benchmark::State& state) { RunWriters(state, false); }
BENCHMARK(BM_VertexWriteFast)->Unit(benchmark::kMillisecond);

// The floor: the same 20 bytes per vertex stored straight into an array.
void BM_VertexWriteFloor(benchmark::State& state)
{
    std::vector<uint8_t> block(size_t(kVertices) * 20);
    for (auto _ : state) {
        uint8_t* p = block.data();
        for (int i = 0; i < kVertices; ++i, p += 20) {
            const float xy[2] = {float(i & 255), float(i >> 8 & 255)}, uv[2] = {0.5f, 0.5f};
            const uint32_t colour = 0xFF80C0FFu;
            memcpy(p, xy, 8);
            memcpy(p + 8, &colour, 4);
            memcpy(p + 12, uv, 8);
        }
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
BENCHMARK(BM_VertexWriteFloor)->Unit(benchmark::kMillisecond);

// A triangle list of state.range(0) vertices submitted once per frame.
void RunSubmit(benchmark::State& state, bool frozen)
{
    BenchScene scene;
    if (!scene.Open()) {
        state.SkipWithError("no OpenGL context");
        scene.Close();
        return;
    }
    EnterVertexBuiltins();
    const int32_t format = MakeFormat();
    const int32_t vb = VertexBuffer_Create(32768);
    int32_t rows[5];
    FindWriterRows(rows);
    WriteFrame(vb, format, rows);
    Buffer_Vertex* b = VertexBuffer_Get(vb);
    b->vertexCount = int32_t(state.range(0));
    b->writeOffset = uint32_t(b->vertexCount) * 20;
    RValue result;
    RValue_InitUndefined(&result);
    CallArgs freeze{double(vb)}, submit{double(vb), 4, -1};
    if (frozen) Builtin_Call(nullptr, nullptr, result, 1, Function_FindBuiltin("vertex_freeze"), freeze.pointers);
    const int32_t submitRow = Function_FindBuiltin("vertex_submit");
    int64_t draws = 0, frames = 0;
    for (auto _ : state) {
        g_Render.stats.batches = 0;
        Builtin_Call(nullptr, nullptr, result, 3, submitRow, submit.pointers);
        GR_Batch_Flush();
        GR_Batch_EndFrame();
        draws += g_Render.stats.batches;
        ++frames;
    }
    scene.context->Flush();
    state.counters["draws_per_frame"] = frames ? double(draws) / double(frames) : 0.0;
    VertexBuffer_Delete(vb);
    VertexFormat_Delete(uint32_t(format));
    scene.Close();
}

void BM_VertexSubmitUnfrozen(benchmark::State& state) { RunSubmit(state, false); }
BENCHMARK(BM_VertexSubmitUnfrozen)->Arg(6000)->Arg(60000)->Unit(benchmark::kMicrosecond);

void BM_VertexSubmitFrozen(benchmark::State& state) { RunSubmit(state, true); }
BENCHMARK(BM_VertexSubmitFrozen)->Arg(6000)->Arg(60000)->Unit(benchmark::kMicrosecond);

}  // namespace
