// The vertex_format_* built-ins over the format cores (Graphics_VertexFormat.h).
#pragma once

void VertexFormat_RegisterBuiltins();
