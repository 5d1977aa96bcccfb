// Vertex formats: the format under construction, the 128-bucket table of finished
// formats keyed by id, and the lookup with its one-entry cache.
#include "render/Graphics_VertexFormat.h"

#include <cstring>

#include "platform/Console.h"
#include "platform/MemoryManager.h"

void (*g_pVertexFormatBeforeFree)() = nullptr;
void (*g_pVertexFormatFreed)(int32_t id) = nullptr;

namespace {

// A link in a bucket's chain. The key repeats the format's id, and the node and its format are
// freed together.
struct FormatNode {
    FormatNode* prev;
    FormatNode* next;
    int32_t key;
    VertexFormat* format;
};

struct Bucket {
    FormatNode* head;
    FormatNode* tail;
};

// A power of two, so that masking with 127 picks the bucket from the low seven bits: ids 0x1000000
// and 0x1000080 both land in bucket 0.
constexpr int kBuckets = 128;
Bucket g_buckets[kBuckets];
int32_t g_count = 0;
// VertexFormat_FreeAll leaves this running, so an id kept from before it does not soon name a new
// format.
int32_t g_idCounter = 0;
// The format found last, or null. It has to be cleared before that format is freed, since
// VertexFormat_Find reads the id through it.
VertexFormat* g_cache = nullptr;
VertexFormat* g_building = nullptr;
// The mask bit for the next element; 0 when no format is begun or all 32 bits are used.
uint32_t g_nextBit = 0;

void DefaultReport(const char* text)
{
    ErrorConsole_Output("%s\n", text);
}
VertexFormatReportFn g_report = DefaultReport;

const char* const kSemantics[] = {"INVALID", "POSITION", "COLOR", "NORMAL", "TEXCOORD", "BLENDWEIGHT", "BLENDINDICES", "PSIZE",
                                  "TANGENT", "BINORMAL", "TESSFACTOR", "POSITIONT", "FOG", "DEPTH", "SAMPLE"};

// The next id from the counter. Past 2^24 formats the counter's own bit 24
// gives the ids of the first formats again: one still in the table is passed
// over, so that no two formats share an id (and none is -1, "no format").
int32_t NextFormatId()
{
    for (;;) {
        const uint32_t counter = uint32_t(g_idCounter);
        g_idCounter = int32_t(counter + 1);
        const int32_t id = int32_t(counter | VERTEX_FORMAT_ID_BIT);
        if (id != -1 && !VertexFormat_Find(id)) return id;
    }
}

void FreeFormat(VertexFormat* f)
{
    VertexFormat::ReleaseLayout(f);
    MEM_FREE(f->elements);
    MEM_FREE(f);
}

}  // namespace

const char* VertexFormat_UsageSemanticName(uint32_t usage)
{
    return usage < sizeof kSemantics / sizeof kSemantics[0] ? kSemantics[usage] : "INVALID";
}

uint32_t VertexFormat_ElementTypeSize(uint32_t type)
{
    switch (type) {
    case VET_FLOAT1: return 4;
    case VET_FLOAT2: return 8;
    case VET_FLOAT3: return 12;
    case VET_FLOAT4: return 16;
    case VET_COLOUR:
    case VET_UBYTE4: return 4;
    // An unknown type takes no room, so it moves neither the offsets after it nor the stride.
    default: return 0;
    }
}

GpuFormat VertexFormat_ElementTypeGpuFormat(uint32_t type)
{
    switch (type) {
    case VET_FLOAT1: return GPU_FORMAT_R32_FLOAT;
    case VET_FLOAT2: return GPU_FORMAT_R32G32_FLOAT;
    case VET_FLOAT3: return GPU_FORMAT_R32G32B32_FLOAT;
    case VET_COLOUR: return GPU_FORMAT_R8G8B8A8_UNORM;
    case VET_UBYTE4: return GPU_FORMAT_R8G8B8A8_UINT;
    default: return GPU_FORMAT_R32G32B32A32_FLOAT;
    }
}

void VertexFormat_SetReporter(VertexFormatReportFn fn)
{
    g_report = fn ? fn : DefaultReport;
}

