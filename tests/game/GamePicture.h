// The window pixel under a point of the game's picture (its 640x360 view, or
// a GUI space of the given size): the game keeps the picture's shape, as large
// as the window allows and centred between bands.
#pragma once

#include <algorithm>
#include <cstdint>

#include "GameHarness.h"

inline uint32_t GamePicture_Pixel(GameHarness& game, double x, double y, double width = 640, double height = 360)
{
    const double w = GameHarness_Real("window_get_width", {});
    const double h = GameHarness_Real("window_get_height", {});
    const double scale = std::min(w / width, h / height);
    return game.Pixel(static_cast<int32_t>((w - width * scale) / 2 + x * scale),
                      static_cast<int32_t>((h - height * scale) / 2 + y * scale));
}
