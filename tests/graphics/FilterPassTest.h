// Helpers of the filter-effect display tests: a surface read back, a shader
// loaded from a packed file as the game loads it, and the filter host's
// methods called as the room draw calls them.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "Device_Support.h"
#include "HitFlashShader.h"
#include "ShaderPackTest.h"
#include "data/Wad.h"
#include "objects/Event_Dispatch.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureTable.h"
#include "render/Graphics_UserShader.h"
#include "scene/Graphics_Effects.h"

// The surface's pixels, packed RGBA (none when it has no GPU texture).
inline std::vector<uint32_t> FilterPass_SurfacePixels(int32_t surface)
{
    std::vector<uint32_t> out;
    const CTexture* t = GR_Texture_GetLoaded(Surface_GetTextureId(surface));
    if (!t || !t->texture || !t->texture->gpu) return out;
    const std::vector<uint8_t> bytes = ReadGpuTexture(t->texture->gpu->texture);
    out.resize(bytes.size() / 4);
    if (!out.empty()) memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

class FilterPassTest : public DisplayTest {
protected:
    void TearDown() override
    {
        Effects_Clear();
        Shader_FreeTable();
        g_WadFile = WadFile();
        DisplayTest::TearDown();
    }

    // The shader as shader 0, read from a packed file (kept in m_file).
    bool LoadShaderChunk(const PackShader& s) { return ShaderPackTest_Load(m_file, {s}); }
    // The hit-flash shader of that name with that pixel stage, compiled.
    bool LoadFilterShader(const char* name, const char* pixel)
    {
        PackShader s = HitFlashShader();
        s.name = name;
        s.pixelSource = pixel;
        return LoadShaderChunk(s) && Shader_Get(0) && !Shader_Get(0)->errorText;
    }

    // Calls the host's method as the room draw does, inside the Draw event.
    static bool CallInDraw(EffectInstance* fx, const char* method)
    {
        const int32_t savedType = g_CurrentEventType, savedNumber = g_CurrentEventNumber;
        g_CurrentEventType = 8;
        g_CurrentEventNumber = 0;
        RValue layerId;
        RValue_InitInt32(&layerId, 3);
        const bool called = Effect_CallMethod(fx->m_host, method, 1, &layerId);
        g_CurrentEventType = savedType;
        g_CurrentEventNumber = savedNumber;
        return called;
    }
    static std::vector<uint32_t> Pixels(int32_t surface) { return FilterPass_SurfacePixels(surface); }

    std::vector<uint8_t> m_file;
};