// Appends an element directly behind the existing ones, without padding. The offset is summed
// afresh from the sizes of the earlier types: after a FLOAT3 and a COLOUR, a FLOAT2 starts at 12 +
// 4 = 16 and the stride becomes 24. The bit must be one that no other element of the format uses,
// while usages may repeat and then share one bit of usageMask.
void VertexFormat_AddElement(VertexFormat* format, uint32_t type, uint32_t usage, uint32_t bit)
{
    int32_t n = format->elementCount;
    format->elements = static_cast<VertexElement*>(MEM_REALLOC(format->elements, sizeof(VertexElement) * (n + 1)));
    uint32_t offset = 0;
    for (int32_t i = 0; i < n; ++i)
        offset += VertexFormat_ElementTypeSize(format->elements[i].type);
    VertexElement& e = format->elements[n];
    e.offset = offset;
    e.type = type;
    e.usage = usage;
    e.bit = bit;
    format->elementCount = n + 1;
    format->elementMask |= bit;
    format->stride = offset + VertexFormat_ElementTypeSize(type);
    format->usageMask |= 1u << usage;
}

// Rebuilds the descriptions from the elements, dropping earlier ones first so that they do not
// leak. A format without elements keeps a null array.
void VertexFormat::BuildInputElements(VertexFormat* format)
{
    ReleaseLayout(format);
    if (format->elementCount <= 0)
        return;
    format->inputElements = static_cast<VertexInputElement*>(MEM_ALLOC_CLEAR(sizeof(VertexInputElement) * format->elementCount));
    uint32_t perUsage[16] = {};
    for (int32_t i = 0; i < format->elementCount; ++i) {
        const VertexElement& e = format->elements[i];
        VertexInputElement& d = format->inputElements[i];
        d.usage = e.usage;
        // Elements of the same usage are numbered in the order they were added: two texture
        // coordinates get indices 0 and 1. The mask keeps the index inside the 16 counters.
        d.semanticIndex = perUsage[e.usage & 15]++;
        d.format = VertexFormat_ElementTypeGpuFormat(e.type);
        d.inputSlot = 0;
        d.offset = e.offset;
    }
}

void VertexFormat::ReleaseLayout(VertexFormat* format)
{
    MEM_FREE(format->inputElements);
    format->inputElements = nullptr;
}

// Tries the format found last before walking the bucket's chain. A hit replaces the cached format
// and a miss clears it.
VertexFormat* VertexFormat_Find(int32_t id)
{
    if (g_cache && g_cache->id == id)
        return g_cache;
    for (FormatNode* n = g_buckets[id & (kBuckets - 1)].head; n; n = n->next) {
        if (n->key == id) {
            g_cache = n->format;
            return g_cache;
        }
    }
    g_cache = nullptr;
    return nullptr;
}

VertexFormat* VertexFormat_UnderConstruction()
{
    return g_building;
}

bool VertexFormat_Begin(int argumentCount)
{
    if (argumentCount != 0) {
        g_report("vertex_format_begin(): Illegal argument count");
        return false;
    }
    if (g_building) {
        g_report("vertex_format_begin(): Can't start a new format, still creating another one.");
        return false;
    }
    // The cleared block gives the new format no elements, empty masks and a stride of 0, which
    // VertexFormat_AddElement builds on.
    g_building = static_cast<VertexFormat*>(MEM_ALLOC_CLEAR(sizeof(VertexFormat)));
    g_nextBit = 1;
    return true;
}

bool VertexFormat_AddFixed(VertexFormatFixedAdd kind)
{
    // Indexed by VertexFormatFixedAdd, so the rows must stay in the order of that enum.
    static const struct {
        const char* name;
        uint32_t type, usage;
    } adds[] = {
        {"vertex_format_add_position", VET_FLOAT2, VU_POSITION},
        {"vertex_format_add_position_3d", VET_FLOAT3, VU_POSITION},
        {"vertex_format_add_colour", VET_COLOUR, VU_COLOR},
        {"vertex_format_add_normal", VET_FLOAT3, VU_NORMAL},
        {"vertex_format_add_textcoord", VET_FLOAT2, VU_TEXCOORD},
    };
    const auto& a = adds[kind];
    char text[128];
    if (!g_building) {
        snprintf(text, sizeof text, "%s(): haven't started a new format.", a.name);
        g_report(text);
        return false;
    }
    // The bit starts at 1 and moves up once per element. After the 32nd element, 0x80000000 is
    // shifted out and leaves 0.
    if (g_nextBit == 0) {
        snprintf(text, sizeof text, "%s(): Too many elements", a.name);
        g_report(text);
        return false;
    }
    VertexFormat_AddElement(g_building, a.type, a.usage, g_nextBit);
    g_nextBit <<= 1;
    return true;
}

