// Script vertex buffers: CPU blocks of vertices in a script vertex format,
// drawn through the batch or, once frozen, from a GPU copy. A buffer's script
// handle is its index in the table; deleted slots are reused lowest first.
#pragma once

#include <cstdint>

struct GRVertexBuffer;
struct VertexFormat;

struct Buffer_Vertex {
    uint8_t* data;               // the CPU block; null once frozen
    uint32_t capacity;           // bytes allocated for the block
    uint32_t writeOffset;        // bytes of vertex data written
    uint32_t elementCounter;     // elements of the current vertex (fast writers)
    uint32_t elementsPerVertex;
    uint32_t writtenMask;        // element bits of the current vertex (validating writers)
    int32_t vertexCount;         // complete vertices
    uint8_t frozen;
    int32_t buildingFormatId;    // the format given to vertex_begin while open, else -1
    int32_t formatId;            // the format of the finished contents, -1 until the first end
    VertexFormat* buildingFormat;
    GRVertexBuffer* gpu;         // the frozen copy
};

// A new empty buffer of size bytes; its handle, or -1 when the memory is not there.
int32_t VertexBuffer_Create(uint32_t size);
// The buffer of a handle, or null for a negative, too large or empty one.
Buffer_Vertex* VertexBuffer_Get(int32_t index);
int32_t VertexBuffer_TableSize();
void VertexBuffer_Delete(int32_t index);
// Releases every GPU copy (shut-down); the frozen flags stay.
void VertexBuffer_ReleaseAllGPU();
// Frees every buffer and the table.
void VertexBuffer_FreeAll();
