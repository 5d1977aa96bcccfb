// The matrix built-ins: scripts hold 4x4 transforms as arrays of 16 numbers in
// the renderer's order (row-major, row vectors, translation in 12-14). They
// build such arrays, multiply them, transform points, read and replace the
// renderer's view, projection and world matrices, and keep a script-side
// stack whose pushes compose transforms; the stack changes nothing drawn
// until a script hands its top to matrix_set.
#include "render/Function_Matrix.h"

#include <cmath>
#include <cstring>

#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "data/Header.h"
#include "render/Function_Light.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_States.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Render_State.h"

namespace {

#define MATFN(name) \
    void name(RValue& result, CInstance*, CInstance*, [[maybe_unused]] int32_t argc, [[maybe_unused]] RValue* args)

constexpr float kDegToRad = 0.017453292f;
constexpr int32_t kMatrixStackMax = 50;

// The script matrix stack: entry 0 is the base, depth the index of the top.
struct MatrixStack {
    float entries[kMatrixStackMax + 1][16];
    int32_t depth;
};
MatrixStack g_MatrixStack;

void MatrixStack_ResetBase()
{
    g_MatrixStack.depth = 0;
    Matrix_Identity(g_MatrixStack.entries[0]);
}

// The array of an argument, or null when it is no array.
RefArray* MatrixArray(RValue* v)
{
    return KindOf(v) == VALUE_ARRAY ? v->pRefArray : nullptr;
}

// The 16 elements of a script matrix that holds at least 16 are copied
// before any is converted: a struct element's valueOf runs script code, which
// may shrink or free this array's storage or another matrix argument's.
void MatrixReadCopies(const ArgumentCopies& held, float* out)
{
    for (int32_t i = 0; i < 16; ++i) out[i] = float(RValue_ToReal(&held.values[i]));
}

void MatrixRead(RefArray* a, float* out)
{
    const ArgumentCopies held(16, Array_ItemPtr(a, 0));
    MatrixReadCopies(held, out);
}

// The array at v when it holds 16 elements or more (a matrix), else null.
RefArray* MatrixArg(RValue* v)
{
    RefArray* a = MatrixArray(v);
    return a && a->items && Array_Length(a) >= 16 ? a : nullptr;
}

void MatrixResult(RValue& result, const float* m, int32_t count = 16)
{
    RValue_Release(&result);
    RefArray* a = RValue_InitArray(&result);
    Array_Resize(a, count);
    for (int32_t i = 0; i < count; ++i) RValue_SetReal(Array_ItemPtr(a, i), double(m[i]));
}

MATFN(F_MatrixBuildIdentity)
{
    float m[16];
    Matrix_Identity(m);
    MatrixResult(result, m);
}

MATFN(F_MatrixBuild)
{
    if (argc != 9) return Error_Report("Illegal argument count or type");
    // x, y, z, the three angles, the three scales.
    const auto p = ZBGetFloats<9>(args, 0);
    const float a = p[3] * kDegToRad, b = p[4] * kDegToRad, c = p[5] * kDegToRad;
    const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c),
                cc = std::cos(c);
    const float xs = p[6], ys = p[7], zs = p[8];
    const float m[16] = {
        (cc * cb + sa * sc * sb) * xs, (-sc * cb + sa * cc * sb) * ys, sb * ca * zs,  0.0f,
        sc * ca * xs,                  cc * ca * ys,                   -sa * zs,      0.0f,
        (sa * sc * cb - cc * sb) * xs, (sc * sb + sa * cc * cb) * ys,  cb * ca * zs,  0.0f,
        p[0],                          p[1],                           p[2],          1.0f,
    };
    MatrixResult(result, m);
}

MATFN(F_MatrixBuildLookAt)
{
    const float eye[3] = {ZBGetFloat(args, 0), ZBGetFloat(args, 1), ZBGetFloat(args, 2)};
    const float target[3] = {ZBGetFloat(args, 3), ZBGetFloat(args, 4), ZBGetFloat(args, 5)};
    const float up[3] = {ZBGetFloat(args, 6), ZBGetFloat(args, 7), ZBGetFloat(args, 8)};
    float m[16];
    Matrix_BuildLookAt(m, eye, target, up);
    MatrixResult(result, m);
}

MATFN(F_MatrixBuildOrtho)
{
    float m[16];
    const auto p = ZBGetFloats<4>(args, 0);
    Matrix_BuildOrtho(m, p[0], p[1], p[2], p[3]);
    MatrixResult(result, m);
}

