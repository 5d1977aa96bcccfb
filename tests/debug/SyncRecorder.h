// Records what the sync-group display draws: its text lines and boxes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debug/Debug_OverlaySync.h"

struct SyncRecorder final : OverlayScreenDraw {
    struct Item {
        float x0, y0, x1, y1;
        std::string text;  // empty for a box
        uint32_t colour;
    };
    std::vector<Item> items;
    void Text(float x, float y, const char* text, uint32_t colour) override { items.push_back({x, y, x, y, text, colour}); }
    void Rect(float x0, float y0, float x1, float y1, uint32_t colour) override
    {
        items.push_back({x0, y0, x1, y1, "", colour});
    }
};
