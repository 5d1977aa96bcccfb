// Writer of the room chunk "ROOM": a u32 count, then the offsets of the room
// records (0 for an empty slot). Each record holds the room's settings and
// its legacy background, view and instance lists; legacy tiles are written
// empty.
// Records of version 2 and above carry a layer list of every kind (version 3
// also the room's sequence list).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PackForm.h"

struct PackRoomInstance {
    int32_t x = 0, y = 0;
    int32_t objectIndex = 0;
    int32_t id = 0;
    int32_t creationCode = -1;   // code entry index, -1 none
    float xscale = 1, yscale = 1;
    float imageSpeed = 1;
    int32_t imageIndex = 0;
    uint32_t colour = 0xFFFFFFFFu;
    float angle = 0;
    int32_t preCreateCode = -1;
};

// A legacy tile of an assets layer (48 bytes).
struct PackLegacyTile {
    int32_t x = 0, y = 0, background = 0, left = 0, top = 0, width = 0, height = 0, depth = 0, id = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFFu;
};

// A sprite, sequence or particle-system record of an assets layer; the fields
// after the colour are what each kind reads (speed, speed type, position or
// image index, angle).
struct PackLayerAsset {
    std::string name;
    int32_t index = 0;
    int32_t x = 0, y = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFFu;
    float speed = 1;
    int32_t speedType = 0;
    float position = 0;
    float angle = 0;
};

struct PackEffectParam {
    int32_t type = 0;  // 0 float, 1 colour, 2 texture
    std::string name;
    std::optional<std::string> value;
};

// type: 1 background, 2 instances, 3 assets, 4 tilemap, 5 none, 6 effect.
struct PackLayer {
    std::string name;
    int32_t id = 0;
    int32_t type = 5;
    int32_t depth = 0;
    float x = 0, y = 0, hspeed = 0, vspeed = 0;
    bool visible = true;
    bool effectEnabled = true;
    std::optional<std::string> effectType;
    std::vector<PackEffectParam> effectParams;
    // Background: visible, foreground, sprite, htiled, vtiled, stretch, colour,
    // image index, image speed, speed type.
    bool bgVisible = true, bgForeground = false;
    int32_t bgSprite = -1;
    bool bgHtiled = false, bgVtiled = false, bgStretch = false;
    uint32_t bgColour = 0xFFFFFFFFu;
    float bgImageIndex = 0, bgImageSpeed = 1;
    int32_t bgSpeedType = 0;
    std::vector<int32_t> instanceIds;
    std::vector<PackLegacyTile> tiles;
    std::vector<PackLayerAsset> sprites, sequences, particles;
    int32_t tileset = -1, tilemapWidth = 0, tilemapHeight = 0;
    std::vector<uint32_t> cells;  // width x height, row by row
};

// A view of the room (14 i32 in the file); the list holds up to 8.
struct PackRoomView {
    bool visible = true;
    int32_t x = 0, y = 0, width = 640, height = 480;
    int32_t portX = 0, portY = 0, portWidth = 640, portHeight = 480;
    int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1;
    int32_t followObject = -1;
};

// A legacy background of the room (10 i32 in the file); the room reads up
// to 8.
struct PackRoomBackground {
    bool visible = false, foreground = false;
    int32_t background = -1;  // background index
    int32_t x = 0, y = 0;
    bool htiled = true, vtiled = true;
    int32_t hspeed = 0, vspeed = 0;
    bool stretch = false;
};

struct PackRoom {
    std::string name;
    std::string caption;
    int32_t width = 640, height = 480;
    int32_t speed = 60;
    bool persistent = false;
    uint32_t colour = 0;
    bool showColour = true;
    int32_t creationCode = -1;   // code entry index, -1 none
    uint16_t flags = 0;          // bit 0 views enabled, bit 1 view clear, bit 2 keep the display buffer
    std::vector<PackRoomInstance> instances;
    std::vector<PackRoomBackground> backgrounds;  // none for the game's own rooms
    std::vector<PackRoomView> views;
    int16_t version = 1;  // 2: layers, 3: layers and sequences
    std::vector<PackLayer> layers;
    std::vector<int32_t> sequences;  // version 3: the room's sequence list (sequence indices)
};

void Pack_WriteROOM(PackForm& form, const std::vector<std::optional<PackRoom>>& rooms);
