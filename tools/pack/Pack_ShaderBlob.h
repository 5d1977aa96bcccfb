// The stage blobs of a shader record: the reflection tables the engine reads (constant
// buffers, variables, samplers, vertex inputs) worked out from the stage's GLSL 330
// declarations, and the source itself at the bytecode offset. Constant buffers are the
// std140 uniform blocks named by "#pragma gpu_cbuffer(Block, slot)", samplers the
// sampler uniforms named by "#pragma gpu_texture(name, slot)", vertex inputs the
// "in <type> <SEMANTIC><index>;" lines of a vertex stage. The layout is described in
// engine/render/Graphics_UserShader.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// False (with the reason) when a declaration cannot be laid out.
bool Pack_ShaderStageBlob(const std::string& glsl, bool vertex, std::vector<uint8_t>& out, std::string* error);
// The blob of a record whose other stage could not be built: the text, zero-terminated.
std::vector<uint8_t> Pack_ShaderErrorBlob(const std::string& text);
