// Writer of the path chunk "PATH": {u32 n, n x u32 record offset (0: empty
// slot)}, then the records {u32 name string, u32 kind, u32 closed,
// u32 precision, u32 point count, points {f32 x, f32 y, f32 speed}}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PackForm.h"

struct PackPathPoint {
    float x = 0, y = 0, speed = 100;
};

struct PackPath {
    std::string name;
    uint32_t kind = 0;  // 1 smooth
    uint32_t closed = 0;
    uint32_t precision = 4;
    std::vector<PackPathPoint> points;
};

// No slots: an empty chunk.
void Pack_WritePATH(PackForm& form, const std::vector<std::optional<PackPath>>& paths = {});
