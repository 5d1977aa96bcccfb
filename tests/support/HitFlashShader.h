// The game's hit-flash program (shader 0) as the packer takes it, read from
// the game's own sources: a sprite drawn through it shows its opaque texels in
// the blend colour at the draw's alpha and leaves everything else as it was.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "Pack_Shaders.h"

inline std::string HitFlashShader_Read(const char* file)
{
    std::ifstream in(std::string(OSTREL_SOURCE_DIR "/assets/shaders/") + file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline PackShader HitFlashShader()
{
    PackShader s;
    s.name = "sh_hit_flash";
    s.vertexSource = HitFlashShader_Read("shd_flash.vsh");
    s.pixelSource = HitFlashShader_Read("shd_flash.fsh");
    s.attributes = Pack_SpriteShaderAttributes();
    return s;
}
