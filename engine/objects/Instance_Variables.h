// The instance built-in variables (x, y, alarm, depth, sprite_index, ...):
// their getters and setters, and the few services of modules that supply
// them later (layers, bounding boxes, the collision tree's track-all switch).
// A self that is not an instance reads undefined and ignores writes.
#pragma once

#include <cstdint>

class CInstance;
// Geometry.h and CollisionTree.h (this folder): the box and the tree's switch.
void Compute_BoundingBox(CInstance* instance, bool updateTree);
extern bool g_CollisionTrackAll;

struct InstanceVariableServices {
    // Recomputes a dirty bounding box (with a collision-tree update): a box
    // read after a move in the same step is the moved one.
    void (*computeBoundingBox)(CInstance* instance, bool updateTree) = Compute_BoundingBox;
    // The collision tree tracks every instance (set by an all-instances query).
    bool (*trackingAll)() = [] { return g_CollisionTrackAll; };
    // Layers of the current room: 1 a static layer, 2 a dynamic one, 0 none.
    int32_t (*layerKind)(int32_t layerId) = nullptr;
    // Takes the instance off its layer; the layer named next (the one it is
    // put back on) stays even when that leaves it empty.
    void (*layerRemoveInstance)(CInstance* instance, int32_t nextLayerId) = nullptr;
    void (*layerAddInstance)(int32_t layerId, CInstance* instance) = nullptr;
};
extern InstanceVariableServices g_InstanceVariableServices;

// Makes the instance's bounding box that of now: recomputed when it is out of
// date, and for a box that comes from a skeleton, from its pose at the frame
// now (the animation moves the frame without marking the box out of date).
void Instance_FreshBoundingBox(CInstance* instance);

// Attaches the accessors to the built-in variable names.
void Instance_RegisterVariables();
