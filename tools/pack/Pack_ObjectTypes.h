// Writer of the object-type chunk "OBJT": one record per object index with
// its flags, parent, mask, physics block (bytecode version 6 and later;
// friction, awake and kinematic from version 9) and event table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "PackForm.h"

struct PackObjectEvent {
    int32_t type = 0;
    int32_t sub = 0;
    int32_t codeIndex = 0;  // the code entry its one action runs
};

struct PackObjectType {
    std::string name;
    int32_t sprite = -1;
    bool visible = true;
    bool managed = false;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -1;
    int32_t mask = -1;
    bool usesPhysics = false;
    bool sensor = false;
    int32_t shape = 0;
    float density = 0.5f;
    float restitution = 0.1f;
    int32_t group = 0;
    float linearDamping = 0.1f;
    float angularDamping = 0.1f;
    std::vector<std::pair<float, float>> vertices;
    float friction = 0.2f;
    bool awake = true;
    bool kinematic = false;
    std::vector<PackObjectEvent> events;  // written grouped by type, in this order within a type
};

// An event's action list as object events and timeline moments share it:
// {action count 1, action offset}, then the action: eight words the loader
// ignores and the code entry at 0x20.
void Pack_WriteEventActions(PackForm& form, int32_t codeIndex);

// An empty slot leaves that object index without a type (offset 0).
void Pack_WriteOBJT(PackForm& form, const std::vector<std::optional<PackObjectType>>& objects, uint8_t bytecodeVersion);
