#version 330 core
// The hit flash: positions and texture coordinates pass through; the draw's
// blend colour and alpha ride in the vertex colour.
#pragma gpu_cbuffer(ModelViewProjectionConstantBuffer, 0)
layout(std140) uniform ModelViewProjectionConstantBuffer {
  mat4 worldmat;
  mat4 worldviewmat;
  mat4 worldviewprojmat;
} mvp;
in vec3 POSITION0;
in vec4 COLOR0;
in vec2 TEXCOORD0;
out vec4 v_colour;
out vec2 v_uv;
void main() {
  gl_Position = mvp.worldviewprojmat * vec4(POSITION0, 1.0);
  v_colour = COLOR0;
  v_uv = TEXCOORD0;
}
