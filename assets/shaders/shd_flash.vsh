#version 330 core
// The hit flash: positions and texture coordinates pass through; the draw's
// blend colour and alpha ride in the vertex colour.
#pragma gpu_cbuffer(Matrices, 0)
layout(std140) uniform Matrices {
  mat4 tx_Matrices[5];
} m;
in vec3 POSITION0;
in vec4 COLOR0;
in vec2 TEXCOORD0;
out vec4 v_colour;
out vec2 v_uv;
void main() {
  gl_Position = m.tx_Matrices[4] * vec4(POSITION0, 1.0);
  v_colour = COLOR0;
  v_uv = TEXCOORD0;
}
