// The game's data sources under assets/ as text a designer reads and diffs:
// the object, sprite and sound tables, one file per room, the particle
// systems, the shaders, the game options, the copyright line and the credits,
// and the link record beside the game's code. Every record keeps the file and
// line it came from, so every message names them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SourcePlace {
    std::string file;
    int32_t line = 0;
};

struct SourceEvent {
    SourcePlace at;
    std::string name;  // "Create_0", "Collision_obj_player", ...
    int32_t type = 0, sub = 0;
};

struct SourceObject {
    SourcePlace at;
    int32_t index = -1;
    std::string name, sprite, mask, parent;
    bool persistent = false, visible = true, solid = false;
    std::vector<SourceEvent> events;
};

enum : int32_t { SOURCE_MASK_NONE = -1, SOURCE_MASK_RECT = 0, SOURCE_MASK_PRECISE = 1 };

struct SourceSprite {
    SourcePlace at;
    int32_t index = -1;
    std::string name;
    int32_t width = 1, height = 1, frames = 1;
    bool centred = false;
    int32_t originX = 0, originY = 0;
    float speed = 0;  // frames per second
    int32_t mask = SOURCE_MASK_RECT;
    int32_t boxWidth = 0, boxHeight = 0;  // a centred manual box, 0: from the pixels
    bool lastFrame = false;
    bool sharedPage = false;  // on the shared pages whatever its size
};

struct SourceSound {
    SourcePlace at;
    int32_t index = -1;
    std::string name;
    int32_t kind = 101;
    int32_t group = 0;
    float gain = 1;
    double minSeconds = 0, maxSeconds = 0;  // 0: no bound
};

struct SourceLayer {
    SourcePlace at;
    std::string name;
    bool instances = false;
    int32_t depth = 0;
    std::string sprite;
    bool htiled = false, vtiled = false;
    float vspeed = 0;
};

struct SourceInstance {
    SourcePlace at;
    std::string layer, object;
    int32_t x = 0, y = 0;
    int32_t fixedId = 0;  // 0: the packer numbers it
};

struct SourceRoom {
    SourcePlace at;
    int32_t index = -1;
    std::string name;
    int32_t width = 640, height = 360, speed = 60;
    uint32_t colour = 0;  // 0xBBGGRR
    int32_t viewX = 0, viewY = 0, viewWidth = 640, viewHeight = 360;
    int32_t portX = 0, portY = 0, portWidth = 640, portHeight = 360;
    std::vector<SourceLayer> layers;
    std::vector<SourceInstance> instances;
};

struct SourceEmitter {
    SourcePlace at;
    int32_t index = -1;
    std::string name;
    bool burst = false;
    float number = 1;
    float regionX = 0, regionY = 0, regionWidth = 0, regionHeight = 0;
    int32_t shape = 0;  // 0 pixel, 1 disk
    float sizeMin = 1, sizeMax = 1;
    uint32_t colour = 0xFFFFFF;  // 0xRRGGBB as written
    float alpha = 1;
    float speedMin = 0, speedMax = 0, direction = 0, lifeMin = 100, lifeMax = 100;
};

struct SourceParticleSystem {
    SourcePlace at;
    int32_t index = -1;
    std::string name;
    int32_t originX = 0, originY = 0;
    bool newestFirst = false, globalSpace = false;
    std::vector<SourceEmitter> emitters;
};

struct SourceScript {
    SourcePlace at;
    int32_t slot = -1;  // -1 for a global script
    std::string name;
};

struct SourceShader {
    SourcePlace at;
    int32_t index = -1;
    std::string name, vertex, fragment;
};

struct SourceOptions {
    SourcePlace at;
    std::string name = "Ostrel";
    int32_t steps = 60;
    std::string firstRoom;
    int32_t windowWidth = 640, windowHeight = 360;
    bool interpolate = false, pauseUnfocused = false, padsUnfocused = true;
    bool keepAspect = false;             // the picture keeps its shape in any window
    int32_t windowColour = 0xFFFFFF;     // around the picture (0xBBGGRR)
};

struct SourceLinkRow {
    SourcePlace at;
    std::string name;
};

struct PackSources {
    std::string dir;
    std::vector<SourceObject> objects;  // in file order
    std::vector<SourceSprite> sprites;
    std::vector<SourceSound> sounds;
    std::vector<SourceRoom> rooms;      // in index order once checked
    std::vector<SourceParticleSystem> particleSystems;
    std::vector<SourceScript> scripts, globals;
    std::vector<SourceShader> shaders;
    SourceOptions options;
    std::string copyright, credits;
    SourcePlace copyrightAt, creditsAt;
    std::vector<SourceLinkRow> link;
};

// Reads every source under dir and the link record; false with one message
// per fault ("file:line: asset: what") when a file cannot be read or parsed.
bool PackSources_Read(const std::string& dir, const std::string& linkFile, PackSources& sources,
                      std::vector<std::string>& errors);
// Checks the sources against each other and against the link record: indices,
// names (one asset for each name, whatever its kind), references, the parent
// rule, the last-frame speeds, room layers and instance ids, and that the link
// rows are exactly the events and scripts in their one order. Sorts each table
// by index when it passes.
bool PackSources_Check(PackSources& sources, std::vector<std::string>& errors);

// The link row names the sources give, in their one order.
std::vector<std::string> PackSources_ExpectedRows(const PackSources& sources);

// "file:line: asset: text".
std::string PackSources_Message(const SourcePlace& at, const std::string& asset, const std::string& text);
