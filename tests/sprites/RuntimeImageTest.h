// A game of one 4 x 4 sprite of two frames whose save folder receives image
// files for sprite_add_ext and friends: the image-loaded events recorded as a
// script sees them, a frame drawn and read back, PNG files written and read.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../library/DsTestUtil.h"
#include "ImageLoadEvents.h"
#include "SpriteAsyncLoads.h"
#include "SpriteFileTest.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Render_State.h"
#include "render/Texture_LoadManager.h"

class RuntimeImageTest : public SpriteFileTest {
protected:
    SpriteAsyncLoads async;

    // `pattern` names the temporary folder (mkdtemp's "XXXXXX" at its end).
    explicit RuntimeImageTest(std::string pattern)
        : SpriteFileTest(std::move(pattern), {spritetest::Sprite("spr_data", 4, 4, 2)})
    {
    }

    void SetUp() override
    {
        g_ErrorSuppress = false;
        SpriteFileTest::SetUp();
        if (HasFatalFailure()) return;
        async.Begin(imageload::RecordEvent);
        imageload::g_events.clear();
        if (Function_FindBuiltin("sprite_add_ext") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        if (Function_FindBuiltin("draw_sprite") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        g_Render.draw.cullingDisabled = true;
    }
    void TearDown() override
    {
        g_Render.draw.cullingDisabled = false;
        async.End();
        SpriteFileTest::TearDown();
    }
    static ds_test::V Ref(int32_t sprite) { return ds_test::V::Ref(REFTYPE_SPRITE, sprite); }
    // Steps the load manager and the asynchronous queue until n image events came (or about 10 s).
    bool WaitForEvents(size_t n)
    {
        for (int i = 0; i < 10000 && imageload::g_events.size() < n; ++i) {
            g_TextureLoadManager.Update();
            Http_ProcessResponses();
            if (imageload::g_events.size() < n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return imageload::g_events.size() >= n;
    }
    // The target after draw_sprite of the frame at (0, 0) on a clear target.
    std::vector<uint32_t> DrawFrame(int32_t sprite, int32_t frame)
    {
        GR_Target_Set(0, target);
        GR_D3D_SetViewPort(0, 0, W, H);
        SetPixelProjection();
        GR_Clear(RGBA(0, 0, 0, 0), 1.0f, 3);
        ds_test::Call("draw_sprite", {Ref(sprite), ds_test::V(frame), ds_test::V(0), ds_test::V(0)});
        GR_Batch_Flush();
        return Read(target);
    }
    void WritePNG(const std::string& name, int32_t w, int32_t h, const std::vector<uint32_t>& px)
    {
        ASSERT_TRUE(PNG_WriteFile((dir + "/save/" + name).c_str(), reinterpret_cast<const uint8_t*>(px.data()), w, h));
    }
    std::vector<uint32_t> ReadSavedPNG(const std::string& name, int32_t& w, int32_t& h)
    {
        int32_t size = 0;
        uint8_t* bytes = LoadSave_ReadFile((dir + "/save/" + name).c_str(), &size);
        w = h = -1;
        if (bytes == nullptr) return {};
        uint8_t* pixels = GR_DecodePNGUnscaled(bytes, size_t(size), &w, &h);
        std::vector<uint32_t> out = imageload::Take(pixels, w, h);
        MEM_FREE(bytes);
        return out;
    }
};
