// A small deterministic game state behind a listener that records what the
// session asked of it, for driving the backends without the frame loop.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rollback/Rollback_Session.h"

namespace rollback_test {

struct FakeListener : SessionListener {
    // The game: a counter advanced by every frame, plus the inputs it saw.
    int32_t counter = 0;
    uint8_t lastInput[8] = {};
    // Fed from outside the saved state when set: breaks determinism.
    bool leak = false;
    int32_t outside = 0;
    int32_t stateBytes = 16;

    // When set, a state equal to what a save would give now is matched
    // instead of saved again.
    bool matches = false;
    int32_t saves = 0, matched = 0;

    std::vector<int32_t> events;
    std::vector<std::vector<uint8_t>> eventRecords;
    std::vector<std::string> logged;
    int32_t diffs = 0;
    int32_t loads = 0;
    int32_t frames = 0;

    std::vector<uint8_t> State() const
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(stateBytes), 0);
        memcpy(bytes.data(), &counter, 4);
        memcpy(bytes.data() + 4, lastInput, 8);
        if (leak) memcpy(bytes.data() + 12, &outside, 4);
        return bytes;
    }
    bool SaveGameState(uint8_t** state, int32_t* length, int32_t** list, int32_t* listSize) override
    {
        ++saves;
        const std::vector<uint8_t> bytes = State();
        *state = static_cast<uint8_t*>(malloc(bytes.size()));
        memcpy(*state, bytes.data(), bytes.size());
        *length = static_cast<int32_t>(bytes.size());
        *list = static_cast<int32_t*>(malloc(4));
        **list = 0;
        *listSize = 4;
        return true;
    }
    bool CompressState(const uint8_t*, int32_t, uint8_t**, int32_t*) override { return false; }
    bool LoadGameState(const uint8_t* state, int32_t, const int32_t*, int32_t) override
    {
        ++loads;
        memcpy(&counter, state, 4);
        memcpy(lastInput, state + 4, 8);
        return true;
    }
    bool DecompressState(const uint8_t*, int32_t, uint8_t**, int32_t*) override { return false; }
    bool LogGameState(const char* fileName, const uint8_t*, int32_t) override
    {
        logged.emplace_back(fileName);
        return false;
    }
    bool ReportStateDiff(const uint8_t*, int32_t, const uint8_t*, int32_t) override
    {
        ++diffs;
        return true;
    }
    void* AllocateBuffer(int32_t size) override { return malloc(static_cast<size_t>(size)); }
    void FreeBuffer(void* block) override { free(block); }
    // One frame: the inputs of all players, the game, the backend's advance.
    bool AdvanceFrame() override
    {
        ++frames;
        int32_t flags = 0;
        uint8_t in[8] = {};
        if (Session_SyncInput(in, sizeof in, &flags) != 0) return false;
        memcpy(lastInput, in, sizeof in);
        counter += 1 + in[0];
        ++outside;
        Session_AdvanceFrame();
        return true;
    }
    bool OnEvent(const uint8_t* event, int32_t length) override
    {
        int32_t code;
        memcpy(&code, event, 4);
        events.push_back(code);
        eventRecords.emplace_back(event, event + length);
        return true;
    }
    bool PlayersReady() override { return true; }
    bool SaveMatches(const uint8_t* state, int32_t length, const int32_t* list, int32_t listSize) override
    {
        const std::vector<uint8_t> bytes = State();
        if (!matches || list == nullptr || listSize != 4 || *list != 0 ||
            length != static_cast<int32_t>(bytes.size()) || memcmp(state, bytes.data(), bytes.size()) != 0)
            return false;
        ++matched;
        return true;
    }
};

}  // namespace rollback_test