bool VertexFormat_AddCustom(int32_t type, int32_t usage)
{
    // The bounds are those of VertexElementType, and they also rule out negative values before the
    // casts to unsigned below.
    if (type < 1 || type > 6) {
        g_report("vertex_format_add_custom(): illegal types");
        return false;
    }
    if (usage < 1 || usage > 14) {
        g_report("vertex_format_add_custom(): illegal usage");
        return false;
    }
    // Like the fixed adds, a custom element needs a begun format with room left.
    if (!g_building) {
        g_report("vertex_format_add_custom(): haven't started a new format.");
        return false;
    }
    if (g_nextBit == 0) {
        g_report("vertex_format_add_custom(): Too many elements");
        return false;
    }
    // Blend weights and indices are stored as texture coordinates and numbered along with them:
    // one added after a single texture coordinate gets semantic index 1.
    if (usage == VU_BLENDWEIGHT || usage == VU_BLENDINDICES)
        usage = VU_TEXCOORD;
    VertexFormat_AddElement(g_building, uint32_t(type), uint32_t(usage), g_nextBit);
    g_nextBit <<= 1;
    return true;
}

// Gives the format under construction its id, appends it to its bucket and hands ownership to the
// table. A format with no elements is accepted too.
int32_t VertexFormat_End()
{
    if (!g_building) {
        g_report("vertex_format_end(): Can't end format, you haven't started one yet.");
        return -1;
    }
    VertexFormat* f = g_building;
    f->id = NextFormatId();
    FormatNode* node = static_cast<FormatNode*>(MEM_ALLOC_CLEAR(sizeof(FormatNode)));
    node->key = f->id;
    node->format = f;
    Bucket& b = g_buckets[f->id & (kBuckets - 1)];
    node->prev = b.tail;
    if (b.tail)
        b.tail->next = node;
    else
        b.head = node;
    b.tail = node;
    ++g_count;
    VertexFormat::BuildInputElements(f);
    // Cleared without freeing, as the table now holds the format; the next VertexFormat_Begin is
    // allowed again.
    g_building = nullptr;
    g_nextBit = 0;
    return f->id;
}

void VertexFormat_Delete(uint32_t id)
{
    // This has to come before the unlinking, while batched vertices can still look their format
    // up. It runs even when the id turns out to be unknown.
    if (g_pVertexFormatBeforeFree) g_pVertexFormatBeforeFree();
    int32_t key = int32_t(id);
    Bucket& b = g_buckets[key & (kBuckets - 1)];
    FormatNode* n = b.head;
    while (n && n->key != key)
        n = n->next;
    if (!n)
        return;
    VertexFormat::ReleaseLayout(n->format);
    // Otherwise the next lookup would read the id of freed memory.
    if (g_cache == n->format)
        g_cache = nullptr;
    (n->prev ? n->prev->next : b.head) = n->next;
    (n->next ? n->next->prev : b.tail) = n->prev;
    FreeFormat(n->format);
    MEM_FREE(n);
    --g_count;
    // Only the id is passed on, because the format itself is already gone.
    if (g_pVertexFormatFreed) g_pVertexFormatFreed(key);
}

// Empties the table and also drops a format still being built, which is in no bucket and would
// otherwise be missed.
void VertexFormat_FreeAll()
{
    if (g_pVertexFormatBeforeFree) g_pVertexFormatBeforeFree();
    for (Bucket& b : g_buckets) {
        FormatNode* n = b.head;
        while (n) {
            // Read before the node is freed.
            FormatNode* next = n->next;
            FreeFormat(n->format);
            MEM_FREE(n);
            n = next;
        }
        b.head = b.tail = nullptr;
    }
    g_count = 0;
    g_cache = nullptr;
    if (g_building) {
        FreeFormat(g_building);
        g_building = nullptr;
        g_nextBit = 0;
    }
}
