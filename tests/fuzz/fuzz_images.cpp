// Fuzz target: the image decoders (by the blob kind the first bytes choose, and each
// decoder on the same bytes) and the shader stage-blob reader.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Graphics_UserShader.h"

namespace {

struct FuzzQuietConsole : tagIConsole {
    void Output(const char*, ...) override {}
};

void FuzzImages_Free(uint8_t* pixels)
{
    if (pixels)
        MEM_FREE(pixels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzQuietConsole quiet;
    g_pErrorConsole = &quiet;
    g_pReleaseConsole = &quiet;
    g_pDebugConsole = &quiet;
    // One copy of exactly the input, so that a read past its end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    const uint8_t* p = bytes.empty() ? nullptr : bytes.data();
    int32_t w = 0, h = 0;
    uint32_t format = 0;
    bool owned = false;
    uint8_t* pixels = GR_Texture_DecodeBlob(p, size, true, &w, &h, &format, &owned);
    if (owned)
        FuzzImages_Free(pixels);
    FuzzImages_Free(GR_DecodePNG(p, size, &w, &h, true));
    FuzzImages_Free(QOI_Decode(p, size, &w, &h));
    FuzzImages_Free(ReadGIF(p, size, &w, &h, true));
    FuzzImages_Free(ReadJPEG(p, size, &w, &h));
    Shader_CheckBlob(p, size, "fuzz");
    return 0;
}

// Seeds for the replay driver: one image of every kind, the embedded images and a
// writer-built stage blob.
#include "ImageFixtures.h"
#include "Pack_ShaderBlob.h"
#include "render/Graphics_EmbeddedImages.h"

std::vector<std::vector<uint8_t>> FuzzTarget_Seeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    seeds.push_back(MakePNG(3, 2, {1, 2, 3, 4, 5, 6}));
    seeds.push_back(MakeFioq());
    seeds.push_back(Compress2zoq(MakeFioq()));
    const uint8_t grey = 90;
    seeds.push_back(MakeJPEG(8, 8, 1, &grey));
    for (int32_t n : {1, 16}) {
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        if (EmbeddedImage_Get(n, &data, &size))
            seeds.emplace_back(data, data + std::min<uint32_t>(size, 4096));
    }
    std::vector<uint8_t> blob;
    std::string error;
    if (Pack_ShaderStageBlob("#pragma gpu_cbuffer(B, 0)\nlayout(std140) uniform B {\n  vec2 a[2];\n  mat4 m;\n} b;\n"
                             "#pragma gpu_texture(s, 1)\nin vec3 POSITION0;\nvoid main() {}\n",
                             true, blob, &error))
        seeds.push_back(blob);
    return seeds;
}
