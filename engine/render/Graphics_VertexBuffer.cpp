// The table of script vertex buffers: a buffer's handle is its slot, and a
// new buffer takes the lowest free slot.
#include "render/Graphics_VertexBuffer.h"

#include <algorithm>

#include "platform/MemoryManager.h"
#include "render/Graphics_Batch.h"

namespace {

Buffer_Vertex** g_VertexBuffers = nullptr;
int32_t g_VertexBufferCount = 0;

// Nulling the pointer makes a second call harmless, so a buffer can lose its copy in
// VertexBuffer_ReleaseAllGPU and still be deleted later.
void VertexBuffer_DropGPU(Buffer_Vertex* b)
{
    if (!b->gpu) return;
    b->gpu->Release();
    delete b->gpu;
    b->gpu = nullptr;
}

}  // namespace

int32_t VertexBuffer_Create(uint32_t size)
{
    int32_t slot = 0;
    while (slot < g_VertexBufferCount && g_VertexBuffers[slot]) ++slot;
    if (slot == g_VertexBufferCount) {
        // The table holds 32 slots, then 64, then 128. The slot found above equals the old count,
        // so it is the first of the added slots.
        const int32_t grown = g_VertexBufferCount ? g_VertexBufferCount * 2 : 32;
        g_VertexBuffers = static_cast<Buffer_Vertex**>(MEM_REALLOC(g_VertexBuffers, size_t(grown) * sizeof(Buffer_Vertex*)));
        // The added slots must be null, because the search above and VertexBuffer_Get read null as
        // a free slot.
        for (int32_t i = g_VertexBufferCount; i < grown; ++i) g_VertexBuffers[i] = nullptr;
        g_VertexBufferCount = grown;
    }
    Buffer_Vertex* b = new Buffer_Vertex{};
    // A size of 0 still gets a one-byte block, while capacity stays 0.
    b->data = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(std::max(size, 1u)));
    b->capacity = size;
    b->buildingFormatId = -1;
    b->formatId = -1;
    g_VertexBuffers[slot] = b;
    return slot;
}

Buffer_Vertex* VertexBuffer_Get(int32_t index)
{
    if (index < 0 || index >= g_VertexBufferCount) return nullptr;
    return g_VertexBuffers[index];
}

int32_t VertexBuffer_TableSize() { return g_VertexBufferCount; }

void VertexBuffer_Delete(int32_t index)
{
    Buffer_Vertex* b = VertexBuffer_Get(index);
    if (!b) return;
    // A frozen buffer has no CPU block left.
    if (b->data) MEM_FREE(b->data);
    VertexBuffer_DropGPU(b);
    delete b;
    g_VertexBuffers[index] = nullptr;
}

void VertexBuffer_ReleaseAllGPU()
{
    for (int32_t i = 0; i < g_VertexBufferCount; ++i)
        if (g_VertexBuffers[i]) VertexBuffer_DropGPU(g_VertexBuffers[i]);
}

void VertexBuffer_FreeAll()
{
    // Deleting empties slots without shrinking the count, and it reads the table, which is
    // therefore freed last.
    for (int32_t i = 0; i < g_VertexBufferCount; ++i) VertexBuffer_Delete(i);
    if (g_VertexBuffers) MEM_FREE(g_VertexBuffers);
    g_VertexBuffers = nullptr;
    g_VertexBufferCount = 0;
}
