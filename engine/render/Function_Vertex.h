// The vertex_* built-ins. The buffer table (Graphics_VertexBuffer.h) is defined
// in Function_Vertex.cpp too: the fast writers read it directly.
#pragma once

// Validating bodies (true) or the fast ones (false) under the fourteen
// switchable names.
void Vertex_SetReleaseMode(bool validating);
void Vertex_RegisterBuiltins();
