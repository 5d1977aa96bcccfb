// A game's own shaders: each shader record holds one stage blob per stage, with tables of
// constant buffers, variables, samplers and vertex inputs and the stage's GLSL 330 source
// at the bytecode offset. Shader_Create turns the two blobs into a GRShader (the GPU
// shaders, a CPU copy and a GPU buffer of every constant buffer, the uniform and sampler
// name tables and the vertex input signature); scripts set uniforms by index into the CPU
// copies, and dirty buffers reach the GPU when the shader draws.
//
// Stage blob (little-endian u32 fields; offsets from the blob start, 0 = absent; names
// are offsets of zero-terminated strings):
//   0 not used, 4 constant-buffer count, 8 variable count, 12 sampler count, 16 texture
//   count (not read), 20 vertex-input count, 24 source size, 28 constant-buffer table,
//   32 variable table, 36 sampler table, 40 texture table (not read), 44 vertex-input
//   table, 48 source offset.
//   constant buffer (20 bytes): name, slot, -, -, size in bytes
//   variable (32 bytes): name, buffer number in the stage, byte offset, size, type code
//                        (2 int, 3 float, 5 float matrix), columns, rows, array elements
//   sampler (12 bytes): name, slot, -
//   vertex input (20 bytes): semantic name, semantic index, -, -, -
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t kShaderBlobHeaderSize = 52;

// The record of one shader of the game (read from the data file's shaders).
struct CShader {
    int32_t index = -1;        // position in the shader table
    const char* name = nullptr;
    int32_t type = 0;          // the entry's type word without bit 31
    const char* sourceTexts[6] = {};                 // kept, not compiled here
    std::vector<const char*> attributeNames;         // point into the data file
    const uint8_t* extraBlobs[6] = {};               // the extended block's blobs
    int32_t extraSizes[4] = {};
    int32_t languageKind = 0;  // 1: 4 x 4 matrices are written transposed
    const uint8_t* vertexBlob = nullptr;
    uint32_t vertexBlobSize = 0;
    const uint8_t* pixelBlob = nullptr;
    uint32_t pixelBlobSize = 0;
    // Filled by Shader_Create.
    char* errorText = nullptr;  // owned; null when none
    int32_t errorStage = 0;     // 0 vertex, 1 pixel
    int32_t shaderIndex = -1;   // GRShader index
    int32_t baseTextureSlot = -1;
    int32_t uMatrices = -1, uLightsDirection = -1, uLightsPosRange = -1, uLightsColour = -1, uAmbientColour = -1,
            uLightingEnabled = -1;
};

bool Shader_Create(CShader* record);
// Frees the record's error text.
void Shader_FreeRecord(CShader* record);
// Reports the record's error text (as an error of its stage) when it has one.
void Shader_ReportError(const CShader* record);
// Flushes the batch and makes the record the current shader (null: the built-in shaders);
// a record with an error reports it and draws with the built-in shaders.
void Shader_MakeCurrent(CShader* record);
CShader* Shader_GetCurrent();

// Index of the first uniform named `name` or "_" + name; -1 when none.
int32_t Shader_GetUniform(const CShader* record, const char* name);
// Slot of the first sampler named `name` or "sampler__" + name; -1 when none.
int32_t Shader_GetSamplerIndex(const CShader* record, const char* name);

// Setters act on the current shader; false (nothing written) for a negative or unknown
// uniform or without a current shader.
bool Shader_SetUniformF(int32_t uniform, int32_t n, double x, double y, double z, double w);
bool Shader_SetUniformI(int32_t uniform, int32_t n, double x, double y, double z, double w);
bool Shader_SetUniformFArray(int32_t uniform, int32_t count, const double* values);
bool Shader_SetUniformIArray(int32_t uniform, int32_t count, const double* values);
bool Shader_SetUniformMatrix(int32_t uniform, int32_t count, const float* matrices);

// The GRShader table. Create returns the new index; -1 or -2 when the vertex or
// pixel stage failed (errorText set), GRSHADER_NO_DEVICE when no device exists
// to build it on (nothing made, no error).
constexpr int32_t GRSHADER_NO_DEVICE = -3;
int32_t GRShader_Create(const uint8_t* vertexBlob, uint32_t vertexSize, const uint8_t* pixelBlob, uint32_t pixelSize,
                        int32_t languageKind, char** errorText);
int32_t GRShader_Count();
// Writes a uniform's data as the shader's layout asks (16-byte registers for arrays of
// short vectors and for each column of a matrix of fewer than four rows, transposed
// 4 x 4 matrices for language kind 1); false when nothing was written.
bool GRShader_SetUniformData(int32_t shader, int32_t uniform, const void* data, int32_t byteCount);
// The bytes of a uniform in its buffer's CPU copy (for inspection); null when none.
const uint8_t* GRShader_UniformBytes(int32_t shader, int32_t uniform, int32_t* size);
// Device loss and reset: the GPU objects go, the parsed blobs and the values set stay.
void GRShader_ReleaseAll();
void GRShader_RecreateAll();
void GRShader_FreeAll();

// Checks a stage blob's counts, offsets and names; false with a line naming the fault.
bool Shader_CheckBlob(const uint8_t* blob, size_t size, const char* what);
