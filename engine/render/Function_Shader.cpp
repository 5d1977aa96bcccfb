// The built-ins of the "Shaders.." area: selecting shaders, their uniforms and
// samplers, and the texture stages.
#include <climits>
#include <vector>

#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/IBuffer.h"
#include "core/RValue.h"
#include "library/Buffer_Manager.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureHandle.h"
#include "render/Graphics_TextureStages.h"
#include "render/Graphics_TextureTable.h"
#include "render/Graphics_UserShader.h"
#include "render/Render_State.h"

namespace {

#define SHADERFN(name)                                                                                \
    void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int32_t argc, \
              [[maybe_unused]] RValue* args)

// What a shader argument that no int32 holds (2^32, NaN, an infinity) reads
// as: no shader, not even the default one (-1), rather than the one of its
// low word.
constexpr int32_t kShaderFnNoShader = INT32_MIN;

int32_t ShaderFn_Index(RValue* args, int32_t i) { return ZBGetIdHeld(args, i, kShaderFnNoShader); }

// A uniform handle or sampler index argument; one that no int32 holds is
// none (-1).
int32_t ShaderFn_Handle(RValue* args, int32_t i) { return ZBGetIdHeld(args, i, -1); }

// The shader of a shader argument, or null after "Illegal shader handle".
CShader* ShaderFn_Shader(RValue* args, int32_t i)
{
    CShader* s = Shader_Get(ShaderFn_Index(args, i));
    if (!s) Error_Report("Illegal shader handle");
    return s;
}

// Uniform values go to the shader the next draw uses.
void ShaderFn_Prepare()
{
    GR_Batch_Flush();
    if (Shader_IsDirty()) Shader_CommitPending();
}

// The array argument of the array setters; null after the report.
RefArray* ShaderFn_Array(RValue* args, int32_t i, int32_t minimum)
{
    if ((args[i].kind & KIND_MASK) != VALUE_ARRAY || !args[i].pRefArray) {
        Error_Report("Illegal argument type");
        return nullptr;
    }
    RefArray* array = args[i].pRefArray;
    if (array->length < minimum) {
        Error_Report("Illegal array count");
        return nullptr;
    }
    return array;
}

// The values of an array as the setters hand them on, with four zeros after
// them so that a uniform reading past the values reads zeros. The elements are
// copied before any is converted: a struct's valueOf runs script code, which
// may resize or free the array's storage.
std::vector<double> ShaderFn_Values(RefArray* array, int32_t count, bool integer)
{
    const ArgumentCopies held(count, array->items);
    std::vector<double> values(size_t(count) + 4, 0.0);
    for (int32_t k = 0; k < held.count; ++k)
        values[size_t(k)] = integer ? double(ZBGetInt32(held.values, k)) : double(ZBGetFloat(held.values, k));
    return values;
}

SHADERFN(F_ShaderSet) { Shader_Set(ShaderFn_Index(args, 0)); }

SHADERFN(F_ShaderGetName)
{
    const int32_t index = ShaderFn_Index(args, 0);
    if (!Shader_Exists(index)) {
        Error_Report("Illegal shader index %d", index);
        return;
    }
    RValue_SetString(&result, Shader_GetName(index));
}

SHADERFN(F_ShaderReset) { Shader_Reset(); }

SHADERFN(F_ShaderCurrent)
{
    const CShader* pending = Shader_GetPending();
    RValue_SetReal(&result, pending ? pending->index : -1);
}

SHADERFN(F_ShaderGetUniform)
{
    RValue_SetReal(&result, -1);
    const CShader* s = ShaderFn_Shader(args, 0);
    if (s) RValue_SetReal(&result, Shader_GetUniform(s, ZBGetString(args, 1)));
}

SHADERFN(F_ShaderGetSamplerIndex)
{
    RValue_SetReal(&result, -1);
    const CShader* s = ShaderFn_Shader(args, 0);
    if (s) RValue_SetReal(&result, Shader_GetSamplerIndex(s, ZBGetString(args, 1)));
}

