// A runner game with a 3-tile set of 4 x 4 tiles made at run time: tile 0
// empty, 1 red, 2 green on its left half and red on its right, for tilemap
// checks read back from the screen.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "ScreenPixel.h"
#include "render/Graphics_TextureTable.h"
#include "rooms/Background.h"

namespace splittiles {

// Tile i is image cell i.
inline const uint32_t kFrames[3] = {0, 1, 2};

struct SplitTileSetGameTest : runnerroom::RunnerRoomGameTest {
    int32_t tileset = -1;

    // A built-in's result as a number (a reference as its index).
    static double Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = r.kind == VALUE_REF ? static_cast<double>(static_cast<int32_t>(r.bits & 0xFFFFFFFFu)) : r.val;
        RValue_Release(&r);
        return v;
    }
    void MakeSet(const char* name)
    {
        Step(2);  // the application surface is made
        std::vector<uint32_t> image(12 * 4, 0x00000000u);
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 4; x < 8; ++x) image[size_t(y) * 12 + x] = 0xFF0000FFu;
            for (int32_t x = 8; x < 10; ++x) image[size_t(y) * 12 + x] = 0xFF00FF00u;
            for (int32_t x = 10; x < 12; ++x) image[size_t(y) * 12 + x] = 0xFF0000FFu;
        }
        const int32_t texture = GR_Texture_Create(12, 4, image.data(), image.size() * 4, 6);
        ASSERT_GE(texture, 0);
        auto* set = new CBackground();
        set->m_width = 12;
        set->m_height = 4;
        set->m_textureId = texture;
        set->m_tileWidth = set->m_tileHeight = 4;
        set->m_columns = 3;
        set->m_framesPerTile = 1;
        set->m_tileCount = 3;
        set->m_frameTable = reinterpret_cast<const uint8_t*>(kFrames);
        tileset = Background_Add(set, name);
    }
    // The centre of a pixel of cell (c, r) of a map whose top-left is (ox, oy).
    static uint32_t At(int32_t ox, int32_t oy, int32_t c, int32_t r, int32_t px, int32_t py)
    {
        return ScreenPixelAt(ox + c * 4 + px, oy + r * 4 + py);
    }
};

}  // namespace splittiles
