// Writers of the timeline, sequence and animation-curve chunks "TMLN", "SEQN",
// "ACRV". A chunk with nothing to write is empty (a zero-length chunk, which
// the loader skips); sequences and curves are not packed yet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PackForm.h"

struct PackMoment {
    int32_t step = 0;
    int32_t codeIndex = 0;  // the code entry the moment runs
};

struct PackTimeline {
    std::string name;
    std::vector<PackMoment> moments;  // in step order
};

// {i32 n, n x u32 record offset (0: empty slot)}, then the records {u32 name
// string, i32 moment count, moments {i32 step, u32 event record offset}}; an
// event record is the action list of object events.
void Pack_WriteTMLN(PackForm& form, const std::vector<std::optional<PackTimeline>>& timelines = {});
void Pack_WriteSEQN(PackForm& form);
void Pack_WriteACRV(PackForm& form);