// shader_set_uniform_f and _i: the handle and one to four values.
void ShaderFn_SetUniform4(int32_t argc, RValue* args, bool integer, const char* name)
{
    if (argc < 2 || argc > 5) {
        Error_Report("%s() - wrong number of arguments", name);
        return;
    }
    double v[4] = {0, 0, 0, 0};
    for (int32_t k = 1; k < argc; ++k) v[k - 1] = ZBGetReal(args, k);
    const int32_t handle = ShaderFn_Handle(args, 0);
    ShaderFn_Prepare();
    if (integer) Shader_SetUniformI(handle, argc - 1, v[0], v[1], v[2], v[3]);
    else Shader_SetUniformF(handle, argc - 1, v[0], v[1], v[2], v[3]);
}

SHADERFN(F_ShaderSetUniformI) { ShaderFn_SetUniform4(argc, args, true, "shader_set_uniform_i"); }

SHADERFN(F_ShaderSetUniformF) { ShaderFn_SetUniform4(argc, args, false, "shader_set_uniform_f"); }

void ShaderFn_SetUniformArray(RValue* args, bool integer)
{
    RefArray* array = ShaderFn_Array(args, 1, 1);
    if (!array) return;
    const int32_t handle = ShaderFn_Handle(args, 0);
    // The count the values were read for, whatever their conversion did to the array.
    const int32_t count = array->length;
    const std::vector<double> values = ShaderFn_Values(array, count, integer);
    ShaderFn_Prepare();
    if (integer) Shader_SetUniformIArray(handle, count, values.data());
    else Shader_SetUniformFArray(handle, count, values.data());
}

SHADERFN(F_ShaderSetUniformIArray) { ShaderFn_SetUniformArray(args, true); }

SHADERFN(F_ShaderSetUniformFArray) { ShaderFn_SetUniformArray(args, false); }

SHADERFN(F_ShaderSetUniformFBuffer)
{
    const int32_t handle = ShaderFn_Handle(args, 0);
    // Held: 2^32 + 4 is no count of 4, nor 2^32 an offset of 0.
    const int32_t index = ZBGetInt32Held(args, 1);
    const int32_t offset = ZBGetInt32Held(args, 2);
    const int32_t count = ZBGetInt32Held(args, 3);
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) {
        Error_Report("Illegal Buffer Index %d", index);
        return;
    }
    if (offset < 0) {
        Error_Report("Illegal Buffer Offset %d", offset);
        return;
    }
    if (count <= 0 || int64_t(buffer->Size()) < int64_t(offset) + int64_t(count) * 4) {
        Error_Report("Illegal Buffer Count %d. Trying to read outside of the buffer.", count);
        return;
    }
    ShaderFn_Prepare();
    std::vector<double> values(size_t(count) + 4, 0.0);
    for (int32_t k = 0; k < count; ++k) {
        RValue v;
        RValue_InitUndefined(&v);
        buffer->Peek(offset + 4 * k, buffer_f32, &v);
        values[size_t(k)] = ZBGetFloat(&v, 0);
        RValue_Release(&v);
    }
    Shader_SetUniformFArray(handle, count, values.data());
}

SHADERFN(F_ShaderSetUniformMatrix)
{
    const int32_t handle = ShaderFn_Handle(args, 0);
    ShaderFn_Prepare();
    float world[16];
    GR_Matrix_Get(MATRIX_WORLD, world);
    Shader_SetUniformMatrix(handle, 1, world);
}

SHADERFN(F_ShaderSetUniformMatrixArray)
{
    RefArray* array = ShaderFn_Array(args, 1, 16);
    if (!array) return;
    const int32_t handle = ShaderFn_Handle(args, 0);
    // Only whole matrices are used.
    const int32_t matrices = array->length / 16;
    const ArgumentCopies held(matrices * 16, array->items);
    std::vector<float> floats(size_t(matrices) * 16);
    for (int32_t k = 0; k < held.count; ++k) floats[size_t(k)] = ZBGetFloat(held.values, k);
    ShaderFn_Prepare();
    Shader_SetUniformMatrix(handle, matrices, floats.data());
}

