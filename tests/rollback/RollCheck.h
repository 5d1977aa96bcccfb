// Shared pieces of the rollback checks: the state of the small game's room
// with a header, the diff report of two states, and counting in a text.
#pragma once

#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "RollbackGame.h"

namespace rollcheck {

using Bytes = std::vector<uint8_t>;

struct StateTest : rollback_test::RollbackGameTest {
    // A 12-byte header (frame, room) and the instance block of the room.
    Bytes State(uint64_t frame = 0, int32_t roomIndex = 0)
    {
        Bytes state(12, 0);
        memcpy(state.data(), &frame, 8);
        memcpy(state.data() + 8, &roomIndex, 4);
        const Bytes block = Block();
        state.insert(state.end(), block.begin(), block.end());
        return state;
    }
    static std::string Diff(const Bytes& a, const Bytes& b, bool printAll = false)
    {
        ConsoleCapture out;
        Rollback_DiffStates(a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()),
                            printAll);
        return out.error.Text();
    }
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    static bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }
};

}  // namespace rollcheck
