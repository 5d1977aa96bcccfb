// Script-described vertex formats: ordered typed elements with usages, entered into a
// table under ids that carry bit 24 (0x1000000), so that a format id can stand wherever
// a plain vertex stride can.
#pragma once

#include <cstdint>

#include "sys/gpu/Gpu.h"

enum VertexElementType : uint32_t {
    VET_FLOAT1 = 1, VET_FLOAT2 = 2, VET_FLOAT3 = 3, VET_FLOAT4 = 4, VET_COLOUR = 5, VET_UBYTE4 = 6,
};

enum VertexUsage : uint32_t {
    VU_INVALID = 0, VU_POSITION = 1, VU_COLOR = 2, VU_NORMAL = 3, VU_TEXCOORD = 4, VU_BLENDWEIGHT = 5,
    VU_BLENDINDICES = 6, VU_PSIZE = 7, VU_TANGENT = 8, VU_BINORMAL = 9, VU_TESSFACTOR = 10,
    VU_POSITIONT = 11, VU_FOG = 12, VU_DEPTH = 13, VU_SAMPLE = 14,
};

constexpr uint32_t VERTEX_FORMAT_ID_BIT = 0x1000000;

struct VertexElement {
    uint32_t offset;
    uint32_t type;
    uint32_t usage;
    uint32_t bit;
};

// One input element description per element; the usage is turned into its semantic
// name when an input layout is made.
struct VertexInputElement {
    uint32_t usage;
    uint32_t semanticIndex;
    GpuFormat format;
    uint32_t inputSlot;
    uint32_t offset;
};

struct VertexFormat {
    int32_t id;
    int32_t elementCount;
    VertexElement* elements;
    VertexInputElement* inputElements;
    uint32_t elementMask;
    uint32_t stride;
    uint32_t usageMask;

    static void BuildInputElements(VertexFormat* format);
    static void ReleaseLayout(VertexFormat* format);
};

const char* VertexFormat_UsageSemanticName(uint32_t usage);
uint32_t VertexFormat_ElementTypeSize(uint32_t type);
GpuFormat VertexFormat_ElementTypeGpuFormat(uint32_t type);

VertexFormat* VertexFormat_Find(int32_t id);
void VertexFormat_AddElement(VertexFormat* format, uint32_t type, uint32_t usage, uint32_t bit);
void VertexFormat_FreeAll();
// Run before a format is freed, so that vertices already batched in it are
// drawn first; the vertex batch fills it.
// Same-folder: breaks the include cycle Graphics_VertexFormat <-> Graphics_Batch; filled by Graphics_Batch.
// A hook (wiring, not state): stays out of g_Render.
extern void (*g_pVertexFormatBeforeFree)();
// Run when a finished format is deleted, with its id, so that the input layouts
// made for it are released; filled by the vertex batch (same cycle as above).
extern void (*g_pVertexFormatFreed)(int32_t id);

// The cores of the vertex_format_* built-ins. Refusals are reported with the
// built-in's message and change nothing; the fixed adds take the first name of
// their pair for their messages.
enum VertexFormatFixedAdd { VFA_POSITION, VFA_POSITION_3D, VFA_COLOUR, VFA_NORMAL, VFA_TEXCOORD };
bool VertexFormat_Begin(int argumentCount);  // the built-in's result is -1 either way
bool VertexFormat_AddFixed(VertexFormatFixedAdd kind);
bool VertexFormat_AddCustom(int32_t type, int32_t usage);
int32_t VertexFormat_End();                   // the new id, or -1 when no format was begun
void VertexFormat_Delete(uint32_t id);
VertexFormat* VertexFormat_UnderConstruction();

// Where refusals go (the run-time error path when it is installed; the error console by default).
// Set to Error_ReportText by VertexFormat_RegisterBuiltins (Function_VertexFormat.cpp); seam for
// tests/graphics/VertexFormat_test.cpp.
using VertexFormatReportFn = void (*)(const char* text);
void VertexFormat_SetReporter(VertexFormatReportFn fn);
