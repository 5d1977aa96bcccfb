// The texture and texture-group built-ins, and the per-frame pass of the
// texture load manager.
#pragma once

// Attaches the rows and fills the frame hook (start-up).
void TextureGroup_RegisterBuiltins();
