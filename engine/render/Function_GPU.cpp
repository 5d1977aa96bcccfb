// The gpu_* built-ins: blending, depth, culling, alpha test, colour mask, fog,
// the draw depth and the sampler states of the eight texture stages, read and
// written through the render-state manager (the batch hands changed states to
// the device at its next flush); the GPU state stack, the whole state as a
// ds_map, and the two flush built-ins.
#include "render/Function_GPU.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Debug_Hooks.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "data/Header.h"
#include "library/DsMap.h"
#include "platform/Console.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"

namespace {

// Unlike the drawing bodies, these get the argument count by name, because many check it
// themselves and report their own message.
#define GPUFN(name) \
    void name(RValue& result, CInstance*, CInstance*, [[maybe_unused]] int32_t argc, [[maybe_unused]] RValue* args)

// A render or sampler state as gpu_get_state and gpu_set_state name it; float
// states hold the bits of a 32-bit float.
struct GpuStateKey {
    // For a render state this is the whole map key. For a sampler state it is the front part, and
    // the stage number follows it.
    const char* key;
    int32_t index;
    // Decides whether the stored 32 bits are reinterpreted as a float or taken as an integer, both
    // when reading and when writing a map.
    bool isFloat;
};

// In this order gpu_get_state writes them and gpu_set_state searches them.
const GpuStateKey kGpuRenderKeys[] = {
    {"blendenable", RS_BLEND_ENABLE, false},
    {"ztestenable", RS_ZTEST_ENABLE, false},
    {"zfunc", RS_ZFUNC, false},
    {"zwriteenable", RS_ZWRITE_ENABLE, false},
    {"fogenable", RS_FOG_ENABLE, false},
    {"fogcolor", RS_FOG_COLOUR, false},
    {"fogstart", RS_FOG_START, true},
    {"fogend", RS_FOG_END, true},
    {"cullmode", RS_CULL_MODE, false},
    {"srcblend", RS_SRC_BLEND, false},
    {"destblend", RS_DEST_BLEND, false},
    {"srcblendalpha", RS_SRC_BLEND_ALPHA, false},
    {"destblendalpha", RS_DEST_BLEND_ALPHA, false},
    {"sepalphaenable", RS_SEPARATE_ALPHA, false},
    {"colorwriteenable", RS_COLOUR_WRITE, false},
    {"alphatestenable", RS_ALPHATEST_ENABLE, false},
    {"alphatestref", RS_ALPHATEST_REF, false},
    {"alphatestfunc", RS_ALPHATEST_FUNC, false},
};
// GpuState_Convert matches these by their leading characters, so no name may be the beginning of
// another one further down, or the shorter would take its keys. The numbers are sampler state
// indices, not stages.
const GpuStateKey kGpuSamplerKeys[] = {
    {"magfilter", 0, false}, {"minfilter", 1, false}, {"mipfilter", 4, false}, {"addressu", 2, false},
    {"addressv", 3, false},  {"mipmip", 5, true},     {"maxmip", 6, true},     {"mipbias", 7, true},
    {"maxaniso", 8, false},  {"mipenable", 9, false},
};

// Copies the bits instead of converting the number: 1.0f becomes 0x3F800000, not 1. The
// render-state manager holds float states in this form.
uint32_t GpuFloatBits(float f)
{
    uint32_t v;
    memcpy(&v, &f, 4);
    return v;
}

// The inverse of GpuFloatBits; memcpy avoids the undefined behaviour of reading a uint32_t through
// a float pointer.
float GpuBitsFloat(uint32_t v)
{
    float f;
    memcpy(&f, &v, 4);
    return f;
}

// With isFloat set, the bits 0x3F800000 give 1.0; without it the same bits would give 1065353216.
double GpuStateNumber(uint32_t bits, bool isFloat)
{
    return isFloat ? double(GpuBitsFloat(bits)) : double(bits);
}

RenderStateManager& GpuStates() { return g_RenderStateManager; }

// ---- render states of one value -----------------------------------------------------------

enum GpuValueKind { GPU_VALUE_INT, GPU_VALUE_BOOL };

struct GpuRenderSetter {
    int32_t state;
    // A BOOL row stores exactly 0 or 1. An INT row stores the integer as it was converted.
    GpuValueKind kind;
    const char* message;
};

// A row's position is the template argument of F_GpuSetRender, so putting a new row in the middle
// shifts the built-ins after it onto the wrong states. Append instead.
const GpuRenderSetter kGpuRenderSetters[] = {
    {12, GPU_VALUE_INT, "gpu_set_blendenable() - wrong number of parameters (takes a single true\false parameter)"},
    {1, GPU_VALUE_INT, "gpu_set_ztestenable() - wrong number of parameters (takes a single true\false parameter)"},
    {4, GPU_VALUE_BOOL, "gpu_set_zwriteenable() - wrong number of parameters (takes a single true\false parameter)"},
    {5, GPU_VALUE_BOOL, "gpu_set_alphatestenable() - wrong number of parameters (takes a single true\false parameter)"},
    {10, GPU_VALUE_INT, "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)"},
    {9, GPU_VALUE_INT, "gpu_set_zfunc() - should be passed a single parameter"},
    {8, GPU_VALUE_INT, "gpu_set_cullmode() - should be passed a single parameter"},
};

// One body serves all the setters that take a single value; each instantiation is a separate
// function the built-in table can point to.
template <int Row>
GPUFN(F_GpuSetRender)
{
    const GpuRenderSetter& s = kGpuRenderSetters[Row];
    // The result is set before the count check, so -1 is what the script gets whether or not the
    // call goes through.
    RValue_SetReal(&result, -1);
    if (argc != 1) return Error_Report("%s", s.message);
    // A negative integer wraps when made unsigned, so -1 is stored as 0xFFFFFFFF.
    const uint32_t v = s.kind == GPU_VALUE_BOOL ? (ZBGetBool(args, 0) ? 1u : 0u) : uint32_t(ZBGetInt32(args, 0));
    GpuStates().SetRenderState(s.state, v);
}

struct GpuRenderGetter {
    int32_t state;
    bool asBool;
    const char* message;
};

// Rows 0 to 6 follow the setters in state and order. Rows 7 to 10 are the four blend factors,
// which are set in groups by the blend mode functions and so have no setter row. The position is
// again the template argument.
const GpuRenderGetter kGpuRenderGetters[] = {
    {12, true, "gpu_get_blendenable() - shouldn't take any arguments"},
    {1, true, "gpu_get_ztestenable() - shouldn't take any arguments"},
    {4, true, "gpu_get_zwriteenable() - shouldn't take any arguments"},
    {5, true, "gpu_get_alphatestenable() - shouldn't take any arguments"},
    {10, false, "gpu_get_alphatestref() - shouldn't take any arguments"},
    {9, false, "gpu_get_zfunc() - shouldn't take any arguments"},
    {8, false, "gpu_get_cullmode() - shouldn't take any arguments"},
    {6, false, "gpu_get_blendmode_src() - shouldn't take any arguments"},
    {7, false, "gpu_get_blendmode_dest() - shouldn't take any arguments"},
    {34, false, "gpu_get_blendmode_srcalpha() - shouldn't take any arguments"},
    {35, false, "gpu_get_blendmode_destalpha() - shouldn't take any arguments"},
};

template <int Row>
GPUFN(F_GpuGetRender)
{
    const GpuRenderGetter& g = kGpuRenderGetters[Row];
    // Written first so that a call with arguments returns 0 after the report.
    RValue_SetReal(&result, 0);
    if (argc != 0) return Error_Report("%s", g.message);
    const uint32_t v = GpuStates().GetRenderState(g.state);
    // Some states read as booleans here are stored by INT setters, which can leave another nonzero
    // number such as 5; that comes back as 1.
    RValue_SetReal(&result, g.asBool ? (v != 0 ? 1.0 : 0.0) : double(v));
}

// Getters of no arguments: false (and the report) when some were given.
bool GpuNoArguments(int32_t argc, const char* message)
{
    if (argc == 0) return true;
    Error_Report("%s", message);
    return false;
}

void GpuReturnArray(RValue& result, const double* values, int32_t count)
{
    // The callers have already put a default in the result, so it is released before the new array
    // takes its place.
    RValue_Release(&result);
    RefArray* a = RValue_InitArray(&result);
    // The array gets its full length before the loop, because the loop writes through pointers to
    // its items.
    Array_Resize(a, count);
    for (int32_t i = 0; i < count; ++i) RValue_SetReal(Array_ItemPtr(a, i), values[i]);
}

GPUFN(F_GpuSetDepth)
{
    RValue_SetReal(&result, -1);
    if (argc != 1)
        return Error_Report("gpu_set_depth() - wrong number of parameters (takes a single numeric parameter)");
    // Depth does not go through the render-state manager and has no entry in kGpuRenderKeys, so
    // gpu_get_state and gpu_set_state do not carry it. The value is narrowed to a float.
    GR_SetDepth(float(ZBGetReal(args, 0)));
}

GPUFN(F_GpuGetDepth)
{
    RValue_SetReal(&result, 0);
    // Reads the depth from the shared view state, not from the render-state manager.
    if (GpuNoArguments(argc, "gpu_get_depth() - shouldn't take any arguments"))
        RValue_SetReal(&result, g_Render.view.depth);
}

GPUFN(F_GpuGetBlendModeExt)
{
    RValue_SetReal(&result, -1);
    if (!GpuNoArguments(argc, "gpu_get_blendmode_ext() - shouldn't take any arguments")) return;
    // Source factor first, destination second, the order in which F_GpuSetBlendModeExt takes them.
    const double v[2] = {double(GpuStates().GetRenderState(6)), double(GpuStates().GetRenderState(7))};
    GpuReturnArray(result, v, 2);
}

GPUFN(F_GpuGetBlendModeExtSepAlpha)
{
    RValue_SetReal(&result, -1);
    if (!GpuNoArguments(argc, "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments")) return;
    const RenderStateManager& m = GpuStates();
    // The order is source, destination, source alpha, destination alpha, the same as
    // F_GpuSetBlendModeExtSepAlpha expects, so the array can be passed back to it as it is.
    const double v[4] = {double(m.GetRenderState(6)), double(m.GetRenderState(7)), double(m.GetRenderState(34)),
                         double(m.GetRenderState(35))};
    GpuReturnArray(result, v, 4);
}

GPUFN(F_GpuGetColourWriteEnable)
{
    RValue_SetReal(&result, 0);
    if (!GpuNoArguments(argc, "gpu_get_colorwriteenable_r() - shouldn't take any arguments")) return;
    const uint32_t mask = GpuStates().GetRenderState(24);
    // Unpacks the low four bits, lowest first: a mask of 11 (binary 1011) gives 1, 1, 0, 1.
    // F_GpuSetColourWriteEnable packs them in the same order.
    const double v[4] = {double(mask & 1), double((mask >> 1) & 1), double((mask >> 2) & 1), double((mask >> 3) & 1)};
    GpuReturnArray(result, v, 4);
}

// The blend mode of the current factors, or -1 when they match no mode.
int32_t GpuBlendMode_Current()
{
    const RenderStateManager& m = GpuStates();
    const uint32_t src = m.GetRenderState(6), dest = m.GetRenderState(7);
    // A mode uses one pair of factors for both colour and alpha, so differing alpha factors match
    // none. The comparison looks at the factors themselves, not at the RS_SEPARATE_ALPHA flag.
    if (src != m.GetRenderState(34) || dest != m.GetRenderState(35)) return -1;
    // Source 1 belongs to mode 3 alone, and just with destination 4. The remaining modes share
    // source 5 and differ in the destination: 6 gives mode 0, 2 gives mode 1 and 4 gives mode 2.
    if (src == 1) return dest == 4 ? 3 : -1;
    if (src != 5) return -1;
    switch (dest) {
    case 2: return 1;
    case 4: return 2;
    case 6: return 0;
    default: return -1;
    }
}

GPUFN(F_GpuGetBlendMode)
{
    RValue_SetReal(&result, -1);
    if (GpuNoArguments(argc, "gpu_get_blendmode() - shouldn't take any arguments"))
        RValue_SetReal(&result, GpuBlendMode_Current());
}

// The four values come in the order F_GpuSetFog takes them: enable, colour, start, end. The colour
// is the stored one, including the top byte that function sets, and start and end are decoded from
// their float bits.
GPUFN(F_GpuGetFog)
{
    const RenderStateManager& m = GpuStates();
    const double v[4] = {m.GetRenderState(13) != 0 ? 1.0 : 0.0, double(m.GetRenderState(15)),
                         double(GpuBitsFloat(m.GetRenderState(17))), double(GpuBitsFloat(m.GetRenderState(18)))};
    GpuReturnArray(result, v, 4);
}

// ---- blending, colour mask and fog ----------------------------------------------------------

GPUFN(F_GpuSetBlendMode)
{
    RValue_SetReal(&result, -1);
    if (argc != 1) return Error_Report("gpu_set_blendmode() - should be passed a single parameter");
    // Held: 2^32 + 1 is no mode (normal blending), not the additive mode 1.
    GR_SetBlendMode(ZBGetInt32Held(args, 0));
    // Clears the flag that F_GpuSetBlendModeExtSepAlpha sets, so separate alpha factors from an
    // earlier call do not stay in force.
    GpuStates().SetRenderState(RS_SEPARATE_ALPHA, 0);
}

// The values of a call that takes either count plain arguments or one array:
// null after the report. An array must hold at least count values (exactly
// count when exact is set); its first count are copied into held before any is
// converted, as a struct's valueOf runs script code that may cut the array.
RValue* GpuFn_Values(int32_t argc, RValue* args, int32_t count, bool exact, const char* countMessage,
                     const char* arrayMessage, std::optional<ArgumentCopies>* held)
{
    // Plain arguments are used in place without copying; the copies are needed just for the array
    // form.
    if (argc == count) return args;
    if (argc == 1 && KindOf(&args[0]) == VALUE_ARRAY) {
        RefArray* a = args[0].pRefArray;
        const int32_t n = Array_Length(a);
        // With exact unset a longer array is accepted and its tail ignored, so three values do for
        // a count of 2. With exact set, five values for a count of 4 are refused.
        if (!a || n < count || (exact && n != count)) {
            Error_Report("%s", arrayMessage);
            return nullptr;
        }
        // The returned pointer leads into held, which the caller owns. It has to outlive the last
        // read of the values, which is why each body declares it ahead of this call.
        return held->emplace(count, a->items).values;
    }
    // A single argument that is no array gets the array message, as the script probably meant that
    // form; another wrong count gets the count message.
    Error_Report("%s", argc == 1 ? arrayMessage : countMessage);
    return nullptr;
}

GPUFN(F_GpuSetBlendModeExt)
{
    RValue_SetReal(&result, -1);
    std::optional<ArgumentCopies> held;
    RValue* v = GpuFn_Values(argc, args, 2, false, "gpu_set_blendmode_ext() - should be passed two parameters",
                             "gpu_set_blendmode_ext() - invalid array (must be 2 values)", &held);
    if (!v) return;
    RenderStateManager& m = GpuStates();
    // Both factors are converted before the first state is set, source first, so a conversion that
    // raises a script exception changes nothing.
    const uint32_t src = uint32_t(ZBGetInt32(v, 0)), dest = uint32_t(ZBGetInt32(v, 1));
    // Each factor goes to the colour and the alpha state alike. That lets GpuBlendMode_Current
    // recognise the pair, for example 5 and 6 as mode 0.
    m.SetRenderState(RS_SRC_BLEND, src);
    m.SetRenderState(RS_SRC_BLEND_ALPHA, src);
    m.SetRenderState(RS_DEST_BLEND, dest);
    m.SetRenderState(RS_DEST_BLEND_ALPHA, dest);
    m.SetRenderState(RS_SEPARATE_ALPHA, 0);
}

GPUFN(F_GpuSetBlendModeExtSepAlpha)
{
    RValue_SetReal(&result, -1);
    std::optional<ArgumentCopies> held;
    RValue* v = GpuFn_Values(argc, args, 4, true, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                             "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)", &held);
    if (!v) return;
    // All four read before any is set: a conversion may raise a script exception.
    const auto f = ZBGetInt32s<4>(v, 0);
    RenderStateManager& m = GpuStates();
    m.SetRenderState(RS_SRC_BLEND, uint32_t(f[0]));
    m.SetRenderState(RS_DEST_BLEND, uint32_t(f[1]));
    m.SetRenderState(RS_SRC_BLEND_ALPHA, uint32_t(f[2]));
    m.SetRenderState(RS_DEST_BLEND_ALPHA, uint32_t(f[3]));
    // The counterpart of the 0 that the other two blend setters store; it marks the alpha factors
    // as separate from the colour ones.
    m.SetRenderState(RS_SEPARATE_ALPHA, 1);
}

GPUFN(F_GpuSetColourWriteEnable)
{
    RValue_SetReal(&result, -1);
    std::optional<ArgumentCopies> held;
    RValue* v = GpuFn_Values(argc, args, 4, true, "gpu_set_colourwriteenable() - should be passed four parameters",
                             "gpu_set_colourwriteenable() - invalid array (must be 4 values)", &held);
    if (!v) return;
    // The mask is collected in a local and stored once, after all four conversions. Values 1, 0,
    // 1, 1 give 1 + 4 + 8 = 13.
    uint32_t mask = 0;
    for (int32_t i = 0; i < 4; ++i)
        if (ZBGetInt32(v, i) != 0) mask |= 1u << i;
    GpuStates().SetRenderState(RS_COLOUR_WRITE, mask);
}

GPUFN(F_GpuSetFog)
{
    RValue_SetReal(&result, -1);
    std::optional<ArgumentCopies> held;
    RValue* v = GpuFn_Values(argc, args, 4, true,
                             "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
                             "gpu_set_fog() - invalid array (must be 4 values)", &held);
    if (!v) return;
    RenderStateManager& m = GpuStates();
    const int32_t enable = ZBGetInt32(v, 0);
    // Switching fog off stops here: the other three arguments are not converted, and the stored
    // colour and range stay as they were.
    if (enable == 0) return m.SetRenderState(RS_FOG_ENABLE, 0);
    // The other three read before any state is set: a conversion may raise a script exception.
    const uint32_t colour = uint32_t(ZBGetInt32(v, 1));
    const float start = ZBGetFloat(v, 2), end = ZBGetFloat(v, 3);
    m.SetRenderState(RS_FOG_ENABLE, uint32_t(enable));
    // The low 24 bits are kept and the top byte is forced to FF, so 0x123456 is stored as
    // 0xFF123456 whatever the script put above the colour.
    m.SetRenderState(RS_FOG_COLOUR, 0xFF000000u | (colour & 0xFFFFFFu));
    // Start and end are float states, so their bits are stored. A plain conversion to an integer
    // would be misread by F_GpuGetFog and by the state map.
    m.SetRenderState(RS_FOG_START, GpuFloatBits(start));
    m.SetRenderState(RS_FOG_END, GpuFloatBits(end));
}

// ---- sampler states -------------------------------------------------------------------------

enum GpuSamplerKind { GPU_SAMPLER_FILTER, GPU_SAMPLER_REPEAT, GPU_SAMPLER_INT, GPU_SAMPLER_FLOAT, GPU_SAMPLER_ANISO };

// Describes one sampler setting for the four templates below: how its value is converted, which
// state it is, and the message each of the four reports on a wrong argument count.
struct GpuSamplerStem {
    GpuSamplerKind kind;
    // For the filter and repeat kinds this is the first of two neighbouring states;
    // GpuSampler_Store writes the one after it as well.
    int32_t state;
    const char* setAll;
    const char* setOne;
    const char* getFirst;
    const char* getOne;
};

const GpuSamplerStem kGpuSamplerStems[] = {
    {GPU_SAMPLER_FILTER, 0, "gpu_set_texfilter() - should be passed a single parameter",
     "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)",
     "gpu_get_texfilter() - shouldn't take any arguments",
     "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"},
    {GPU_SAMPLER_REPEAT, 2, "gpu_set_texrepeat() - should be passed a single parameter",
     "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)",
     "gpu_get_texrepeat() - shouldn't take any arguments",
     "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"},
    {GPU_SAMPLER_INT, 4, "gpu_set_texmipfilter() - should be passed a single parameter",
     "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)",
     "gpu_get_texmipfilter() - shouldn't take any arguments",
     "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index"},
    {GPU_SAMPLER_FLOAT, 7, "gpu_set_texmipbias() - should be passed a single parameter",
     "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)",
     "gpu_get_texmipbias() - shouldn't take any parameters",
     "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"},
    {GPU_SAMPLER_FLOAT, 5, "gpu_set_texminmip() - should be passed a single parameter",
     "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)",
     "gpu_get_texminmip() - shouldn't take any parameters",
     "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index"},
    {GPU_SAMPLER_FLOAT, 6, "gpu_set_texmaxmip() - should be passed a single parameter",
     "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)",
     "gpu_get_texmaxmip() - shouldn't take any parameters", "gpu_get_texmaxmip_ext() - should take stage index"},
    {GPU_SAMPLER_ANISO, 8, "gpu_set_texmaxaniso() - should be passed a single parameter",
     "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)",
     "gpu_get_texmaxaniso() - shouldn't take any parameters", "gpu_get_texmaxaniso_ext() - should take stage index"},
    {GPU_SAMPLER_INT, 9, "gpu_set_texmipenable() - should be passed a single parameter",
     "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)",
     "gpu_get_texmipenable() - shouldn't take any parameters", "gpu_get_texmipenable_ext() - should take stage index"},
};
// These are the positions of the rows in kGpuSamplerStems and must stay in the same order, since
// they are the template arguments that pick a row.
enum { GPU_STEM_FILTER, GPU_STEM_REPEAT, GPU_STEM_MIPFILTER, GPU_STEM_MIPBIAS, GPU_STEM_MINMIP, GPU_STEM_MAXMIP,
       GPU_STEM_ANISO, GPU_STEM_MIPENABLE };

// Stores the value of argument i into one stage; false when an anisotropy is
// out of range (printed, nothing stored).
bool GpuSampler_Read(const GpuSamplerStem& s, RValue* args, int32_t i, uint32_t* out)
{
    // This converts the argument and leaves the storing to GpuSampler_Store, so one conversion can
    // serve several stages.
    switch (s.kind) {
    case GPU_SAMPLER_FILTER: *out = ZBGetBool(args, i) ? 1u : 0u; return true;
    // The sense is turned round: repeating is stored as 0 and not repeating as 1. GpuSampler_Value
    // turns it back.
    case GPU_SAMPLER_REPEAT: *out = ZBGetBool(args, i) ? 0u : 1u; return true;
    case GPU_SAMPLER_FLOAT: *out = GpuFloatBits(ZBGetFloat(args, i)); return true;
    case GPU_SAMPLER_INT: *out = uint32_t(ZBGetInt32(args, i)); return true;
    case GPU_SAMPLER_ANISO: break;
    }
    // Held: 2^32 + 4 is past the range, not an anisotropy of 4.
    const int32_t v = ZBGetInt32Held(args, i);
    // Both ends are allowed: 1 and 16 pass, 0 and 17 are refused. On refusal *out is left alone
    // and the callers must not store it.
    if (v < 1 || v > 16) {
        ErrorConsole_Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
        return false;
    }
    *out = uint32_t(v);
    return true;
}

void GpuSampler_Store(const GpuSamplerStem& s, int32_t stage, uint32_t v)
{
    // For the filter on stage 3 this writes state 0, and the line after it state 1, with the same
    // value.
    GpuStates().SetSamplerState(stage, s.state, v);
    // Filter and addressing come in pairs: min with mag, v with u.
    if (s.kind == GPU_SAMPLER_FILTER || s.kind == GPU_SAMPLER_REPEAT) GpuStates().SetSamplerState(stage, s.state + 1, v);
}

double GpuSampler_Value(const GpuSamplerStem& s, int32_t stage)
{
    // For the paired kinds just the first state is read. If gpu_set_state gave the two different
    // values, the second one does not show here.
    const uint32_t v = GpuStates().GetSamplerState(stage, s.state);
    switch (s.kind) {
    // Only the exact value 1 counts as filtering on, and below only 0 counts as repeating. Other
    // numbers, which gpu_set_state can store, read as 0.
    case GPU_SAMPLER_FILTER: return v == 1 ? 1 : 0;
    case GPU_SAMPLER_REPEAT: return v == 0 ? 1 : 0;
    case GPU_SAMPLER_FLOAT: return double(GpuBitsFloat(v));
    default: return double(v);
    }
}

// Stages are read held in the int32 range: 2^32 + 1 is no stage, not stage 1.
bool GpuStage_Valid(int32_t stage) { return stage >= 0 && stage < RS_SAMPLER_STAGES; }

template <int Stem>
GPUFN(F_GpuSamplerSetAll)
{
    const GpuSamplerStem& s = kGpuSamplerStems[Stem];
    RValue_SetReal(&result, -1);
    if (argc != 1) return Error_Report("%s", s.setAll);
    uint32_t v = 0;
    // The value is converted once, ahead of the loop, so a valueOf runs a single time. A refused
    // anisotropy leaves all stages unchanged.
    if (!GpuSampler_Read(s, args, 0, &v)) return;
    for (int32_t stage = 0; stage < RS_SAMPLER_STAGES; ++stage) GpuSampler_Store(s, stage, v);
}

template <int Stem>
GPUFN(F_GpuSamplerSetOne)
{
    const GpuSamplerStem& s = kGpuSamplerStems[Stem];
    RValue_SetReal(&result, -1);
    if (argc != 2) return Error_Report("%s", s.setOne);
    // The stage is read before the value to convert the arguments from left to right.
    const int32_t stage = ZBGetInt32Held(args, 0);
    uint32_t v = 0;
    if (!GpuSampler_Read(s, args, 1, &v)) return;
    // A stage out of range is ignored without a report. The value has been converted by then, so a
    // bad anisotropy is still printed for such a stage.
    if (GpuStage_Valid(stage)) GpuSampler_Store(s, stage, v);
}

template <int Stem>
GPUFN(F_GpuSamplerGetFirst)
{
    const GpuSamplerStem& s = kGpuSamplerStems[Stem];
    RValue_SetReal(&result, 0);
    // Answers for stage 0 alone; a setting made on another stage through the ext form is not seen
    // here.
    if (GpuNoArguments(argc, s.getFirst)) RValue_SetReal(&result, GpuSampler_Value(s, 0));
}

template <int Stem>
GPUFN(F_GpuSamplerGetOne)
{
    const GpuSamplerStem& s = kGpuSamplerStems[Stem];
    RValue_SetReal(&result, 0);
    if (argc != 1) return Error_Report("%s", s.getOne);
    const int32_t stage = ZBGetInt32Held(args, 0);
    const bool boolean = s.kind == GPU_SAMPLER_FILTER || s.kind == GPU_SAMPLER_REPEAT;
    // An invalid stage gives 0 for the two on/off kinds and -1 for the numeric ones: stage 8
    // returns 0 for gpu_get_texrepeat_ext and -1 for gpu_get_tex_mip_bias_ext.
    RValue_SetReal(&result, GpuStage_Valid(stage) ? GpuSampler_Value(s, stage) : (boolean ? 0 : -1));
}

// ---- the whole state ------------------------------------------------------------------------

GPUFN(F_GpuPushState) { GpuStates().PushState(); }

GPUFN(F_GpuPopState) { GpuStates().PopState(false); }

GPUFN(F_GpuGetState)
{
    RValue_SetReal(&result, -1);
    // Held until the body returns, so creating, looking up and filling the map happen under one
    // lock.
    DsLock lock;
    // Nothing here destroys the map again: its index is the result, and the script has to destroy
    // it when done.
    const int32_t index = DsMap_CreateWithPairs(0);
    CDS_Map* map = DsMap_Get(index);
    if (!map) return;
    const RenderStateManager& m = GpuStates();
    // The finished map has 98 entries: 18 render states, plus 10 sampler states for each of the 8
    // stages.
    for (const GpuStateKey& k : kGpuRenderKeys)
        map->AddByName(k.key, GpuStateNumber(m.GetRenderState(k.index), k.isFloat), nullptr);
    // The longest sampler names have 9 characters, so with a one-digit stage and the terminator 11
    // bytes are used. Longer names would be cut off by snprintf.
    char key[32];
    for (const GpuStateKey& k : kGpuSamplerKeys) {
        for (int32_t stage = 0; stage < RS_SAMPLER_STAGES; ++stage) {
            // Joins name and stage without a separator, such as addressu3. GpuState_Convert takes
            // the same form apart.
            snprintf(key, sizeof key, "%s%d", k.key, stage);
            map->AddByName(key, GpuStateNumber(m.GetSamplerState(stage, k.index), k.isFloat), nullptr);
        }
    }
    RValue_SetReal(&result, index);
}

uint32_t GpuState_Read(RValue* value, bool isFloat)
{
    // The value is treated as an argument list of one, hence index 0, so that map values convert
    // by the same rules as call arguments.
    return isFloat ? GpuFloatBits(ZBGetFloat(value, 0)) : uint32_t(ZBGetInt32(value, 0));
}

// The state one entry of a state map names, with its value converted; false
// for keys that are not strings or name no state.
struct GpuStateEntry {
    bool sampler;
    // The stage means something for sampler states only and is 0 for render states.
    int32_t stage, index;
    // Already in the form the manager stores, with float states as bits, so applying it needs no
    // further conversion.
    uint32_t value;
};

bool GpuState_Convert(const RValue* keyValue, RValue* value, GpuStateEntry* out)
{
    // The kind is checked before the text is fetched. A map may hold keys of other kinds, and
    // those are passed over.
    if (KindOf(keyValue) != VALUE_STRING) return false;
    const char* key = RValue_GetText(keyValue);
    if (!key) return false;
    for (const GpuStateKey& k : kGpuRenderKeys) {
        // Render names must match in full, unlike the sampler names below, which are compared up
        // to their own length.
        if (strcmp(key, k.key) != 0) continue;
        *out = {false, 0, k.index, GpuState_Read(value, k.isFloat)};
        return true;
    }
    for (const GpuStateKey& k : kGpuSamplerKeys) {
        const size_t n = strlen(k.key);
        if (strncmp(key, k.key, n) != 0) continue;
        // The stage is the leading decimal digits after the name (0 when none);
        // the manager ignores a stage past 7.
        int32_t stage = 0;
        // Stopping once the stage reaches 8 keeps a long run of digits from overflowing: for 123
        // it reads 1, then 12, and ends there with a stage the manager ignores.
        for (const char* d = key + n; *d >= '0' && *d <= '9' && stage < RS_SAMPLER_STAGES; ++d)
            stage = stage * 10 + (*d - '0');
        *out = {true, stage, k.index, GpuState_Read(value, k.isFloat)};
        return true;
    }
    // An unknown key is no error. The caller leaves the entry out, so a map may carry unrelated
    // entries.
    return false;
}

void GpuState_Apply(const GpuStateEntry& e)
{
    // Writes the one named state and does not extend to its neighbour as GpuSampler_Store does,
    // because a map names both states of a pair separately.
    if (e.sampler) GpuStates().SetSamplerState(e.stage, e.index, e.value);
    else GpuStates().SetRenderState(e.index, e.value);
}

// A state map's pairs in the map's order, copied: converting a value may run
// script code (a struct's valueOf) that changes or destroys the map.
struct GpuHeldPairs {
    // The two vectors run in parallel: keys[i] belongs to values[i].
    std::vector<RValue> keys, values;
    explicit GpuHeldPairs(const CDS_Map* map)
    {
        keys.reserve(size_t(map->Size()));
        values.reserve(size_t(map->Size()));
        // The walk finds each next entry from the key of the current one, so the map must not
        // change during it. No value is converted until the walk is over.
        for (DsMapEntry* e = map->FindFirst(); e; e = map->FindNext(&e->key)) {
            // Each copy is a value of its own that the destructor releases, so it stays usable
            // after the entry in the map is gone.
            RValue_CopyConstruct(&keys.emplace_back(), &e->key);
            RValue_CopyConstruct(&values.emplace_back(), &e->value);
        }
    }
    // Copying is ruled out because two holders of the same values would both release them.
    GpuHeldPairs(const GpuHeldPairs&) = delete;
    GpuHeldPairs& operator=(const GpuHeldPairs&) = delete;
    ~GpuHeldPairs()
    {
        for (RValue& v : keys) RValue_Release(&v);
        for (RValue& v : values) RValue_Release(&v);
    }
};

GPUFN(F_GpuSetState)
{
    RValue_SetReal(&result, -1);
    if (argc != 1) return Error_Report("gpu_set_state() - wrong number of arguments - should take ds_map");
    DsLock lock;
    // Held: 2^32 + index names no map.
    CDS_Map* map = DsMap_Get(ZBGetInt32Held(args, 0));
    if (!map) return Error_Report("gpu_set_state() - ds_map index is invalid");
    // From here on the body works from the copies and does not touch the map pointer again, which
    // script code run by a conversion could leave dangling.
    GpuHeldPairs pairs(map);
    // Every value converted before any state is set: a conversion may raise a
    // script exception, which would leave the map applied in part.
    std::vector<GpuStateEntry> entries;
    // One entry is reused for the whole loop; a successful conversion overwrites all its fields,
    // so nothing carries over from the pair before.
    GpuStateEntry e{};
    for (size_t i = 0; i < pairs.keys.size(); ++i)
        if (GpuState_Convert(&pairs.keys[i], &pairs.values[i], &e)) entries.push_back(e);
    // Entries are applied in the map's order, so where two keys name the same state, such as
    // mipbias and mipbias0, the later one wins.
    for (const GpuStateEntry& entry : entries) GpuState_Apply(entry);
}

// ---- flushing -------------------------------------------------------------------------------

GPUFN(F_DrawFlush)
{
    RValue_SetReal(&result, 0);
    GR_Batch_Flush();
}

GPUFN(F_DrawTextureFlush)
{
    RValue_SetReal(&result, 0);
    // The batch goes first, because geometry still waiting in it may need the textures the next
    // call flushes.
    GR_Batch_Flush();
    GR_Texture_FlushAll(false);
    // The hook is optional, so its pointer is tested before the call, and the game header must
    // have debugger messages switched on as well.
    if (g_pDebugEchoHook && g_GameHeader.debuggerMessages) g_pDebugEchoHook(4, "Flushed all textures");
}

// Every gpu_* body with arguments checks its count and words its own message:
// its row lets a call with too few arguments through to it (GPU_OWN_COUNT).
constexpr bool GPU_OWN_COUNT = true;

// Expands to four rows, one per sampler template. The getter that takes no arguments cannot be
// called with too few, so it goes without GPU_OWN_COUNT.
#define GPU_SAMPLER_ROWS(set, setExt, get, getExt, stem)                                                     \
    {set, F_GpuSamplerSetAll<stem>, 1, GPU_OWN_COUNT}, {setExt, F_GpuSamplerSetOne<stem>, 2, GPU_OWN_COUNT}, \
        {get, F_GpuSamplerGetFirst<stem>, 0}, { getExt, F_GpuSamplerGetOne<stem>, 1, GPU_OWN_COUNT }

const BuiltinFunctionRow kGpuAlwaysRows[] = {
    {"draw_texture_flush", F_DrawTextureFlush, 0},
    {"draw_flush", F_DrawFlush, 0},
};

// A count of -1 marks the bodies that take either separate arguments or one array; GpuFn_Values
// checks those. The numbers in angle brackets are row positions in the setter and getter tables,
// so 7 to 10 are the blend factors.
const BuiltinFunctionRow kGpuVersion2Rows[] = {
    {"gpu_set_blendenable", F_GpuSetRender<0>, 1, GPU_OWN_COUNT},
    {"gpu_set_ztestenable", F_GpuSetRender<1>, 1, GPU_OWN_COUNT},
    {"gpu_set_zwriteenable", F_GpuSetRender<2>, 1, GPU_OWN_COUNT},
    {"gpu_set_alphatestenable", F_GpuSetRender<3>, 1, GPU_OWN_COUNT},
    {"gpu_set_alphatestref", F_GpuSetRender<4>, 1, GPU_OWN_COUNT},
    {"gpu_set_zfunc", F_GpuSetRender<5>, 1, GPU_OWN_COUNT},
    {"gpu_set_cullmode", F_GpuSetRender<6>, 1, GPU_OWN_COUNT},
    {"gpu_set_depth", F_GpuSetDepth, 1, GPU_OWN_COUNT},
    {"gpu_set_blendmode", F_GpuSetBlendMode, 1, GPU_OWN_COUNT},
    {"gpu_set_blendmode_ext", F_GpuSetBlendModeExt, -1},
    {"gpu_set_blendmode_ext_sepalpha", F_GpuSetBlendModeExtSepAlpha, -1},
    {"gpu_set_colourwriteenable", F_GpuSetColourWriteEnable, -1},
    {"gpu_set_colorwriteenable", F_GpuSetColourWriteEnable, -1},
    {"gpu_set_fog", F_GpuSetFog, -1},
    GPU_SAMPLER_ROWS("gpu_set_texfilter", "gpu_set_texfilter_ext", "gpu_get_texfilter", "gpu_get_texfilter_ext",
                     GPU_STEM_FILTER),
    GPU_SAMPLER_ROWS("gpu_set_tex_filter", "gpu_set_tex_filter_ext", "gpu_get_tex_filter", "gpu_get_tex_filter_ext",
                     GPU_STEM_FILTER),
    GPU_SAMPLER_ROWS("gpu_set_texrepeat", "gpu_set_texrepeat_ext", "gpu_get_texrepeat", "gpu_get_texrepeat_ext",
                     GPU_STEM_REPEAT),
    GPU_SAMPLER_ROWS("gpu_set_tex_repeat", "gpu_set_tex_repeat_ext", "gpu_get_tex_repeat", "gpu_get_tex_repeat_ext",
                     GPU_STEM_REPEAT),
    GPU_SAMPLER_ROWS("gpu_set_tex_mip_filter", "gpu_set_tex_mip_filter_ext", "gpu_get_tex_mip_filter",
                     "gpu_get_tex_mip_filter_ext", GPU_STEM_MIPFILTER),
    GPU_SAMPLER_ROWS("gpu_set_tex_mip_bias", "gpu_set_tex_mip_bias_ext", "gpu_get_tex_mip_bias",
                     "gpu_get_tex_mip_bias_ext", GPU_STEM_MIPBIAS),
    GPU_SAMPLER_ROWS("gpu_set_tex_min_mip", "gpu_set_tex_min_mip_ext", "gpu_get_tex_min_mip",
                     "gpu_get_tex_min_mip_ext", GPU_STEM_MINMIP),
    GPU_SAMPLER_ROWS("gpu_set_tex_max_mip", "gpu_set_tex_max_mip_ext", "gpu_get_tex_max_mip",
                     "gpu_get_tex_max_mip_ext", GPU_STEM_MAXMIP),
    GPU_SAMPLER_ROWS("gpu_set_tex_max_aniso", "gpu_set_tex_max_aniso_ext", "gpu_get_tex_max_aniso",
                     "gpu_get_tex_max_aniso_ext", GPU_STEM_ANISO),
    GPU_SAMPLER_ROWS("gpu_set_tex_mip_enable", "gpu_set_tex_mip_enable_ext", "gpu_get_tex_mip_enable",
                     "gpu_get_tex_mip_enable_ext", GPU_STEM_MIPENABLE),
    {"gpu_get_blendenable", F_GpuGetRender<0>, 0},
    {"gpu_get_ztestenable", F_GpuGetRender<1>, 0},
    {"gpu_get_zwriteenable", F_GpuGetRender<2>, 0},
    {"gpu_get_alphatestenable", F_GpuGetRender<3>, 0},
    {"gpu_get_alphatestref", F_GpuGetRender<4>, 0},
    {"gpu_get_zfunc", F_GpuGetRender<5>, 0},
    {"gpu_get_cullmode", F_GpuGetRender<6>, 0},
    {"gpu_get_depth", F_GpuGetDepth, 0},
    {"gpu_get_blendmode", F_GpuGetBlendMode, 0},
    {"gpu_get_blendmode_ext", F_GpuGetBlendModeExt, 0},
    {"gpu_get_blendmode_ext_sepalpha", F_GpuGetBlendModeExtSepAlpha, 0},
    {"gpu_get_blendmode_src", F_GpuGetRender<7>, 0},
    {"gpu_get_blendmode_dest", F_GpuGetRender<8>, 0},
    {"gpu_get_blendmode_srcalpha", F_GpuGetRender<9>, 0},
    {"gpu_get_blendmode_destalpha", F_GpuGetRender<10>, 0},
    {"gpu_get_colourwriteenable", F_GpuGetColourWriteEnable, 0},
    {"gpu_get_colorwriteenable", F_GpuGetColourWriteEnable, 0},
    {"gpu_get_fog", F_GpuGetFog, 0},
    {"gpu_push_state", F_GpuPushState, 0},
    {"gpu_pop_state", F_GpuPopState, 0},
    {"gpu_get_state", F_GpuGetState, 0},
    {"gpu_set_state", F_GpuSetState, 1, GPU_OWN_COUNT},
};

#undef GPU_SAMPLER_ROWS
#undef GPUFN

}  // namespace

void GPU_RegisterBuiltins()
{
    // Both tables are attached unconditionally, one after the other.
    Function_Attach(kGpuAlwaysRows);
    Function_Attach(kGpuVersion2Rows);
}