SHADERFN(F_ShaderIsCompiled)
{
    RValue_SetReal(&result, 0);
    const CShader* s = ShaderFn_Shader(args, 0);
    if (s && !s->errorText) RValue_SetReal(&result, 1);
}

SHADERFN(F_ShadersAreSupported) { RValue_SetReal(&result, 1); }

// The texture id a texture argument names when its page can be made ready;
// -1 otherwise. `kind` tells what the value was.
int32_t ShaderFn_ReadyTexture(int64_t value, TextureHandleKind& kind)
{
    int32_t id = -1;
    TPageEntry* entry = nullptr;
    kind = TextureHandle_Resolve(value, &id, &entry);
    // Any value below the table's count is a texture id, a negative one naming
    // no texture as -1 does; only larger values are taken as entry pointers.
    if (kind == TEXTURE_HANDLE_INVALID && value < g_Render.textures.count) kind = TEXTURE_HANDLE_NONE;
    if (kind == TEXTURE_HANDLE_ENTRY) id = entry->texturePage;
    if (kind == TEXTURE_HANDLE_INVALID) Error_Report("Illegal texture supplied.");
    if (kind != TEXTURE_HANDLE_ID && kind != TEXTURE_HANDLE_ENTRY) return -1;
    return GR_Texture_EnsureLoaded(id, false, false, false, true) ? id : -1;
}

SHADERFN(F_TextureSetStage)
{
    const int32_t sampler = ShaderFn_Handle(args, 0);
    const int64_t value = TextureHandle_Argument(args, 1);
    GR_Batch_Flush();
    TextureHandleKind kind;
    const int32_t id = ShaderFn_ReadyTexture(value, kind);
    if (id >= 0) GR_Texture_SetStage(sampler, GR_Texture_GetNative(id));
    else if (kind == TEXTURE_HANDLE_NONE || kind == TEXTURE_HANDLE_ID) GR_Texture_SetStage(sampler, nullptr);
}

void ShaderFn_TexelSize(RValue& result, RValue* args, bool width)
{
    RValue_SetReal(&result, 1);
    TextureHandleKind kind;
    const int32_t id = ShaderFn_ReadyTexture(TextureHandle_Argument(args, 0), kind);
    const CTexture* t = id >= 0 ? GR_Texture_Get(id) : nullptr;
    if (t) RValue_SetReal(&result, width ? t->texelWidth : t->texelHeight);
}

SHADERFN(F_TextureGetTexelWidth) { ShaderFn_TexelSize(result, args, true); }

SHADERFN(F_TextureGetTexelHeight) { ShaderFn_TexelSize(result, args, false); }

// shader_reset's row declares one argument that it never reads; scripts call
// it without any, so a shorter call reaches the body.
constexpr bool SHADER_RESET_ANY_COUNT = true;

const BuiltinFunctionRow kShaderRows[] = {
    {"shader_set", F_ShaderSet, 1},
    {"shader_get_name", F_ShaderGetName, 1},
    {"shader_reset", F_ShaderReset, 1, SHADER_RESET_ANY_COUNT},
    {"shader_current", F_ShaderCurrent, 0},
    {"shader_get_uniform", F_ShaderGetUniform, 2},
    {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2},
    {"shader_set_uniform_i", F_ShaderSetUniformI, -1},
    {"shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2},
    {"shader_set_uniform_f", F_ShaderSetUniformF, -1},
    {"shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2},
    {"shader_set_uniform_f_buffer", F_ShaderSetUniformFBuffer, 4},
    {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1},
    {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2},
    {"shader_is_compiled", F_ShaderIsCompiled, 1},
    {"shaders_are_supported", F_ShadersAreSupported, 0},
    {"texture_set_stage", F_TextureSetStage, 2},
    {"texture_get_texel_width", F_TextureGetTexelWidth, 1},
    {"texture_get_texel_height", F_TextureGetTexelHeight, 1},
};

#undef SHADERFN

}  // namespace

void Shader_RegisterBuiltins()
{
    Function_Attach(kShaderRows);
    Shader_RegisterAssetKind();
}
