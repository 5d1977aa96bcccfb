#version 330 core
// Every opaque texel of the frame painted in the blend colour, its coverage
// scaled by the draw alpha.
#pragma gpu_texture(tx_BaseTexture, 0)
uniform sampler2D tx_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 SV_Target0;
void main() {
  SV_Target0 = vec4(v_colour.rgb, texture(tx_BaseTexture, v_uv).a * v_colour.a);
}
