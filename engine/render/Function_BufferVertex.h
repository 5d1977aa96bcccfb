// The buffer built-ins that read vertex buffers; fills the buffer layer's
// surface hooks.
#pragma once

void BufferVertex_RegisterBuiltins();
