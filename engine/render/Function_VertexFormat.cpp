// The vertex_format_* built-ins: begin a format, add typed elements, end it
// into the table under a new id, delete it. The cores report their refusals
// through the run-time error path once these are registered.
#include "render/Function_VertexFormat.h"

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "render/Graphics_VertexFormat.h"

namespace {

#define VFFN(name) \
    void name(RValue& result, CInstance*, CInstance*, [[maybe_unused]] int32_t argc, [[maybe_unused]] RValue* args)

VFFN(F_VertexFormatBegin)
{
    RValue_SetReal(&result, -1);
    VertexFormat_Begin(argc);
}

template <VertexFormatFixedAdd kind>
VFFN(F_VertexFormatAdd)
{
    VertexFormat_AddFixed(kind);
}

VFFN(F_VertexFormatAddCustom)
{
    // Held: a type or usage past the int32 range is none, not the one of its low word.
    const auto a = ZBGetInt32sHeld<2>(args, 0);  // type, usage
    VertexFormat_AddCustom(a[0], a[1]);
}

VFFN(F_VertexFormatEnd)
{
    const int32_t id = VertexFormat_End();
    if (id != -1) RValue_SetReal(&result, double(id));
}

// Held: 2^32 + id names no format, not format id.
VFFN(F_VertexFormatDelete) { VertexFormat_Delete(static_cast<uint32_t>(ZBGetInt32Held(args, 0))); }

const BuiltinFunctionRow kVertexFormatRows[] = {
    // The begin refuses any argument itself, with its own message.
    {"vertex_format_begin", F_VertexFormatBegin, -1},
    {"vertex_format_add_position", F_VertexFormatAdd<VFA_POSITION>, 0},
    {"vertex_format_add_position_3d", F_VertexFormatAdd<VFA_POSITION_3D>, 0},
    {"vertex_format_add_colour", F_VertexFormatAdd<VFA_COLOUR>, 0},
    {"vertex_format_add_color", F_VertexFormatAdd<VFA_COLOUR>, 0},
    {"vertex_format_add_normal", F_VertexFormatAdd<VFA_NORMAL>, 0},
    {"vertex_format_add_textcoord", F_VertexFormatAdd<VFA_TEXCOORD>, 0},
    {"vertex_format_add_texcoord", F_VertexFormatAdd<VFA_TEXCOORD>, 0},
    {"vertex_format_add_custom", F_VertexFormatAddCustom, 2},
    {"vertex_format_end", F_VertexFormatEnd, 0},
    {"vertex_format_delete", F_VertexFormatDelete, 1},
};

#undef VFFN

}  // namespace

void VertexFormat_RegisterBuiltins()
{
    VertexFormat_SetReporter(Error_ReportText);
    Function_Attach(kVertexFormatRows);
}
