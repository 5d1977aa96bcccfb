/*
 * Checks and parses shader stage blobs, builds linked GPU programs from them and carries uniform
 * values from the setters to the draw. Shader_Create passes a record's two blobs to
 * GRShader_Create, which runs ShaderBlob_Read on each, then GRShader_Build, and appends the result
 * to g_GRShaders; its position there is the handle the record keeps. Shader_MakeCurrent must come
 * before the script setters, which find their shader through the current record, write to CPU
 * copies and mark them dirty. GRShader_CommitConstants, reached through a pointer in
 * GR_UserShader, uploads and binds those copies. Parsed tables and CPU copies outlive the GPU
 * objects, so GRShader_RecreateAll needs no blobs.
 */
#include "render/Graphics_UserShader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "core/Error.h"
#include "core/VM_Trunc.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Render_State.h"
#include "sys/gpu/GpuObjects.h"

namespace {

// The reports' fixed texts: each failure message of this file shows the call text,
// module name and line of its site as it always has, wherever the call stands.
// Vertex and pixel stage buffers share one call text and module name.
constexpr const char* kStageBufferCall = "GR_D3D_Device->CreateBuffer";
constexpr const char* kStageBufferFile = "ShaderM";
constexpr GR_ReportSite kVertexStageBufferReport = {kStageBufferCall, kStageBufferFile, 791};
constexpr GR_ReportSite kPixelStageBufferReport = {kStageBufferCall, kStageBufferFile, 810};

constexpr uint32_t kShaderMaxColumns = 4;
// A stage binds its constant buffers at slots 0-13 and its samplers at 0-15;
// the device has no others.
constexpr uint32_t kShaderBufferSlots = 14;
constexpr uint32_t kShaderSamplerSlots = 16;
// 16384, the number of 32-bit words in the largest constant buffer that ShaderBlob_Read accepts.
constexpr uint32_t kShaderMaxElements = 65536 / 4;

// Copies the bytes instead of casting the pointer, because a field may stand at an unaligned
// address. The caller must have checked that four bytes exist at `at`.
uint32_t ShaderBlob_U32(const uint8_t* blob, uint32_t at)
{
    uint32_t v;
    memcpy(&v, blob + at, 4);
    return v;
}

// One stage blob as read: its tables with the names copied, and its source.
struct ShaderStageTables {
    struct Buffer {
        std::string name;
        uint32_t slot, size;
    };
    struct Variable {
        std::string name;
        // `buffer` counts within this stage's own table until GRShader_Build turns it into an
        // index over both stages. `elements` is 0 for a variable that is not an array.
        uint32_t buffer, offset, size, type, columns, rows, elements;
    };
    struct Sampler {
        std::string name;
        uint32_t slot;
    };
    struct Input {
        std::string semantic;
        uint32_t index;
    };
    std::vector<Buffer> buffers;
    std::vector<Variable> variables;
    std::vector<Sampler> samplers;
    std::vector<Input> inputs;
    std::string source;
};

// Reads a name at `at`; false when it does not end inside the blob.
bool ShaderBlob_Name(const uint8_t* blob, size_t size, uint32_t at, std::string* out)
{
    out->clear();
    // Offset 0 means no name: the result is an empty string and still a success.
    if (at == 0)
        return true;
    if (at >= size)
        return false;
    // The search ends at the blob's last byte, so an unterminated name is reported instead of
    // being read past the end.
    const void* end = memchr(blob + at, 0, size - at);
    if (!end)
        return false;
    out->assign(reinterpret_cast<const char*>(blob + at), static_cast<const char*>(end) - reinterpret_cast<const char*>(blob + at));
    return true;
}

// Checks (and, when `out` is given, reads) a stage blob. `fault` names what is wrong.
bool ShaderBlob_Read(const uint8_t* blob, size_t size, ShaderStageTables* out, std::string* fault)
{
    if (!blob || size < kShaderBlobHeaderSize) {
        *fault = "the blob is shorter than its header";
        return false;
    }
    // For each table: where the header keeps its entry count and its offset, and the bytes one
    // entry takes.
    static const struct {
        uint32_t countAt, tableAt, entrySize;
        const char* what;
    } tables[] = {{4, 28, 20, "constant-buffer"}, {8, 32, 32, "variable"}, {12, 36, 12, "sampler"}, {20, 44, 20, "vertex-input"}};
    // The sums use 64 bits, so a huge count cannot wrap round to a small product. Testing `at >
    // size` first keeps `size - at` from wrapping. Example: 3 samplers at offset 100 of a 130-byte
    // blob need 36 bytes where 30 are left, so the blob is refused. An empty table may have any
    // offset.
    for (const auto& t : tables) {
        const uint64_t count = ShaderBlob_U32(blob, t.countAt), at = ShaderBlob_U32(blob, t.tableAt);
        if (count != 0 && (at == 0 || at > size || count * t.entrySize > size - at)) {
            *fault = std::string("the ") + t.what + " table (" + std::to_string(count) + " entries at " + std::to_string(at) +
                     ") lies outside the blob";
            return false;
        }
    }
    const uint64_t sourceSize = ShaderBlob_U32(blob, 24), sourceAt = ShaderBlob_U32(blob, 48);
    // Unlike a table, the source must be present: offset 0 is a fault even when the size is 0.
    if (sourceAt == 0 || sourceAt > size || sourceSize > size - sourceAt) {
        *fault = "the source (" + std::to_string(sourceSize) + " bytes at " + std::to_string(sourceAt) + ") lies outside the blob";
        return false;
    }
    // A check without `out` still parses everything, into this scratch copy, so both uses apply
    // the same rules. On failure `out` may be left partly filled.
    ShaderStageTables scratch;
    ShaderStageTables& r = out ? *out : scratch;
    // Reads word `field` of entry `i`. For example entry(32, 32, 2, 3) reads the size of variable
    // 2, at 2 * 32 + 3 * 4 = 76 bytes into the variable table. The table loop above has shown that
    // these bytes exist.
    auto entry = [&](uint32_t tableAt, uint32_t entrySize, uint32_t i, uint32_t field) {
        return ShaderBlob_U32(blob, ShaderBlob_U32(blob, tableAt) + i * entrySize + field * 4);
    };
    bool namesOk = true;
    // The name is read before `namesOk` is tested, so a bad one does not stop the later ones from
    // being read. The flag is looked at after all tables, so a range fault found on the way is
    // reported instead.
    auto name = [&](uint32_t at, std::string* s) { namesOk = ShaderBlob_Name(blob, size, at, s) && namesOk; };
    // The count cannot ask for an absurd amount of memory here: the table check has tied it to the
    // blob's size.
    r.buffers.resize(ShaderBlob_U32(blob, 4));
    for (uint32_t i = 0; i < r.buffers.size(); ++i) {
        name(entry(28, 20, i, 0), &r.buffers[i].name);
        r.buffers[i].slot = entry(28, 20, i, 1);
        r.buffers[i].size = entry(28, 20, i, 4);
        if (r.buffers[i].size > 65536) {
            *fault = "constant buffer " + std::to_string(i) + " is larger than 64 KiB";
            return false;
        }
        // Past the stage's slots the buffer would be bound nowhere: the block would
        // read another buffer's values and the scripts' values would go nowhere.
        if (r.buffers[i].slot >= kShaderBufferSlots) {
            *fault = "constant buffer " + std::to_string(i) + " is at slot " + std::to_string(r.buffers[i].slot) +
                     ", past the stage's " + std::to_string(kShaderBufferSlots) + " slots";
            return false;
        }
    }
    r.variables.resize(ShaderBlob_U32(blob, 8));
    for (uint32_t i = 0; i < r.variables.size(); ++i) {
        ShaderStageTables::Variable& v = r.variables[i];
        name(entry(32, 32, i, 0), &v.name);
        v.buffer = entry(32, 32, i, 1);
        v.offset = entry(32, 32, i, 2);
        v.size = entry(32, 32, i, 3);
        v.type = entry(32, 32, i, 4);
        v.columns = entry(32, 32, i, 5);
        v.rows = entry(32, 32, i, 6);
        v.elements = entry(32, 32, i, 7);
        // A variable must lie inside its buffer (one naming no buffer is dropped later).
        if (v.buffer < r.buffers.size() && (v.offset > r.buffers[v.buffer].size || v.size > r.buffers[v.buffer].size - v.offset)) {
            *fault = "variable " + std::to_string(i) + " lies outside its constant buffer";
            return false;
        }
        // Vectors and matrices have at most four columns and rows, and no array
        // fills more than a 64 KiB buffer; the setters' arithmetic relies on it.
        if (v.columns > kShaderMaxColumns || v.rows > kShaderMaxColumns || v.elements > kShaderMaxElements) {
            *fault = "variable " + std::to_string(i) + " has " + std::to_string(v.columns) + " columns, " +
                     std::to_string(v.rows) + " rows and " + std::to_string(v.elements) + " elements";
            return false;
        }
    }
    r.samplers.resize(ShaderBlob_U32(blob, 12));
    for (uint32_t i = 0; i < r.samplers.size(); ++i) {
        name(entry(36, 12, i, 0), &r.samplers[i].name);
        r.samplers[i].slot = entry(36, 12, i, 1);
        // Past the slots the sampler would read whatever the first one holds.
        if (r.samplers[i].slot >= kShaderSamplerSlots) {
            *fault = "sampler " + std::to_string(i) + " is at slot " + std::to_string(r.samplers[i].slot) +
                     ", past the stage's " + std::to_string(kShaderSamplerSlots) + " slots";
            return false;
        }
    }
    r.inputs.resize(ShaderBlob_U32(blob, 20));
    for (uint32_t i = 0; i < r.inputs.size(); ++i) {
        name(entry(44, 20, i, 0), &r.inputs[i].semantic);
        r.inputs[i].index = entry(44, 20, i, 1);
    }
    if (!namesOk) {
        *fault = "a name does not end inside the blob";
        return false;
    }
    // Source and names are copies, so a later rebuild does not need the blob's memory.
    r.source.assign(reinterpret_cast<const char*>(blob + sourceAt), size_t(sourceSize));
    return true;
}

// Gives the semantic's position in the list plus one, ignoring case: "normal" gives 3 and "FOG"
// gives 12. An unknown semantic gives 4, the same as TEXCOORD.
int32_t ShaderUsageCode(const std::string& semantic)
{
    static const char* const names[] = {"POSITION", "COLOR", "NORMAL", "TEXCOORD", "BLENDWEIGHT", "BLENDINDICES",
                                        "PSIZE", "TANGENT", "BINORMAL", "TESSFACTOR", "POSITIONT", "FOG"};
    for (int32_t i = 0; i < 12; ++i)
        if (strcasecmp(semantic.c_str(), names[i]) == 0)
            return i + 1;
    return 4;
}

// One constant buffer of one stage. `size` is the size the blob declares, while `cpu` is rounded
// up to whole 16-byte registers and must be as long as the GPU buffer. `stage` is 0 for vertex and
// 1 for pixel.
struct GRShaderBuffer {
    uint32_t slot, size, stage;
    std::vector<uint8_t> cpu;
    GpuBuffer* gpu = nullptr;
    bool dirty = true;
    // A pixel-stage block that the vertex stage declares too is one block of the
    // linked program, read by both stages from the pixel stage's binding: that
    // binding gets this vertex-stage buffer, the copy scripts write (names find
    // the vertex stage's uniforms first). -1 for a block of its own.
    int32_t vertexCopy = -1;
};

struct GRShaderSampler {
    std::string name;
    int32_t slot, stage;
};

// A variable that setters can reach; its position in GRShader::uniforms is the handle scripts
// hold. `buffer` indexes GRShader::buffers, where the pixel stage's buffers follow all of the
// vertex stage's.
struct GRShaderUniform {
    std::string name;
    int32_t buffer, offset, size, type, columns, rows, elements;
};

// A built shader. `stages` and `buffers` survive a device loss, while the GPU objects, samplers,
// uniforms and signature are made again from them. The rebuild walks the same tables in the same
// order, so uniform handles keep their meaning.
struct GRShader {
    GpuVertexShader* vs = nullptr;
    GpuPixelShader* ps = nullptr;
    ShaderStageTables stages[2];
    int32_t languageKind = 0;
    std::vector<GRShaderBuffer> buffers;
    std::vector<GRShaderSampler> samplers;
    std::vector<GRShaderUniform> uniforms;
    std::vector<InputSignatureItem> signature;
    InputLayoutCache layouts;
    // Shader_MakeCurrent hands out the address of this member, so a GRShader must not move in
    // memory while it is in use.
    GR_UserShader user{};
    int32_t matrixUniform = -1;
};

// Owns its shaders. Entries are appended by GRShader_Create and removed only all at once by
// GRShader_FreeAll, so an index stays good until then. Holding pointers keeps each shader's
// address fixed when the vector grows.
std::vector<GRShader*> g_GRShaders;
// Not owned. Setters look up its shaderIndex on every call, so the record must stay alive while it
// is current.
CShader* g_currentShaderRecord = nullptr;

// Gives null for an index outside the table, which includes the -1 of a record without a built
// shader.
GRShader* GRShader_At(int32_t index)
{
    return (index >= 0 && size_t(index) < g_GRShaders.size()) ? g_GRShaders[size_t(index)] : nullptr;
}

// Called through user.getInputLayout; `self` must be the GRShader stored in user.self.
GpuInputLayout* GRShader_GetInputLayout(void* self, uint32_t format)
{
    GRShader* s = static_cast<GRShader*>(self);
    return GR_GetInputLayout(format, &s->layouts, s->signature.data(), int32_t(s->signature.size()), s->vs);
}

// Uploads only the buffers that changed but binds each one that exists. Vertex buffers come first
// in the list, so a vertex copy shared with the pixel stage is already up to date when the pixel
// slot is bound to it.
void GRShader_CommitConstants(void* self)
{
    GRShader* s = static_cast<GRShader*>(self);
    for (GRShaderBuffer& b : s->buffers) {
        if (!b.gpu)
            continue;
        if (b.dirty) {
            g_Render.device.context->UpdateSubresource(b.gpu, 0, nullptr, b.cpu.data(), 0, 0);
            b.dirty = false;
        }
        if (b.stage == 0) {
            g_Render.device.context->VSSetConstantBuffers(b.slot, 1, &b.gpu);
        } else {
            // A shared block takes the vertex stage's GPU buffer; if that one does not exist, the
            // pixel stage's own buffer is bound instead.
            GpuBuffer* bound = b.vertexCopy >= 0 ? s->buffers[size_t(b.vertexCopy)].gpu : b.gpu;
            g_Render.device.context->PSSetConstantBuffers(b.slot, 1, bound ? &bound : &b.gpu);
        }
    }
}

// Finds the shader by address, because the data setters take an index. A result of -1 makes them
// write nothing.
int32_t GRShader_IndexOf(const GRShader* s)
{
    for (size_t i = 0; i < g_GRShaders.size(); ++i)
        if (g_GRShaders[i] == s)
            return int32_t(i);
    return -1;
}

// Writes `count` 4 x 4 matrices (column after column) to a uniform. A matrix
// uniform of fewer columns or rows takes the leading columns and rows of each.
bool GRShader_SetMatrixData(int32_t shader, int32_t uniform, const float* matrices, int32_t count)
{
    const GRShader* s = GRShader_At(shader);
    if (!s || uniform < 0 || size_t(uniform) >= s->uniforms.size() || count <= 0 || !matrices)
        return false;
    const GRShaderUniform& u = s->uniforms[size_t(uniform)];
    // Full 4 x 4 matrices, and uniforms that are not matrices, need no picking: all 64 bytes of
    // each matrix go on as they are.
    if (u.rows <= 1 || u.columns < 1 || (u.rows == 4 && u.columns == 4))
        return GRShader_SetUniformData(shader, uniform, matrices, count * 64);
    // For 3 columns and 3 rows this takes floats 0-2, 4-6 and 8-10 of each 16, so 36 packed bytes
    // per matrix. GRShader_SetUniformData then spreads the columns over registers.
    std::vector<float> values;
    for (int32_t m = 0; m < count; ++m)
        for (int32_t c = 0; c < u.columns; ++c)
            for (int32_t r = 0; r < u.rows; ++r)
                values.push_back(matrices[m * 16 + c * 4 + r]);
    return GRShader_SetUniformData(shader, uniform, values.data(), int32_t(values.size() * 4));
}

void GRShader_SetMatrices(void* self, const float* matrices, int32_t count)
{
    GRShader* s = static_cast<GRShader*>(self);
    // A shader without a tx_Matrices uniform is left alone.
    if (s->matrixUniform >= 0)
        GRShader_SetMatrixData(GRShader_IndexOf(s), s->matrixUniform, matrices, count);
}

// Makes the GPU side of a shader from its parsed stages: the two shaders, the program,
// the constant buffers and the tables. False with the error text and stage.
bool GRShader_Build(GRShader* s, std::string* error, int32_t* errorStage)
{
    const std::string& vsSource = s->stages[0].source;
    const std::string& psSource = s->stages[1].source;
    // On any failure below, the objects already made stay in `s`, and the caller must run
    // GRShader_ReleaseGPU.
    if (Gpu_Failed(g_Render.device.gpu->CreateVertexShader(vsSource.c_str(), vsSource.size(), &s->vs))) {
        *error = g_Render.device.gpu->LastShaderLog().empty() ? "Vertex shader not compatible with this device" : g_Render.device.gpu->LastShaderLog();
        *errorStage = 0;
        return false;
    }
    if (Gpu_Failed(g_Render.device.gpu->CreatePixelShader(psSource.c_str(), psSource.size(), &s->ps))) {
        *error = g_Render.device.gpu->LastShaderLog().empty() ? "Pixel shader not compatible with this device" : g_Render.device.gpu->LastShaderLog();
        *errorStage = 1;
        return false;
    }
    // A link failure counts as a pixel-stage error. The log may be empty here; GRShader_Create
    // then supplies a general text.
    if (Gpu_Failed(g_Render.device.gpu->LinkProgram(s->vs, s->ps))) {
        *error = g_Render.device.gpu->LastShaderLog();
        *errorStage = 1;
        return false;
    }
    // Buffers left from an earlier build hold the values scripts have set, so a rebuild keeps
    // them. The first build makes them from the tables, filled with zeros.
    const bool keepValues = !s->buffers.empty();
    if (!keepValues) {
        // The vertex stage must go first: the index arithmetic below and in
        // GRShader_CommitConstants depends on this order.
        for (uint32_t stage = 0; stage < 2; ++stage)
            for (const auto& b : s->stages[stage].buffers)
                s->buffers.push_back({b.slot, b.size, stage, std::vector<uint8_t>(b.size, 0), nullptr, true});
    }
    for (GRShaderBuffer& b : s->buffers) {
        GpuBufferDesc d;
        // Rounds up to a multiple of 16: 20 becomes 32 and 32 stays 32. A size of 0 is raised to
        // 16 below. The CPU copy gets the same length because the upload names no size of its own.
        d.byteWidth = (b.size + 15u) & ~15u;
        d.bindFlags = GPU_BIND_CONSTANT_BUFFER;
        b.cpu.resize(d.byteWidth ? d.byteWidth : 16, 0);
        if (d.byteWidth == 0)
            d.byteWidth = 16;
        GR_CheckHResult(g_Render.device.gpu->CreateBuffer(d, nullptr, &b.gpu),
                        b.stage == 0 ? kVertexStageBufferReport : kPixelStageBufferReport);
        // The GPU buffer was created without data, so the next commit has to fill it, also when
        // the CPU values have not changed.
        b.dirty = true;
    }
    const int32_t vertexBuffers = int32_t(s->stages[0].buffers.size());
    // Pairs each pixel block with the first vertex block of the same name and size; unnamed blocks
    // are not paired. The result is reset first, since a rebuild reuses these entries.
    for (size_t p = 0; p < s->stages[1].buffers.size(); ++p) {
        GRShaderBuffer& b = s->buffers[size_t(vertexBuffers) + p];
        b.vertexCopy = -1;
        for (int32_t v = 0; v < vertexBuffers && b.vertexCopy < 0; ++v)
            if (!s->stages[1].buffers[p].name.empty() && s->stages[0].buffers[size_t(v)].name == s->stages[1].buffers[p].name &&
                s->stages[0].buffers[size_t(v)].size == s->stages[1].buffers[p].size)
                b.vertexCopy = v;
    }
    // Vertex entries are listed before pixel entries, so a name both stages have resolves to the
    // vertex one.
    for (int32_t stage = 0; stage < 2; ++stage) {
        for (const auto& sm : s->stages[stage].samplers)
            s->samplers.push_back({sm.name, int32_t(sm.slot), stage});
        for (const auto& v : s->stages[stage].variables) {
            // With two vertex buffers, a pixel variable in its stage's buffer 1 belongs to buffer
            // 3 of the joint list. In 64 bits a very large buffer number stays large and positive,
            // so the test below drops it.
            const int64_t buffer = int64_t(v.buffer) + (stage ? vertexBuffers : 0);
            if (buffer < 0 || buffer >= int64_t(s->buffers.size()))
                continue;
            // A buffer number past its own stage's buffers lands in the next stage's,
            // which the blob check did not measure the variable against.
            const GRShaderBuffer& b = s->buffers[size_t(buffer)];
            // The offset is tested first so that the unsigned subtraction cannot wrap. In a
            // 64-byte buffer, a 32-byte variable at offset 48 has 16 bytes left and is dropped.
            if (v.offset > b.size || v.size > b.size - v.offset) {
                ErrorConsole_Output("Shader variable %s lies outside its constant buffer - dropped\n", v.name.c_str());
                continue;
            }
            s->uniforms.push_back({v.name, int32_t(buffer), int32_t(v.offset), int32_t(v.size), int32_t(v.type), int32_t(v.columns),
                                   int32_t(v.rows), int32_t(v.elements)});
        }
    }
    for (const auto& in : s->stages[0].inputs)
        s->signature.push_back({ShaderUsageCode(in.semantic), int32_t(in.index)});
    return true;
}

// Undoes GRShader_Build except for the buffer list with its CPU values. The tables must be emptied
// here because the build appends to them, and a second build would otherwise double every entry.
void GRShader_ReleaseGPU(GRShader* s)
{
    Gpu_SafeRelease(s->vs);
    Gpu_SafeRelease(s->ps);
    for (GRShaderBuffer& b : s->buffers)
        Gpu_SafeRelease(b.gpu);
    s->samplers.clear();
    s->uniforms.clear();
    s->signature.clear();
    s->layouts.Clear();
}

// The first entry that matches either spelling wins; the exact name has no priority. Looking for
// "tint" gives 0 when uniform 0 is "_tint" and uniform 2 is "tint". Case matters.
int32_t GRShader_FindUniform(const GRShader* s, const char* name)
{
    const std::string prefixed = std::string("_") + name;
    for (size_t i = 0; i < s->uniforms.size(); ++i)
        if (s->uniforms[i].name == name || s->uniforms[i].name == prefixed)
            return int32_t(i);
    return -1;
}

// Returns the slot the sampler is bound at, not its position in the list.
int32_t GRShader_FindSampler(const GRShader* s, const char* name)
{
    const std::string prefixed = std::string("sampler__") + name;
    for (const GRShaderSampler& sm : s->samplers)
        if (sm.name == name || sm.name == prefixed)
            return sm.slot;
    return -1;
}

// `length` does not count the terminator, which is added here. The memory comes from MEM_ALLOC, to
// match the MEM_FREE in Shader_FreeRecord.
char* Shader_CopyText(const char* text, size_t length)
{
    char* copy = static_cast<char*>(MEM_ALLOC(length + 1));
    memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// The uniform a setter writes: of the current shader, when it has it.
bool Shader_CurrentUniform(int32_t uniform, int32_t* shader)
{
    if (uniform < 0 || !g_currentShaderRecord)
        return false;
    // Success also proves that the shader and uniform indices are in range, which lets the callers
    // index g_GRShaders directly.
    const GRShader* s = GRShader_At(g_currentShaderRecord->shaderIndex);
    if (!s || size_t(uniform) >= s->uniforms.size())
        return false;
    *shader = g_currentShaderRecord->shaderIndex;
    return true;
}

// A value as the 32-bit word a uniform holds: a float, or an int truncated from
// it as every integer argument is (out of range or NaN: the most negative).
uint32_t ShaderWord(double v, bool integer)
{
    // The bits are copied unchanged: 1.0 becomes 0x3F800000 as a float and 1 as an int, and 2.9 as
    // an int becomes 2.
    uint32_t word;
    if (integer) {
        const int32_t x = VM_Trunc32(v);
        memcpy(&word, &x, 4);
    } else {
        const float x = float(v);
        memcpy(&word, &x, 4);
    }
    return word;
}

bool Shader_SetUniform4(int32_t uniform, int32_t n, const double v[4], bool integer)
{
    int32_t shader = -1;
    if (!Shader_CurrentUniform(uniform, &shader))
        return false;
    // A count outside 1 to 4 is clamped: 0 writes one value and 7 writes four.
    n = std::max(1, std::min(n, 4));
    uint32_t words[4] = {0, 0, 0, 0};
    for (int32_t i = 0; i < n; ++i)
        words[i] = ShaderWord(v[i], integer);
    // A single value gets all four words, so that the ones not given read as zero;
    // arrays take only what was given.
    const GRShaderUniform& u = g_GRShaders[size_t(shader)]->uniforms[size_t(uniform)];
    // Sending 16 bytes to a smaller uniform is fine: for a two-component vector of 8 bytes,
    // GRShader_SetUniformData cuts the rest.
    return GRShader_SetUniformData(shader, uniform, words, u.elements == 0 ? 16 : n * 4);
}

bool Shader_SetUniformArray(int32_t uniform, int32_t count, const double* values, bool integer)
{
    int32_t shader = -1;
    if (!Shader_CurrentUniform(uniform, &shader) || count <= 0 || !values)
        return false;
    const GRShaderUniform& u = g_GRShaders[size_t(shader)]->uniforms[size_t(uniform)];
    // The capacity is counted in single values: an array of 4 three-component vectors holds 1 * 3
    // * 4 = 12, so a count of 13 is reported. A uniform that is not an array counts as one
    // element.
    if (int64_t(u.rows) * u.columns * std::max(u.elements, 1) < count)
        Error_Report(integer ? "shader_set_uniform_i_array: Array too large for shader"
                             : "shader_set_uniform_f_array: Array too large for shader");
    std::vector<uint32_t> words;
    for (int32_t i = 0; i < count; ++i)
        words.push_back(ShaderWord(values[i], integer));
    return GRShader_SetUniformData(shader, uniform, words.data(), count * 4);
}

}  // namespace

// Runs the same parse as GRShader_Create and throws the result away, so a blob accepted here meets
// the same checks there.
bool Shader_CheckBlob(const uint8_t* blob, size_t size, const char* what)
{
    std::string fault;
    if (ShaderBlob_Read(blob, size, nullptr, &fault))
        return true;
    ErrorConsole_Output("%s :: %s\n", what, fault.c_str());
    return false;
}

// Both blobs are parsed before the device is looked at, so a malformed blob is an error even in a
// headless run. Only a complete build enters the table; on every other way out the shader is
// deleted.
int32_t GRShader_Create(const uint8_t* vertexBlob, uint32_t vertexSize, const uint8_t* pixelBlob, uint32_t pixelSize,
                        int32_t languageKind, char** errorText)
{
    *errorText = nullptr;
    GRShader* s = new GRShader();
    s->languageKind = languageKind;
    std::string fault, error;
    int32_t stage = 0;
    if (!ShaderBlob_Read(vertexBlob, vertexSize, &s->stages[0], &fault)) {
        ErrorConsole_Output("Vertex shader blob :: %s\n", fault.c_str());
        error = "Vertex shader not compatible with this device";
    } else if (!ShaderBlob_Read(pixelBlob, pixelSize, &s->stages[1], &fault)) {
        ErrorConsole_Output("Pixel shader blob :: %s\n", fault.c_str());
        error = "Pixel shader not compatible with this device";
        stage = 1;
    } else if (!g_Render.device.gpu) {
        // A run without a drawing device (headless) keeps the shader as a
        // record that draws nothing: no GPU shader, and no error to report.
        GRShader_ReleaseGPU(s);
        delete s;
        return GRSHADER_NO_DEVICE;
    } else if (!GRShader_Build(s, &error, &stage)) {
        if (error.empty())
            error = stage ? "Pixel shader not compatible with this device" : "Vertex shader not compatible with this device";
    } else {
        // Taken before the push_back below, so the table's size is exactly the position the shader
        // will get.
        s->user.index = int32_t(g_GRShaders.size());
        s->user.vs = s->vs;
        s->user.ps = s->ps;
        s->user.self = s;
        s->user.getInputLayout = GRShader_GetInputLayout;
        s->user.commitConstants = GRShader_CommitConstants;
        s->user.setMatrices = GRShader_SetMatrices;
        // These lookups need the name tables that GRShader_Build has just filled; each gives -1
        // when the shader has no such name.
        s->matrixUniform = GRShader_FindUniform(s, "tx_Matrices");
        s->user.baseTextureSlot = GRShader_FindSampler(s, "tx_BaseTexture");
        g_GRShaders.push_back(s);
        return s->user.index;
    }
    // The build may have stopped halfway, for instance with a vertex shader but no pixel shader,
    // so what exists is released before the delete.
    GRShader_ReleaseGPU(s);
    delete s;
    *errorText = Shader_CopyText(error.c_str(), error.size());
    return stage == 0 ? -1 : -2;
}

int32_t GRShader_Count()
{
    return int32_t(g_GRShaders.size());
}

namespace {

// Writes `byteCount` bytes as pieces of `bytes` bytes, each at the start of a
// 16-byte register of its own, the last piece possibly shorter; stops at the
// first piece that would pass `limit`.
void GRShader_WriteRegisters(uint8_t* dst, const uint8_t* src, int32_t byteCount, int32_t bytes, int32_t limit)
{
    // `bytes` must be positive or the loop would not advance; both callers see to that. With 30
    // bytes in pieces of 12, the pieces go to offsets 0, 16 and 32, the last one 6 bytes long and
    // needing a limit of at least 38.
    for (int32_t at = 0, k = 0; at < byteCount; at += bytes, ++k) {
        const int32_t n = std::min(bytes, byteCount - at);
        if (k * 16 + n > limit)
            return;
        memcpy(dst + k * 16, src + at, size_t(n));
    }
}

}  // namespace

bool GRShader_SetUniformData(int32_t shader, int32_t uniform, const void* data, int32_t byteCount)
{
    GRShader* s = GRShader_At(shader);
    if (!s || uniform < 0 || size_t(uniform) >= s->uniforms.size() || !data || byteCount <= 0)
        return false;
    const GRShaderUniform& u = s->uniforms[size_t(uniform)];
    // The buffer index and the uniform's range need no test here, because GRShader_Build dropped
    // the variables that failed them.
    GRShaderBuffer& b = s->buffers[size_t(u.buffer)];
    uint8_t* dst = b.cpu.data() + u.offset;
    const uint8_t* src = static_cast<const uint8_t*>(data);
    // Four-component vectors fill their registers and need no spreading, so they take the plain
    // copy at the end.
    if (u.columns != 4 && u.elements != 0 && u.rows == 1) {
        // Each element of an array of short vectors takes a 16-byte register.
        const int32_t bytes = u.columns * 4;
        const int32_t d = bytes > 0 ? byteCount / bytes : 0;
        if (d == 0) {
            ReleaseConsole_Output("Trying to set too little data for shader uniform %s...\n", u.name.c_str());
            return false;
        }
        // The last element needs no padding after it. Three elements of 12 bytes need 3 * 16 + 12
        // - 16 = 44 bytes; a fourth would need 60, so a 44-byte uniform refuses it and nothing is
        // written.
        if (u.size < d * 16 + bytes - 16) {
            ReleaseConsole_Output("Trying to set too much data for shader uniform %s...\n", u.name.c_str());
            return false;
        }
        GRShader_WriteRegisters(dst, src, byteCount, bytes, u.size);
    } else if (u.rows > 1 && u.rows < 4) {
        // A matrix whose columns are shorter than a register: the block gives
        // each column (of every element) a 16-byte register; the values come
        // column after column. What does not fit the uniform is cut.
        GRShader_WriteRegisters(dst, src, byteCount, u.rows * 4, u.size);
    } else if (u.columns == 4 && u.rows == 4 && u.type == 5 && s->languageKind == 1) {
        // Only whole matrices are written: 100 bytes of input give one. Rows and columns change
        // places, so input float 1 lands at output float 4.
        const int32_t count = std::min(byteCount / 64, u.size / 64);
        for (int32_t m = 0; m < count; ++m) {
            float in[16], out[16];
            memcpy(in, src + m * 64, 64);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    out[c * 4 + r] = in[r * 4 + c];
            memcpy(dst + m * 64, out, 64);
        }
    } else {
        // Extra input is cut at the uniform's size, and shorter input leaves the remaining bytes
        // as they were.
        memcpy(dst, src, size_t(std::min(byteCount, u.size)));
    }
    b.dirty = true;
    return true;
}

// The pointer leads into the live CPU copy, so later setters change what it shows. `size` is left
// untouched when the result is null.
const uint8_t* GRShader_UniformBytes(int32_t shader, int32_t uniform, int32_t* size)
{
    const GRShader* s = GRShader_At(shader);
    if (!s || uniform < 0 || size_t(uniform) >= s->uniforms.size())
        return nullptr;
    const GRShaderUniform& u = s->uniforms[size_t(uniform)];
    *size = u.size;
    return s->buffers[size_t(u.buffer)].cpu.data() + u.offset;
}

// The shaders stay in the table, so their indices hold. Until GRShader_RecreateAll has run their
// uniform lists are empty, and setters return false.
void GRShader_ReleaseAll()
{
    for (GRShader* s : g_GRShaders)
        GRShader_ReleaseGPU(s);
}

void GRShader_RecreateAll()
{
    if (!g_Render.device.gpu)
        return;
    for (GRShader* s : g_GRShaders) {
        // Needed even after GRShader_ReleaseAll would have run, since the build appends to tables
        // it expects to find empty.
        GRShader_ReleaseGPU(s);
        std::string error;
        int32_t stage = 0;
        // A shader that fails is emptied and logged, and the loop goes on with the rest. Its entry
        // stays in the table so that the other indices do not shift.
        if (!GRShader_Build(s, &error, &stage)) {
            GRShader_ReleaseGPU(s);
            ErrorConsole_Output("Shader could not be made again: %s\n", error.c_str());
        }
        // The rebuild made new GPU objects, so the pointers and lookups kept in `user` have to be
        // refreshed. An index of -1 marks a shader that lacks a stage.
        s->user.vs = s->vs;
        s->user.ps = s->ps;
        s->user.index = s->vs && s->ps ? GRShader_IndexOf(s) : -1;
        s->matrixUniform = GRShader_FindUniform(s, "tx_Matrices");
        s->user.baseTextureSlot = GRShader_FindSampler(s, "tx_BaseTexture");
    }
}

void GRShader_FreeAll()
{
    // Must come before the deletes: the batch was given a pointer into the current shader and has
    // to be switched away from it first.
    if (g_currentShaderRecord)
        Shader_MakeCurrent(nullptr);
    for (GRShader* s : g_GRShaders) {
        GRShader_ReleaseGPU(s);
        delete s;
    }
    g_GRShaders.clear();
}

// ---- shader records ------------------------------------------------------------------------

bool Shader_Create(CShader* r)
{
    if (!r)
        return false;
    // Frees the text of an earlier attempt, because GRShader_Create overwrites the pointer without
    // looking at it.
    Shader_FreeRecord(r);
    r->shaderIndex = -1;
    const bool hasVertex = r->vertexBlob && r->vertexBlobSize > 0, hasPixel = r->pixelBlob && r->pixelBlobSize > 0;
    if (hasVertex != hasPixel) {
        // The one blob present holds the text of what went wrong with the other.
        const uint8_t* blob = hasVertex ? r->vertexBlob : r->pixelBlob;
        const uint32_t size = hasVertex ? r->vertexBlobSize : r->pixelBlobSize;
        // The text may fill the blob without a terminator, in which case the whole blob is taken.
        const void* end = memchr(blob, 0, size);
        r->errorText = Shader_CopyText(reinterpret_cast<const char*>(blob), end ? size_t(static_cast<const uint8_t*>(end) - blob) : size);
        r->errorStage = hasVertex ? 0 : 1;
        return false;
    }
    // With neither blob there is nothing to build, and the record fails without an error text.
    if (!hasVertex)
        return false;
    const int32_t index = GRShader_Create(r->vertexBlob, r->vertexBlobSize, r->pixelBlob, r->pixelBlobSize, r->languageKind,
                                          &r->errorText);
    // Headless success: shaderIndex stays -1, so lookups on this record give -1 and setters return
    // false.
    if (index == GRSHADER_NO_DEVICE)
        return true;
    if (index < 0) {
        r->errorStage = index == -1 ? 0 : 1;
        return false;
    }
    r->shaderIndex = index;
    const GRShader* s = g_GRShaders[size_t(index)];
    // Looked up once and kept in the record; -1 marks a name this shader does not have.
    r->baseTextureSlot = GRShader_FindSampler(s, "tx_BaseTexture");
    r->uMatrices = GRShader_FindUniform(s, "tx_Matrices");
    r->uLightsDirection = GRShader_FindUniform(s, "tx_Lights_Direction");
    r->uLightsPosRange = GRShader_FindUniform(s, "tx_Lights_PosRange");
    r->uLightsColour = GRShader_FindUniform(s, "tx_Lights_Colour");
    r->uAmbientColour = GRShader_FindUniform(s, "tx_AmbientColour");
    r->uLightingEnabled = GRShader_FindUniform(s, "tx_LightingEnabled");
    return true;
}

// Touches only the error text: the built shader and its index stay. The pointer is cleared, so a
// second call does nothing.
void Shader_FreeRecord(CShader* r)
{
    if (r && r->errorText) {
        MEM_FREE(r->errorText);
        r->errorText = nullptr;
    }
}

void Shader_ReportError(const CShader* r)
{
    if (!r || !r->errorText)
        return;
    // The report names the shader and its stage; the code that runs next keeps its own place.
    struct ContextRestore {
        ErrorContext saved = g_ErrorContext;
        ~ContextRestore() { g_ErrorContext = saved; }
    } restore;
    g_ErrorContext.eventType = -1;
    g_ErrorContext.shaderName = r->name;
    g_ErrorContext.fragmentStage = r->errorStage == 1;
    // The text goes through "%s" so that a percent sign in a compiler log is not taken as a
    // format.
    Error_Report("%s", r->errorText);
}

void Shader_MakeCurrent(CShader* r)
{
    // The record becomes current even when it has no usable shader. The error is reported last,
    // after the batch has been switched, and again each time the record is made current.
    g_currentShaderRecord = r;
    GRShader* s = r ? GRShader_At(r->shaderIndex) : nullptr;
    GR_Batch_SetShader(s && s->vs && s->ps ? &s->user : nullptr);
    Shader_ReportError(r);
}

CShader* Shader_GetCurrent()
{
    return g_currentShaderRecord;
}

// A null record, a null name or a record without a built shader gives -1, which the setters
// refuse.
int32_t Shader_GetUniform(const CShader* r, const char* name)
{
    const GRShader* s = r && name ? GRShader_At(r->shaderIndex) : nullptr;
    return s ? GRShader_FindUniform(s, name) : -1;
}

int32_t Shader_GetSamplerIndex(const CShader* r, const char* name)
{
    const GRShader* s = r && name ? GRShader_At(r->shaderIndex) : nullptr;
    return s ? GRShader_FindSampler(s, name) : -1;
}

// Arguments past the first `n` are ignored.
bool Shader_SetUniformF(int32_t uniform, int32_t n, double x, double y, double z, double w)
{
    const double v[4] = {x, y, z, w};
    return Shader_SetUniform4(uniform, n, v, false);
}

bool Shader_SetUniformI(int32_t uniform, int32_t n, double x, double y, double z, double w)
{
    const double v[4] = {x, y, z, w};
    return Shader_SetUniform4(uniform, n, v, true);
}

// `count` is the number of single values, not of vectors: 4 three-component vectors take 12.
bool Shader_SetUniformFArray(int32_t uniform, int32_t count, const double* values)
{
    return Shader_SetUniformArray(uniform, count, values, false);
}

bool Shader_SetUniformIArray(int32_t uniform, int32_t count, const double* values)
{
    return Shader_SetUniformArray(uniform, count, values, true);
}

// `matrices` must hold count * 16 floats. Matrices beyond the uniform's size are cut without a
// report, unlike in the array setters.
bool Shader_SetUniformMatrix(int32_t uniform, int32_t count, const float* matrices)
{
    int32_t shader = -1;
    if (!Shader_CurrentUniform(uniform, &shader) || count <= 0 || !matrices)
        return false;
    return GRShader_SetMatrixData(shader, uniform, matrices, count);
}
