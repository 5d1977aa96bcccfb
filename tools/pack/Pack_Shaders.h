// Writer of the shader chunk "SHDR": {u32 n, n x u32 entry offset}, then the
// entries {u32 name string, u32 type, 6 x u32 source text (0: none), u32
// vertex blob, u32 pixel blob, u32 attribute count, that many name strings},
// then each entry's two stage blobs. A stage whose GLSL 330 cannot be laid
// out gets the error blob of its shader, so the engine reports the reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PackForm.h"

struct PackShader {
    std::string name;
    uint32_t type = 1;
    std::string vertexSource;  // GLSL 330 with the blob writer's pragmas
    std::string pixelSource;
    std::vector<std::string> attributes;  // vertex input names, in order
};

// The vertex inputs of a sprite shader (position, colour, texture coordinate).
inline std::vector<std::string> Pack_SpriteShaderAttributes() { return {"in_Position", "in_Colour", "in_TextureCoord"}; }

// No shaders: an empty chunk.
void Pack_WriteSHDR(PackForm& form, const std::vector<PackShader>& shaders = {});
