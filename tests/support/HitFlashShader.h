// The game's hit-flash program (shader 0) as the packer takes it: a sprite
// drawn through it shows its opaque texels in the blend colour at the draw's
// alpha and leaves everything else as it was.
#pragma once

#include "Pack_Shaders.h"

inline PackShader HitFlashShader()
{
    PackShader s;
    s.name = "sh_hit_flash";
    s.vertexSource =
        "#version 330 core\n"
        "#pragma gpu_cbuffer(Matrices, 0)\n"
        "layout(std140) uniform Matrices {\n"
        "  mat4 tx_Matrices[5];\n"
        "} m;\n"
        "in vec3 POSITION0;\n"
        "in vec4 COLOR0;\n"
        "in vec2 TEXCOORD0;\n"
        "out vec4 v_colour;\n"
        "out vec2 v_uv;\n"
        "void main() {\n"
        "  gl_Position = m.tx_Matrices[4] * vec4(POSITION0, 1.0);\n"
        "  v_colour = COLOR0;\n"
        "  v_uv = TEXCOORD0;\n"
        "}\n";
    s.pixelSource =
        "#version 330 core\n"
        "#pragma gpu_texture(tx_BaseTexture, 0)\n"
        "uniform sampler2D tx_BaseTexture;\n"
        "in vec4 v_colour;\n"
        "in vec2 v_uv;\n"
        "out vec4 SV_Target0;\n"
        "void main() {\n"
        "  SV_Target0 = vec4(v_colour.rgb, v_colour.a * texture(tx_BaseTexture, v_uv).a);\n"
        "}\n";
    s.attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
    return s;
}