MATFN(F_MatrixBuildPerspective)
{
    const float w = ZBGetFloat(args, 0), h = ZBGetFloat(args, 1);
    if (w == 0.0f || h == 0.0f)
        return Error_Report("matrix_build_projection_perspective() - can't have width or height of zero");
    float m[16];
    const auto z = ZBGetFloats<2>(args, 2);
    Matrix_BuildPerspective(m, w, h, z[0], z[1]);
    MatrixResult(result, m);
}

MATFN(F_MatrixBuildPerspectiveFov)
{
    const float fov = ZBGetFloat(args, 0), aspect = ZBGetFloat(args, 1);
    if (fov == 0.0f || aspect == 0.0f)
        return Error_Report("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
    float m[16];
    const auto z = ZBGetFloats<2>(args, 2);
    Matrix_BuildPerspectiveFov(m, fov * kDegToRad, aspect, z[0], z[1]);
    MatrixResult(result, m);
}

// The kind is held in the int32 range: 2^32 + 2 is no kind, not the world.
MATFN(F_MatrixGet)
{
    const int32_t kind = ZBGetInt32Held(args, 0);
    if (kind < MATRIX_VIEW || kind > MATRIX_WORLD) return Error_Report("Illegal matrix type");
    float m[16];
    GR_Matrix_Get(kind, m);
    MatrixResult(result, m);
}

MATFN(F_MatrixSet)
{
    const int32_t kind = ZBGetInt32Held(args, 0);
    if (kind < MATRIX_VIEW || kind > MATRIX_WORLD) return Error_Report("Illegal matrix type");
    // A missing matrix is refused like one that is no array; an array of any
    // length but 16 is no matrix (as for matrix_multiply and the stack).
    RefArray* a = argc >= 2 ? MatrixArray(&args[1]) : nullptr;
    if (!a) return Error_Report("Illegal argument type, expecting matrix");
    if (!a->items || Array_Length(a) != 16) return Error_Report("Illegal matrix");
    float m[16];
    MatrixRead(a, m);
    if (kind == MATRIX_WORLD) {
        g_Render.roomViews.changed = true;
        GR_Matrix_Set(MATRIX_WORLD, m);
        return;
    }
    float view[16], projection[16];
    GR_Matrix_Get(MATRIX_VIEW, view);
    GR_Matrix_Get(MATRIX_PROJECTION, projection);
    if (kind == MATRIX_PROJECTION) {
        GR_Matrix_Set(MATRIX_PROJECTION, m);
        GR_SetViewFromMatrices(view, m, nullptr, nullptr);
        return;
    }
    // The view: the region is found through the projection with y mirrored
    // unless the projection is already flipped.
    float q[16];
    if (g_Render.projection.flipY == -1) {
        memcpy(q, projection, sizeof q);
    } else {
        float flip[16];
        Matrix_Identity(flip);
        flip[5] = -1.0f;
        Matrix_Multiply(q, projection, flip);
    }
    GR_Matrix_Set(MATRIX_VIEW, m);
    GR_SetViewFromMatrices(m, q, nullptr, nullptr);
}

MATFN(F_MatrixMultiply)
{
    if (argc != 2) return Error_Report("Illegal argument count expected 2 got %d", argc);
    RefArray* a = MatrixArray(&args[0]);
    RefArray* b = MatrixArray(&args[1]);
    if (!a || !b) return Error_Report("Illegal argument type expected array");
    if (!a->items || !b->items || Array_Length(a) != 16 || Array_Length(b) != 16)
        return Error_Report("Illegal matrix expected array with 16 elements");
    const ArgumentCopies heldA(16, a->items), heldB(16, b->items);
    float ma[16], mb[16], m[16];
    MatrixReadCopies(heldA, ma);
    MatrixReadCopies(heldB, mb);
    Matrix_Multiply(m, ma, mb);
    MatrixResult(result, m);
}

MATFN(F_MatrixTransformVertex)
{
    // Fewer than four arguments are refused: there is no point to transform.
    if (argc < 4) return Error_Report("Illegal argument count expected 4 or 5 got %d", argc);
    RefArray* a = MatrixArray(&args[0]);
    if (!a) return Error_Report("Illegal argument type");
    if (!MatrixArg(&args[0])) return Error_Report("Illegal matrix expected array with 16 elements");
    float m[16];
    MatrixRead(a, m);
    const float x = ZBGetFloat(args, 1), y = ZBGetFloat(args, 2), z = ZBGetFloat(args, 3);
    if (argc == 4) {
        const float out[3] = {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                              m[2] * x + m[6] * y + m[10] * z + m[14]};
        return MatrixResult(result, out, 3);
    }
    const float w = ZBGetFloat(args, 4);
    const float out[4] = {m[0] * x + m[4] * y + m[8] * z + m[12] * w, m[1] * x + m[5] * y + m[9] * z + m[13] * w,
                          m[2] * x + m[6] * y + m[10] * z + m[14] * w, m[3] * x + m[7] * y + m[11] * z + m[15] * w};
    MatrixResult(result, out, 4);
}

// ---- the matrix stack ---------------------------------------------------------------------

MATFN(F_MatrixStackPush)
{
    if (g_MatrixStack.depth >= kMatrixStackMax) return Error_Report("matrix_stack_push() - stack is full");
    // The depth grows before the argument is looked at: a refused push is
    // still balanced by one pop. Its entry repeats the top below it rather
    // than keeping whatever an earlier, deeper push left there.
    const int32_t d = ++g_MatrixStack.depth;
    memcpy(g_MatrixStack.entries[d], g_MatrixStack.entries[d - 1], sizeof g_MatrixStack.entries[d]);
    if (argc < 1) return;
    RefArray* a = MatrixArray(&args[0]);
    if (!a) return Error_Report("matrix_stack_push() - argument must be matrix");
    if (!a->items || Array_Length(a) != 16) return Error_Report("matrix_stack_push() - matrix not valid");
    float m[16];
    MatrixRead(a, m);
    Matrix_Multiply(g_MatrixStack.entries[d], m, g_MatrixStack.entries[d - 1]);
}

MATFN(F_MatrixStackPop)
{
    if (--g_MatrixStack.depth < 0) MatrixStack_ResetBase();
}

MATFN(F_MatrixStackClear) { MatrixStack_ResetBase(); }

MATFN(F_MatrixStackTop) { MatrixResult(result, g_MatrixStack.entries[g_MatrixStack.depth]); }

MATFN(F_MatrixStackSet)
{
    RefArray* a = argc == 1 ? MatrixArray(&args[0]) : nullptr;
    if (!a) return Error_Report("matrix_stack_set() - expects matrix");
    if (!a->items || Array_Length(a) != 16) return Error_Report("matrix_stack_set() - Illegal matrix");
    // Read whole before the top changes: converting an element may raise a
    // script exception, which would leave the top partly overwritten.
    float m[16];
    MatrixRead(a, m);
    memcpy(g_MatrixStack.entries[g_MatrixStack.depth], m, sizeof m);
}

MATFN(F_MatrixStackIsEmpty) { RValue_SetReal(&result, g_MatrixStack.depth == 0 ? 1.0 : 0.0); }

constexpr bool MATRIX_OWN_COUNT = true;

const BuiltinFunctionRow kMatrixRows[] = {
    {"matrix_get", F_MatrixGet, 1},
    {"matrix_set", F_MatrixSet, 2, MATRIX_OWN_COUNT},
    {"matrix_build_identity", F_MatrixBuildIdentity, 0},
    {"matrix_build", F_MatrixBuild, 9, MATRIX_OWN_COUNT},
    {"matrix_build_lookat", F_MatrixBuildLookAt, 9},
    {"matrix_build_projection_ortho", F_MatrixBuildOrtho, 4},
    {"matrix_build_projection_perspective", F_MatrixBuildPerspective, 4},
    {"matrix_build_projection_perspective_fov", F_MatrixBuildPerspectiveFov, 4},
    {"matrix_multiply", F_MatrixMultiply, 2, MATRIX_OWN_COUNT},
    {"matrix_transform_vertex", F_MatrixTransformVertex, 4, MATRIX_OWN_COUNT},
    {"matrix_stack_push", F_MatrixStackPush, 0},
    {"matrix_stack_pop", F_MatrixStackPop, 0},
    {"matrix_stack_set", F_MatrixStackSet, 1, MATRIX_OWN_COUNT},
    {"matrix_stack_clear", F_MatrixStackClear, 0},
    {"matrix_stack_top", F_MatrixStackTop, 0},
    {"matrix_stack_is_empty", F_MatrixStackIsEmpty, 0},
};

#undef MATFN

}  // namespace

void Matrix_RegisterBuiltins()
{
    // Registration makes the base the identity; the depth is left alone.
    Matrix_Identity(g_MatrixStack.entries[0]);
    // Version-2 data starts drawing in opaque white, and there turning the
    // depth test off leaves depth writes alone.
    StateBlock_SetNewFormatGame(g_GameHeader.version2);
    if (g_GameHeader.version2) {
        Draw_SetColour(0xFFFFFFu);
        Draw_SetAlpha(1.0f);
    }
    Function_Attach(kMatrixRows);
    Light_RegisterBuiltins();
}
