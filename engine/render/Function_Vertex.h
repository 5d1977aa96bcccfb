// The vertex_* built-ins over the script vertex buffers (Graphics_VertexBuffer).
#pragma once

// Validating bodies (true) or the fast ones (false) under the fourteen
// switchable names.
void Vertex_SetReleaseMode(bool validating);
void Vertex_RegisterBuiltins();
