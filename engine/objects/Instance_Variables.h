// The instance built-in variables (x, y, alarm, depth, sprite_index, ...):
// their getters and setters, and the few services of modules that supply
// them later (layers, bounding boxes, the collision tree's track-all switch).
// A self that is not an instance reads undefined and ignores writes.
#pragma once

#include <cstdint>

class CInstance;

struct InstanceVariableServices {
    // Recomputes a dirty bounding box (with a collision-tree update).
    void (*computeBoundingBox)(CInstance* instance, bool updateTree) = nullptr;
    // The collision tree tracks every instance (set by an all-instances query).
    bool (*trackingAll)() = nullptr;
    // Layers of the current room: 1 a static layer, 2 a dynamic one, 0 none.
    int32_t (*layerKind)(int32_t layerId) = nullptr;
    void (*layerRemoveInstance)(CInstance* instance) = nullptr;
    void (*layerAddInstance)(int32_t layerId, CInstance* instance) = nullptr;
};
extern InstanceVariableServices g_InstanceVariableServices;

// Attaches the accessors to the built-in variable names.
void Instance_RegisterVariables();
