// A packed game written to the file a runner start or a loader reads.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Pack_Game.h"

// Packs the game into path; a failure to pack or write adds a test failure
// and answers false.
inline bool PackedGame_Write(const PackGame& game, const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!Pack_WriteDataFile(game, bytes, &error)) {
        ADD_FAILURE() << "the game did not pack: " << error;
        return false;
    }
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) {
        ADD_FAILURE() << "cannot write " << path;
        return false;
    }
    const bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    fclose(f);
    if (!written) ADD_FAILURE() << "cannot write " << path;
    return written;
}
