// The render folder's record: the reset of its state record, the shader and
// texture-group readers, the matrix, light, surface, texture-group,
// vertex-format and vertex-buffer built-ins.
#include "core/Module_Record.h"
#include "render/Function_BufferVertex.h"
#include "render/Function_Matrix.h"
#include "render/Function_Surface.h"
#include "render/Function_TextureGroup.h"
#include "render/Function_Vertex.h"
#include "render/Function_VertexFormat.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_VertexBuffer.h"
#include "render/Render_State.h"
#include "render/Texture_Groups.h"

namespace {

void RenderModule_ChunkReaders()
{
    Shader_RegisterChunkLoader();
    TextureGroup_RegisterChunkLoader();
}

void RenderModule_Functions()
{
    Matrix_RegisterBuiltins();
    Surface_RegisterBuiltins();
    TextureGroup_RegisterBuiltins();
    VertexFormat_RegisterBuiltins();
    Vertex_RegisterBuiltins();
    BufferVertex_RegisterBuiltins();
}

}  // namespace

extern const ModuleRecord g_RenderModule;
constinit const ModuleRecord g_RenderModule = {
    .name = "render",
    .reset = Render_ResetState,
    .chunkReaders = RenderModule_ChunkReaders,
    .attachFunctions = RenderModule_Functions,
};
