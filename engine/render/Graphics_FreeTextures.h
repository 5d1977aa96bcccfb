// The end of a game's textures, above both tables that hold texture ids: the
// surfaces and the texture table.
#pragma once

// Ends every surface (with the target stack and the application surface),
// then frees every texture entry and clears the table.
void GR_Texture_FreeAll();
