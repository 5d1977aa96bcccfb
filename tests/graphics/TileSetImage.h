// A small tile set image shared by the tile drawing tests: three 4 x 4 cells
// in a row, each ringed by a 1-pixel separator (magenta); cell 1 has red,
// green, blue and white quadrants, cell 2 is yellow. Tile i shows cell i
// (frame table {0, 1, 2}).
#pragma once

#include <cstdint>
#include <vector>

#include "GraphicsTestEnv.h"
#include "rooms/Background.h"

namespace tiletest {

inline constexpr uint32_t kTmBlack = RGBA(0, 0, 0);
inline constexpr uint32_t kTmR = RGBA(255, 0, 0), kTmG = RGBA(0, 255, 0), kTmB = RGBA(0, 0, 255),
                          kTmW = RGBA(255, 255, 255);
inline constexpr uint32_t kTmYellow = RGBA(255, 255, 0), kTmMagenta = RGBA(255, 0, 255);
inline constexpr uint32_t kTmRotate = 0x40000000;
inline const uint32_t kTmFrameTable[3] = {0, 1, 2};

inline std::vector<uint32_t> TileSetImage()
{
    std::vector<uint32_t> px(18 * 6, kTmMagenta);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const uint32_t quadrant = y < 2 ? (x < 2 ? kTmR : kTmG) : (x < 2 ? kTmB : kTmW);
            px[size_t(y + 1) * 18 + 7 + x] = quadrant;
            px[size_t(y + 1) * 18 + 13 + x] = kTmYellow;
        }
    return px;
}

// The tile set of that image on a texture: 4 x 4 tiles, 1-pixel separators.
inline CBackground* TileSetOn(int32_t texture)
{
    auto* set = new CBackground();
    set->m_width = 18;
    set->m_height = 6;
    set->m_textureId = texture;
    set->m_tileWidth = set->m_tileHeight = 4;
    set->m_separatorX = set->m_separatorY = 1;
    set->m_columns = 3;
    set->m_framesPerTile = 1;
    set->m_tileCount = 3;
    set->m_frameTable = reinterpret_cast<const uint8_t*>(kTmFrameTable);
    return set;
}

}  // namespace tiletest
