// A packed data file held in memory for the checks of the chunks' chains of
// uses: words read and written in place, and the string constant the checks
// watch for writes that land outside the code.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "LoaderFixture.h"
#include "core/Code_Variable.h"

struct UseChainFile : LoaderFixture {
    std::vector<uint8_t> file;

    void TearDown() override
    {
        Code_Variable_Free();
        LoaderFixture::TearDown();
    }
    uint32_t Get(uint64_t at) const
    {
        uint32_t w;
        memcpy(&w, file.data() + at, 4);
        return w;
    }
    void Put(uint64_t at, uint32_t w) { memcpy(file.data() + at, &w, 4); }
    // Where the file holds the 12-byte text, or 0.
    uint64_t TextAt(const char* text) const
    {
        const auto* at = static_cast<const uint8_t*>(memmem(file.data(), file.size(), text, 12));
        return at ? static_cast<uint64_t>(at - file.data()) : 0;
    }
};
