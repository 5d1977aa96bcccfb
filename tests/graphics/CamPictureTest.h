// The fixture of the camera picture tests: a 640 x 360 game window over a room
// with views, cleared to black each frame, where one object on a layer draws a
// 4 x 4 white block centred on a room position; frames drawn and read back,
// and where their white pixels are.
#pragma once

#include <cstdint>
#include <vector>

#include "BuiltinCalls.h"
#include "ConsoleCapture.h"
#include "GLDriver.h"
#include "GraphicsTestEnv.h"
#include "LayerDrawTest.h"
#include "RoomWindow.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "core/Code_Variable.h"
#include "core/Variable_BuiltIn.h"
#include "input/IO_State.h"
#include "objects/Room.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "scene/Graphics_RoomDraw.h"
#include "window/Graphics_Display.h"

namespace campicture {

constexpr int32_t kCamPictureWinW = 640, kCamPictureWinH = 360;

inline int32_t s_white = -1;           // a 2 x 2 white texture
inline float s_block[2] = {200, 100};  // the centre of the 4 x 4 block drawn

inline void DrawBlock(CInstance*, CInstance*)
{
    GR_Texture_DrawById(s_white, 0, 0, s_block[0] - 2, s_block[1] - 2, 2, 2, 0, 0xFFFFFF, 1);
}

class CamPictureTest : public GLTest {
protected:
    drawtest::GameHost host;
    ConsoleCapture capture;

    void SetUp() override
    {
        GLTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(m_window.Open(kCamPictureWinW, kCamPictureWinH, 0u, capture));
        host.SetUp();
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"block", -1, {objtest::EventDef{8, 0, DrawBlock}}}}));
        drawtest::EnterLayerGame();
        if (Variable_BuiltIn_Find("view_wport") < 0) Variable_BuiltIn_Init();
        if (Function_FindBuiltin("matrix_build_lookat") < 0) EnterBuiltinArea(BUILTIN_AREA_3D);
        CRoom* room = host.room;
        RoomWindow_StartViewRoom(room);
        // Each frame starts black: a block drawn in an earlier frame is gone.
        room->m_showBackgroundColour = true;
        room->m_backgroundColour = 0;
        const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        s_white = GR_Texture_Create(2, 2, white, sizeof white, 6);
        CLayer* layer = Layer_Create(room, 0, "Blocks");
        Command_Create(0, 0, 0, 0, nullptr, nullptr, layer->m_id);
        PutBlock(200, 100);
    }
    void TearDown() override
    {
        Room_FreeLayers(host.room);
        Function_Free();
        layertest::ResetLayerGlobals();
        host.TearDown();
        Code_Variable_Free();
        GR_Texture_Free(s_white);
        IO_Frame().deviceX[0] = IO_Frame().deviceY[0] = 0;
        m_window.Close();
    }
    // The block's centre moved to a room position.
    static void PutBlock(float x, float y)
    {
        s_block[0] = x;
        s_block[1] = y;
    }
    // View 0 over the whole window.
    RoomView& WholeWindowView()
    {
        RoomView& v = host.room->m_views[0];
        v.visible = true;
        v.portWidth = kCamPictureWinW;
        v.portHeight = kCamPictureWinH;
        return v;
    }
    // The pixels of one frame drawn into the window.
    std::vector<uint32_t> Frame()
    {
        Start_Frame();
        DrawRoom();
        GR_D3D_FrameEnd();
        std::vector<uint32_t> p(size_t(kCamPictureWinW) * kCamPictureWinH);
        EXPECT_TRUE(GR_FrameTexture_Read(p.data(), kCamPictureWinW, kCamPictureWinH));
        return p;
    }
    // White pixels inside a window rectangle: their count, and their centre
    // when there are any.
    static int32_t WhiteIn(const std::vector<uint32_t>& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1, double* cx,
                           double* cy)
    {
        double sx = 0, sy = 0;
        int32_t n = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                if ((p[size_t(y) * kCamPictureWinW + x] & 0xFFFFFFu) == 0xFFFFFFu) sx += x, sy += y, ++n;
        if (n) *cx = sx / n + 0.5, *cy = sy / n + 0.5;
        return n;
    }
    static std::vector<RValue> Nums(const std::vector<double>& v)
    {
        std::vector<RValue> out;
        for (double d : v) out.push_back(testval::Num(d));
        return out;
    }

private:
    RoomWindow m_window;
};

}  // namespace campicture
